// The on-screen keyboard of a window without a display: the rows of
// machines (touch input or not, the keyboards of fixture device lists),
// the registered command with its placeholder, and a host that takes the
// request first. The keyboard program is a fixture script that leaves a
// mark, started as an argument vector.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "engine/html/view/html_view_callback.h"
#include "engine/win/win_touch_keyboard.h"
#include "engine/win/win_window.h"
#include "platform/base/pl_text.h"
#include "platform/display/pl_display_facts.h"
#include "platform/registry/pl_registry.h"
#include "platform/setupapi/pl_setupapi.h"
#include "tests/support/markup_support.h"
#include "tests/support/recording_window.h"

namespace {

namespace fs = std::filesystem;

const char* const POWER_BUTTON =
    "I: Bus=0019 Vendor=0000 Product=0001 Version=0000\nN: Name=\"Power Button\"\nH: Handlers=kbd event0\n"
    "B: EV=3\n\n";
const char* const USB_KEYBOARD =
    "I: Bus=0003 Vendor=046d Product=c31c Version=0110\nN: Name=\"USB Keyboard\"\nH: Handlers=sysrq kbd event3 leds\n"
    "B: EV=120013\n\n";
const char* const BLUETOOTH_KEYBOARD =
    "I: Bus=0005 Vendor=05ac Product=0256 Version=0001\nN: Name=\"Bluetooth Keyboard\"\nH: Handlers=kbd event5\n"
    "B: EV=120013\n\n";
const char* const BUILT_IN_KEYBOARD =
    "I: Bus=0011 Vendor=0001 Product=0001 Version=ab41\nN: Name=\"AT Translated Set 2 keyboard\"\n"
    "H: Handlers=sysrq kbd event2 leds\nB: EV=120013\n\n";
const char* const VIRTUAL_KEYBOARD =
    "I: Bus=0006 Vendor=0000 Product=0000 Version=0000\nN: Name=\"virtual keyboard\"\nH: Handlers=kbd event9\n"
    "B: EV=120013\n\n";

class TouchKeyboard : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    platform::set_headless(true);
    dravin_test::use_recording_application();
  }
  void SetUp() override {
    dir = fs::temp_directory_path() / ("dravin_touch_keyboard_" + std::to_string(getpid()));
    fs::create_directories(dir);
    mark = dir / "started";
    program = dir / "keyboard program";  // a space: no shell splits the path
    std::ofstream(program) << "#!/bin/sh\necho \"$#\" > '" << mark.string() << "'\n";
    fs::permissions(program, fs::perms::owner_all);
    platform::registry_test::set_touch_keyboard_command(platform::to_utf16(program.string()));
    mswin::reset_touch_keyboard_path();
  }
  void TearDown() override {
    platform::display_test::set_facts(nullptr);
    platform::set_input_devices_path("");
    platform::registry_test::reset();
    mswin::reset_touch_keyboard_path();
    fs::remove_all(dir);
  }
  void machine(bool touch, const std::string& devices) {
    facts.digitizer = touch ? 0x41 : 0;
    platform::display_test::set_facts(&facts);
    const fs::path list = dir / "devices";
    std::ofstream(list) << devices;
    platform::set_input_devices_path(list.string());
  }
  // Whether the program ran (it leaves its argument count), waiting a little.
  bool started() {
    for (int i = 0; i < 200; ++i) {
      if (fs::exists(mark) && fs::file_size(mark) > 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  fs::path dir, mark, program;
  platform::display_facts facts;
};

TEST_F(TouchKeyboard, MachinesAndDeviceLists) {
  struct row {
    bool touch;
    std::string devices;
    bool present, shown;
    const char* why;
  };
  const row rows[] = {
      {false, "", true, false, "no touch input: treated as having a keyboard"},
      {true, USB_KEYBOARD, true, false, "a USB keyboard (HID\\VID)"},
      {true, BLUETOOTH_KEYBOARD, true, false, "a Bluetooth keyboard (HID\\VID)"},
      {true, BUILT_IN_KEYBOARD, true, false, "a built-in keyboard (ACPI)"},
      {true, std::string(POWER_BUTTON) + VIRTUAL_KEYBOARD, false, true,
       "touch alone: a power button and a virtual device are no keyboards"},
  };
  for (const row& r : rows) {
    machine(r.touch, r.devices);
    fs::remove(mark);
    EXPECT_EQ(mswin::physical_keyboard_present(), r.present) << r.why;
    EXPECT_EQ(mswin::show_touch_keyboard(), r.shown) << r.why;
    EXPECT_EQ(started(), r.shown) << r.why;
  }
  // The program got no arguments: its path with its space was one word.
  std::string count;
  std::ifstream(mark) >> count;
  EXPECT_EQ(count, "0");
}

TEST_F(TouchKeyboard, ThePlaceholderIsReplacedOnceAtTheFirstRead) {
  machine(true, POWER_BUTTON);
  setenv("CommonProgramW6432", "/opt/common", 1);
  platform::registry_test::set_touch_keyboard_command(u"%CommonProgramFiles%/ink/tip %CommonProgramFiles%");
  EXPECT_FALSE(mswin::show_touch_keyboard()) << "no such program";
  EXPECT_EQ(std::string(tool::to_utf8(mswin::touch_keyboard_path()).c_str()),
            "/opt/common/ink/tip %CommonProgramFiles%");
  // Read once: a changed registration is not read again.
  platform::registry_test::set_touch_keyboard_command(platform::to_utf16(program.string()));
  EXPECT_FALSE(mswin::show_touch_keyboard());
  unsetenv("CommonProgramW6432");
  // Without a registered program the path stays empty and is read again.
  mswin::reset_touch_keyboard_path();
  platform::registry_test::set_touch_keyboard_command(u"");
  platform::registry_test::hide_key(u"Software\\Classes\\CLSID\\{054AAE20-4BEA-4347-8A35-64A533254A9D}\\LocalServer32");
  EXPECT_FALSE(mswin::show_touch_keyboard());
  EXPECT_EQ(mswin::touch_keyboard_path().length(), 0);
}

// A host callback that takes every request.
struct taking_host : html::view_callback {
  bool on_command(tool::slice<char16_t>) override {
    ++asked;
    return true;
  }
  int asked = 0;
};

TEST_F(TouchKeyboard, AHostTakingTheRequestLeavesTheKeyboardAlone) {
  machine(true, POWER_BUTTON);
  HWND h = mswin::create_window(0, WS_OVERLAPPEDWINDOW, 10, 20, 200, 100, nullptr, u"keyboard");
  ASSERT_NE(h, nullptr);
  tool::handle<mswin::window> w = mswin::window_from_hwnd(h);
  tool::handle<taking_host> host(new taking_host);
  w->set_callback(host);
  const char16_t one[1] = {1};
  EXPECT_TRUE(w->ask_callback_command(nullptr, tool::slice<char16_t>(one, 1)));
  EXPECT_EQ(host->asked, 1);
  EXPECT_FALSE(started()) << "the host took it: nothing started";
  // Without the host the window starts the keyboard itself.
  w->set_callback(nullptr);
  EXPECT_TRUE(w->ask_callback_command(nullptr, tool::slice<char16_t>(one, 1)));
  EXPECT_TRUE(started());
  DestroyWindow(h);
}

}  // namespace
