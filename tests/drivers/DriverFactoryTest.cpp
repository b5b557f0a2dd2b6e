// The backend is chosen by its name (the program's assembly reads it from [IO] Driver).
#include <gtest/gtest.h>

#include <string>

#include "drivers/ComediIoDriver.h"
#include "drivers/SimCard.h"

using namespace drivers;

TEST(DriverFactory, ChoosesTheBackendByItsName) {
    struct Case {
        const char* name;
        bool sim;
        bool comedi;
    } cases[] = {
        {kDefaultIoDriver, false, true},
        {"comedi", false, true},
        {"Comedi", false, true},
        {"SIM", true, false},
        {"sim", true, false},
    };
    // Both casts are checked for each name, so a driver of the wrong class fails as well as a
    // missing one. The mixed spellings show that case does not matter, and IsSimulatedIoDriver
    // must agree with the factory.
    for (const Case& c : cases) {
        auto drv = CreateIoDriver(c.name);
        EXPECT_EQ(dynamic_cast<CSimIoDriver*>(drv.get()) != nullptr, c.sim) << c.name;
        EXPECT_EQ(dynamic_cast<CComediIoDriver*>(drv.get()) != nullptr, c.comedi) << c.name;
        EXPECT_EQ(IsSimulatedIoDriver(c.name), c.sim) << c.name;
    }
}

// An unknown name still yields a driver object. The error comes with the first device search, and
// its text quotes the name, so callers handle it like any other failed search.
TEST(DriverFactory, AnUnknownValueFailsTheSearchWithItsName) {
    auto drv = CreateIoDriver("advantech");
    int16_t n = 0;
    const int32_t rc = drv->DRV_DeviceGetNumOfList(&n);
    ASSERT_NE(rc, 0);
    char text[kErrorTextSize];
    drv->DRV_GetErrorMessage(rc, text, sizeof text);
    EXPECT_NE(std::string(text).find("\"advantech\""), std::string::npos) << text;
}
