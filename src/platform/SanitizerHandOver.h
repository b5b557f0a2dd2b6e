#pragma once
// Hand-overs between threads that happen inside libraries built without ThreadSanitizer
// (Qt's event queue takes its own lock, which the sanitizer cannot see). Marking the hand
// over at both ends lets the sanitizer see the order Qt gives, so no report on it has to
// be suppressed. Without ThreadSanitizer both do nothing.
#if defined(__SANITIZE_THREAD__)
#define ZORV_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZORV_TSAN 1
#endif
#endif

#ifdef ZORV_TSAN
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace platform {

// On the sending thread, just before the object goes to the other thread.
inline void HandOver([[maybe_unused]] void* object) {
#ifdef ZORV_TSAN
    __tsan_release(object);
#endif
}

// On the receiving thread, before the object is first touched.
inline void TakeOver([[maybe_unused]] void* object) {
#ifdef ZORV_TSAN
    __tsan_acquire(object);
#endif
}

}  // namespace platform
