// The simulated machine's mechanics: how the outputs steer the cylinders, where the
// cylinders take the devices, and what the sensors see. Everything here runs under the
// machine's lock at a given time t (microseconds on the platform clock).
#include <algorithm>

#include "line/IoMap.h"
#include "sim/machine/Machine.h"

namespace machine {
namespace {

constexpr bool On(uint16_t outputs, int bit) { return (outputs >> bit) & 1u; }

// How far a stalled transfer gets: short of both side sensors.
constexpr double kStallShort = 0.1;

}  // namespace

// ---------------------------------------------------------------------------------------
// Steering

int CMachine::TargetOf(Cyl c, uint16_t o) {
    switch (c) {
        case kSlider: return On(o, DO_SLIDER) ? 1 : 0;
        case kLade: return On(o, DO_LADE) ? 1 : 0;
        case kGripper: return On(o, DO_GRIPPER) ? 1 : 0;
        case kRelease: return On(o, DO_RELEASE) ? 1 : 0;
        case kMarker: return On(o, DO_MARKER) ? 1 : 0;
        case kTransfer:  // a double-acting cylinder: one valve moves it, none or both hold it
            if (On(o, DO_RTRANSFER) != On(o, DO_LTRANSFER)) return On(o, DO_LTRANSFER) ? 1 : 0;
            return CCylinder::kHold;
        case kInput:
            if (On(o, DO_INPUT) != On(o, DO_HOME)) return On(o, DO_INPUT) ? 1 : 0;
            return CCylinder::kHold;
        case kCylCount: break;
    }
    return CCylinder::kHold;
}

void CMachine::Drive(Cyl c, int64_t t) {
    CCylinder& cy = cyl_[c];
    const int target = TargetOf(c, outputs_);
    double lo = 0.0, hi = 1.0;
    if (c == kGripper) {  // closing and opening take different times
        cy.Freeze(t);
        cy.SetTravelUs(Us(target == 1 ? config_.times.gripperClose : config_.times.gripperOpen));
    }
    if (c == kTransfer && faults_.transferStall) {
        // It may stay at a side it stands at, but reaches neither side sensor otherwise.
        const double here = cy.PositionAt(t);
        lo = std::min(here, kStallShort);
        hi = std::max(here, 1.0 - kStallShort);
    }
    const int64_t arrival = cy.Steer(t, target, lo, hi);
    if (arrival < 0) return;
    const uint32_t gen = cy.Generation();
    Schedule(arrival, [this, c, gen](int64_t due) {
        if (cyl_[c].Generation() != gen || !cyl_[c].Moving()) return;
        cyl_[c].Arrive(gen);
        OnArrived(c, due);
    });
}

void CMachine::ApplyOutputs(int64_t t, uint16_t before, uint16_t after) {
    for (int c = 0; c < kCylCount; ++c)
        if (TargetOf(static_cast<Cyl>(c), before) != TargetOf(static_cast<Cyl>(c), after))
            Drive(static_cast<Cyl>(c), t);
    if (!On(before, DO_SBLOWER) && On(after, DO_SBLOWER)) {
        ++blowerPulses_;
        if (lade_ && devices_[lade_ - 1].blowsLeft > 0) --devices_[lade_ - 1].blowsLeft;
    }
}

void CMachine::OnArrived(Cyl c, int64_t t) {
    if (c == kSlider && cyl_[c].AtWork()) {
        ++sliderStrokes_;
        Feed(t);
    }
    if (c == kMarker && cyl_[c].AtWork()) Mark();
}

// ---------------------------------------------------------------------------------------
// Where the devices go

bool CMachine::LadeFree() const {
    return lade_ == 0 && cyl_[kLade].AtRest() && cyl_[kGripper].AtRest();
}

void CMachine::PutOnLade(uint32_t id) {
    lade_ = id;
    Move(id, Place::Lade);
    devices_[id - 1].blowsLeft = Blows(faults_.ladeStuckBlows);
}

// The slider has reached the end of its stroke: it has pushed what lay before it onto
// the lade, if the lade could take it.
void CMachine::Feed(int64_t) {
    if (!LadeFree() || faults_.feedMiss) return;
    if (ingress_) {  // a device left at the ingress is in front of the queue's
        PutOnLade(ingress_);
        ingress_ = 0;
        return;
    }
    if (!queue_) return;
    PutOnLade(queue_);
    queue_ = 0;
    if (faults_.doubleFeed && !inputTube_.empty()) {
        ingress_ = inputTube_.front();
        inputTube_.pop_front();
        Move(ingress_, Place::Ingress);
    }
}

void CMachine::PushOffLade(int64_t) {
    const uint32_t id = lade_;
    lade_ = 0;
    if (cyl_[kTransfer].AtRest()) {  // the transfer takes devices at its pass side only
        transfer_.push_back(id);
        Move(id, Place::Transfer);
    } else {
        floor_.push_back(id);
        Move(id, Place::Floor);
    }
}

void CMachine::Fall(int64_t t, uint32_t id) {
    const CCylinder& tr = cyl_[kTransfer];
    if (!tr.AtRest() && !tr.AtWork()) {  // over no tube
        floor_.push_back(id);
        Move(id, Place::Floor);
        return;
    }
    const int tube = tr.AtRest() ? 0 : 1;
    // An unseen device has passed the sensor at once; it still backs up over a full tube.
    const int64_t ready = faults_.unseenFall ? t : t + int64_t{config_.times.egressPass} * 1000;
    egress_.push_back({id, tube, ready});
    Move(id, Place::Egress);
    if (ready > t) Schedule(ready, [](int64_t) {});
}

// Devices that have passed the egress sensor drop into their tube, one after the other.
void CMachine::PassEgress(int64_t t) {
    while (!egress_.empty()) {
        const EgressItem e = egress_.front();
        if (e.readyUs > t || faults_.egressJam) return;
        OutputTube& ot = tubes_[e.tube];
        if (ot.present && static_cast<int>(ot.devices.size()) >= ot.capacity) return;  // backs up
        egress_.pop_front();
        if (ot.present) {
            ot.devices.push_back(e.id);
            Move(e.id, e.tube == 0 ? Place::PassTube : Place::FailTube);
        } else {
            floor_.push_back(e.id);
            Move(e.id, Place::Floor);
        }
    }
}

void CMachine::Mark() {
    if (!cyl_[kTransfer].AtRest()) return;  // the marker stands over the pass side
    for (uint32_t id : transfer_)
        if (devices_[id - 1].marks < 255) ++devices_[id - 1].marks;
}

void CMachine::DropIntoQueue(int64_t) {
    queue_ = inputTube_.front();
    inputTube_.pop_front();
    Move(queue_, Place::Queue);
}

void CMachine::DropOntoLade(int64_t) {
    PutOnLade(ingress_);
    ingress_ = 0;
}

// The rules that hold at every moment: a device goes as soon as its way is open.
void CMachine::Flows(int64_t t) {
    if (lade_ && cyl_[kLade].AtWork() && cyl_[kGripper].AtRest() && devices_[lade_ - 1].blowsLeft == 0)
        PushOffLade(t);
    if (cyl_[kRelease].AtWork() && !transfer_.empty()) {
        std::vector<uint32_t> falling;
        falling.swap(transfer_);
        for (uint32_t id : falling) Fall(t, id);
    }
    PassEgress(t);
    UpdateFlow(queueFlow_,
               queue_ == 0 && !inputTube_.empty() && cyl_[kSlider].AtRest() && cyl_[kInput].AtWork(),
               t, Us(config_.times.queueDrop), &CMachine::DropIntoQueue);
    UpdateFlow(ingressFlow_, ingress_ != 0 && LadeFree(), t, Us(config_.times.ingressDrop),
               &CMachine::DropOntoLade);
}

void CMachine::UpdateFlow(Flow& flow, bool condition, int64_t t, int64_t delayUs,
                          void (CMachine::*complete)(int64_t)) {
    if (!condition) {
        if (flow.pending) {  // interrupted: it starts over when the way opens again
            flow.pending = false;
            ++flow.gen;
        }
        return;
    }
    if (flow.pending) return;
    flow.pending = true;
    const uint32_t gen = ++flow.gen;
    Schedule(t + delayUs, [this, &flow, gen, complete](int64_t due) {
        if (!flow.pending || flow.gen != gen) return;
        flow.pending = false;
        (this->*complete)(due);
    });
}

// ---------------------------------------------------------------------------------------
// What the card reads

uint16_t CMachine::ComputeActive() const {
    uint16_t a = 0;
    auto set = [&a](int bit, bool on) {
        if (on) a = static_cast<uint16_t>(a | (1u << bit));
    };
    set(DI_QUEUE, queue_ != 0);
    set(DI_INGRESS, ingress_ != 0);
    set(DI_LADE, lade_ != 0);
    set(DI_EGRESS, !egress_.empty());
    set(DI_INPUT_SIDE, cyl_[kInput].AtWork());
    set(DI_PASS_SIDE, cyl_[kTransfer].AtRest());
    set(DI_FAIL_SIDE, cyl_[kTransfer].AtWork());
    set(DI_PASS_TUBE, !tubes_[0].present);  // the sensor sees the empty mount
    set(DI_FAIL_TUBE, !tubes_[1].present);
    set(DI_RUN, switches_[static_cast<int>(Switch::Run)]);
    set(DI_EMER, switches_[static_cast<int>(Switch::Emergency)]);
    set(DI_INPUT_HOME, switches_[static_cast<int>(Switch::InputHome)]);
    return static_cast<uint16_t>(a | faults_.coveredMask);
}

// A bouncing contact shows its new level, returns to the old one for a step, and so on
// `bounces` times before it settles at the new level.
void CMachine::StartBounce(int bit, int64_t t) {
    const uint16_t mask = static_cast<uint16_t>(1u << bit);
    overlay_ = static_cast<uint16_t>(overlay_ & ~mask);
    const uint32_t gen = ++bounceGen_[bit];
    const int64_t step = std::max<int64_t>(1, int64_t{config_.times.bounceStep} * 1000);
    for (uint32_t k = 1; k <= 2 * config_.times.bounces; ++k) {
        const bool old = (k % 2) == 1;
        Schedule(t + k * step, [this, bit, mask, gen, old](int64_t) {
            if (bounceGen_[bit] != gen) return;
            overlay_ = static_cast<uint16_t>(old ? (overlay_ | mask) : (overlay_ & ~mask));
        });
    }
}

void CMachine::Commit(int64_t t) {
    const uint16_t active = ComputeActive();
    const uint16_t changed = static_cast<uint16_t>(active ^ lastActive_);
    if (running_)
        for (int bit = 0; bit < 16; ++bit)
            if ((changed & faults_.bounceMask) & (1u << bit)) StartBounce(bit, t);
    lastActive_ = active;
    raw_.store(static_cast<uint16_t>(~active ^ overlay_), std::memory_order_release);
    changes_.fetch_add(1, std::memory_order_acq_rel);
}

}  // namespace machine
