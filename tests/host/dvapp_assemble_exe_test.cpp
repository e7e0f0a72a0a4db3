// Packing an executable from script: the bytes and result of each road,
// the icon group and version strings handed to the resource writer, and the
// in-place editing of a version block.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "host/dvapp_assemble_exe.h"
#include "host/dvapp_own_resources.h"
#include "host/dvapp_packed_exe.h"
#include "platform/kernel/pl_exe_resources.h"
#include "tests/support/files.h"

namespace {

using dravin_test::read_text_file;
using dravin_test::write_text_file;

tool::ustring u(const std::string& s) { return tool::utf8_to_ustring(tool::make_slice(s.c_str())); }

std::string le16(uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }
std::string le32(uint32_t v) { return le16(uint16_t(v)) + le16(uint16_t(v >> 16)); }
std::string trailer(const std::string& archive) {
  return archive + le32(uint32_t(archive.size())) + "\xED\xAF" + std::string(2, '\0');
}

// A script object as the engine hands it over: an object proxy (units 1)
// answering its items by key.
class fake_object : public tool::object_proxy {
 public:
  std::map<std::string, tool::value> items;
  tool::value get_by_key(const tool::value& key) override {
    auto it = items.find(tool::to_utf8(key.get<tool::ustring>()).c_str());
    return it == items.end() ? tool::value() : it->second;
  }
};

tool::value script_object(std::map<std::string, tool::value> items) {
  auto* p = new fake_object;
  p->items = std::move(items);
  return tool::value::make_object_proxy(p, 1);
}

// Records what reaches the resource writer.
struct recording_writer : dravin::resource_writer {
  std::string version;  // the destination's version block
  bool can_begin = true;
  std::vector<std::string> log;
  std::map<std::string, std::string> puts;
  tool::array<uint8_t> version_block(const tool::ustring&) override {
    tool::array<uint8_t> b;
    b.push(reinterpret_cast<const uint8_t*>(version.data()), uint32_t(version.size()));
    return b;
  }
  bool begin(const tool::ustring&) override {
    log.push_back("begin");
    return can_begin;
  }
  void put(uint16_t type, uint16_t id, tool::slice<uint8_t> data) override {
    const std::string key = std::to_string(type) + ":" + std::to_string(id);
    log.push_back("put " + key);
    puts[key] = std::string(reinterpret_cast<const char*>(data.start), data.length);
  }
  void commit() override { log.push_back("commit"); }
};

// UTF-16 LE bytes of an ASCII text, with its zero.
std::string w(const std::string& s) {
  std::string out;
  for (char c : s) out += le16(uint16_t(uint8_t(c)));
  return out + le16(0);
}
std::string pad4(std::string s) {
  while (s.size() % 4) s += '\0';
  return s;
}
// A version-block node: length, value length, type, key, value, children.
std::string node(const std::string& key, uint16_t type, const std::string& value, uint16_t value_length,
                 const std::string& children) {
  std::string body = pad4(le16(0) + le16(value_length) + le16(type) + w(key));
  body = pad4(body + value) + children;
  return le16(uint16_t(body.size())) + body.substr(2);
}
std::string text_value(const std::string& key, const std::string& text) {
  return pad4(node(key, 1, w(text), uint16_t(text.size() + 1), ""));
}
// A block with the table "040004b0" holding ProductName and CompanyName.
std::string version_block(const std::string& name, const std::string& company) {
  const std::string table =
      node("040004b0", 1, "", 0, text_value("ProductName", name) + text_value("CompanyName", company));
  const std::string strings = node("StringFileInfo", 1, "", 0, table);
  return node("VS_VERSION_INFO", 0, std::string(52, '\x01'), 52, strings);
}
// The value text at a path ("" when the path is not there).
std::string text_at(const std::string& block, const char16_t* path) {
  tool::array<uint8_t> b;
  b.push(reinterpret_cast<const uint8_t*>(block.data()), uint32_t(block.size()));
  uint32_t at = 0, units = 0;
  if (!dravin::version_query(b, tool::make_slice(path), at, units)) return "<none>";
  std::string out;
  for (uint32_t i = 0; i < units; ++i) out += char(block[at + 2 * i]);
  return out;
}

// ICO bytes: header and entries (width, height, size, offset) with images.
std::string ico(const std::vector<std::vector<uint32_t>>& entries, const std::string& images) {
  std::string out = le16(0) + le16(1) + le16(uint16_t(entries.size()));
  for (const auto& e : entries)
    out += std::string{char(e[0]), char(e[1]), 0, 0} + le16(1) + le16(32) + le32(e[2]) + le32(e[3]);
  return out + images;
}

TEST(DvappAssembleExe, ResultAndBytesTable) {
  const std::string dir = dravin_test::temp_dir("assemble");
  const std::string exe = dir + "/exe", arc = dir + "/app.vok";
  ASSERT_TRUE(write_text_file(exe, "PROGRAM-BYTES"));
  ASSERT_TRUE(write_text_file(arc, "ARCHIVE"));
  ::chmod(exe.c_str(), 0751);
  const std::string packed = "PROGRAM-BYTES" + trailer("ARCHIVE");
  struct row {
    const char* why;
    std::string source, archive, dest;
    tool::value options;
    int result;
    std::string bytes;  // "<none>": no file is created
  } rows[] = {
      {"no options: exact source bytes, archive, length, marker", exe, arc, dir + "/a", tool::value(), 1, packed},
      {"options that are not an object ask for nothing", exe, arc, dir + "/b", tool::value(u"x"), 1, packed},
      {"an object without an icon file rewrites nothing", exe, arc, dir + "/c",
       script_object({{"productName", tool::value(u"X")}}), 1, packed},
      {"a missing archive creates nothing", exe, dir + "/none", dir + "/d", tool::value(), -1, "<none>"},
      {"a missing source creates nothing", dir + "/none", arc, dir + "/e", tool::value(), -1, "<none>"},
      {"left-out paths are empty and cannot be opened", "", "", "", tool::value(), -1, "<none>"},
      {"a destination that cannot be created", exe, arc, dir + "/no/such/f", tool::value(), -2, "<none>"},
      {"the source as destination is refused, not emptied", exe, arc, exe, tool::value(), -2, "PROGRAM-BYTES"},
      {"the archive as destination is refused, not emptied", exe, arc, arc, tool::value(), -2, "ARCHIVE"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    recording_writer writer;
    EXPECT_EQ(dravin::assemble_exe(u(r.source), u(r.archive), u(r.dest), r.options, writer), r.result);
    struct stat st {};
    const bool exists = ::stat(r.dest.c_str(), &st) == 0;
    EXPECT_EQ(exists ? read_text_file(r.dest) : "<none>", r.bytes);
    if (r.result == 1) {
      EXPECT_EQ(st.st_mode & 07777, 0751u) << "the source's mode bits";
    }
    EXPECT_TRUE(writer.log.empty()) << "no icon file: the writer is never asked";
  }
  // A source that is not an executable of this platform takes no resource
  // update: an icon file gives 0, and the copy is still complete.
  const std::string icon = dir + "/app.ico";
  ASSERT_TRUE(write_text_file(icon, ico({{16, 16, 1, 22}}, "I")));
  EXPECT_EQ(dravin::assemble_exe(u(exe), u(arc), u(dir + "/f"), script_object({{"icofile", tool::value(u(icon))}})), 0);
  EXPECT_EQ(read_text_file(dir + "/f"), packed);
  // A failing write is -3 (the device is full) and leaves the device as it was.
  struct stat before {
  }, after{};
  ::stat("/dev/full", &before);
  EXPECT_EQ(dravin::assemble_exe(u(exe), u(arc), u("/dev/full"), tool::value()), -3);
  ::stat("/dev/full", &after);
  EXPECT_EQ(after.st_mode, before.st_mode);
}

TEST(DvappAssembleExe, ResourceRewritingTable) {
  const std::string dir = dravin_test::temp_dir("assemble_res");
  const std::string exe = dir + "/exe", arc = dir + "/app.vok", icon = dir + "/app.ico";
  ASSERT_TRUE(write_text_file(exe, "PROGRAM"));
  ASSERT_TRUE(write_text_file(arc, "ARC"));
  // Two images; the second reaches past the file's end and is cut.
  ASSERT_TRUE(write_text_file(icon, ico({{16, 16, 4, 38}, {32, 32, 100, 42}}, "AAAABB")));
  const std::string block = version_block("Old name padded", "Old co");
  struct row {
    const char* why;
    tool::value options;
    bool can_begin;
    std::string version;
    int result;
    std::vector<std::string> log;
    std::string name, company;  // the version texts written
  } rows[] = {
      {"icons 1..n, group 107, then the edited version block",
       script_object({{"icofile", tool::value(u(icon))},
                      {"productName", tool::value(u"New")},
                      {"productCompany", tool::value(u"A much longer company")}}),
       true,
       block,
       1,
       {"begin", "put 3:1", "put 3:2", "put 14:107", "put 16:1", "commit"},
       std::string("New") + std::string(12, '\0'),
       "A much"},
      {"a version option that is not a string is ignored",
       script_object({{"icofile", tool::value(u(icon))}, {"productName", tool::value(7)}}),
       true,
       block,
       1,
       {"begin", "put 3:1", "put 3:2", "put 14:107", "put 16:1", "commit"},
       "Old name padded",
       "Old co"},
      {"no version block: icons only",
       script_object({{"icofile", tool::value(u(icon))}}),
       true,
       "",
       1,
       {"begin", "put 3:1", "put 3:2", "put 14:107", "commit"},
       "",
       ""},
      {"an icon file that cannot be opened rewrites nothing",
       script_object({{"icofile", tool::value(u"/no/such.ico")}}),
       true,
       block,
       1,
       {},
       "",
       ""},
      {"an update that cannot be begun: 0, the copy is still complete",
       script_object({{"icofile", tool::value(u(icon))}}),
       false,
       block,
       0,
       {"begin"},
       "",
       ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    recording_writer writer;
    writer.can_begin = r.can_begin;
    writer.version = r.version;
    const std::string dest = dir + "/out";
    EXPECT_EQ(dravin::assemble_exe(u(exe), u(arc), u(dest), r.options, writer), r.result);
    EXPECT_EQ(read_text_file(dest), "PROGRAM" + trailer("ARC"));
    EXPECT_EQ(writer.log, r.log);
    if (writer.puts.count("14:107")) {
      EXPECT_EQ(writer.puts["3:1"], "AAAA");
      EXPECT_EQ(writer.puts["3:2"], "BB") << "clamped to the file's end";
      const std::string group = le16(0) + le16(1) + le16(2) + std::string{16, 16, 0, 0} + le16(1) + le16(32) + le32(4) +
                                le16(1) + std::string{32, 32, 0, 0} + le16(1) + le16(32) + le32(100) + le16(2);
      EXPECT_EQ(writer.puts["14:107"], group);
    }
    if (writer.puts.count("16:1")) {
      const std::string& v = writer.puts["16:1"];
      EXPECT_EQ(v.size(), block.size()) << "edited in place";
      EXPECT_EQ(text_at(v, u"\\StringFileInfo\\040004b0\\ProductName"), r.name + '\0');
      EXPECT_EQ(text_at(v, u"\\stringfileinfo\\040004B0\\CompanyName"), r.company + '\0');
    }
  }
}

// The resources of a file as the platform reads them, by "type:id".
std::map<std::string, std::string> resources_of(const std::string& path) {
  const std::string file = read_text_file(path);
  platform::exe_resource_layout layout;
  platform::read_exe_resources(reinterpret_cast<const uint8_t*>(file.data()), file.size(), layout);
  std::map<std::string, std::string> out;
  for (const platform::exe_resource& r : layout.items)
    out[std::to_string(r.type) + ":" + std::to_string(r.id)] = std::string(r.data.begin(), r.data.end());
  return out;
}
std::string block_text(const tool::array<uint8_t>& b) {
  return std::string(reinterpret_cast<const char*>(b.head()), size_t(b.size()));
}

TEST(DvappOwnResources, TheVersionBlockLeavesRoomForRewriting) {
  const std::string block = block_text(dravin::dvapp_version_block());
  struct row {
    const char16_t* path;
    size_t units;  // with the zero
  } rows[] = {
      {u"\\StringFileInfo\\040004b0\\CompanyName", 66},    {u"\\StringFileInfo\\040004b0\\LegalCopyright", 66},
      {u"\\StringFileInfo\\040004b0\\ProductName", 66},    {u"\\StringFileInfo\\040004b0\\FileDescription", 43},
      {u"\\StringFileInfo\\040004b0\\ProductVersion", 14},
  };
  for (const row& r : rows)
    EXPECT_EQ(text_at(block, r.path).size(), r.units) << tool::to_utf8(tool::ustring(r.path)).c_str();
  EXPECT_EQ(text_at(block, u"\\StringFileInfo\\040004b0\\ProductVersion").substr(0, 8), std::string("1.0.0.1 "));
  // the translation entry: language 0x0400, code page 1200, after its key
  const size_t key = block.find(w("Translation"));
  ASSERT_NE(key, std::string::npos);
  size_t at = key + w("Translation").size();
  while (at % 4) ++at;
  EXPECT_EQ(block.substr(at, 4), le16(0x0400) + le16(1200));
  EXPECT_EQ(block.substr(key - 6, 6), le16(36) + le16(4) + le16(0))
      << "a binary value of 4 bytes, after the padded key";
}

// A stamped executable packed with a new icon and version strings: the
// platform's writer puts the icons and the group in, edits the strings in
// place and leaves the rest; a short icon file is read within its bytes.
TEST(DvappAssembleExe, PackingRewritesAStampedExecutable) {
  const std::string dir = dravin_test::temp_dir("assemble_real");
  const std::string exe = dir + "/exe", arc = dir + "/app.vok", own = dir + "/own.ico", icon = dir + "/new.ico",
                    short_icon = dir + "/short.ico", dest = dir + "/packed";
  ASSERT_TRUE(write_text_file(exe,
                              "\x7f"
                              "ELF a program"));
  ASSERT_TRUE(write_text_file(arc, "ARC"));
  const std::string own_ico =
      ico({{16, 16, 4, 70}, {32, 32, 4, 74}, {48, 48, 4, 78}, {128, 128, 4, 82}}, "1111222233334444");
  const std::string own_bytes = own_ico;
  ASSERT_TRUE(dravin::stamp_dvapp_resources(
      u(exe), tool::slice<uint8_t>(reinterpret_cast<const uint8_t*>(own_bytes.data()), uint32_t(own_bytes.size()))));
  const std::map<std::string, std::string> stamped = resources_of(exe);
  ASSERT_EQ(stamped.size(), 6u) << "four icons, the group and the version block";
  ASSERT_TRUE(write_text_file(icon, ico({{24, 24, 3, 38}, {64, 64, 2, 41}}, "NEWnw")));
  const std::string long_name(80, 'N');
  EXPECT_EQ(dravin::assemble_exe(u(exe), u(arc), u(dest),
                                 script_object({{"icofile", tool::value(u(icon))},
                                                {"productName", tool::value(u(long_name))},
                                                {"productVersion", tool::value(u"2.5")},
                                                {"productCompany", tool::value(12)}})),
            1);
  dravin::packed_exe packed(u(dest).chars());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(packed.archive.start), packed.archive.length), "ARC");
  std::map<std::string, std::string> r = resources_of(dest);
  EXPECT_EQ(r["3:1"], "NEW");
  EXPECT_EQ(r["3:2"], "nw");
  EXPECT_EQ(r["3:3"], "3333") << "icons past the new group stay";
  EXPECT_EQ(r["14:107"].size(), 2u * 14 + 6);
  const std::string& v = r["16:1"];
  EXPECT_EQ(v.size(), stamped.at("16:1").size());
  EXPECT_EQ(text_at(v, u"\\StringFileInfo\\040004b0\\ProductName"), std::string(65, 'N') + '\0') << "cut";
  EXPECT_EQ(text_at(v, u"\\StringFileInfo\\040004b0\\ProductVersion"), "2.5" + std::string(11, '\0'));
  EXPECT_EQ(text_at(v, u"\\StringFileInfo\\040004b0\\CompanyName"),
            text_at(stamped.at("16:1"), u"\\StringFileInfo\\040004b0\\CompanyName"))
      << "a number is not a text";
  EXPECT_EQ(v.substr(0, 100), stamped.at("16:1").substr(0, 100)) << "the fixed part with the numeric versions";
  // The copy reads its strings back through the platform's version reader.
  DWORD handle = 0;
  EXPECT_EQ(GetFileVersionInfoSizeW(u(dest).c_str(), &handle), v.size());

  // An icon file shorter than its own directory: entries beyond it read as
  // zeros, images empty, and the packed copy is complete.
  ASSERT_TRUE(write_text_file(short_icon, le16(0) + le16(1) + le16(3) + std::string{16, 16, 0, 0}));
  EXPECT_EQ(dravin::assemble_exe(u(exe), u(arc), u(dest), script_object({{"icofile", tool::value(u(short_icon))}})), 1);
  r = resources_of(dest);
  ASSERT_EQ(r["14:107"].size(), 3u * 14 + 6);
  EXPECT_EQ(r["14:107"].substr(6, 4), std::string({16, 16, 0, 0}));
  EXPECT_EQ(r["14:107"][6 + 14 + 12], 2) << "the second entry names icon 2, with zeros for its fields";
  EXPECT_EQ(r["3:1"], "");
  dravin::packed_exe again(u(dest).chars());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(again.archive.start), again.archive.length), "ARC");
}

TEST(DvappAssembleExe, VersionLookupTable) {
  const std::string block = version_block("Name", "Co");
  struct row {
    const char* why;
    const char16_t* path;
    std::string text;
  } rows[] = {
      {"a string of the table", u"\\StringFileInfo\\040004b0\\CompanyName", std::string("Co") + '\0'},
      {"another table is not there", u"\\StringFileInfo\\040904b0\\CompanyName", "<none>"},
      {"a name that is only a prefix of a key", u"\\StringFileInfo\\040004b0\\Product", "<none>"},
  };
  for (const row& r : rows) EXPECT_EQ(text_at(block, r.path), r.text) << r.why;
  // A node whose length runs past the block is malformed, not read beyond it.
  std::string cut = block.substr(0, block.size() - 6);
  EXPECT_EQ(text_at(cut, u"\\StringFileInfo\\040004b0\\CompanyName"), "<none>");
}

}  // namespace
