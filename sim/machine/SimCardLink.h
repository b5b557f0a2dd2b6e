#pragma once
// Puts a simulated machine behind a simulated I/O card: every output write of the card
// steers the machine, and every change of the machine's input lines becomes the card's
// input levels. The console runs the machine this way when the INI file chooses the
// simulated card ([IO] Driver=sim), whose card is drivers::SimCard::Default():
//
//   machine::CMachine m;
//   auto link = machine::AttachToSimCard(m);   // starts the machine
//   ...                                         // the line controller opens the card
//   link.reset();                               // stops the machine and detaches it
//
// The link must go before the machine and the card; detaching stops the machine (its
// cylinders freeze where they are) and leaves the card's inputs at their last levels.
#include <functional>
#include <memory>
#include <mutex>

#include "drivers/SimCard.h"
#include "sim/machine/Machine.h"

namespace machine {

class CSimCardLink {
public:
    CSimCardLink(CMachine& machine, drivers::SimCard& card);
    ~CSimCardLink();  // Detach
    CSimCardLink(const CSimCardLink&) = delete;
    CSimCardLink& operator=(const CSimCardLink&) = delete;

    void Detach();
    bool Attached() const { return attached_; }
    // Also called for every output write, after the machine has seen it (on the writing
    // thread; it must not write outputs): a window or a test follows the outputs here.
    using Tap = std::function<void(const drivers::SimCard::PortWrite&)>;
    void SetTap(Tap tap);
    CMachine& Machine() { return machine_; }
    drivers::SimCard& Card() { return card_; }

private:
    CMachine& machine_;
    drivers::SimCard& card_;
    int observer_ = 0;
    bool attached_ = false;
    std::mutex tapLock_;
    Tap tap_;
};

// Attaches and starts the machine; the returned link detaches it when destroyed.
std::unique_ptr<CSimCardLink> AttachToSimCard(CMachine& machine,
                                              drivers::SimCard& card = drivers::SimCard::Default());

}  // namespace machine
