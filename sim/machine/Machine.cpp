// The simulated machine's public side: start and stop, the card's lines, the operator's
// hands, the snapshot, and the timers that run the agenda on the platform clock.
#include "sim/machine/Machine.h"

#include <algorithm>
#include <cmath>

#include "platform/Clock.h"
#include "platform/TimerService.h"

namespace machine {

const char* PlaceName(Place p) {
    switch (p) {
        case Place::InputTube: return "input tube";
        case Place::Queue: return "queue";
        case Place::Ingress: return "ingress";
        case Place::Lade: return "lade";
        case Place::Transfer: return "transfer";
        case Place::Egress: return "egress";
        case Place::PassTube: return "PASS tube";
        case Place::FailTube: return "FAIL tube";
        case Place::Floor: return "floor";
        case Place::Removed: return "removed";
    }
    return "?";
}

CMachine::CMachine(const MachineConfig& config) : config_(config) {
    // Written as a negation so that NaN is replaced too, not just zero and negative scales; Us
    // divides by this value.
    if (!(config_.timeScale > 0)) config_.timeScale = 1.0;
    const MachineTimes& tm = config_.times;
    cyl_[kSlider].SetTravelUs(Us(tm.slider));
    cyl_[kLade].SetTravelUs(Us(tm.lade));
    cyl_[kGripper].SetTravelUs(Us(tm.gripperClose));  // Drive picks the time per direction
    cyl_[kRelease].SetTravelUs(Us(tm.release));
    cyl_[kMarker].SetTravelUs(Us(tm.marker));
    cyl_[kTransfer].SetTravelUs(Us(tm.transfer));
    cyl_[kInput] = CCylinder(1.0);  // at its input side
    cyl_[kInput].SetTravelUs(Us(tm.inputCylinder));
    tubes_[0].capacity = config_.passCapacity;
    tubes_[1].capacity = config_.failCapacity;
    for (int i = 0; i < config_.inputDevices; ++i) inputTube_.push_back(NewDevice());
    // A machine switched on with a loaded tube has its first device waiting at the queue.
    if (!inputTube_.empty()) {
        queue_ = inputTube_.front();
        inputTube_.pop_front();
        Move(queue_, Place::Queue);
    }
    lastActive_ = ComputeActive();
    // The raw lines are the complement of the active ones: an active input reads 0. With
    // lastActive_ at 0x0005 the card sees 0xFFFA.
    raw_.store(static_cast<uint16_t>(~lastActive_), std::memory_order_release);
}

CMachine::~CMachine() { Stop(); }

// ---------------------------------------------------------------------------------------
// Start and stop

void CMachine::Start() {
    {
        std::lock_guard<std::mutex> lk(m_);
        if (running_) return;
        // Set before the calls below, because Schedule arms a timer only while the machine is
        // running.
        running_ = true;
        const int64_t t = platform::NowUs();
        // While the machine is stopped SetOutputs merely stores the outputs, and Stop froze the
        // cylinders where they were, so each one is driven afresh from the present time.
        for (int c = 0; c < kCylCount; ++c) Drive(static_cast<Cyl>(c), t);
        // Stop cleared the agenda, so devices at the egress whose ready time is still ahead need a
        // new entry. The action is empty on purpose: what counts is the Flows and Commit that
        // Schedule runs after it at that time.
        for (const EgressItem& e : egress_)
            if (e.readyUs > t) Schedule(e.readyUs, [](int64_t) {});
        Flows(t);
        Commit(t);
    }
    Notify();
}

void CMachine::Stop() {
    std::vector<uint32_t> ids;
    {
        std::lock_guard<std::mutex> lk(m_);
        if (!running_) return;
        // Must come before running_ is cleared, since CatchUp runs the agenda only while running;
        // what was due before the stop still happens.
        const int64_t t = CatchUp();
        running_ = false;
        for (CCylinder& c : cyl_) c.Freeze(t);
        agenda_.Clear();
        for (Flow* f : {&queueFlow_, &ingressFlow_}) {
            f->pending = false;
            ++f->gen;
        }
        overlay_ = 0;
        for (uint32_t& g : bounceGen_) ++g;
        // The ids are copied and the map cleared under the lock. A callback already waiting for m_
        // then finds its key gone in OnTimer and does nothing.
        for (auto& [key, id] : timers_) ids.push_back(id);
        timers_.clear();
        Commit(t);
    }
    // Outside the lock: Stop waits for a callback that is running, which takes the lock.
    for (uint32_t id : ids) platform::timers::Stop(id);
    Notify();
}

bool CMachine::Running() const {
    std::lock_guard<std::mutex> lk(m_);
    return running_;
}

// ---------------------------------------------------------------------------------------
// The card's side

void CMachine::SetOutputs(uint16_t outputs) {
    {
        std::lock_guard<std::mutex> lk(m_);
        // Overdue actions run first, still under the old outputs, so a late timer cannot make an
        // earlier motion see a command that came after it.
        const int64_t t = CatchUp();
        const uint16_t before = outputs_;
        outputs_ = outputs;
        if (running_) {
            ApplyOutputs(t, before, outputs);
            Flows(t);
        }
        Commit(t);
    }
    // Called after m_ is released, so an observer may read the machine, for example through
    // Outputs. It must not call anything that notifies, nor add or remove observers, because
    // notifyMutex_ is held during the call and is not recursive.
    Notify();
}

uint16_t CMachine::Outputs() const {
    std::lock_guard<std::mutex> lk(m_);
    return outputs_;
}

int CMachine::AddObserver(Observer observer) {
    std::lock_guard<std::mutex> lk(notifyMutex_);
    const int id = nextObserver_++;
    // The first call and the registration happen under one lock, so no change slips between them:
    // a Notify on another thread waits and then reaches the new observer as well.
    observer(raw_.load(std::memory_order_acquire));
    observers_.emplace(id, std::move(observer));
    return id;
}

void CMachine::RemoveObserver(int id) {
    // Waits for a notification in progress, so once this returns the observer is no longer running
    // and is not called again.
    std::lock_guard<std::mutex> lk(notifyMutex_);
    observers_.erase(id);
}

// Each call reads the inputs anew under the notify lock, so the last call after a burst
// of changes on several threads always delivers the latest inputs.
void CMachine::Notify() {
    std::lock_guard<std::mutex> lk(notifyMutex_);
    const uint16_t raw = raw_.load(std::memory_order_acquire);
    for (auto& [id, fn] : observers_) fn(raw);
}

// ---------------------------------------------------------------------------------------
// The operator's and the tests' hands

void CMachine::SetSwitch(Switch s, bool pressed) {
    {
        std::lock_guard<std::mutex> lk(m_);
        const int64_t t = CatchUp();
        switches_[static_cast<int>(s)] = pressed;
        Commit(t);
    }
    Notify();
}

void CMachine::PressSwitch(Switch s, uint32_t holdMs) {
    {
        std::lock_guard<std::mutex> lk(m_);
        const int64_t t = CatchUp();
        switches_[static_cast<int>(s)] = true;
        if (running_)
            Schedule(t + int64_t{holdMs} * 1000,
                     [this, s](int64_t) { switches_[static_cast<int>(s)] = false; });
        Commit(t);
    }
    Notify();
}

void CMachine::LoadInputTube(int count) {
    {
        std::lock_guard<std::mutex> lk(m_);
        const int64_t t = CatchUp();
        for (int i = 0; i < count; ++i) inputTube_.push_back(NewDevice());
        if (running_) Flows(t);
        Commit(t);
    }
    Notify();
}

int CMachine::EmptyInputTube() {
    int n = 0;
    {
        std::lock_guard<std::mutex> lk(m_);
        const int64_t t = CatchUp();
        for (uint32_t id : inputTube_) {
            Move(id, Place::Removed);
            // Kept in step with the Move above: PlaceCounts reports this counter, while
            // PlaceLocked finds the removed devices by their recorded place.
            ++removed_;
        }
        n = static_cast<int>(inputTube_.size());
        inputTube_.clear();
        if (running_) Flows(t);
        Commit(t);
    }
    Notify();
    return n;
}

void CMachine::SetTubePresent(Tube tube, bool present) {
    {
        std::lock_guard<std::mutex> lk(m_);
        const int64_t t = CatchUp();
        OutputTube& ot = tubes_[static_cast<int>(tube)];
        // A call that changes nothing leaves the devices in the tube; a change in either direction
        // empties it.
        if (ot.present != present) {
            for (uint32_t id : ot.devices) {
                Move(id, Place::Removed);
                ++removed_;
            }
            ot.devices.clear();
            ot.present = present;
            if (running_) Flows(t);  // a device backed up over the tube now falls
            Commit(t);
        }
    }
    Notify();
}

void CMachine::SetTubeCapacity(Tube tube, int capacity) {
    {
        std::lock_guard<std::mutex> lk(m_);
        const int64_t t = CatchUp();
        tubes_[static_cast<int>(tube)].capacity = capacity;
        if (running_) Flows(t);
        Commit(t);
    }
    Notify();
}

void CMachine::SetFaults(const Faults& faults) {
    {
        std::lock_guard<std::mutex> lk(m_);
        const int64_t t = CatchUp();
        const Faults before = faults_;
        faults_ = faults;
        // The device at the lade carries its own count of blows, so it is reset only when this
        // fault changes; switching another fault would otherwise start the count anew. Ids begin
        // at 1, hence the index lade_ - 1, and 0 means the lade is empty.
        if (lade_ && faults.ladeStuckBlows != before.ladeStuckBlows)
            devices_[lade_ - 1].blowsLeft = Blows(faults.ladeStuckBlows);
        if (running_) {
            // The transfer may already be moving or standing at its end, so a change of the stall
            // has to steer it again at once.
            if (faults.transferStall != before.transferStall) Drive(kTransfer, t);
            Flows(t);
        }
        Commit(t);
    }
    Notify();
}

Faults CMachine::GetFaults() const {
    std::lock_guard<std::mutex> lk(m_);
    return faults_;
}

// ---------------------------------------------------------------------------------------
// Snapshot

MachineSnapshot CMachine::Snapshot() const {
    std::lock_guard<std::mutex> lk(m_);
    MachineSnapshot s;
    // The agenda is not caught up here, as the method is const: cylinder positions are computed
    // for this moment, while devices and inputs are those of the last commit. A cylinder whose
    // arrival is overdue shows its end point, since PositionAt does not go past it.
    const int64_t t = platform::NowUs();
    s.timeUs = t;
    s.changeCount = changes_.load();
    s.outputs = outputs_;
    s.rawInputs = raw_.load();
    s.activeInputs = lastActive_;
    s.slider = cyl_[kSlider].PositionAt(t);
    s.lade = cyl_[kLade].PositionAt(t);
    s.gripper = cyl_[kGripper].PositionAt(t);
    s.release = cyl_[kRelease].PositionAt(t);
    s.marker = cyl_[kMarker].PositionAt(t);
    s.transfer = cyl_[kTransfer].PositionAt(t);
    s.inputCylinder = cyl_[kInput].PositionAt(t);
    s.runPressed = switches_[0];
    s.emergencyPressed = switches_[1];
    s.inputHomePressed = switches_[2];
    s.passTubePresent = tubes_[0].present;
    s.failTubePresent = tubes_[1].present;
    s.passCapacity = tubes_[0].capacity;
    s.failCapacity = tubes_[1].capacity;
    for (int p = 0; p < kPlaceCount; ++p) s.devicesIn[p] = PlaceLocked(static_cast<Place>(p));
    for (size_t i = 0; i < devices_.size(); ++i) {
        s.devices.push_back({static_cast<uint32_t>(i + 1), devices_[i].place, devices_[i].marks});
        if (devices_[i].marks > 0) ++s.marked;
    }
    s.created = static_cast<int>(devices_.size());
    s.blowerPulses = blowerPulses_;
    s.sliderStrokes = sliderStrokes_;
    s.faults = faults_;
    s.running = running_;
    return s;
}

// Takes no lock itself because Snapshot does, and m_ is not recursive.
std::vector<DeviceRecord> CMachine::Ledger() const { return Snapshot().devices; }

std::vector<uint32_t> CMachine::PlaceLocked(Place p) const {
    // The caller holds m_. Single places store an id with 0 for none, which becomes an empty list
    // here.
    auto one = [](uint32_t id) { return id ? std::vector<uint32_t>{id} : std::vector<uint32_t>{}; };
    switch (p) {
        case Place::InputTube: return {inputTube_.begin(), inputTube_.end()};
        case Place::Queue: return one(queue_);
        case Place::Ingress: return one(ingress_);
        case Place::Lade: return one(lade_);
        case Place::Transfer: return transfer_;
        case Place::Egress: {
            std::vector<uint32_t> ids;
            for (const EgressItem& e : egress_) ids.push_back(e.id);
            return ids;
        }
        case Place::PassTube: return tubes_[0].devices;
        case Place::FailTube: return tubes_[1].devices;
        case Place::Floor: return floor_;
        case Place::Removed: {
            std::vector<uint32_t> ids;
            // Removed devices have no list of their own, so all records are searched; the counter
            // only sizes the buffer.
            ids.reserve(static_cast<size_t>(removed_));
            for (size_t i = 0; i < devices_.size(); ++i)
                if (devices_[i].place == Place::Removed) ids.push_back(static_cast<uint32_t>(i + 1));
            return ids;
        }
    }
    return {};
}

std::vector<uint32_t> CMachine::DevicesIn(Place p) const {
    std::lock_guard<std::mutex> lk(m_);
    return PlaceLocked(p);
}

std::array<int, kPlaceCount> CMachine::PlaceCounts() const {
    std::lock_guard<std::mutex> lk(m_);
    std::array<int, kPlaceCount> n{};
    // Uses sizes and the counter instead of building id lists, so the cost does not grow with the
    // number of devices made, which suits callers that poll during a long run.
    n[static_cast<int>(Place::InputTube)] = static_cast<int>(inputTube_.size());
    n[static_cast<int>(Place::Queue)] = queue_ ? 1 : 0;
    n[static_cast<int>(Place::Ingress)] = ingress_ ? 1 : 0;
    n[static_cast<int>(Place::Lade)] = lade_ ? 1 : 0;
    n[static_cast<int>(Place::Transfer)] = static_cast<int>(transfer_.size());
    n[static_cast<int>(Place::Egress)] = static_cast<int>(egress_.size());
    n[static_cast<int>(Place::PassTube)] = static_cast<int>(tubes_[0].devices.size());
    n[static_cast<int>(Place::FailTube)] = static_cast<int>(tubes_[1].devices.size());
    n[static_cast<int>(Place::Floor)] = static_cast<int>(floor_.size());
    n[static_cast<int>(Place::Removed)] = removed_;
    return n;
}

int64_t CMachine::NextEventUs() const {
    std::lock_guard<std::mutex> lk(m_);
    // -1 stands both for a stopped machine and for an empty agenda.
    return running_ ? agenda_.NextDueUs() : -1;
}

// ---------------------------------------------------------------------------------------
// Time and timers

int64_t CMachine::Us(uint32_t ms) const {
    // Converts configured milliseconds to microseconds of platform time: 250 ms at a timeScale of
    // 10 becomes 25,000 us.
    return std::llround(static_cast<double>(ms) * 1000.0 / config_.timeScale);
}

// Every action is followed by the level rules and a commit at its own due time, so a
// chain of motions keeps its exact times even when a timer fires late in real time.
void CMachine::Schedule(int64_t t, CAgenda::Action action) {
    agenda_.At(t, [this, action = std::move(action)](int64_t due) {
        action(due);
        if (!running_) return;
        Flows(due);
        Commit(due);
    });
    // Each entry arms its own timer, but whichever callback or public call comes first runs
    // everything due, so a timer may find its action already done.
    if (running_) ArmTimer(t);
}

void CMachine::ArmTimer(int64_t t) {
    const int64_t waitUs = std::max<int64_t>(0, t - platform::NowUs());
    // Rounded up to whole milliseconds: 1,500 us waits 2 ms. Rounding down would fire after 1 ms,
    // before the action is due, and that one-shot timer would be spent.
    const uint32_t delayMs = static_cast<uint32_t>((waitUs + 999) / 1000);
    // The callback needs a handle before StartOneShot has returned the timer's id, so entries are
    // keyed by a number of our own.
    const uint64_t key = ++timerKey_;
    // The callback takes m_ first, so it cannot run before its id is recorded.
    timers_[key] = platform::timers::StartOneShot(delayMs, [this, key] { OnTimer(key); });
}

void CMachine::OnTimer(uint64_t key) {
    {
        std::lock_guard<std::mutex> lk(m_);
        // The entry is erased as the one-shot timer is spent; a missing key means Stop has already
        // taken it.
        if (timers_.erase(key) == 0 || !running_) return;
        CatchUp();
    }
    Notify();
}

int64_t CMachine::CatchUp() {
    // Requires m_ held. The methods that change the machine call this first, so their change
    // applies to a state that is up to date, and they use the returned time for all that follows.
    const int64_t t = platform::NowUs();
    if (running_) agenda_.RunDue(t);
    return t;
}

uint32_t CMachine::NewDevice() {
    devices_.push_back(Device{});
    // The size after the push is the id, so the first device is 1 and 0 stays free to mean no
    // device.
    return static_cast<uint32_t>(devices_.size());
}

}  // namespace machine
