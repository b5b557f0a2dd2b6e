/*
 * Hands a line controller factories that capture nothing, so they may outlive the Install call,
 * and gets the sequencers back by checked downcast.
 */
#include "sequences/Sequences.h"

#include <memory>

#include "egest/Egest.h"
#include "line/Liner.h"
#include "supply/Supply.h"

namespace sequences {

void Install(CLiner& liner) {
    liner.SetSequencerFactories([] { return std::make_unique<CSupply>(); },
                                [] { return std::make_unique<CEgest>(); });
}

CSupply* SupplyOf(CLiner& liner) { return dynamic_cast<CSupply*>(liner.Supply()); }
CEgest* EgressOf(CLiner& liner) { return dynamic_cast<CEgest*>(liner.Egest()); }

}  // namespace sequences
