// The inlet table: entry allocation, the full table, the walk.
#include <gtest/gtest.h>

#include "line/Inlets.h"
#include "line/IoMap.h"
#include "platform/Event.h"

TEST(Inlets, EntriesFromOneUpAndTheFullTableAnswers100) {
    CInletTable t;
    platform::Event ev;
    for (int i = 1; i <= 97; ++i) ASSERT_EQ(t.Set(DI_LADE, 1, &ev), i);
    EXPECT_EQ(t.Set(DI_LADE, 1, &ev), CInletTable::kFull);
    EXPECT_EQ(t.Entry(98).bit, CInletTable::kEnd);
    t.Kill(5);
    EXPECT_EQ(t.Entry(5).bit, CInletTable::kFree);
    EXPECT_EQ(t.Set(DI_QUEUE, 0, &ev), 5);  // the first free entry before the end
    EXPECT_EQ(t.Set(DI_QUEUE, 0, &ev), CInletTable::kFull);
    t.Kill(0);    // entry 0 is never used
    t.Kill(100);  // out of the table
    EXPECT_EQ(t.Entry(0).bit, CInletTable::kEnd);
}

TEST(Inlets, WalkFiresMatchingEntriesOnceAndFreesThem) {
    CInletTable t;
    platform::Event lade, queueOff, egress;
    EXPECT_EQ(t.Set(DI_LADE, 1, &lade), 1);
    EXPECT_EQ(t.Set(DI_QUEUE, 0, &queueOff), 2);
    EXPECT_EQ(t.Set(DI_EGRESS, 5, &egress), 3);  // any non-zero state means on
    uint8_t image[2] = {0x04, 0x00};             // LADE on, QUEUE off, EGRESS off
    CInletTable::Match m[CInletTable::kEntries];
    ASSERT_EQ(t.Walk(image, m, CInletTable::kEntries), 2);
    EXPECT_EQ(m[0].entry, 1);
    EXPECT_EQ(m[0].inlet.event, &lade);
    EXPECT_EQ(m[1].entry, 2);
    EXPECT_EQ(t.Walk(image, m, CInletTable::kEntries), 0);  // fired entries are gone
    image[0] = 0x08;
    ASSERT_EQ(t.Walk(image, m, CInletTable::kEntries), 1);
    EXPECT_EQ(m[0].inlet.event, &egress);
    EXPECT_EQ(t.Set(DI_LADE, 1, &lade), 1);  // freed entries are taken again
}

TEST(Inlets, KillOwnedLeavesAnotherOwnersEntry) {
    CInletTable t;
    platform::Event mine, theirs;
    const int e = t.Set(DI_LADE, 1, &mine);
    t.Kill(e);                                   // fired by the scan
    EXPECT_EQ(t.Set(DI_PASS_SIDE, 1, &theirs), e);  // taken by the other sequencer
    EXPECT_FALSE(t.KillOwned(e, &mine));         // the late removal must not touch it
    EXPECT_EQ(t.Entry(e).event, &theirs);
    EXPECT_TRUE(t.KillOwned(e, &theirs));
    EXPECT_EQ(t.Entry(e).bit, CInletTable::kFree);
}
