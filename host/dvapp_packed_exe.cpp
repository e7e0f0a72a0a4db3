#include "host/dvapp_packed_exe.h"

#include <elf.h>

#include <cstring>

#include "engine/tool/tl_sysinfo.h"
#include "engine/tool/tl_vok.h"

namespace dravin {

namespace packed_exe_reading {

uint64_t le_at(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

// The end of the resource block and its trailer that start at `at`, or
// `at` when no block starts there; past the file's end when the block was
// cut.
uint64_t resource_block_end(tool::slice<uint8_t> file, uint64_t at) {
  constexpr uint64_t header = 12, entry = 16, trailer = 12;
  const uint64_t size = file.length;
  if (at > size || size - at < header || std::memcmp(file.start + at, "DVRB", 4) != 0) return at;
  const uint64_t count = le_at(file.start + at + 8, 4);
  uint64_t end = header + entry * count;
  if (at + end > size) return at + end + trailer;
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* e = file.start + at + header + entry * i;
    end = tool::max<uint64_t>(end, le_at(e + 8, 4) + le_at(e + 12, 4));
  }
  end = (end + 3) & ~uint64_t(3);
  return at + end + trailer;
}

}  // namespace packed_exe_reading

uint64_t program_extent(tool::slice<uint8_t> file) {
  using packed_exe_reading::le_at;
  const uint64_t size = file.length;
  if (size < sizeof(Elf64_Ehdr) || std::memcmp(file.start, ELFMAG, SELFMAG) != 0 || file.start[EI_CLASS] != ELFCLASS64)
    return 0;
  const uint8_t* h = file.start;
  const uint64_t phoff = le_at(h + offsetof(Elf64_Ehdr, e_phoff), 8);
  const uint64_t shoff = le_at(h + offsetof(Elf64_Ehdr, e_shoff), 8);
  const uint64_t phentsize = le_at(h + offsetof(Elf64_Ehdr, e_phentsize), 2);
  const uint64_t phnum = le_at(h + offsetof(Elf64_Ehdr, e_phnum), 2);
  const uint64_t shentsize = le_at(h + offsetof(Elf64_Ehdr, e_shentsize), 2);
  const uint64_t shnum = le_at(h + offsetof(Elf64_Ehdr, e_shnum), 2);
  uint64_t end = sizeof(Elf64_Ehdr);
  end = tool::max(end, phoff + phentsize * phnum);
  end = tool::max(end, shoff + shentsize * shnum);
  if (end > size) return end;  // the tables themselves are cut off
  if (phentsize >= sizeof(Elf64_Phdr))
    for (uint64_t i = 0; i < phnum; ++i) {
      const uint8_t* ph = h + phoff + phentsize * i;
      end =
          tool::max(end, le_at(ph + offsetof(Elf64_Phdr, p_offset), 8) + le_at(ph + offsetof(Elf64_Phdr, p_filesz), 8));
    }
  if (shentsize >= sizeof(Elf64_Shdr))
    for (uint64_t i = 0; i < shnum; ++i) {
      const uint8_t* sh = h + shoff + shentsize * i;
      if (le_at(sh + offsetof(Elf64_Shdr, sh_type), 4) == SHT_NOBITS) continue;
      end =
          tool::max(end, le_at(sh + offsetof(Elf64_Shdr, sh_offset), 8) + le_at(sh + offsetof(Elf64_Shdr, sh_size), 8));
    }
  if (end > size) return end;
  return packed_exe_reading::resource_block_end(file, end);
}

packed_view split_packed(tool::slice<uint8_t> file) {
  packed_view v;
  v.exe = file;
  const uint64_t size = file.length;
  auto no_trailer = [&] {
    const uint64_t extent = program_extent(file);
    v.damaged = extent != 0 && extent != size;
    return v;
  };
  if (size < 8 || !file.ends_with(tool::slice<uint8_t>(PACKED_MARKER, 4))) return no_trailer();
  const uint8_t* n_at = file.start + size - 8;
  const uint64_t n = uint64_t(n_at[0]) | uint64_t(n_at[1]) << 8 | uint64_t(n_at[2]) << 16 | uint64_t(n_at[3]) << 24;
  // A length that reaches before the file's start names no archive.
  if (n > size - 8) return no_trailer();
  v.archive = tool::slice<uint8_t>(file.start + (size - 8 - n), uint32_t(n));
  v.exe = tool::slice<uint8_t>(file.start, uint32_t(size - 8 - n));
  return v;
}

bool archive_is_intact(tool::slice<uint8_t> archive) { return tool::vok(archive).is_intact(); }

packed_exe::packed_exe() {
  const tool::ustring self = tool::get_executable_path();
  read(self.chars());
}

packed_exe::packed_exe(tool::slice<char16_t> path) { read(path); }

void packed_exe::read(tool::slice<char16_t> path) {
  if (!path.length || !file.open(path)) return;
  const packed_view v =
      split_packed(tool::slice<uint8_t>(static_cast<const uint8_t*>(file.data), uint32_t(file.length)));
  exe = v.exe;
  archive = v.archive;
  damaged = v.damaged;
}

}  // namespace dravin
