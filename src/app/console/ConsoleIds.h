#pragma once
// The console's command ids (menu and tool bar), the ids of the form's controls and the
// resource numbers of its pictures.
#include <cstdint>

#include "common/Messages.h"

namespace console {

// Menu and tool bar commands.
enum CommandId : uint32_t {
    ID_RESET_PROGRAMMER = 501,
    ID_MANUAL_IO = 503,
    ID_GENERAL_OPTIONS = 504,
    ID_SETUP = 505,
    ID_RESET_HANDLER = 506,
    ID_LOAD_PROJECT = msg::ID_LOAD_PROJECT,  // 507
    ID_WORK_REPORT = 508,
    ID_CONNECT_PG = 509,
    ID_DISCONNECT_PG = 510,
    ID_SHOW_PG = 511,
    ID_HIDE_PG = 512,
    ID_APP_ABOUT = 57664,
};
// Command group 1 (handler commands) and group 2 (programmer commands).
inline constexpr uint32_t kGroup1First = 501, kGroup1Last = 506;
inline constexpr uint32_t kGroup2First = 507, kGroup2Last = 512;

// Controls of the console form.
enum ControlId : uint32_t {
    IDC_TUBE_LENGTH = 1801,
    IDC_WORK_TIME = 1802,
    IDC_SOCKET = 1803,
    IDC_PASS_TUBE = 1804,
    IDC_FAIL_TUBE = 1805,
    IDC_LOG = msg::IDC_LOG,  // 1806
    IDC_SUCCESS = 1807,
    IDC_FAILURE = 1808,
    IDC_ACTIVITY_LED = 1809,
    IDC_LINK_LED = 1810,
    IDC_PROJECT = 1811,
    IDC_LAMP2 = 1812,
    IDC_LAMP1 = 1813,
    IDC_EXIT = msg::IDC_EXIT,              // 1814
    IDC_START = msg::IDC_START,            // 1815
    IDC_INPUT_HOME = msg::IDC_INPUT_HOME,  // 1816
    IDC_CYCLE_END = msg::IDC_CYCLE_END,    // 1817
    IDC_TUBE_END = 1818,
    IDC_EMERGENCY = msg::IDC_EMERGENCY,  // 1819
    IDC_TARGET = 1820,
    IDC_DEVICE = 1821,
    IDC_CHECKSUM = 1825,
    IDC_PROGRESS = 1826,
    IDC_PRJ = 1827,
};

// Pictures by resource number.
enum PictureId : int {
    PIC_CHIP_WHITE = 301,      // ZIF_INSERTED
    PIC_CHIP_HOURGLASS = 302,  // ZIF_PROGRAMMING
    PIC_CHIP_GREEN = 303,      // ZIF_PASS
    PIC_CHIP_RED = 304,        // ZIF_FAIL, ZIF_TIMEOUT
    PIC_CHIP_GREY = 305,       // ZIF_EMPTY
    PIC_EXIT = 309,
    PIC_EMERGENCY = 310,
    PIC_START = 311,
    PIC_PAUSE = 312,
    PIC_RUN = 313,
    PIC_CYCLE_END = 314,
    PIC_TUBE_END = 315,
    PIC_LOGO = 317,
    PIC_INPUT = 318,
    PIC_HOME = 319,
    PIC_TOOLBAR_HOT = 325,
    PIC_TOOLBAR_NORMAL = 326,
    PIC_TOOLBAR_DISABLED = 327,
    PIC_PROJECT = 334,
};

// Colours as 0x00BBGGRR values; kButtonFace stands for the system's button face colour.
using ColorRef = uint32_t;
constexpr ColorRef Rgb(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<ColorRef>(r) | (static_cast<ColorRef>(g) << 8) | (static_cast<ColorRef>(b) << 16);
}
inline constexpr ColorRef kButtonFace = 0xFF000000u;
inline constexpr ColorRef kWhite = Rgb(255, 255, 255);

}  // namespace console
