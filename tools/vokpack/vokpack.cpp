// vokpack: packs a folder into the engine's Vok archive.
//
//   vokpack <folder> <output.c> <symbol>
//       writes the archive as a C source file defining
//       `const unsigned char <symbol>[]` and `const unsigned int <symbol>_size`,
//       for linking into a program;
//   vokpack --archive <folder> <output>
//       writes the archive's bytes;
//   vokpack --exe <executable> <folder> <output>
//       writes a packed executable: the executable's bytes, the archive, the
//       archive's length (32-bit little-endian) and the marker bytes
//       ED AF 00 00, with the executable's mode bits. A program built from
//       dvapp and packed so starts the application in its archive.
//       Refused: an output that is the executable itself (same device and
//       inode), and archives of 4 GiB or more.
//
// Items are the folder's files by their paths below it ('/' separators);
// files and folders whose names begin with '.' are left out.
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/tool/tl_ustring.h"
#include "engine/tool/tl_vok.h"

namespace {

// The folder's archive into `archive`; false when a file cannot be read.
bool pack_folder(const char* folder_arg, std::vector<uint8_t>& archive) {
  const tool::ustring folder = tool::utf8_to_ustring(tool::make_slice(folder_arg));
  std::vector<tool::ustring> paths;
  tool::scan_folder(folder, [&](tool::slice<char16_t> path) { paths.push_back(tool::ustring(path)); });

  size_t next = 0;
  bool failed = false;
  tool::vok v{tool::slice<uint8_t>()};
  v.pack_items(
      [&](tool::ustring& name, tool::array<uint8_t>& bytes) {
        if (next >= paths.size()) return false;
        const tool::ustring& path = paths[next++];
        std::ifstream f(tool::to_utf8(path, false).c_str(), std::ios::binary);
        const std::vector<char> data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        if (!f.good() && !f.eof()) {
          failed = true;
          return false;
        }
        name = tool::ustring(path.chars()(int(folder.length()) + 1, path.length()));
        bytes.push(reinterpret_cast<const uint8_t*>(data.data()), uint32_t(data.size()));
        return true;
      },
      [&](tool::slice<uint8_t> piece) {
        archive.insert(archive.end(), piece.start, piece.start + piece.length);
        return piece.length;
      });
  return !failed;
}

bool write_bytes(const char* path, const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  FILE* out = std::fopen(path, "wb");
  if (!out) return false;
  bool ok = (a.empty() || std::fwrite(a.data(), 1, a.size(), out) == a.size()) &&
            (b.empty() || std::fwrite(b.data(), 1, b.size(), out) == b.size());
  return (std::fclose(out) == 0) && ok;
}

int write_c_source(const char* folder, const std::vector<uint8_t>& archive, const char* path, const char* symbol) {
  FILE* out = std::fopen(path, "w");
  if (!out) {
    std::fprintf(stderr, "vokpack: cannot write %s\n", path);
    return 1;
  }
  std::fprintf(out, "/* Made by tools/vokpack from %s; not edited by hand. */\n", folder);
  std::fprintf(out, "const unsigned char %s[%zu] __attribute__((aligned(16))) = {", symbol, archive.size() + 1);
  for (size_t i = 0; i < archive.size(); ++i) std::fprintf(out, "%s%u,", i % 24 ? "" : "\n", unsigned(archive[i]));
  std::fprintf(out, "0};\nconst unsigned int %s_size = %zuu;\n", symbol, archive.size());
  return std::fclose(out) == 0 ? 0 : 1;
}

int write_packed_exe(const char* exe_path, const std::vector<uint8_t>& archive, const char* path) {
  struct stat src {};
  if (::stat(exe_path, &src) != 0) {
    std::fprintf(stderr, "vokpack: cannot read %s\n", exe_path);
    return 1;
  }
  struct stat dst {};
  if (::stat(path, &dst) == 0 && dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) {
    std::fprintf(stderr, "vokpack: %s is the executable itself\n", path);
    return 1;
  }
  if (archive.size() > 0xFFFFFFFFull) {
    std::fprintf(stderr, "vokpack: the archive is 4 GiB or more\n");
    return 1;
  }
  std::ifstream f(exe_path, std::ios::binary);
  std::vector<uint8_t> exe(size_t(src.st_size));
  if (!f.read(reinterpret_cast<char*>(exe.data()), std::streamsize(exe.size()))) {
    std::fprintf(stderr, "vokpack: cannot read %s\n", exe_path);
    return 1;
  }
  std::vector<uint8_t> tail(archive);
  const uint32_t n = uint32_t(archive.size());
  for (int i = 0; i < 4; ++i) tail.push_back(uint8_t(n >> (8 * i)));
  for (uint8_t b : {0xED, 0xAF, 0x00, 0x00}) tail.push_back(b);
  if (!write_bytes(path, exe, tail) || ::chmod(path, src.st_mode & 07777) != 0) {
    std::fprintf(stderr, "vokpack: cannot write %s\n", path);
    return 1;
  }
  return 0;
}

int usage() {
  std::fprintf(stderr,
               "usage: vokpack <folder> <output.c> <symbol>\n"
               "       vokpack --archive <folder> <output>\n"
               "       vokpack --exe <executable> <folder> <output>\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const char* folder = mode == "--exe"       ? (argc == 5 ? argv[3] : nullptr)
                       : mode == "--archive" ? (argc == 4 ? argv[2] : nullptr)
                                             : (argc == 4 ? argv[1] : nullptr);
  if (!folder) return usage();
  std::vector<uint8_t> archive;
  if (!pack_folder(folder, archive)) {
    std::fprintf(stderr, "vokpack: cannot read a file below %s\n", folder);
    return 1;
  }
  if (mode == "--exe") return write_packed_exe(argv[2], archive, argv[4]);
  if (mode == "--archive") {
    if (!write_bytes(argv[3], archive, {})) {
      std::fprintf(stderr, "vokpack: cannot write %s\n", argv[3]);
      return 1;
    }
    return 0;
  }
  return write_c_source(folder, archive, argv[2], argv[3]);
}
