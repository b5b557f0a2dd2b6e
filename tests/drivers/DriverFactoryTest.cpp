// [IO] Driver chooses the backend; nothing configured means the real card.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "drivers/ComediIoDriver.h"
#include "drivers/SimCard.h"
#include "settings/IniFile.h"

using namespace drivers;
namespace fs = std::filesystem;

namespace {
fs::path IniWith(const std::string& body) {
    static int n = 0;
    fs::path p = fs::temp_directory_path() / ("zorv-io-" + std::to_string(::getpid()) + "-" + std::to_string(++n) + ".ini");
    std::ofstream(p) << body;
    return p;
}
}  // namespace

TEST(DriverFactory, ChoosesTheBackendFromTheIniFile) {
    struct Case {
        const char* ini;
        bool sim;
        bool comedi;
        const char* name;
    } cases[] = {
        {"", false, true, "comedi"},
        {"[IO]\r\nDriver=\r\n", false, true, "comedi"},
        {"[IO]\r\nDriver=comedi\r\n", false, true, "comedi"},
        {"[io]\r\ndriver=SIM\r\n", true, false, "SIM"},
        {"[IO]\r\nDriver=sim\r\n", true, false, "sim"},
    };
    for (const Case& c : cases) {
        const fs::path p = IniWith(c.ini);
        settings::IniFile ini(p.string());
        auto drv = CreateIoDriver(ini);
        EXPECT_EQ(dynamic_cast<CSimIoDriver*>(drv.get()) != nullptr, c.sim) << c.ini;
        EXPECT_EQ(dynamic_cast<CComediIoDriver*>(drv.get()) != nullptr, c.comedi) << c.ini;
        EXPECT_EQ(ConfiguredIoDriver(ini), c.name);
        fs::remove(p);
    }
}

TEST(DriverFactory, AnUnknownValueFailsTheSearchWithItsName) {
    const fs::path p = IniWith("[IO]\r\nDriver=advantech\r\n");
    settings::IniFile ini(p.string());
    auto drv = CreateIoDriver(ini);
    int16_t n = 0;
    const int32_t rc = drv->DRV_DeviceGetNumOfList(&n);
    ASSERT_NE(rc, 0);
    char text[kErrorTextSize];
    drv->DRV_GetErrorMessage(rc, text, sizeof text);
    EXPECT_NE(std::string(text).find("\"advantech\""), std::string::npos) << text;
    fs::remove(p);
}
