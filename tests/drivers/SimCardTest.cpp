// The simulated card and the "sim" driver backend.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "drivers/SimCard.h"

using namespace drivers;

TEST(SimCard, IdleLinesAreHighAndActiveMeansLow) {
    SimCard card;
    EXPECT_EQ(card.InputLevels(), 0xFFFF);
    EXPECT_FALSE(card.InputActive(13));
    card.SetInputActive(13, true);  // EMER. pressed: its line goes low
    EXPECT_TRUE(card.InputActive(13));
    EXPECT_EQ(card.ReadInputPort(1), 0xDF);
    EXPECT_EQ(card.ReadInputPort(0), 0xFF);
    card.SetInputLevel(16, false);  // no such line
    EXPECT_EQ(card.InputLevels(), 0xDFFF);
}

TEST(SimCard, PortWriteHonoursMaskAndCallsHookInOrder) {
    SimCard card;
    std::vector<SimCard::PortWrite> seen;
    card.SetOutputHook([&](const SimCard::PortWrite& w) { seen.push_back(w); });
    card.WriteOutputPort(1, 0xFFFF, 0x03);
    card.WriteOutputPort(0, 0x0F, 0xFF);  // only the low nibble may change
    // Port 1 fills the high byte with 0x03, and the mask lets 0x0F through to the low byte, which
    // gives 0x030F.
    EXPECT_EQ(card.GetOutputs(), 0x030F);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].port, 1);
    EXPECT_EQ(seen[0].mask, 0xFFFF);
    EXPECT_EQ(seen[0].state, 0x03);
    // The hook gets the outputs of the whole card as they stand after the write, not just the port
    // written.
    EXPECT_EQ(seen[1].outputs, 0x030F);
    EXPECT_EQ(card.WriteCount(), 2u);
    EXPECT_TRUE(card.GetOutput(9));
}

TEST(SimCard, HookMayDriveInputs) {
    // A machine model answers an output by moving a sensor; that must not deadlock.
    SimCard card;
    // Output 11 is bit 3 of port 1, so writing 0x08 there makes the shifted bit 1 and activates
    // input 6. The hook calls back into the card that is still handling the write.
    card.SetOutputHook([&](const SimCard::PortWrite& w) { card.SetInputActive(6, (w.outputs >> 11) & 1); });
    card.WriteOutputPort(1, 0xFFFF, 0x08);  // R-TRANSFER on
    EXPECT_TRUE(card.InputActive(6));
}

TEST(SimCard, ConcurrentWritersOfBothPortsKeepEveryWrite) {
    SimCard card;
    // A plain integer is enough only because the card never runs two hook calls at once;
    // overlapping calls could lose increments.
    uint64_t hookCalls = 0;
    card.SetOutputHook([&](const SimCard::PortWrite&) { ++hookCalls; });  // serialised by the card
    std::thread a([&] { for (int i = 0; i < 2000; ++i) card.WriteOutputPort(0, 0xFFFF, uint8_t(i)); });
    std::thread b([&] { for (int i = 0; i < 2000; ++i) card.WriteOutputPort(1, 0xFFFF, uint8_t(i)); });
    a.join();
    b.join();
    EXPECT_EQ(hookCalls, 4000u);
    // Each port has one writer, so its last value must stand however the threads interleave: 1999
    // & 0xFF is 0xCF, giving 0xCFCF.
    EXPECT_EQ(card.GetOutputs(), uint16_t((1999 & 0xFF) << 8 | (1999 & 0xFF)));
}

// Two working cards with a device between them that has no card, so it is listed but cannot be
// opened. The cards are declared before the driver because it keeps their addresses, and members
// are destroyed in reverse order.
class SimDriverTest : public ::testing::Test {
protected:
    SimCard a{"PCI-1750 I/O=b800H"}, b{"PCI-1750 I/O=c000H"};
    CSimIoDriver drv{{{"PCI-1750 I/O=b800H", &a}, {"PCI-1711 I/O=d000H", nullptr}, {"PCI-1750 I/O=c000H", &b}}};
};

TEST_F(SimDriverTest, ListsDevicesInOrder) {
    int16_t n = 0;
    ASSERT_EQ(drv.DRV_DeviceGetNumOfList(&n), 0);
    EXPECT_EQ(n, 3);
    DeviceListEntry list[3];
    int16_t got = 0;
    // With room for two of the three devices, the list is cut and got tells how many entries were
    // filled.
    ASSERT_EQ(drv.DRV_DeviceGetList(list, 2, &got), 0);
    EXPECT_EQ(got, 2);
    EXPECT_STREQ(list[1].name, "PCI-1711 I/O=d000H");
    EXPECT_EQ(list[1].deviceNumber, 1u);
}

TEST_F(SimDriverTest, ReadWriteAndCloseThroughAHandle) {
    uint32_t h = 0;
    ASSERT_EQ(drv.DRV_DeviceOpen(2, &h), 0);
    ASSERT_NE(h, 0u);
    // Device 2 is card b. Port 1 is the high byte, so 0x41 appears as 0x4100, and card a must see
    // no write.
    EXPECT_EQ(drv.DRV_DioWritePortByte(h, PortWriteParams{1, 0xFFFF, 0x41}), 0);
    EXPECT_EQ(b.GetOutputs(), 0x4100);
    EXPECT_EQ(a.WriteCount(), 0u);
    uint16_t v = 0;
    ASSERT_EQ(drv.DRV_DioGetCurrentDOByte(h, PortReadParams{1, &v}), 0);
    EXPECT_EQ(v, 0x41);
    b.SetInputActive(2, true);
    ASSERT_EQ(drv.DRV_DioReadPortByte(h, PortReadParams{0, &v}), 0);
    // Active input 2 pulls bit 2 low: 0xFF without 0x04 is 0xFB.
    EXPECT_EQ(v, 0xFB);
    EXPECT_EQ(drv.DRV_DeviceClose(&h), 0);
    EXPECT_EQ(h, 0u);
}

TEST_F(SimDriverTest, FailuresComeWithTexts) {
    uint32_t h = 7;
    EXPECT_EQ(drv.DRV_DeviceOpen(1, &h), kErrOpenFailed);  // listed but cannot be opened
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(drv.DRV_DeviceOpen(9, &h), kErrInvalidDevice);
    uint16_t v;
    EXPECT_EQ(drv.DRV_DioReadPortByte(0x1234, PortReadParams{0, &v}), kErrInvalidHandle);
    ASSERT_EQ(drv.DRV_DeviceOpen(0, &h), 0);
    EXPECT_EQ(drv.DRV_DioWritePortByte(h, PortWriteParams{2, 0xFFFF, 1}), kErrInvalidPort);
    // Only writes fail from here on. The handle and the port are valid, so kErrIo can come only
    // from the injected fault.
    drv.SetFaults({.count = false, .list = false, .write = true, .readBack = false, .read = false});
    const int32_t rc = drv.DRV_DioWritePortByte(h, PortWriteParams{0, 0xFFFF, 1});
    EXPECT_EQ(rc, kErrIo);
    char text[kErrorTextSize];
    ASSERT_EQ(drv.DRV_GetErrorMessage(rc, text, sizeof text), 0);
    EXPECT_STREQ(text, "I/O error on the card.");
    // Six bytes hold five characters and the terminating zero.
    char small[6];
    drv.DRV_GetErrorMessage(kErrInvalidPort, small, sizeof small);
    EXPECT_STREQ(small, "Inval");  // cut to the buffer
}

TEST(SimDriver, DefaultListsTheDefaultCard) {
    CSimIoDriver drv;
    DeviceListEntry list[3];
    int16_t got = 0;
    ASSERT_EQ(drv.DRV_DeviceGetList(list, 3, &got), 0);
    ASSERT_EQ(got, 1);
    EXPECT_NE(std::strstr(list[0].name, "PCI-1750"), nullptr);
    uint32_t h = 0;
    ASSERT_EQ(drv.DRV_DeviceOpen(list[0].deviceNumber, &h), 0);
    SimCard::Default().SetInputActive(0, true);
    uint16_t v = 0;
    drv.DRV_DioReadPortByte(h, PortReadParams{0, &v});
    EXPECT_EQ(v, 0xFE);
    SimCard::Default().SetInputActive(0, false);
}
