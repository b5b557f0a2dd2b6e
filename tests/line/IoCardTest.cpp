// The card operations: the card search, bit operations and their active levels, the
// card lock.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "drivers/SimCard.h"
#include "line/IoCard.h"
#include "line/IoMap.h"
#include "line/LineOutput.h"

using drivers::CSimIoDriver;
using drivers::SimCard;

namespace {

// Keeps texts in arrival order, so a test can compare the whole log. The mutex is needed because
// the concurrency test calls the card from eight threads.
class CRecordingOutput : public CLineOutput {
public:
    void Output(const std::string& text, LogKind kind) override {
        std::lock_guard<std::mutex> lk(m);
        lines.emplace_back(text, kind);
    }
    std::string Text() {
        std::lock_guard<std::mutex> lk(m);
        std::string s;
        for (auto& l : lines) s += l.first;
        return s;
    }
    std::mutex m;
    std::vector<std::pair<std::string, LogKind>> lines;
};

}  // namespace

// The last matching name decides alone. With b800H openable and c000H listed without a card, the
// search returns 0 instead of falling back to the first match.
TEST(CardSearch, Variants) {
    SimCard first("PCI-1750 I/O=b800H"), second("PCI-1750 I/O=c000H");
    struct Case {
        const char* what;
        std::vector<CSimIoDriver::Device> devices;
        CSimIoDriver::Faults faults;
        int result;
        const char* log;
        SimCard* opened;
    } cases[] = {
        {"no card", {}, {}, 0, "LOG > Search built-in card.\r\nERR > Not found I/O card\r\n", nullptr},
        {"two matching: the second wins",
         {{"PCI-1750 I/O=b800H", &first}, {"PCI-1750 I/O=c000H", &second}}, {}, 1,
         "LOG > Search built-in card.\r\n", &second},
        {"the match is the middle one",
         {{"PCI-1711 I/O=a000H", &first}, {"PCI-1750 I/O=c000H", &second}, {"PCI-1713", &first}}, {}, 1,
         "LOG > Search built-in card.\r\n", &second},
        {"no matching name", {{"PCI-1711 I/O=a000H", &first}}, {}, 0,
         "LOG > Search built-in card.\r\nERR > Device PCI-1750 open error\r\n", nullptr},
        {"the last match cannot be opened",
         {{"PCI-1750 I/O=b800H", &first}, {"PCI-1750 I/O=c000H", nullptr}}, {}, 0,
         "LOG > Search built-in card.\r\nERR > Device PCI-1750 open error\r\n", nullptr},
        {"count call fails", {{"PCI-1750", &first}}, {.count = true}, 0,
         "LOG > Search built-in card.\r\nERR > I/O error on the card.\r\n", nullptr},
        {"list call fails", {{"PCI-1750", &first}}, {.list = true}, 0,
         "LOG > Search built-in card.\r\nERR > I/O error on the card.\r\n", nullptr},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto drv = std::make_unique<CSimIoDriver>(c.devices);
        drv->SetFaults(c.faults);
        CRecordingOutput out;
        CIoCard card(std::move(drv), out);
        // The two simulated cards live through all cases, so their counters hold earlier writes
        // and only differences tell what this case wrote.
        const uint64_t w1 = first.WriteCount(), w2 = second.WriteCount();
        EXPECT_EQ(card.OpenCard(), c.result);
        EXPECT_EQ(out.Text(), c.log);
        EXPECT_EQ(card.IsOpen(), c.result == 1);
        // The result of OpenCard can't tell which device was opened. This write does: the chosen
        // card's counter rises by 1 and the other stays.
        card.SetOutput(DO_LAMP1, true);
        EXPECT_EQ(first.WriteCount() - w1, c.opened == &first ? 1u : 0u);
        EXPECT_EQ(second.WriteCount() - w2, c.opened == &second ? 1u : 0u);
        if (c.result == 0) {
            // Without a card the write fails with the driver's text.
            EXPECT_NE(out.Text().find("ERR > Invalid device handle.\r\n"), std::string::npos);
        }
        // Puts port 1, which holds the lamp bits, back to 0 for the next case. The next baselines
        // already include these writes.
        first.WriteOutputPort(1, 0xFFFF, 0);
        second.WriteOutputPort(1, 0xFFFF, 0);
    }
    // Three devices are the most that are looked at.
    std::vector<CSimIoDriver::Device> four = {
        {"PCI-1711", &first}, {"PCI-1711", &first}, {"PCI-1711", &first}, {"PCI-1750", &second}};
    CRecordingOutput out;
    CIoCard card(std::make_unique<CSimIoDriver>(four), out);
    // The only match is the fourth entry, past the limit, so the search fails and the count reads
    // 3 instead of 4.
    EXPECT_EQ(card.OpenCard(), 0);
    EXPECT_EQ(card.DeviceCount(), 3);
}

class CardTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(card.OpenCard(), 1); }
    SimCard sim;
    // The unique_ptr given to card owns this driver; the raw pointer is for switching faults on.
    // Members are destroyed in reverse order, so sim and out outlive card.
    CSimIoDriver* drv = new CSimIoDriver({{"PCI-1750 I/O=b800H", &sim}});
    CRecordingOutput out;
    CIoCard card{std::unique_ptr<CSimIoDriver>(drv), out};
};

TEST_F(CardTest, LampBitsShareOnePortByte) {
    card.SetOutput(DO_LAMP1, true);
    card.SetOutput(DO_LAMP2, true);
    // Bits 8 and 9 of the output word are bits 0 and 1 of port 1. The second call writes 0x03, not
    // 0x02 alone, so the first lamp stays on.
    const SimCard::PortWrite w = sim.LastWrite(1);
    EXPECT_EQ(w.port, 1);
    EXPECT_EQ(w.mask, 0xFFFF);
    EXPECT_EQ(w.state, 0x03);
    EXPECT_EQ(sim.GetOutputs(), 0x0300);
    EXPECT_EQ(card.GetOutputByte(1), 0x03);
    EXPECT_EQ(card.ReadOutput(DO_LAMP2), 1);
    EXPECT_EQ(card.ReadOutput(DO_BUZZER), 0);
}

TEST_F(CardTest, BitsOfSixteenOrMoreAddressNothing) {
    const uint64_t writes = sim.WriteCount();
    card.SetOutput(16, true);
    card.SetOutput(-1, true);
    EXPECT_EQ(sim.WriteCount(), writes);
    EXPECT_EQ(card.ReadOutput(16), 0);
    // Fills image bits 8 to 15. Bit 15 then reads 1 while bit 16 still reads 0, so that 0 comes
    // from the range limit and not from an empty image.
    card.SetImageByte(1, 0xFF);
    EXPECT_EQ(card.GetInput(16), 0);
    EXPECT_EQ(card.GetInput(15), 1);
    EXPECT_EQ(card.GetInputByte(2), 0);
    EXPECT_TRUE(out.Text().find("ERR") == std::string::npos);
}

TEST_F(CardTest, InputsReadRawAndTheImageHoldsTheirComplement) {
    uint8_t raw = 0;
    sim.SetInputActive(DI_LADE, true);
    ASSERT_TRUE(card.ReadRaw(0, raw));
    EXPECT_EQ(raw, 0xFB);  // the active line reads 0
    EXPECT_EQ(card.GetInput(DI_LADE), 0);  // the image changes only through the scan
    // 0xFB is 1111 1011 and its complement 0x04, so bit 2 alone becomes 1. The cast drops the
    // upper bits that ~ sets in the promoted int.
    card.SetImageByte(0, static_cast<uint8_t>(~raw));
    EXPECT_EQ(card.GetInput(DI_LADE), 1);
    EXPECT_EQ(card.GetInput(DI_QUEUE), 0);
}

TEST_F(CardTest, FailedWriteKeepsTheShadowAndReportsTheDriverText) {
    drv->SetFaults({.write = true});
    card.SetOutput(DO_MARKER, true);
    EXPECT_EQ(out.lines.back().first, "ERR > I/O error on the card.\r\n");
    EXPECT_EQ(out.lines.back().second, LOG_ERROR);
    // The marker is bit 2: the shadow shows 0x04 though the card still holds 0, so after a failed
    // write the two differ.
    EXPECT_EQ(card.GetOutputByte(0), 0x04);
    EXPECT_EQ(sim.GetOutputs(), 0);
    drv->SetFaults({.readBack = true});
    EXPECT_EQ(card.ReadOutput(DO_MARKER), 0);
    EXPECT_EQ(out.lines.back().first, "ERR > I/O error on the card.\r\n");
    drv->SetFaults({.read = true});
    // A start value other than 0 shows that a failed read leaves the caller's byte alone.
    uint8_t raw = 0x5A;
    EXPECT_FALSE(card.ReadRaw(0, raw));
    EXPECT_EQ(raw, 0x5A);
}

TEST_F(CardTest, ConcurrentCallersLoseNoBit) {
    // Each thread owns two bits and switches them on and off many times, ending on; a
    // lost update would leave one of them off in the shadow or on the card.
    std::vector<std::thread> threads;
    // Thread 3, for example, switches bits 3 and 11. All eight threads change the same two port
    // bytes, where an unlocked update could drop a neighbour's bit.
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < 500; ++i) {
                card.SetOutput(t, i % 2 == 0);
                card.SetOutput(t + 8, i % 2 == 0);
            }
            // The loop ends with i = 499, which switches both bits off, so these two calls set the
            // final state.
            card.SetOutput(t, true);
            card.SetOutput(t + 8, true);
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(sim.GetOutputs(), 0xFFFF);
    EXPECT_EQ(card.GetOutputByte(0), 0xFF);
    EXPECT_EQ(card.GetOutputByte(1), 0xFF);
    EXPECT_EQ(out.Text(), "LOG > Search built-in card.\r\n");  // no ERR line
}

TEST_F(CardTest, AllOutputsOffAndClose) {
    for (int b = 0; b < 16; ++b) card.SetOutput(b, true);
    card.AllOutputsOff();
    EXPECT_EQ(sim.GetOutputs(), 0);
    card.Close();
    EXPECT_FALSE(card.IsOpen());
    // Counted after Close, so that only the second AllOutputsOff is measured.
    const uint64_t writes = sim.WriteCount();
    card.AllOutputsOff();  // the card is closed: nothing is written
    EXPECT_EQ(sim.WriteCount(), writes);
}
