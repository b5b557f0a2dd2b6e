// The comedilib backend as far as a machine without a PCI-1750 allows: the device scan,
// the error texts and the refusal of unknown handles. On a machine with the card (and
// ZORV_COMEDI_CARD=1) the last test also drives its ports.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "drivers/ComediIoDriver.h"

using namespace drivers;
namespace fs = std::filesystem;

// Gives the driver a device path pattern inside a scratch folder, so a scan meets just the files
// that the test put there. The folder name holds only the process id; the tests of one process
// reuse it in turn, and TearDown removes it each time.
class ComediTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("zorv-comedi-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(ComediTest, NoDeviceFilesMeansNoCardAndSaysWhy) {
    CComediIoDriver drv((dir / "comedi%d").string());
    // The counts start at 5 and 3, so the zeros checked below must have been written by the calls.
    // Finding no card is a success (0), with the reason in LastScanNote.
    int16_t n = 5;
    ASSERT_EQ(drv.DRV_DeviceGetNumOfList(&n), 0);
    EXPECT_EQ(n, 0);
    EXPECT_NE(drv.LastScanNote().find("adv_pci_dio"), std::string::npos) << drv.LastScanNote();
    DeviceListEntry list[3];
    int16_t got = 3;
    ASSERT_EQ(drv.DRV_DeviceGetList(list, 3, &got), 0);
    EXPECT_EQ(got, 0);
}

// Built without a pattern, the driver looks under /dev, so the result depends on the machine and
// the test is skipped where a comedi device exists.
TEST(ComediMachine, WithoutACardTheDefaultDriverListsNothing) {
    if (fs::exists("/dev/comedi0")) GTEST_SKIP() << "this machine has comedi devices";
    CComediIoDriver drv;
    int16_t n = 5;
    ASSERT_EQ(drv.DRV_DeviceGetNumOfList(&n), 0);
    EXPECT_EQ(n, 0);
    EXPECT_NE(drv.LastScanNote().find("/dev/comedi0"), std::string::npos) << drv.LastScanNote();
}

TEST_F(ComediTest, AFileThatIsNoComediDeviceIsSkippedWithItsReason) {
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the scan opens it.
    std::ofstream(dir / "comedi0") << "not a device";
    CComediIoDriver drv((dir / "comedi%d").string());
    int16_t n = 5;
    ASSERT_EQ(drv.DRV_DeviceGetNumOfList(&n), 0);
    EXPECT_EQ(n, 0);
    EXPECT_NE(drv.LastScanNote().find((dir / "comedi0").string()), std::string::npos) << drv.LastScanNote();

    // Opening it anyway gives comedilib's own error, turned into the driver's text.
    uint32_t h = 1;
    // Codes from kComediBase up stand for comedilib's errors. The handle starts at 1 to show that
    // a failed open sets it to 0.
    const int32_t rc = drv.DRV_DeviceOpen(0, &h);
    EXPECT_GE(rc, kComediBase);
    EXPECT_EQ(h, 0u);
    char text[kErrorTextSize] = {};
    ASSERT_EQ(drv.DRV_GetErrorMessage(rc, text, sizeof text), 0);
    // rfind with position 0 tests for a prefix. "comedi: " has 8 characters, so a length above 8
    // means that an error text follows it.
    EXPECT_EQ(std::string(text).rfind("comedi: ", 0), 0u) << text;
    EXPECT_GT(std::strlen(text), 8u);
}

// Handle 3 never came from DRV_DeviceOpen, so reading, writing, reading back and closing must each
// refuse it; this needs no card.
TEST_F(ComediTest, UnknownHandlesAreRefused) {
    CComediIoDriver drv((dir / "comedi%d").string());
    uint16_t v = 0;
    EXPECT_EQ(drv.DRV_DioReadPortByte(3, PortReadParams{0, &v}), kErrInvalidHandle);
    EXPECT_EQ(drv.DRV_DioWritePortByte(3, PortWriteParams{0, 0xFFFF, 1}), kErrInvalidHandle);
    EXPECT_EQ(drv.DRV_DioGetCurrentDOByte(3, PortReadParams{1, &v}), kErrInvalidHandle);
    uint32_t h = 3;
    EXPECT_EQ(drv.DRV_DeviceClose(&h), kErrInvalidHandle);
    char text[kErrorTextSize];
    drv.DRV_GetErrorMessage(kErrInvalidHandle, text, sizeof text);
    EXPECT_STREQ(text, "Invalid device handle.");
}

// Runs only on request, because it changes the outputs of real hardware.
TEST(ComediCard, DrivesARealCardWhenPresent) {
    const char* want = std::getenv("ZORV_COMEDI_CARD");
    if (!want || std::string(want) != "1") GTEST_SKIP() << "set ZORV_COMEDI_CARD=1 on a machine with a PCI-1750";
    CComediIoDriver drv;
    int16_t n = 0;
    ASSERT_EQ(drv.DRV_DeviceGetNumOfList(&n), 0);
    ASSERT_GT(n, 0) << drv.LastScanNote();
    DeviceListEntry list[3];
    int16_t got = 0;
    ASSERT_EQ(drv.DRV_DeviceGetList(list, 3, &got), 0);
    uint32_t h = 0;
    ASSERT_EQ(drv.DRV_DeviceOpen(list[0].deviceNumber, &h), 0);
    uint16_t v = 0;
    // The full mask with state 0 sets all lines of output port 0 to 0, which the read-back must
    // confirm.
    ASSERT_EQ(drv.DRV_DioWritePortByte(h, PortWriteParams{0, 0xFFFF, 0}), 0);
    ASSERT_EQ(drv.DRV_DioGetCurrentDOByte(h, PortReadParams{0, &v}), 0);
    EXPECT_EQ(v, 0);
    // Only the return code is checked, since the input levels depend on what is wired to the card.
    EXPECT_EQ(drv.DRV_DioReadPortByte(h, PortReadParams{1, &v}), 0);
    EXPECT_EQ(drv.DRV_DeviceClose(&h), 0);
}
