#pragma once
// The machine's agenda: actions due at given times, run in time order, actions due at
// the same time in the order they were entered. Holds no lock and knows no clock; the
// machine runs it under its own lock from its timer callbacks.
#include <cstdint>
#include <functional>
#include <map>
#include <utility>

namespace machine {

class CAgenda {
public:
    using Action = std::function<void(int64_t tUs)>;

    void At(int64_t tUs, Action action) { items_.emplace(Key{tUs, next_++}, std::move(action)); }

    // Runs every action due at or before nowUs, each with its own due time; actions that
    // they enter and that are due by nowUs run in the same call.
    void RunDue(int64_t nowUs) {
        while (!items_.empty() && items_.begin()->first.first <= nowUs) {
            auto it = items_.begin();
            const int64_t t = it->first.first;
            Action a = std::move(it->second);
            items_.erase(it);
            a(t);
        }
    }

    void Clear() { items_.clear(); }
    bool Empty() const { return items_.empty(); }
    // The due time of the first action, -1 when none.
    int64_t NextDueUs() const { return items_.empty() ? -1 : items_.begin()->first.first; }

private:
    using Key = std::pair<int64_t, uint64_t>;
    std::map<Key, Action> items_;
    uint64_t next_ = 0;
};

}  // namespace machine
