// The registry keys of the desktop's settings without a desktop, the test
// entry that stands in for one, and the settings manager's block read from
// bytes (every length checked against what is there).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/display/pl_desktop.h"
#include "platform/registry/pl_registry.h"

namespace {

// Reads desktop settings in two ways: through the Win32 registry calls, and from blocks of
// settings bytes handed straight to the parsers. The registry tests change the answers with the
// registry_test entries, whose state is shared by the process and is reset after each test of the
// fixture. The settings tests build their blocks with xsettings_block in either byte order and
// then cut or damage some of them; they share no state, and an answer of -1 there means that
// nothing was told.
const char16_t* const personalize = u"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

class Registry : public ::testing::Test {
 protected:
  // Values set and keys hidden by one test would otherwise still be there for the next.
  void TearDown() override { platform::registry_test::reset(); }
  // The value's number, or -1 when the key or the value is missing.
  static int64_t read(const char16_t* key, const char16_t* name) {
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ | KEY_WOW64_64KEY, &k) != ERROR_SUCCESS) return -1;
    // size is both input and output: the room in data going in, the bytes of the value coming out.
    DWORD type = 0, size = 4;
    BYTE data[4] = {};
    const LONG r = RegQueryValueExW(k, name, nullptr, &type, data, &size);
    RegCloseKey(k);
    if (r != ERROR_SUCCESS || type != REG_DWORD || size != 4) return -1;
    // The bytes are put together with the lowest first. The top one is cast to unsigned before the
    // shift, so 0xFF4E1F0A comes back as a positive number and even 0xFFFFFFFF stays distinct from
    // the -1 that means missing.
    return int64_t(data[0] | data[1] << 8 | data[2] << 16 | uint32_t(data[3]) << 24);
  }
};

TEST_F(Registry, KeysAndValues) {
  // A non-null start, so that the null check below proves the failed open cleared it.
  HKEY k = reinterpret_cast<HKEY>(1);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows\\DWM", 0, KEY_READ, &k),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(k, nullptr) << "a failed open leaves no key";
  EXPECT_EQ(RegOpenKeyExW(reinterpret_cast<HKEY>(uintptr_t(0x80000003u)), personalize, 0, KEY_READ, &k),
            ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, personalize, 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND)
      << "the machine root has only the touch keyboard's key";
  // The same key opens for reading on the next line, so it is the access asked for that is refused
  // here, not the key.
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, personalize, 0, 0x20006 /* KEY_WRITE */, &k), ERROR_ACCESS_DENIED);
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, personalize, 0, KEY_READ, &k), ERROR_SUCCESS);
  // Without a display the desktop tells neither value.
  DWORD size = 4, type = 0;
  BYTE data[4];
  // The key itself exists and opens; only its values are missing.
  EXPECT_EQ(RegQueryValueExW(k, u"AppsUseLightTheme", nullptr, &type, data, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegQueryValueExW(k, u"EnableTransparency", nullptr, &type, data, &size), ERROR_FILE_NOT_FOUND);
  // Set while k is open: the queries below see the new value through the handle they already have.
  platform::registry_test::set_dword(personalize, u"AppsUseLightTheme", 0);
  size = 2;
  // Two bytes are too few for a DWORD, so the call reports the four it needs. The name is in lower
  // case, and getting past "not found" shows that letter case is ignored.
  EXPECT_EQ(RegQueryValueExW(k, u"appsuselighttheme", nullptr, &type, data, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 4u) << "the size it needs";
  size = 0;
  // With no data pointer this only asks for type and size, and succeeds even though size comes in
  // as 0.
  EXPECT_EQ(RegQueryValueExW(k, u"AppsUseLightTheme", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
  // A stored 0 must read as 0 and not as missing.
  EXPECT_EQ(read(personalize, u"AppsUseLightTheme"), 0);
}

TEST_F(Registry, TheTestEntryMakesAndHidesKeys) {
  EXPECT_EQ(read(u"Software\\Microsoft\\Windows\\DWM", u"AccentColor"), -1);
  // The path starts with SOFTWARE here and Software in the reads, so keys are matched without
  // regard to letter case too.
  platform::registry_test::set_dword(u"SOFTWARE\\Microsoft\\Windows\\DWM", u"AccentColor", 0xFF4E1F0A);
  EXPECT_EQ(read(u"Software\\Microsoft\\Windows\\DWM", u"AccentColor"), 0xFF4E1F0A);
  // The same name in another case replaces the value instead of adding a second one.
  platform::registry_test::set_dword(u"Software\\Microsoft\\Windows\\DWM", u"accentcolor", 5);
  EXPECT_EQ(read(u"Software\\Microsoft\\Windows\\DWM", u"AccentColor"), 5) << "one value per name";
  platform::registry_test::hide_key(personalize);
  EXPECT_EQ(read(personalize, u"AppsUseLightTheme"), -1);
  platform::registry_test::reset();
  EXPECT_EQ(read(u"Software\\Microsoft\\Windows\\DWM", u"AccentColor"), -1);
}

// Builds a settings block: byte order, serial, count, then the settings.
class xsettings_block {
 public:
  // Writes the 12-byte header: the byte order in byte 0 (1 for most significant first) with three
  // bytes of padding, the serial at offset 4 and the count at offset 8.
  explicit xsettings_block(bool msb) : msb(msb) {
    bytes = {uint8_t(msb ? 1 : 0), 0, 0, 0};
    u32(7);
    u32(0);  // the count, filled in as settings are added
  }
  // Type 0: the shared head, then the value in four bytes. Like the other adders it returns the
  // block itself, so calls can be chained.
  xsettings_block& integer(const std::string& name, uint32_t v) {
    head(0, name);
    u32(v);
    return count_one();
  }
  // Type 1: the length written is that of the text alone, without the padding text() adds after
  // it.
  xsettings_block& string(const std::string& name, const std::string& v) {
    head(1, name);
    u32(uint32_t(v.size()));
    text(v);
    return count_one();
  }
  // Type 2: eight bytes of value, which a parser has to step over to reach the next setting.
  xsettings_block& colour(const std::string& name) {
    head(2, name);
    for (int i = 0; i < 8; ++i) bytes.push_back(0);
    return count_one();
  }
  std::vector<uint8_t> bytes;

 private:
  void u16(uint32_t v) {
    if (msb)
      bytes.insert(bytes.end(), {uint8_t(v >> 8), uint8_t(v)});
    else
      bytes.insert(bytes.end(), {uint8_t(v), uint8_t(v >> 8)});
  }
  // With most significant first the shifts run 24, 16, 8, 0, otherwise 0, 8, 16, 24; so 7 becomes
  // 0 0 0 7 or 7 0 0 0.
  void u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (msb ? 24 - 8 * i : 8 * i)));
  }
  // Pads the whole block, not the text, to a multiple of four. That is the same thing only because
  // texts begin on such a boundary, as what is written before them comes in fours. "Net/ThemeName"
  // has 13 bytes and gets three zeros.
  void text(const std::string& s) {
    bytes.insert(bytes.end(), s.begin(), s.end());
    while (bytes.size() % 4) bytes.push_back(0);
  }
  // Common to all types: type, a padding byte, the name's length in two bytes, the padded name and
  // a serial. The value must follow directly.
  void head(uint8_t type, const std::string& name) {
    bytes.push_back(type);
    bytes.push_back(0);
    u16(uint32_t(name.size()));
    text(name);
    u32(1);  // last change serial
  }
  // Rewrites the count at offset 8, after the byte order and the serial, so bytes is a complete
  // block after each setting added.
  xsettings_block& count_one() {
    ++count;
    for (int i = 0; i < 4; ++i) bytes[8 + i] = uint8_t(count >> (msb ? 24 - 8 * i : 8 * i));
    return *this;
  }
  bool msb;
  uint32_t count = 0;
};

TEST(XSettings, DarkPreference) {
  // want is 1 for dark, 0 for light and -1 when the block tells nothing.
  struct Row {
    const char* why;
    std::vector<uint8_t> bytes;
    int want;
  } rows[] = {
      {"no settings", xsettings_block(false).bytes, -1},
      {"a dark theme name", xsettings_block(false).string("Net/ThemeName", "Adwaita-Dark").bytes, 1},
      {"a light theme name", xsettings_block(true).string("Net/ThemeName", "Adwaita").bytes, 0},
      {"the explicit preference wins over the name",
       xsettings_block(true).string("Net/ThemeName", "Adwaita-dark").integer("Gtk/ApplicationPreferDarkTheme", 0).bytes,
       0},
      {"other settings are stepped over",
       xsettings_block(false)
           .colour("Net/Color")
           .integer("Net/DoubleClickTime", 400)
           .integer("Gtk/ApplicationPreferDarkTheme", 1)
           .bytes,
       1},
  };
  for (const Row& r : rows)
    EXPECT_EQ(platform::dark_preference_of_xsettings(r.bytes.data(), r.bytes.size()), r.want) << r.why;
  // Cut short anywhere, the block is refused whole or read up to what is
  // there, never past its end.
  const std::vector<uint8_t> full = xsettings_block(false).string("Net/ThemeName", "dark").bytes;
  // The value "dark" fills the last four of the 44 bytes with no padding behind it, so even the
  // longest cut, at 43, loses part of the setting.
  for (size_t n = 0; n < full.size(); ++n)
    EXPECT_EQ(platform::dark_preference_of_xsettings(full.data(), n), -1) << n << " bytes";
  std::vector<uint8_t> lying = xsettings_block(false).string("Net/ThemeName", "dark").bytes;
  // The first setting starts at offset 12 and its name length at 2 within it. With the low byte
  // first, 13 becomes 255, far past the 44 bytes there are.
  lying[12 + 2] = 0xFF;  // a name longer than the block
  EXPECT_EQ(platform::dark_preference_of_xsettings(lying.data(), lying.size()), -1);
}

TEST(XSettings, ContrastMotionAndTextResolution) {
  // Each answer is -1 when not told, which differs from 0: an ordinary theme name says "no high
  // contrast", while a block without one says nothing. Xft/DPI is in 1024ths of a dot per inch, so
  // 192 dpi is 196608 and 147456 is 144 dpi; 5000 dpi and the value -1 both count as not told.
  struct Row {
    const char* why;
    std::vector<uint8_t> bytes;
    int high_contrast, animations, xft_dpi;
  } rows[] = {
      {"nothing told", xsettings_block(false).integer("Net/DoubleClickTime", 400).bytes, -1, -1, -1},
      {"a high-contrast theme", xsettings_block(false).string("Net/ThemeName", "HighContrast").bytes, 1, -1, -1},
      {"its inverse, in another letter case",
       xsettings_block(true).string("Net/ThemeName", "highcontrastinverse").bytes, 1, -1, -1},
      {"an ordinary theme", xsettings_block(false).string("Net/ThemeName", "Adwaita-dark").bytes, 0, -1, -1},
      {"animations off, 192 dpi",
       xsettings_block(true).integer("Gtk/EnableAnimations", 0).integer("Xft/DPI", 196608).bytes, -1, 0, 196608},
      {"animations on", xsettings_block(false).integer("Gtk/EnableAnimations", 1).bytes, -1, 1, -1},
      {"the manager's default resolution", xsettings_block(false).integer("Xft/DPI", uint32_t(-1)).bytes, -1, -1, -1},
      {"a resolution past any screen's", xsettings_block(false).integer("Xft/DPI", 5000 * 1024).bytes, -1, -1, -1},
      {"each among others",
       xsettings_block(false)
           .colour("Net/Color")
           .string("Net/ThemeName", "HighContrast")
           .integer("Xft/DPI", 147456)
           .string("Gtk/FontName", "Sans 10")
           .integer("Gtk/EnableAnimations", 0)
           .bytes,
       1, 0, 147456},
  };
  for (const Row& r : rows) {
    const platform::xsettings_values v = platform::values_of_xsettings(r.bytes.data(), r.bytes.size());
    EXPECT_EQ(v.high_contrast, r.high_contrast) << r.why;
    EXPECT_EQ(v.animations, r.animations) << r.why;
    EXPECT_EQ(v.xft_dpi, r.xft_dpi) << r.why;
  }
  // A block cut short tells nothing, not the settings before the cut.
  const std::vector<uint8_t> full =
      xsettings_block(false).integer("Gtk/EnableAnimations", 0).string("Net/ThemeName", "HighContrast").bytes;
  // The animations setting is complete after 44 bytes, yet from there up to the full 84 it must
  // still read as -1: values are given out only once the whole block has parsed.
  for (size_t n = 0; n < full.size(); ++n) {
    const platform::xsettings_values v = platform::values_of_xsettings(full.data(), n);
    EXPECT_EQ(v.animations, -1) << n << " bytes";
    EXPECT_EQ(v.high_contrast, -1) << n << " bytes";
  }
}

TEST_F(Registry, TheTouchKeyboardsCommand) {
  const char16_t* key = u"Software\\Classes\\CLSID\\{054AAE20-4BEA-4347-8A35-64A533254A9D}\\LocalServer32";
  platform::registry_test::set_touch_keyboard_command(u"/usr/local/bin/keyboard");
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ | KEY_WOW64_64KEY, &k), ERROR_SUCCESS);
  DWORD type = 0, size = 4;
  BYTE small[4];
  // A null name asks for the key's default value, which holds the command. Four bytes are too few,
  // so the call reports the size needed.
  EXPECT_EQ(RegQueryValueExW(k, nullptr, nullptr, &type, small, &size), ERROR_MORE_DATA);
  // The size is in bytes and includes the closing zero: 23 characters and the zero, two bytes
  // each, make 48.
  EXPECT_EQ(size, DWORD(sizeof(u"/usr/local/bin/keyboard")));
  char16_t text[64] = {};
  // Set again because the failed call overwrote it with the size needed.
  size = sizeof text;
  ASSERT_EQ(RegQueryValueExW(k, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(std::u16string(text), u"/usr/local/bin/keyboard");
  // The key has its default value but none called Other, and asking for that fails even without a
  // buffer.
  EXPECT_EQ(RegQueryValueExW(k, u"Other", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  RegCloseKey(k);
  platform::registry_test::reset();
}

}  // namespace
