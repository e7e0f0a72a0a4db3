// Test support: a small freedesktop data folder - a MIME glob table and an
// icon theme - that file-icon lookups are pointed at for the life of the
// object (HOME, XDG_DATA_HOME and XDG_DATA_DIRS name it, and are put back
// afterwards).
//
// Icons are squares of one colour each, so a test can tell which picture a
// lookup took; `encode` turns a size and a colour (0xAARRGGBB) into the
// bytes of the picture file (PNG for the engine's decoder, anything a
// test's own decoder reads). The theme is "hicolor", the only theme there:
//   16x16/mimetypes   text-plain
//   32x32/mimetypes   text-plain, text-x-generic, image-x-generic
//   32x32/places      folder
//   48x48/places      folder
// MIME types: *.txt text/plain, *.png image/png (no icon of its own, so its
// generic icon), *.C (case-sensitive) text/x-c++src, weight 60 for
// *.notes.txt as text/x-notes (no icon at all: text-x-generic).
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dravin_test {

class icon_theme_fixture {
 public:
  using encoder = std::function<std::vector<uint8_t>(int size, uint32_t color)>;
  struct icon {
    const char* dir;
    const char* name;
    int size;
    uint32_t color;
  };
  static const std::vector<icon>& icons() {
    static const std::vector<icon> v = {
        {"16x16/mimetypes", "text-plain", 16, 0xFFFF0000},
        {"32x32/mimetypes", "text-plain", 32, 0xFF00FF00},
        {"32x32/mimetypes", "text-x-generic", 32, 0xFF0000FF},
        {"32x32/mimetypes", "image-x-generic", 32, 0xFF00FFFF},
        {"32x32/places", "folder", 32, 0xFFFFFF00},
        {"48x48/places", "folder", 48, 0xFFFF00FF},
    };
    return v;
  }
  // The colour of an icon picture in the fixture.
  static uint32_t color_of(const std::string& dir, const std::string& name) {
    for (const icon& i : icons())
      if (dir == i.dir && name == i.name) return i.color;
    return 0;
  }

  icon_theme_fixture(const std::string& root, const encoder& encode) : _root(root) {
    mkdirs(root + "/mime");
    write(root + "/mime/globs2",
          "# weight:type:glob\n50:text/plain:*.txt\n50:image/png:*.png\n50:text/x-c++src:*.C:cs\n"
          "60:text/x-notes:*.notes.txt\n");
    write(root + "/mime/generic-icons", "image/png:image-x-generic\n");
    std::string theme =
        "[Icon Theme]\nName=Hicolor\nDirectories=16x16/mimetypes,32x32/mimetypes,32x32/places,"
        "48x48/places\n";
    for (const char* d : {"16x16/mimetypes", "32x32/mimetypes", "32x32/places", "48x48/places"}) {
      theme += std::string("\n[") + d + "]\nSize=" + std::string(d, 2) + "\nType=Fixed\n";
    }
    write(root + "/icons/hicolor/index.theme", theme);
    for (const icon& i : icons()) {
      mkdirs(root + "/icons/hicolor/" + i.dir);
      const std::vector<uint8_t> bytes = encode(i.size, i.color);
      std::ofstream(root + "/icons/hicolor/" + i.dir + "/" + i.name + ".png", std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    set("HOME", root + "/home");
    set("XDG_DATA_HOME", root + "/nothing");
    set("XDG_DATA_DIRS", root);
  }
  ~icon_theme_fixture() {
    for (auto& [name, old] : _saved) {
      if (old)
        setenv(name.c_str(), old->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }
  icon_theme_fixture(const icon_theme_fixture&) = delete;
  icon_theme_fixture& operator=(const icon_theme_fixture&) = delete;

  const std::string& root() const { return _root; }

 private:
  static void mkdirs(const std::string& path) {
    for (size_t i = 1; i <= path.size(); ++i)
      if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
  }
  static void write(const std::string& path, const std::string& text) {
    mkdirs(path.substr(0, path.rfind('/')));
    std::ofstream(path) << text;
  }
  void set(const char* name, const std::string& value) {
    const char* v = getenv(name);
    _saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    setenv(name, value.c_str(), 1);
  }
  std::string _root;
  std::vector<std::pair<std::string, std::optional<std::string>>> _saved;
};

}  // namespace dravin_test
