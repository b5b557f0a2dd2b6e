#pragma once
// The programming socket's wear: every lade of a device is one insertion. The count is
// kept in a small file of the workspace, across restarts, with the yield of each stretch
// of the socket's life (so a worn socket shows as a falling yield). The life is a
// setting; the count warns at 90 % and at 100 % of it and starts afresh when the socket
// is changed. Not thread-safe: the console's user-interface thread owns it.
#include <cstdint>
#include <string>
#include <vector>

namespace insight {

class CSocketWear {
public:
    static constexpr int kBuckets = 100;  // stretches kept: two lives' worth

    struct YieldPoint {
        uint64_t fromInsertion;  // the stretch's first insertion
        int32_t devices;
        double yieldPercent;
    };

    // life below 1 is taken as 1.
    CSocketWear(std::string path, int64_t life);

    // Reads the file; a missing one is a new socket. False for a file that cannot be read
    // as a count (it is then left alone until the next Save).
    bool Load();
    // Written beside itself and renamed into place. False when it could not be written
    // (errno tells why); the file is then as it was, with nothing left beside it.
    bool Save() const;

    // n more insertions; returns the level the count crossed with them (90 or 100), 0 if none.
    int AddInsertions(uint64_t n);
    // A device's verdict, into the stretch of the current count.
    void AddResult(bool pass);
    // A new socket: the count and its yield start again.
    void Reset();

    uint64_t Count() const { return count_; }
    int64_t Life() const { return life_; }
    // The count in per cent of the life, rounded down.
    int Percent() const;
    // 0, 90 or 100: the warning level reached.
    int Level() const;
    // The status bar's warning (empty below 90 %): "Socket 93 % worn", "Socket worn out 400/400".
    std::string WarningText() const;
    // The stretches that hold devices, in insertion order.
    std::vector<YieldPoint> YieldOverInsertions() const;
    uint64_t BucketSize() const { return bucket_; }

private:
    struct Bucket {
        int32_t pass = 0, fail = 0;
    };
    static int LevelOf(uint64_t count, int64_t life);

    std::string path_;
    int64_t life_;
    uint64_t bucket_;
    uint64_t count_ = 0;
    Bucket buckets_[kBuckets];
};

}  // namespace insight
