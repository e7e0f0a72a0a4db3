// The trailer of a packed executable: only a valid last 8 bytes name an
// archive, and the reader never views bytes outside the file.
#include <gtest/gtest.h>

#include <elf.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/tool/tl_ustring.h"
#include "host/dvapp_packed_exe.h"
#include "platform/kernel/pl_exe_resources.h"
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
// A small ELF program written field by field: its header, 200 bytes of
// code, then two section headers at its end (the null one and one over the
// code), as a linker lays them out.
std::string tiny_elf() {
  Elf64_Ehdr h{};
  std::memcpy(h.e_ident, ELFMAG, SELFMAG);
  h.e_ident[EI_CLASS] = ELFCLASS64;
  h.e_ident[EI_DATA] = ELFDATA2LSB;
  h.e_ehsize = sizeof h;
  h.e_shoff = sizeof h + 200;
  h.e_shentsize = sizeof(Elf64_Shdr);
  h.e_shnum = 2;
  Elf64_Shdr none{}, code{};
  code.sh_type = SHT_PROGBITS;
  code.sh_offset = sizeof h;
  code.sh_size = 200;
  std::string out(reinterpret_cast<const char*>(&h), sizeof h);
  out += std::string(200, 'c');
  out.append(reinterpret_cast<const char*>(&none), sizeof none);
  out.append(reinterpret_cast<const char*>(&code), sizeof code);
  return out;
}

// Whether a file is damaged: it has no valid trailer and its size is not
// its program's own - what is left of an archive whose end was cut off or
// had bytes appended, or a program cut short. A file that is no ELF program
// is never called so.
TEST(DvappPackedExe, DamagedWhenTheSizeIsNotTheProgramsOwn) {
  const std::string elf = tiny_elf();
  std::vector<platform::exe_resource> items(1);
  items[0].type = 3;
  items[0].id = 1;
  items[0].data.assign(37, 0x5A);
  const std::vector<uint8_t> block = platform::write_exe_resources(items);
  const std::string stamped = elf + std::string(block.begin(), block.end());
  const std::string archive(3000, 'v');
  auto text = [](const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); };
  const std::string whole = text(packed(stamped, archive));
  struct row {
    const char* why;
    std::string file;
    bool damaged;
  } rows[] = {
      {"a program alone", elf, false},
      {"a program with its resource block", stamped, false},
      {"a packed program", whole, false},
      {"a packed program without a resource block", text(packed(elf, archive)), false},
      {"100 bytes cut off a packed program", whole.substr(0, whole.size() - 100), true},
      {"5000 bytes cut off: into the program's resource block", whole.substr(0, whole.size() - 3030), true},
      {"a program cut inside its section headers", elf.substr(0, elf.size() - 10), true},
      {"31 bytes appended to a packed program", whole + std::string(31, 'x'), true},
      {"one byte appended to a program", stamped + "x", true},
      {"a trailer's length flipped so that it reaches before the file",
       [&] {
         std::string f = whole;
         f[f.size() - 5] = char(0x7F);
         return f;
       }(),
       true},
      {"bytes that are no ELF program", std::string("MZ") + std::string(500, 'z'), false},
  };
  for (const row& r : rows) {
    const dravin::packed_view v = dravin::split_packed(
        tool::slice<uint8_t>(reinterpret_cast<const uint8_t*>(r.file.data()), uint32_t(r.file.size())));
    EXPECT_EQ(v.damaged, r.damaged) << r.why;
    if (r.damaged) EXPECT_EQ(v.archive.length, 0u) << r.why;
  }
  const auto extent = [](const std::string& f) {
    return dravin::program_extent(tool::slice<uint8_t>(reinterpret_cast<const uint8_t*>(f.data()), uint32_t(f.size())));
  };
  EXPECT_EQ(extent(elf), elf.size());
  EXPECT_EQ(extent(stamped), stamped.size());
  EXPECT_EQ(extent(whole), stamped.size()) << "the archive is no part of the program";
}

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
