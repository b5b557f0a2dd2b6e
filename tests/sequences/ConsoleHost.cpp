/*
 * Plays the console to the liner under test: it answers project load requests, runs a simulated
 * programmer through the zif state, and records what the liner logs and posts. Requests turn into
 * work messages, posted at once or after a timer, and OnWork carries out the delayed half. An
 * insertion thus passes from SetZifState through kBegin and kResult to a verdict in zif. The
 * records, the load script and the attached pointers are shared under m_, while zif and the delays
 * are used without it.
 */
#include "ConsoleHost.h"

#include "platform/Clock.h"
#include "platform/TimerService.h"

namespace seqtest {

// ---------------------------------------------------------------------------------------
// Console host

CConsoleHost::CConsoleHost()
    : console_([this](const platform::Message& m) { return OnConsole(m); }),
      emergency_([](const platform::Message&) { return intptr_t{0}; }),
      work_([this](const platform::Message& m) { return OnWork(m); }) {}

CConsoleHost::~CConsoleHost() = default;

void CConsoleHost::Attach(CLiner* liner, machine::CMachine* m) {
    std::lock_guard<std::mutex> lk(m_);
    liner_ = liner;
    machine_ = m;
}

settings::TimingSettings CConsoleHost::Timings() {
    std::lock_guard<std::mutex> lk(m_);
    return timings_;
}

void CConsoleHost::SetTimings(const settings::TimingSettings& t) {
    std::lock_guard<std::mutex> lk(m_);
    timings_ = t;
}

// Returns the host to its defaults between runs; the attached liner and machine stay.
void CConsoleHost::Clear() {
    {
        std::lock_guard<std::mutex> lk(m_);
        timings_ = {};
        loads_.clear();
        msgs_.clear();
        counts_.clear();
        alarmCounts_.clear();
        lastAlarm_.clear();
        log_.clear();
        loadRequests_.clear();
        insertions_.clear();
        for (int32_t& s : shown_) s = 0;
        pendingVerdict_ = ZIF_PASS;
        // Reset under the lock because OnConsole copies the callback under the same lock.
        onMessage = nullptr;
    }
    options = 0;
    emergencyChecked = cycleEndChecked = tubeEndChecked = false;
    pilotAnswer = true;
    pilotAsked = overflows = 0;
    loadMs = kLoadMs;
    programMs = kProgramMs;
    keepTimeoutCode = false;
    keepRecords = true;
    zif = ZIF_EMPTY;
    verdict = nullptr;
}

// Replaces what is left of an earlier script. Each request takes one answer from the front and an
// exhausted script answers Ok, so {Error, Error} lets the third request succeed.
void CConsoleHost::ScriptLoads(const std::vector<Load>& answers) {
    std::lock_guard<std::mutex> lk(m_);
    loads_.assign(answers.begin(), answers.end());
}

void CConsoleHost::ConsoleLog(const std::string& text, LogKind kind) {
    const uint32_t at = platform::NowMs();
    std::lock_guard<std::mutex> lk(m_);
    // Alarms are counted even with keepRecords off, so AlarmCounts and LastAlarm still work while
    // log_ does not grow.
    if (kind == LOG_ALARM) {
        ++alarmCounts_[text];
        lastAlarm_ = text;
    }
    if (keepRecords) log_.push_back({text, kind, at});
}

void CConsoleHost::PostWork(Work w, uintptr_t wParam) {
    // Without a current queue the work is dropped.
    if (platform::UiQueue* q = platform::UiQueue::Current()) q->Post(&work_, w, wParam);
}

void CConsoleHost::After(uint32_t ms, Work w, uintptr_t wParam) {
    platform::timers::StartOneShot(ms, [this, w, wParam] { PostWork(w, wParam); });
}

// Returns 0 when no machine is attached or the lade is empty; callers take 0 as "no device".
uint32_t CConsoleHost::LadeDevice() const {
    if (!machine_) return 0;
    const std::vector<uint32_t> lade = machine_->DevicesIn(machine::Place::Lade);
    return lade.empty() ? 0 : lade.front();
}

// Supply thread: the console loads the next work file and answers after loadMs.
void CConsoleHost::RequestProjectLoad() {
    Load answer = Load::Ok;
    {
        std::lock_guard<std::mutex> lk(m_);
        if (keepRecords) loadRequests_.push_back(platform::NowMs());
        if (!loads_.empty()) {
            answer = loads_.front();
            loads_.pop_front();
        }
    }
    // Silent starts no timer, so the requester's own timeout has to end the wait.
    if (answer != Load::Silent) After(loadMs.load(), kLoadAnswer, answer == Load::Ok ? 1 : 0);
}

// The console logs the overflow and fails the device without programming it.
void CConsoleHost::ReportDeviceOverflow() {
    ++overflows;
    const uint32_t device = LadeDevice();
    {
        std::lock_guard<std::mutex> lk(m_);
        if (keepRecords) {
            log_.push_back({"ZIF > device overflow.\r\n", LOG_FAULT, platform::NowMs()});
            insertions_.push_back({platform::NowMs(), device, ZIF_FAIL});
        }
    }
    // Goes straight to the result: no kBegin is posted and onResult is not called.
    zif.store(ZIF_FAIL);
}

// Inserted: the supervision starts the programmer at once and has the result after
// programMs, as the console's 250 ms supervision would a little later.
void CConsoleHost::SetZifState(int32_t state) {
    // Stored before kBegin is posted, since OnWork ignores kBegin unless zif still reads
    // ZIF_INSERTED.
    zif.store(state);
    if (state != ZIF_INSERTED) return;
    const uint32_t device = LadeDevice();
    // The verdict is fixed at insertion, while the device is still in the lade. With no callback
    // or no device it is ZIF_PASS.
    const int32_t v = verdict && device ? verdict(device) : ZIF_PASS;
    {
        std::lock_guard<std::mutex> lk(m_);
        if (keepRecords) insertions_.push_back({platform::NowMs(), device, v});
        pendingVerdict_ = v;
    }
    PostWork(kBegin);
}

intptr_t CConsoleHost::OnWork(const platform::Message& m) {
    switch (m.id) {
    case kBegin:
        if (zif.load() == ZIF_INSERTED) {
            zif.store(ZIF_PROGRAMMING);
            After(programMs.load(), kResult, 0);
        }
        break;
    case kResult:
        // A result that arrives after the state has moved on is ignored rather than overwriting
        // it.
        if (zif.load() == ZIF_PROGRAMMING) {
            int32_t v;
            {
                std::lock_guard<std::mutex> lk(m_);
                v = pendingVerdict_;
            }
            // Only the state shown in zif is changed: the insertion record keeps ZIF_TIMEOUT, and
            // so does Verdicts.
            if (v == ZIF_TIMEOUT && !keepTimeoutCode.load()) v = ZIF_FAIL;
            zif.store(v);
            if (onResult) onResult(v);
        }
        break;
    case kLoadAnswer: {
        // Copied under the lock and called after its release, because m_ is not recursive and the
        // liner may call back into the host.
        CLiner* l;
        {
            std::lock_guard<std::mutex> lk(m_);
            l = liner_;
        }
        if (l) l->LoadProjectResult(m.wParam != 0);
        break;
    }
    default:
        break;
    }
    return 0;
}

intptr_t CConsoleHost::OnConsole(const platform::Message& m) {
    Msg r{m.id, m.wParam, m.lParam, platform::NowMs()};
    std::function<void(const Msg&)> act;
    {
        std::lock_guard<std::mutex> lk(m_);
        if (keepRecords) msgs_.push_back(r);
        ++counts_[{m.id, m.wParam}];
        // A changed tube starts again from 0: after a count of 50 for tube 2, its change message
        // makes ShownCount(2) return 0.
        if (m.id == msg::WMU_TUBE_CHANGED && (m.wParam == 1 || m.wParam == 2)) shown_[m.wParam] = 0;
        if (m.id == msg::WMU_TUBE_COUNT && (m.wParam == 1 || m.wParam == 2))
            shown_[m.wParam] = static_cast<int32_t>(m.lParam);
        act = onMessage;
    }
    // Runs on a copy outside the lock, so the callback may itself call Count or Messages.
    if (act) act(r);
    return 0;
}

std::vector<CConsoleHost::Msg> CConsoleHost::Messages() const {
    std::lock_guard<std::mutex> lk(m_);
    return msgs_;
}

// UINTPTR_MAX as w means any wParam. With 3 messages under {id, 1} and 4 under {id, 2}, w = 2
// gives 4 and UINTPTR_MAX gives 7.
int CConsoleHost::Count(uint32_t id, uintptr_t w) const {
    std::lock_guard<std::mutex> lk(m_);
    if (w != UINTPTR_MAX) {
        const auto it = counts_.find({id, w});
        return it == counts_.end() ? 0 : it->second;
    }
    int n = 0;
    // Keys sort by id first, so one id's entries are adjacent and the loop ends at the next id.
    for (auto it = counts_.lower_bound({id, 0}); it != counts_.end() && it->first.first == id; ++it) n += it->second;
    return n;
}

std::map<std::string, int> CConsoleHost::AlarmCounts() const {
    std::lock_guard<std::mutex> lk(m_);
    return alarmCounts_;
}

std::string CConsoleHost::LastAlarm() const {
    std::lock_guard<std::mutex> lk(m_);
    return lastAlarm_;
}

std::string CConsoleHost::LogText() const {
    std::lock_guard<std::mutex> lk(m_);
    std::string s;
    for (const LogLine& l : log_) s += l.text;
    return s;
}

std::vector<std::string> CConsoleHost::Alarms() const {
    std::lock_guard<std::mutex> lk(m_);
    std::vector<std::string> a;
    for (const LogLine& l : log_)
        if (l.kind == LOG_ALARM) a.push_back(l.text);
    return a;
}

std::vector<std::pair<uint32_t, std::string>> CConsoleHost::TimedAlarms() const {
    std::lock_guard<std::mutex> lk(m_);
    std::vector<std::pair<uint32_t, std::string>> a;
    for (const LogLine& l : log_)
        if (l.kind == LOG_ALARM) a.emplace_back(l.atMs, l.text);
    return a;
}

std::vector<std::pair<uint32_t, std::string>> CConsoleHost::TimedLog() const {
    std::lock_guard<std::mutex> lk(m_);
    std::vector<std::pair<uint32_t, std::string>> a;
    // The kind goes in front as a number, so comparing two logs also catches a line whose kind
    // alone differs.
    for (const LogLine& l : log_) a.emplace_back(l.atMs, std::to_string(l.kind) + " " + l.text);
    return a;
}

std::vector<uint32_t> CConsoleHost::LoadRequests() const {
    std::lock_guard<std::mutex> lk(m_);
    return loadRequests_;
}

std::vector<CConsoleHost::Insertion> CConsoleHost::Insertions() const {
    std::lock_guard<std::mutex> lk(m_);
    return insertions_;
}

// Insertions without a device are left out, and a device inserted twice keeps its later verdict.
// Insertions takes the lock itself, so it must not be held here.
std::map<uint32_t, int32_t> CConsoleHost::Verdicts() const {
    std::map<uint32_t, int32_t> v;
    for (const Insertion& i : Insertions())
        if (i.device) v[i.device] = i.verdict;
    return v;
}

int32_t CConsoleHost::ShownCount(int tubeNumber) const {
    std::lock_guard<std::mutex> lk(m_);
    return tubeNumber == 1 || tubeNumber == 2 ? shown_[tubeNumber] : 0;
}

}  // namespace seqtest
