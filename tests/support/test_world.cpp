#include "tests/support/test_world.h"

#include <stdlib.h>
#include <time.h>

#include <string>

#include "tests/support/files.h"

namespace dravin_test {

void pin_test_world() {
  setenv("TZ", "UTC", 1);
  tzset();
  setenv("LANG", "C.UTF-8", 1);
  for (const char* name :
       {"LANGUAGE", "LC_ALL", "LC_CTYPE", "LC_NUMERIC", "LC_TIME", "LC_COLLATE", "LC_MONETARY", "LC_MESSAGES",
        "LC_PAPER", "LC_NAME", "LC_ADDRESS", "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION",
        // the desktop's display, buses, input method and name
        "DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "XDG_RUNTIME_DIR", "XMODIFIERS",
        "GTK_IM_MODULE", "QT_IM_MODULE", "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "XDG_SESSION_TYPE",
        "DESKTOP_SESSION", "GTK_THEME",
        // the user's folders: their defaults, under the home below
        "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS"})
    unsetenv(name);
  // A child of a test program keeps the home it was given.
  if (!getenv("DRAVIN_TEST_HOME")) {
    const std::string home = temp_dir("test_home");
    if (!home.empty()) {
      setenv("HOME", home.c_str(), 1);
      setenv("DRAVIN_TEST_HOME", home.c_str(), 1);
    }
  }
}

}  // namespace dravin_test
