// The trailer of a packed executable: only a valid last 8 bytes name an
// archive, and the reader never views bytes outside the file.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/tool/tl_ustring.h"
#include "host/dvapp_packed_exe.h"
#include "tests/support/files.h"

namespace {

std::vector<uint8_t> bytes_of(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// exe + archive + N (LE) + marker
std::vector<uint8_t> packed(const std::string& exe, const std::string& archive) {
  std::vector<uint8_t> out = bytes_of(exe + archive);
  const uint32_t n = uint32_t(archive.size());
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(n >> (8 * i)));
  for (uint8_t b : {0xED, 0xAF, 0x00, 0x00}) out.push_back(b);
  return out;
}

std::vector<uint8_t> with_tail(const std::string& body, std::vector<uint8_t> tail) {
  std::vector<uint8_t> out = bytes_of(body);
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

TEST(DvappPackedExe, TrailerTable) {
  struct row {
    const char* why;
    std::vector<uint8_t> file;
    std::string exe, archive;
  } rows[] = {
      {"no trailer: the whole file is the executable", bytes_of("ELF-program"), "ELF-program", ""},
      {"N = 0: no archive, the executable ends before the trailer", packed("ELF", ""), "ELF", ""},
      {"N = S - 8: the executable part is empty", packed("", "ARCHIVE"), "", "ARCHIVE"},
      {"an ordinary packed file", packed("ELF-program", "VOK-bytes"), "ELF-program", "VOK-bytes"},
      {"N > S - 8 names no archive", with_tail("ab", {9, 0, 0, 0, 0xED, 0xAF, 0, 0}),
       std::string("ab") + std::string("\x09\0\0\0\xED\xAF\0\0", 8), ""},
      {"a huge N does not wrap around", with_tail("abcd", {0xFF, 0xFF, 0xFF, 0xFF, 0xED, 0xAF, 0, 0}),
       std::string("abcd") + std::string("\xFF\xFF\xFF\xFF\xED\xAF\0\0", 8), ""},
      {"S < 8 ending in the marker", {0xED, 0xAF, 0, 0}, std::string("\xED\xAF\0\0", 4), ""},
      {"the bytes in the other order are no marker", with_tail("xy", {2, 0, 0, 0, 0xAF, 0xED, 0, 0}),
       std::string("xy") + std::string("\x02\0\0\0\xAF\xED\0\0", 8), ""},
      {"the upper half of the marker word counts", with_tail("xy", {2, 0, 0, 0, 0xED, 0xAF, 1, 0}),
       std::string("xy") + std::string("\x02\0\0\0\xED\xAF\x01\0", 8), ""},
  };
  for (const row& r : rows) {
    const dravin::packed_view v = dravin::split_packed(tool::slice<uint8_t>(r.file.data(), uint32_t(r.file.size())));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(v.exe.start), v.exe.length), r.exe) << r.why;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(v.archive.start), v.archive.length), r.archive) << r.why;
  }
  // 1,000 bytes are announced as E8 03 00 00.
  const std::vector<uint8_t> k = packed("E", std::string(1000, 'a'));
  EXPECT_EQ(k[k.size() - 8], 0xE8);
  EXPECT_EQ(k[k.size() - 7], 0x03);
}

// A packed file packed again shows only its newest archive; the reader maps
// the file at a path.
TEST(DvappPackedExe, TwicePackedFileOnDisk) {
  const std::vector<uint8_t> once = packed("ELF", "OLD");
  const std::vector<uint8_t> twice = packed(std::string(once.begin(), once.end()), "NEW!");
  const std::string path = dravin_test::temp_dir("dvapp_packed") + "/twice";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(twice.data()), std::streamsize(twice.size()));
  const dravin::packed_exe p(tool::utf8_to_ustring(tool::make_slice(path.c_str())).chars());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.archive.start), p.archive.length), "NEW!");
  EXPECT_EQ(p.exe.length, once.size());
  // A file that cannot be opened has no archive.
  const dravin::packed_exe none(tool::make_slice(u"/nonexistent/dvapp"));
  EXPECT_EQ(none.archive.length, 0u);
  EXPECT_EQ(none.exe.length, 0u);
}

}  // namespace
