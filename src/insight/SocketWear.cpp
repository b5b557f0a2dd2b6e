/*
 * Counts insertions against the socket's life, files each verdict under the stretch of that life
 * it fell in, and keeps both in a small text file. Counting, verdicts and Reset change memory
 * only, so they outlast the process only after a Save. AddInsertions has to come before AddResult
 * for the same device, because the result is placed by the current count.
 */
#include "insight/SocketWear.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "settings/SafeFile.h"

namespace insight {

// The stretch size is the life divided by 50, rounded up: a life of 400 gives 449 / 50 = 8, so 100
// stretches reach insertion 800. life_ must stay declared before bucket_, which is computed from
// it.
CSocketWear::CSocketWear(std::string path, int64_t life)
    : path_(std::move(path)), life_(life < 1 ? 1 : life), bucket_(static_cast<uint64_t>(life_ + kBuckets / 2 - 1) / (kBuckets / 2)) {
    if (bucket_ == 0) bucket_ = 1;
}

bool CSocketWear::Load() {
    std::ifstream f(path_);
    if (!f) return true;  // a new socket
    std::string word;
    // Read into locals, so a false return leaves the object's own count and stretch size as they
    // were.
    uint64_t count = 0, bucket = 0;
    if (!(f >> word) || word != "insertions" || !(f >> count)) return false;
    if (!(f >> word) || word != "bucket" || !(f >> bucket) || bucket == 0) return false;
    Bucket read[kBuckets];
    int index = 0;
    int32_t pass = 0, fail = 0;
    while (f >> word && word == "b" && f >> index >> pass >> fail)
        if (index >= 0 && index < kBuckets && pass >= 0 && fail >= 0) read[index] = {pass, fail};
    count_ = count;
    // A life changed since the file was written: the stretches keep their own size.
    bucket_ = bucket;
    for (int i = 0; i < kBuckets; ++i) buckets_[i] = read[i];
    return true;
}

bool CSocketWear::Save() const {
    std::ostringstream o;
    o << "insertions " << count_ << "\nbucket " << bucket_ << "\n";
    for (int i = 0; i < kBuckets; ++i)
        if (buckets_[i].pass || buckets_[i].fail) o << "b " << i << ' ' << buckets_[i].pass << ' ' << buckets_[i].fail << "\n";
    if (!settings::ReplaceFile(path_, o.str(), 0644)) return false;
    // Earlier versions left an empty one behind on a full disk.
    ::unlink((path_ + ".part").c_str());
    return true;
}

int CSocketWear::LevelOf(uint64_t count, int64_t life) {
    if (count * 100 >= static_cast<uint64_t>(life) * 100) return 100;
    // Whole-number products avoid rounding: with a life of 400, a count of 359 gives 3590 against
    // 3600 and stays at 0, while 360 reaches 90.
    if (count * 10 >= static_cast<uint64_t>(life) * 9) return 90;
    return 0;
}

int CSocketWear::AddInsertions(uint64_t n) {
    const int before = Level();
    count_ += n;
    const int after = Level();
    // One call can pass both levels: 60 more on top of 350, with a life of 400, returns 100 and
    // never reports 90.
    return after != before ? after : 0;
}

void CSocketWear::AddResult(bool pass) {
    // Insertions count from 1: with stretches of 8, numbers 1 to 8 fall in stretch 0 and 9 in
    // stretch 1. A count of 0 is kept apart, as the unsigned subtraction would wrap.
    uint64_t i = count_ == 0 ? 0 : (count_ - 1) / bucket_;
    if (i >= kBuckets) i = kBuckets - 1;
    (pass ? buckets_[i].pass : buckets_[i].fail) += 1;
}

void CSocketWear::Reset() {
    count_ = 0;
    // Load may have brought in a stretch size from another life, so a new socket computes it
    // afresh.
    bucket_ = static_cast<uint64_t>(life_ + kBuckets / 2 - 1) / (kBuckets / 2);
    if (bucket_ == 0) bucket_ = 1;
    for (Bucket& b : buckets_) b = {};
}

int CSocketWear::Percent() const { return static_cast<int>(count_ * 100 / static_cast<uint64_t>(life_)); }

int CSocketWear::Level() const { return LevelOf(count_, life_); }

std::string CSocketWear::WarningText() const {
    char text[96];
    const int level = Level();
    if (level == 0) return {};
    if (level == 100)
        std::snprintf(text, sizeof text, "Socket worn out %llu/%lld", static_cast<unsigned long long>(count_),
                      static_cast<long long>(life_));
    else
        std::snprintf(text, sizeof text, "Socket %d %% worn", Percent());
    return text;
}

std::vector<CSocketWear::YieldPoint> CSocketWear::YieldOverInsertions() const {
    std::vector<YieldPoint> out;
    for (int i = 0; i < kBuckets; ++i) {
        const int32_t n = buckets_[i].pass + buckets_[i].fail;
        if (n == 0) continue;
        out.push_back({static_cast<uint64_t>(i) * bucket_ + 1, n, 100.0 * buckets_[i].pass / n});
    }
    return out;
}

}  // namespace insight
