// Input reads that keep failing: a read that fails now and then only leaves the image one
// scan old, but a card whose inputs cannot be read for 20 scans in a row no longer tells
// the line what the machine does. The line must not run on such stale inputs: a run stops
// with an alarm, the log says why, a Start is refused until the reads come back.
#include <gtest/gtest.h>

#include "LineFixture.h"

using namespace linetest;

namespace {

class InputLossTest : public LineFixture {
protected:
    int StartOrPause() {
        int rc = -1;
        OnUi([&] { rc = liner->StartOrPause(); });
        return rc;
    }
    void FailReads(bool on) {
        drivers::CSimIoDriver::Faults f;
        f.read = on;
        driver->SetFaults(f);
    }
    // The log lines of a kind written since the records were cleared.
    std::vector<std::string> Lines(LogKind kind) const {
        std::vector<std::string> out;
        for (auto& [text, k] : host.LogLines())
            if (k == kind) out.push_back(text);
        return out;
    }
    void StartARun() {
        setupSupply = [](ScriptSupply& s) { LoopSteps(s); };
        setupEgress = [](ScriptEgest& e) { LoopSteps(e); };
        StartUp();
        ASSERT_EQ(StartOrPause(), 1);
        Advance(300);
        ASSERT_NE(supply->IsBusy(), 0);
        host.ClearRecords();
    }
};

const char kStops[] = "ALM > Inputs of the I/O card cannot be read: the line stops.\r\n";

struct OutageCase {
    const char* name;
    int failingMs;  // the reads fail for this long, then work again
    bool stops;
};

class InputOutage : public InputLossTest, public ::testing::WithParamInterface<OutageCase> {};

TEST_P(InputOutage, AShortGlitchIsRiddenOutALongOutageStopsTheRun) {
    StartARun();
    const uint32_t t0 = Now();
    FailReads(true);
    Advance(GetParam().failingMs);
    FailReads(false);
    Advance(50);
    if (!GetParam().stops) {
        EXPECT_EQ(liner->GetState(), LINE_RUN);
        EXPECT_NE(supply->IsBusy(), 0);
        EXPECT_TRUE(Lines(LOG_ALARM).empty()) << host.LogText();
        EXPECT_TRUE(Lines(LOG_ERROR).empty()) << host.LogText();
        return;
    }
    EXPECT_EQ(liner->GetState(), LINE_STOP);
    EXPECT_TRUE(liner->GetFlags() & LF_STOPPED);
    EXPECT_EQ(supply->IsBusy(), 0);
    EXPECT_EQ(egress->IsBusy(), 0);
    EXPECT_EQ(Lines(LOG_ALARM), std::vector<std::string>{kStops});
    // The driver's own words come first, as for every failed card call.
    const auto errors = Lines(LOG_ERROR);
    ASSERT_EQ(errors.size(), 1u) << host.LogText();
    EXPECT_EQ(errors[0].rfind("ERR > ", 0), 0u);
    EXPECT_GT(errors[0].size(), std::string("ERR > \r\n").size()) << "the driver's message";
    EXPECT_LT(host.LogText().find(errors[0]), host.LogText().find(kStops));
    EXPECT_NE(host.LogText().find("LOG > Inputs of the I/O card are read again.\r\n"), std::string::npos);
    // The stop came after 20 failed scans, not at the first one nor at the end.
    const auto lamp = host.Messages();
    uint32_t stoppedAt = 0;
    for (auto& m : lamp)
        if (m.id == msg::WMU_TOWER_LAMP && m.w == 2 && m.l == 2) stoppedAt = m.atMs;
    ASSERT_NE(stoppedAt, 0u) << "lamp 2 blinks";
    EXPECT_GE(stoppedAt - t0, 20u);
    EXPECT_LE(stoppedAt - t0, 25u);
}

INSTANTIATE_TEST_SUITE_P(Outages, InputOutage,
                         ::testing::Values(OutageCase{"OneScan", 1, false}, OutageCase{"Glitch", 5, false},
                                           OutageCase{"JustBelow", 18, false}, OutageCase{"Long", 400, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InputLossTest, StartIsRefusedWhileTheInputsCannotBeReadAndRunsOnceTheyAreBack) {
    StartARun();
    FailReads(true);
    Advance(100);
    ASSERT_EQ(liner->GetState(), LINE_STOP);
    host.ClearRecords();

    EXPECT_EQ(StartOrPause(), 0);
    EXPECT_EQ(liner->GetState(), LINE_STOP);
    EXPECT_EQ(Lines(LOG_ALARM),
              std::vector<std::string>{"ALM > Inputs of the I/O card cannot be read: start refused.\r\n"});
    Advance(2000);
    EXPECT_EQ(supply->IsBusy(), 0) << "nothing runs on the stale inputs";

    FailReads(false);
    Advance(10);
    EXPECT_EQ(StartOrPause(), 1);
    EXPECT_EQ(liner->GetState(), LINE_RUN);
    Advance(10);
    EXPECT_NE(supply->IsBusy(), 0);
}

TEST_F(InputLossTest, OutsideARunTheLossIsReportedOnceAndNothingStops) {
    StartUp();
    host.ClearRecords();
    FailReads(true);
    Advance(3000);
    EXPECT_EQ(Lines(LOG_ALARM), std::vector<std::string>{"ALM > Inputs of the I/O card cannot be read.\r\n"});
    EXPECT_EQ(Lines(LOG_ERROR).size(), 1u);
    EXPECT_EQ(liner->GetState(), LINE_READY);
    FailReads(false);
    Advance(10);
    EXPECT_EQ(host.LogText().find("LOG > Inputs of the I/O card are read again.\r\n") != std::string::npos, true);
    // A second outage is reported again.
    FailReads(true);
    Advance(100);
    EXPECT_EQ(Lines(LOG_ALARM).size(), 2u);
}

}  // namespace
