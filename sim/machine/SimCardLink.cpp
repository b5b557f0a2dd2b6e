/*
 * Couples the two objects by callbacks in both directions: the card's output hook drives the
 * machine, and the machine's observer sets the card's input levels.
 */
#include "sim/machine/SimCardLink.h"

namespace machine {

CSimCardLink::CSimCardLink(CMachine& machine, drivers::SimCard& card) : machine_(machine), card_(card) {
    card_.SetOutputHook([this](const drivers::SimCard::PortWrite& w) {
        machine_.SetOutputs(w.outputs);
        std::lock_guard<std::mutex> lk(tapLock_);
        if (tap_) tap_(w);
    });
    // AddObserver calls back at once, so the card already shows the machine's levels before Start
    // lets anything move.
    observer_ = machine_.AddObserver([this](uint16_t raw) { card_.SetInputLevels(raw); });
    // The machine starts from the lines the card drives now.
    machine_.SetOutputs(card_.GetOutputs());
    machine_.Start();
    attached_ = true;
}

CSimCardLink::~CSimCardLink() { Detach(); }

// tapLock_ is held while a tap runs, so a tap that calls SetTap would deadlock.
void CSimCardLink::SetTap(Tap tap) {
    std::lock_guard<std::mutex> lk(tapLock_);
    tap_ = std::move(tap);
}

void CSimCardLink::Detach() {
    if (!attached_) return;
    attached_ = false;
    machine_.Stop();
    machine_.RemoveObserver(observer_);
    card_.SetOutputHook({});
}

std::unique_ptr<CSimCardLink> AttachToSimCard(CMachine& machine, drivers::SimCard& card) {
    return std::make_unique<CSimCardLink>(machine, card);
}

}  // namespace machine
