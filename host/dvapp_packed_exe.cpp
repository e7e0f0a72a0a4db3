#include "host/dvapp_packed_exe.h"

#include "engine/tool/tl_sysinfo.h"
#include "engine/tool/tl_vok.h"

namespace dravin {

packed_view split_packed(tool::slice<uint8_t> file) {
  packed_view v;
  v.exe = file;
  const uint64_t size = file.length;
  if (size < 8 || !file.ends_with(tool::slice<uint8_t>(PACKED_MARKER, 4))) return v;
  const uint8_t* n_at = file.start + size - 8;
  const uint64_t n = uint64_t(n_at[0]) | uint64_t(n_at[1]) << 8 | uint64_t(n_at[2]) << 16 | uint64_t(n_at[3]) << 24;
  // A length that reaches before the file's start names no archive.
  if (n > size - 8) return v;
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
}

}  // namespace dravin
