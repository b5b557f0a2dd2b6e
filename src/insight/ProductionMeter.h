#pragma once
// The production figures of the line: throughput, yield, the time until the target is
// reached and, per device, the time spent in each stage of its course. Fed by the line
// controller's events (CLineObserver) and the console's programming results, all on the
// program clock, so the simulated clock gives exact figures. Thread-safe: events come
// from the sequencer threads and the user-interface thread; fixed-size storage only.
//
// A device's stages, from its events:
//   queue wait            socket free (or the run's start)  -> the slider pushes it
//   feed and lade         the slider pushes it              -> the socket holds it
//   programming           the socket holds it               -> the console's result
//   egress wait           the result                        -> the gripper opens
//   transfer and sorting  the gripper opens                 -> counted into a tube
// The pace of the line is set by the stage with the longest mean.
#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "line/LineObserver.h"

namespace insight {

enum Stage { STAGE_QUEUE = 0, STAGE_FEED, STAGE_PROGRAM, STAGE_EGRESS_WAIT, STAGE_SORT, kStages };
const char* StageName(int stage);

struct DeviceCourse {
    uint32_t stageMs[kStages] = {};
    bool pass = false;
    uint32_t countedMs = 0;
    uint64_t insertion = 0;  // the socket's insertion that laded it (1 = the first seen)
};

struct Figures {
    bool running = false;
    int32_t devices = 0, pass = 0, fail = 0;  // counted into the tubes in this run
    double perHourRecent = 0;  // over the last kRecent devices (the run's start counts as one end)
    double perHourRun = 0;     // since the run began
    double yieldPercent = 0;
    int64_t secondsToTarget = -1;  // -1: no target or no rate yet
};

class CProductionMeter : public CLineObserver {
public:
    static constexpr int kRecent = 20;
    static constexpr int kHistory = 200;

    void OnLineEvent(Event event, uint32_t ms, int arg) override;
    // The console's verdict on the device in the socket (pass, fail or time-out).
    void Result(uint32_t ms, bool pass);

    // The course so far of the device whose result was taken last: queue wait, feed and
    // lade, programming (the later stages are 0). False when the last result found no
    // device in the socket.
    bool ResultCourse(DeviceCourse& course) const;

    // The figures at the last count, with the target's remaining count (0: none).
    Figures Current(int32_t targetRemaining = 0) const;
    // The last kHistory devices, oldest first (across runs).
    std::vector<DeviceCourse> History() const;
    // Mean ms per stage over History(); all 0 without devices.
    std::array<double, kStages> Means() const;
    // The stage with the longest mean; -1 without devices.
    int PaceStage() const;
    // Lades seen (devices put into the socket) since construction.
    uint64_t Insertions() const;
    // Devices fed since the input tube last ran empty (queue alarm) or since construction.
    int32_t FedSinceRefill() const;
    // Starts counting a fresh input tube (the operator refilled it).
    void Refilled();

    // "LOG > Run: 50 devices, 720 /h, 96.0 %\r\n"
    static std::string RunLogText(const Figures& f);
    // The status bar's figures: "Run 50 · 720 /h · last 20: 733 /h · 96.0 % · target 0:04:10"
    // (devices, throughput since the start and over the last 20, yield, time to the target).
    static std::string StatusText(const Figures& f);

private:
    struct InFlight {
        bool active = false;
        bool hasResult = false;
        bool pass = false;
        uint32_t markMs = 0;  // when the current stage began
        DeviceCourse course;
    };
    void Finish(uint32_t ms, int tube);
    static double PerHour(int devices, uint32_t spanMs);

    mutable std::mutex m_;
    bool running_ = false;
    uint32_t runStartMs_ = 0;
    uint32_t freeMarkMs_ = 0;
    InFlight feeding_, socket_, sorting_;
    DeviceCourse result_;
    bool resultValid_ = false;
    int32_t devices_ = 0, pass_ = 0, fail_ = 0;
    // Ring of the last kRecent + 1 count times: the window of the last kRecent devices
    // reaches back to the count before them.
    uint32_t countTimes_[kRecent + 1] = {};
    uint64_t insertions_ = 0;
    int32_t fed_ = 0;
    bool tubeRanEmpty_ = false;
    DeviceCourse history_[kHistory];
    int historyCount_ = 0, historyNext_ = 0;
};

}  // namespace insight
