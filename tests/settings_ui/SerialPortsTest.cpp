// The serial port list: the ports with hardware behind them, named through the device
// pattern, and COM1 to COM4 when none is found.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "IniFixture.h"
#include "settings/ui/SerialPorts.h"

using settings::ui::ListSerialPorts;
using settings::ui::SerialPortEntry;

namespace {

// One fake entry of the tree: "device" decides whether the entry gets a device link, and "type" is
// the number put in its type file.
struct Tty {
    const char* name;
    bool device;
    int type;  // -1: no type file (not a serial-core port)
};
// "expected" holds pairs of COM name and path in list order, because the vectors are compared
// element by element.
struct PortCase {
    const char* what;
    std::vector<Tty> ttys;
    const char* pattern;
    std::vector<std::pair<std::string, std::string>> expected;
};

class SerialPorts : public ::testing::TestWithParam<PortCase> {};

TEST_P(SerialPorts, ListsThePresentPortsByTheirComNames) {
    const PortCase& c = GetParam();
    IniScratch scratch;
    const auto root = scratch.dir / "tty";
    std::filesystem::create_directories(root);
    // The entries are made in the case's order, so ttyS12 is created before ttyS2 and the expected
    // order must come from the lister.
    for (const Tty& t : c.ttys) {
        std::filesystem::create_directories(root / t.name);
        // The link points at the scratch folder, which exists, so it does not dangle.
        if (t.device) std::filesystem::create_directory_symlink(scratch.dir, root / t.name / "device");
        if (t.type >= 0) std::ofstream(root / t.name / "type") << t.type << "\n";
    }
    std::vector<std::pair<std::string, std::string>> got;
    for (const SerialPortEntry& e : ListSerialPorts(c.pattern, root.string())) got.emplace_back(e.name, e.path);
    EXPECT_EQ(got, c.expected) << c.what;
}

// The COM number is the device number plus one, so COM1 stands for ttyS0.
const std::vector<std::pair<std::string, std::string>> kFallback = {
    {"COM1", "/dev/ttyS0"}, {"COM2", "/dev/ttyS1"}, {"COM3", "/dev/ttyS2"}, {"COM4", "/dev/ttyS3"}};

// In the third case ttyS0 drops out for its type 0, ttyS3 for its missing device link and tty1 for
// not fitting the pattern, which leaves 2 and 12 as COM3 and COM13. A pattern without %d gives the
// four fallback names one and the same path.
INSTANTIATE_TEST_SUITE_P(
    Cases, SerialPorts,
    ::testing::Values(
        PortCase{"nothing at all", {}, "/dev/ttyS%d", kFallback},
        PortCase{"only bare UART slots and virtual terminals",
                 {{"ttyS0", true, 0}, {"ttyS1", true, 0}, {"tty0", false, -1}, {"console", false, -1}},
                 "/dev/ttyS%d",
                 kFallback},
        PortCase{"a real UART among empty slots, sorted by number",
                 {{"ttyS0", true, 0}, {"ttyS12", true, 4}, {"ttyS2", true, 4}, {"ttyS3", false, 4}, {"tty1", false, -1}},
                 "/dev/ttyS%d",
                 {{"COM3", "/dev/ttyS2"}, {"COM13", "/dev/ttyS12"}}},
        PortCase{"USB adapters by their own pattern; other ttys are not COM names of it",
                 {{"ttyUSB1", true, -1}, {"ttyUSB0", true, -1}, {"ttyS0", true, 4}, {"ttyUSBx", true, -1}},
                 "/dev/ttyUSB%d",
                 {{"COM1", "/dev/ttyUSB0"}, {"COM2", "/dev/ttyUSB1"}}},
        PortCase{"a pattern without a number, its device missing",
                 {{"ttyACM0", true, -1}},
                 "/dev/ttyS7",
                 {{"COM1", "/dev/ttyS7"}, {"COM2", "/dev/ttyS7"}, {"COM3", "/dev/ttyS7"}, {"COM4", "/dev/ttyS7"}}}));

TEST(SerialPortsHere, TheRealTreeGivesAtLeastTheFallback) {
    // Whatever this machine has: never an empty list, every entry a COM name with a path.
    const auto ports = ListSerialPorts("/dev/ttyS%d");
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(ports.empty());
    for (const SerialPortEntry& e : ports) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(e.name.rfind("COM", 0), 0u) << e.name;
        EXPECT_EQ(e.path.rfind("/dev/ttyS", 0), 0u) << e.path;
    }
}

}  // namespace
