// The resource block an executable file carries: read where it lies (alone,
// before a packed archive, before archives packed more than once), refused
// where it does not fit, and updated in place of the old one with the
// program's bytes and what followed kept.
#include "platform/kernel/pl_exe_resources.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/base/pl_text.h"
#include "platform/cursor/pl_cursor.h"

namespace {

using bytes = std::vector<uint8_t>;
using platform::exe_resource;

bytes of(const std::string& s) { return bytes(s.begin(), s.end()); }
bytes cat(bytes a, const bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// The archive's size, low byte first, then four fixed bytes: 1000 is 0x3E8 and gives E8 03 00 00
// before the mark.
bytes archive_trailer(uint32_t n) {
  return bytes{uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24), 0xED, 0xAF, 0, 0};
}
// The trailer comes last, so a reader starts at the file's end and steps back over the archive:
// "OLD" takes 3 + 8 = 11 bytes. Packing a packed file again adds another such layer behind the
// first.
bytes packed(const bytes& program, const std::string& archive) {
  return cat(cat(program, of(archive)), archive_trailer(uint32_t(archive.size())));
}
exe_resource item(uint16_t type, uint16_t id, const std::string& data) {
  exe_resource r;
  r.type = type;
  r.id = id;
  r.data = of(data);
  return r;
}
std::string text_of(const exe_resource& r) { return std::string(r.data.begin(), r.data.end()); }

TEST(ExeResources, TheBlockIsFoundWhereverItLies) {
  const bytes program =
      of("\x7f"
         "ELF program bytes");
  const bytes block = platform::write_exe_resources({item(3, 1, "one"), item(14, 107, "group, five")});
  // Blocks are padded to a multiple of four bytes, whatever the lengths of their data.
  EXPECT_EQ(block.size() % 4, 0u);
  const bytes stamped = cat(program, block);
  struct row {
    const char* why;
    bytes file;
  } rows[] = {
      {"alone", stamped},
      {"before an archive", packed(stamped, "ARCHIVE")},
      {"before an archive packed twice", packed(packed(stamped, "OLD"), "NEW")},
      {"before an empty archive", packed(stamped, "")},
  };
  for (const row& r : rows) {
    platform::exe_resource_layout layout;
    ASSERT_TRUE(platform::read_exe_resources(r.file.data(), r.file.size(), layout)) << r.why;
    EXPECT_EQ(layout.block_at, program.size()) << r.why;
    // The program ends after its resource block, so block_at to program_end spans just the block,
    // and archives behind it are not counted.
    EXPECT_EQ(layout.program_end, stamped.size()) << r.why;
    ASSERT_EQ(layout.items.size(), 2u) << r.why;
    EXPECT_EQ(layout.items[1].type, 14);
    EXPECT_EQ(layout.items[1].id, 107);
    EXPECT_EQ(text_of(layout.items[1]), "group, five") << r.why;
  }
}

TEST(ExeResources, BlocksThatDoNotFitAreNone) {
  const bytes good = platform::write_exe_resources({item(3, 1, "abcd")});
  // Changes one byte in a copy of the good block, so each row fails for one reason. The rows reach
  // the magic at 0, the format at 4, the entry count at 8 and the first entry from 12.
  auto with = [&](size_t at, uint8_t value) {
    bytes b = good;
    b[at] = value;
    return b;
  };
  // The block closes with 12 bytes of its own that hold its size; setting the size's high byte to
  // 0x7F makes it reach far before the file's start.
  const size_t trailer = good.size() - 12;
  struct row {
    const char* why;
    bytes file;
  } rows[] = {
      {"no block", of("\x7f"
                      "ELF only a program")},
      {"an empty file", bytes()},
      {"the block's size past the file's start", with(trailer + 3, 0x7F)},
      {"a wrong magic", with(0, 'X')},
      {"another format", with(4, 2)},
      {"more entries than the block holds", with(8, 200)},
      {"an entry past the block", with(12 + 12, 0xFF)},
      {"an archive trailer naming more than the file", cat(good, archive_trailer(1000))},
  };
  for (const row& r : rows) {
    platform::exe_resource_layout layout;
    EXPECT_FALSE(platform::read_exe_resources(r.file.data(), r.file.size(), layout)) << r.why;
    EXPECT_TRUE(layout.items.empty()) << r.why;
    // A refused read leaves an empty span as well as no items, so a caller sees a block of no
    // length.
    EXPECT_EQ(layout.block_at, layout.program_end) << r.why;
  }
}

// Gives each test a program file in a fresh temporary directory, written and read back whole.
class ExeResourceUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place.
    char name[] = "/tmp/dvrsrcXXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir = name;
    path = dir + "/program";
  }
  void TearDown() override {
    // The file goes first, since rmdir removes only an empty directory.
    std::remove(path.c_str());
    ::rmdir(dir.c_str());
  }
  void write(const bytes& b) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the file is used again.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  }
  bytes read() {
    std::ifstream in(path, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::u16string wide() const { return platform::to_utf16(path); }
  std::string dir, path;
};

TEST_F(ExeResourceUpdate, ReplacesTheBlockAndKeepsWhatFollows) {
  const bytes program =
      of("\x7f"
         "ELF the program");
  write(packed(cat(program, platform::write_exe_resources({item(3, 1, "old icon"), item(3, 2, "second")})), "ARC"));
  ::chmod(path.c_str(), 0751);
  // FALSE keeps the resources already in the file, so the calls below edit the two old icons.
  HANDLE u = BeginUpdateResourceW(wide().c_str(), FALSE);
  ASSERT_NE(u, nullptr);
  std::string icon = "new icon, longer than the old one";
  EXPECT_TRUE(UpdateResourceW(u, MAKEINTRESOURCEW(3), MAKEINTRESOURCEW(1), 0, icon.data(), DWORD(icon.size())));
  // Null data of size 0 asks for removal, which succeeds only if the type and id are present.
  EXPECT_TRUE(UpdateResourceW(u, MAKEINTRESOURCEW(3), MAKEINTRESOURCEW(2), 0, nullptr, 0)) << "removed";
  EXPECT_FALSE(UpdateResourceW(u, MAKEINTRESOURCEW(3), MAKEINTRESOURCEW(9), 0, nullptr, 0)) << "nothing to remove";
  EXPECT_FALSE(UpdateResourceW(u, MAKEINTRESOURCEW(3), u"NAMED", 0, icon.data(), 1)) << "names are not served";
  std::string version = "version block";
  EXPECT_TRUE(UpdateResourceW(u, MAKEINTRESOURCEW(16), MAKEINTRESOURCEW(1), 0, version.data(), DWORD(version.size())));
  // FALSE writes the collected changes to the file; TRUE would drop them.
  EXPECT_TRUE(EndUpdateResourceW(u, FALSE));

  const bytes now = read();
  ASSERT_GT(now.size(), program.size());
  EXPECT_EQ(bytes(now.begin(), now.begin() + long(program.size())), program) << "the program's bytes";
  // The last 8 bytes are the archive's trailer and the 3 before them its content, so "ARC" lies
  // from 11 to 8 bytes before the end, although the block in front changed size.
  EXPECT_EQ(std::string(now.end() - 11, now.end() - 8), "ARC") << "the archive after the block";
  platform::exe_resource_layout layout;
  ASSERT_TRUE(platform::read_exe_resources(now.data(), now.size(), layout));
  // Two were there, one was replaced, one removed and one added, which leaves the icon and the
  // version.
  ASSERT_EQ(layout.items.size(), 2u);
  EXPECT_EQ(text_of(layout.items[0]), icon);
  EXPECT_EQ(text_of(layout.items[1]), version);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // Updating has to keep the permission bits set by chmod above, or the program could stop being
  // executable.
  EXPECT_EQ(st.st_mode & 07777, 0751u);

  // Starts at 7 so that the 0 checked below is known to have been written by the call.
  DWORD handle = 7;
  EXPECT_EQ(GetFileVersionInfoSizeW(wide().c_str(), &handle), version.size());
  EXPECT_EQ(handle, 0u);
  char copy[8] = {};
  EXPECT_TRUE(GetFileVersionInfoW(wide().c_str(), 0, sizeof copy, copy));
  // Eight bytes fill the buffer with no terminator, so the string is built by length; the expected
  // text is "version " with its blank.
  EXPECT_EQ(std::string(copy, sizeof copy), version.substr(0, 8)) << "at most the size asked";

  // starting from no resources, and a discarded update changes nothing
  u = BeginUpdateResourceW(wide().c_str(), TRUE);
  ASSERT_NE(u, nullptr);
  // The update began with no resources and is thrown away, so the file must stay the same byte for
  // byte, old block included.
  EXPECT_TRUE(EndUpdateResourceW(u, TRUE));
  EXPECT_EQ(read(), now);
  u = BeginUpdateResourceW(wide().c_str(), TRUE);
  // The same empty update, now written, removes the old items because nothing was added.
  ASSERT_TRUE(EndUpdateResourceW(u, FALSE));
  EXPECT_EQ(GetFileVersionInfoSizeW(wide().c_str(), nullptr), 0u) << "no version block any more";
}

TEST_F(ExeResourceUpdate, OnlyExecutablesOfThisPlatformAreUpdated) {
  // Lacks the 0x7F "ELF" start that the other test's program has, so no update begins, and no
  // version data can be read from it either.
  write(of("MZ another format"));
  EXPECT_EQ(BeginUpdateResourceW(wide().c_str(), FALSE), nullptr);
  EXPECT_EQ(BeginUpdateResourceW(u"/nonexistent/dvrsrc", FALSE), nullptr);
  EXPECT_EQ(GetFileVersionInfoSizeW(u"/nonexistent/dvrsrc", nullptr), 0u);
  char b[4];
  EXPECT_FALSE(GetFileVersionInfoW(wide().c_str(), 0, sizeof b, b));
}

}  // namespace
