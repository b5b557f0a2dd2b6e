#pragma once
// The handler's two sequences on a line controller: the supply (CSupply) and the egress
// (CEgest) sequencer, made by the line controller's factories when it opens. The program's
// assembly, the sequence tests, the benches and the soak all put them in place here, so
// every line runs the same sequences.
class CLiner;
class CSupply;
class CEgest;

namespace sequences {

// Before CLiner::Open: the line controller makes a CSupply and a CEgest.
void Install(CLiner& liner);

// The sequencers of a line controller as their own classes; null before Open, or when
// the line controller runs other sequencer classes.
CSupply* SupplyOf(CLiner& liner);
CEgest* EgressOf(CLiner& liner);

}  // namespace sequences
