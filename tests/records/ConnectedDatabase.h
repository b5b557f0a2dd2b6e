#pragma once
// A test on a fresh records database of its engine (TestDatabase.h) with one connection
// open: q_, whose diagnostic lines go to log_, and the day's log files in the database's
// folder. A fixture that adds its own set-up calls ConnectedDatabaseTest::SetUp() first
// and returns when it skipped or failed (Ready() below).
#include <gtest/gtest.h>

#include "LogCapture.h"
#include "TestDatabase.h"
#include "common/DailyLog.h"
#include "records/Query.h"

namespace records::test {

class ConnectedDatabaseTest : public ::testing::TestWithParam<Engine> {
protected:
    // withTables: the two tables as the provisioning command makes them.
    explicit ConnectedDatabaseTest(bool withTables = true) : db_(GetParam(), withTables) {}
    void SetUp() override {
        ZORV_REQUIRE(db_);
        q_.SetNotifyWindow(&log_);
        ASSERT_EQ(q_.Connect(db_.ConnectionString()), 1);
        dailylog::SetBaseFolder(db_.Folder());
    }
    void TearDown() override { dailylog::SetBaseFolder("."); }
    // After ConnectedDatabaseTest::SetUp: whether the test goes on.
    bool Ready() const { return !IsSkipped() && !HasFatalFailure(); }

    TestDatabase db_;
    LogCapture log_;
    CQuery q_;
};

}  // namespace records::test
