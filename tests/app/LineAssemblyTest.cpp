// The line's settings as the program's assembly reads them: the card's backend from
// [IO] Driver (nothing configured means the real card) and the simulated machine's input
// tube from [SIM] InputDevices.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "app/LineAssembly.h"
#include "settings/IniFile.h"

namespace fs = std::filesystem;

TEST(LineAssembly, ReadsTheCardAndTheSimulatedMachineFromTheIniFile) {
    struct Case {
        const char* ini;
        const char* driver;
        bool simulated;
        int inputDevices;
    } cases[] = {
        {"", "comedi", false, 20},
        {"[IO]\r\nDriver=\r\n", "comedi", false, 20},
        {"[IO]\r\nDriver=comedi\r\n", "comedi", false, 20},
        {"[io]\r\ndriver=SIM\r\n", "SIM", true, 20},
        {"[IO]\r\nDriver=sim\r\n[SIM]\r\nInputDevices=5\r\n", "sim", true, 5},
        {"[IO]\r\nDriver=sim\r\n[SIM]\r\nInputDevices=5000\r\n", "sim", true, app::kMaxSimInputDevices},
        {"[IO]\r\nDriver=sim\r\n[SIM]\r\nInputDevices=-3\r\n", "sim", true, 0},
        {"[IO]\r\nDriver=advantech\r\n", "advantech", false, 20},
    };
    const fs::path p = fs::temp_directory_path() / ("zorv-line-assembly-" + std::to_string(::getpid()) + ".ini");
    for (const Case& c : cases) {
        std::ofstream(p, std::ios::binary | std::ios::trunc) << c.ini;
        const app::LineChoice choice = app::ReadLineChoice(settings::IniFile(p.string()));
        EXPECT_EQ(choice.driver, c.driver) << c.ini;
        EXPECT_EQ(choice.simulated, c.simulated) << c.ini;
        EXPECT_EQ(choice.inputDevices, c.inputDevices) << c.ini;
    }
    fs::remove(p);
}
