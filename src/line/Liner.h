#pragma once
// The line controller: opens the I/O card, scans the inputs every millisecond and turns
// the RUN, EMER. and INPUT/HOME switches into console commands, watches inputs for the
// sequencers (inlets), paces the tower lamps and the buzzer, holds the line state and the
// line flags, starts, pauses and stops the supply and egress sequencers and ends a run
// when both are done. It reaches the console only through CLinerHost, and the sequencers
// reach it only through line::SequencerLine: they are made by the factories that the
// program's assembly sets (sequences::Install), so line does not depend on them.
//
// Threads: the console's user-interface thread (the calls of the console, PACE_TIMER and
// WMU_LINER_RESET on Window()), the scan thread, the scan's sender thread (it waits for
// the console in the scan's place), the voice thread, the two sequencer threads and the
// timer thread (callbacks that only set events). The scan never waits for the console.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "common/Types.h"
#include "drivers/IoDriver.h"
#include "line/Inlets.h"
#include "line/InputScan.h"
#include "line/IoCard.h"
#include "line/IoMap.h"
#include "line/IoRecorder.h"
#include "line/LineObserver.h"
#include "line/LineOutput.h"
#include "line/LinerHost.h"
#include "line/Sequencer.h"
#include "line/SequencerLine.h"
#include "line/Voice.h"
#include "platform/Clock.h"
#include "platform/Event.h"
#include "platform/PeriodicWait.h"
#include "platform/Thread.h"
#include "platform/UiQueue.h"
#include "platform/UiSender.h"
#include "settings/RunningSettings.h"

class CLiner : public line::SequencerLine {
public:
    using SupplyFactory = std::function<std::unique_ptr<CSequencer>()>;
    using EgestFactory = std::function<std::unique_ptr<CSequencer>()>;

    static constexpr int kInitTicks = 5;    // PACE_TIMER ticks until Initialize
    static constexpr int kPaceTicks = 3;    // PACE_TIMER ticks per lamp and buzzer toggle
    static constexpr uint32_t kPaceMs = 200;

    // driver: the card's backend, as the program's assembly chose it (null: the real
    // card, drivers::kDefaultIoDriver); player null: SDL.
    explicit CLiner(CLinerHost& console, std::unique_ptr<drivers::CIoDriver> driver = nullptr,
                    std::unique_ptr<CVoicePlayer> player = nullptr);
    ~CLiner() override;
    CLiner(const CLiner&) = delete;
    CLiner& operator=(const CLiner&) = delete;

    // Before Open: what makes the supply and the egress sequencer (CSupply and CEgest by
    // sequences::Install; tests may give other classes). Without them Open fails with
    // "can not start supplier!".
    void SetSequencerFactories(SupplyFactory supply, EgestFactory egress);
    // The folder that stands for the program's folder (the voice folder lives in it).
    void SetProgramFolder(const std::string& folder) { programFolder_ = folder; }

    // Start-up, on the user-interface thread with its UiQueue installed as Current()
    // (Open waits about 1.6 s for the rest state; PACE_TIMER is a window timer there).
    int Open();
    int StartTask();
    // The console's window is closing: PACE_TIMER stops and every output goes off.
    void DestroyWindow();
    // The line controller's window: WM_TIMER PACE_TIMER and WMU_LINER_RESET.
    platform::MessageTarget* Window() { return &window_; }

    // Commands of the console.
    int StartOrPause();
    void Run();
    void UserEmergency();
    void StopWithAlarm(int voice) override;
    void QueueEmptyAlarm() override;
    void ClearQueueAlarm() override;
    void SetLampMode(int mode);
    void SetBuzzer(int pattern, bool on);
    void SetFlags(uint32_t mask, bool on) override;
    uint32_t GetFlags() const override { return flags_.load(); }
    int32_t GetState() const { return state_.load(); }
    void ToggleInputHome();
    void Initialize();
    void DistributeTimings();
    settings::TimingSettings Timings() const override;

    // The card operations (any thread).
    void SetOutput(int bit, bool on) override {
        card_.SetOutput(bit, on);
        if (bit == DO_SLIDER && on) Notify(CLineObserver::Event::FeedBegins);
        else if (bit == DO_GRIPPER && !on) Notify(CLineObserver::Event::TakeOut);
    }
    int ReadOutput(int bit) override { return card_.ReadOutput(bit); }
    int GetInput(int bit) const override { return card_.GetInput(bit); }
    uint8_t GetInputByte(int port) const { return card_.GetInputByte(port); }
    uint8_t GetOutputByte(int port) const { return card_.GetOutputByte(port); }
    // Whether the card search found and opened the card (nothing can run without it).
    bool CardOpen() const { return card_.IsOpen(); }

    // Timers and inlets for the sequencers.
    bool StartInterval(uint32_t periodMs, platform::Event& event);
    uint32_t StartOneShot(uint32_t delayMs, platform::Event& event) override;
    void StopTimer(uint32_t id) override;
    int SetInlet(int bit, int state, platform::Event* event) override;
    void KillInlet(int entry);
    // Removes the entry only while it still belongs to owner.
    void KillInlet(int entry, const platform::Event* owner) override;

    // Forwarders between the sequencers and the console.
    void RequestProjectLoad() override { console_.RequestProjectLoad(); }
    void ReportDeviceOverflow() override {
        Notify(CLineObserver::Event::Overflow);
        console_.ReportDeviceOverflow();
    }
    int32_t GetZifState() override { return console_.GetZifState(); }
    // With fast hand-off the socket set empty wakes the supply's look.
    void SetZifState(int32_t state) override;
    // The console has set the socket state: with fast hand-off a result wakes the egress.
    void SocketStateChanged(int32_t state);
    void LoadProjectResult(bool ok);

    // Output tube accounting (LinerTubes.cpp). Tube index 0 is the pass tube, 1 the fail
    // tube (kPassTube, kFailTube); the console's messages number them 1 and 2.
    static constexpr int32_t kDefaultTubeLength = 51;
    static constexpr int kOverflowTicks = 5;  // PACE_TIMER ticks (1 s) of a covered egress sensor
    // The tube's count, or kTubeFull when it has reached the tube length (tested first),
    // or kTubeMissing when the tube is not present. Egress thread.
    int32_t CheckTubeScore(int tube) override;
    // One more device in the tube; sends WMU_TUBE_COUNT (tube number, new count).
    void AddTubeCount(int tube) override;
    // The console corrects a count (after its tube length dialog); it informs its display itself.
    void SetTubeCount(int tube, int32_t count);
    int32_t TubeCount(int tube) const;
    bool TubePresent(int tube) const;
    // The console's running tube length, which CheckTubeScore uses; the console sets it at
    // start-up and whenever it changes (0 or less stands for 51, as the console shows it).
    void SetTubeLength(int32_t length) { tubeLength_.store(length); }
    int32_t TubeLength() const;

    // Queues a voice prompt when option "Voice" is set.
    void Speak(int voice);

    // Every line of the line controller and the sequencers ends in the console's log.
    void Output(const std::string& text, LogKind kind) override;

    // The watcher of the line's course (null: none); set before StartTask.
    void SetObserver(CLineObserver* observer) { observer_.store(observer); }
    // The flight recorder, and the folder its alarm traces go to (empty: none written).
    line::CIoRecorder& Recorder() { return recorder_; }
    void SetTraceFolder(const std::string& folder);
    // The text of the alarm that the next alarm stop is for (the console's own alarms;
    // the line's are taken from its ALM lines).
    void NoteAlarmText(const std::string& text);
    // The path of the last alarm trace written (empty: none yet).
    std::string LastTracePath() const;

    // The sequencers the factories made (null before Open); sequences::SupplyOf and
    // EgressOf give them as their own classes.
    CSequencer* Supply() { return supply_.get(); }
    CSequencer* Egest() { return egress_.get(); }
    CVoice& Voice() { return voice_; }
    uint32_t TimerResolution() const { return resolution_; }
    // Bench programs: the scan adds the lateness of each of its wake-ups on the real
    // clock to h (null: none). h must outlive the scan or be taken back first.
    void RecordScanLateness(platform::LatenessHistogram* h) { scanLateness_.store(h); }
    int InitCountdown() const { return initCountdown_.load(); }

private:
    class CWindow : public platform::MessageTarget {
    public:
        explicit CWindow(CLiner& l) : liner_(l) {}
        intptr_t OnMessage(const platform::Message& m) override;

    private:
        CLiner& liner_;
    };

    enum ScanEvents { SCAN_SHUTDOWN = 0, SCAN_TICK = 1, SCAN_INPUT_HOME = 2, SCAN_SPARE = 3,
                      SCAN_EMER = 4, SCAN_RUN = 5, kScanEvents = 6 };

    void OnPaceTimer();
    void ScanThread();
    void ScanOnEvents();
    void ScanOnOwnWait();
    // A switch that the scan found held: SCAN_INPUT_HOME, SCAN_EMER or SCAN_RUN.
    void OnScanEvent(int i);
    void RecordTick(const line::TickResult& r);
    // Whether the flight recorder would keep a tick with these inputs now (its outputs
    // or the steps changed since its last sample).
    bool RecorderWouldKeep(const uint8_t raw[2]);
    int32_t SupplyStep() const;
    int32_t EgressStep() const;
    // Counts the scans in a row whose input read failed; tells the window when the inputs
    // are lost (kLostAfterScans of them) and when they are read again. Scan thread only.
    void WatchInputReads(const line::TickResult& r);
    // On the user-interface thread: the line must not run on inputs it cannot read.
    void OnInputsLost();
    void OnInputsBack();
    void Pace();
    bool AnyBusy() const;
    void SetRunBoth(bool run);
    void EndOfRun();
    // Start refused while EMER. is held or the console's Emergency button is checked
    // (ALM line and one beep).
    bool RefusedForEmergency();
    void Post(platform::MessageTarget* target, uint32_t id, uintptr_t w = 0, intptr_t l = 0);
    intptr_t Send(platform::MessageTarget* target, uint32_t id, uintptr_t w = 0, intptr_t l = 0);
    void SendNotify(platform::MessageTarget* target, uint32_t id, uintptr_t w = 0, intptr_t l = 0);
    // The same for a message built by its typed helper (common/MessageData.h).
    void Post(platform::MessageTarget* target, const platform::Message& m) { Post(target, m.id, m.wParam, m.lParam); }
    intptr_t Send(platform::MessageTarget* target, const platform::Message& m) { return Send(target, m.id, m.wParam, m.lParam); }
    void SendNotify(platform::MessageTarget* target, const platform::Message& m) { SendNotify(target, m.id, m.wParam, m.lParam); }
    // Output tube accounting hooks of PACE_TIMER (the presence watch and the overflow
    // watch), in LinerTubes.cpp.
    void WatchTubePresence();
    void WatchTubeOverflow();
    void Notify(CLineObserver::Event e, int arg = 0) {
        if (CLineObserver* o = observer_.load()) o->OnLineEvent(e, platform::NowMs(), arg);
    }
    // The observer hears of an alarm stop with the text of the alarm's log line.
    void NotifyAlarm();
    // Writes the flight recorder's window to an alarm trace (an alarm stop).
    void WriteAlarmTrace();

    CLinerHost& console_;
    CIoCard card_;
    CInletTable inlets_;
    CVoice voice_;
    CWindow window_;
    SupplyFactory supplyFactory_;
    EgestFactory egressFactory_;
    std::unique_ptr<CSequencer> supply_;
    std::unique_ptr<CSequencer> egress_;
    std::string programFolder_ = ".";

    platform::Event scanEvents_[kScanEvents];
    platform::Thread scanThread_;
    // Sends the RUN switch's Start for the scan, which must not wait while the console
    // handles it (the console may ask its pilot-mode question meanwhile).
    platform::UiSender scanSender_;
    bool priorityLogged_ = false;  // the scan thread's priority is logged at the first start
    std::atomic<bool> scanStop_{false};  // the scan's own wait ends (real time)
    std::atomic<int> failedScans_{0};      // scans in a row with a failed input read (scan thread)
    std::atomic<bool> inputsLost_{false};  // set while the inputs cannot be read (UI thread)
    std::atomic<platform::LatenessHistogram*> scanLateness_{nullptr};

    uint32_t resolution_ = 0;
    uint32_t intervalId_ = 0;
    std::mutex oneShotLock_;
    uint32_t lastOneShot_ = 0;
    bool paceRunning_ = false;

    std::atomic<uint8_t> lamp_{0};
    std::atomic<uint8_t> blink_{0};
    std::mutex buzzerLock_;
    int8_t beepsLeft_ = 0;
    int32_t buzzerPhase_ = 0;
    int pacing_ = kPaceTicks;
    std::atomic<int> initCountdown_{kInitTicks};

    // Output tubes: present flag and count of the pass and fail tube (all 0 at
    // construction, so each tube in place is reported once at the first watch), the
    // consecutive ticks with the egress sensor on, and the console's tube length.
    struct TubeRecord {
        std::atomic<int32_t> present{0};
        std::atomic<int32_t> count{0};
    };
    TubeRecord tubes_[2];
    std::atomic<int32_t> overflowTicks_{0};
    std::atomic<int32_t> tubeLength_{kDefaultTubeLength};

    std::atomic<CLineObserver*> observer_{nullptr};
    line::CIoRecorder recorder_;
    mutable std::mutex traceLock_;
    std::string traceFolder_;
    std::string alarmText_;
    std::string lastTrace_;

    std::atomic<uint32_t> flags_{0};
    std::atomic<int32_t> state_{0};
    mutable std::mutex timingLock_;
    settings::TimingSettings timings_;
};
