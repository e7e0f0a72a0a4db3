// vokpack: packs a folder into the engine's Vok archive and writes it as a
// C source file defining the archive's bytes, for linking into a program.
//
//   vokpack <folder> <output.c> <symbol>
//
// Defines `const unsigned char <symbol>[]` and
// `const unsigned int <symbol>_size`. Items are the folder's files by
// their paths below it ('/' separators); files and folders whose names
// begin with '.' are left out.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/tool/tl_ustring.h"
#include "engine/tool/tl_vok.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: vokpack <folder> <output.c> <symbol>\n");
    return 2;
  }
  const tool::ustring folder = tool::utf8_to_ustring(tool::make_slice(argv[1]));
  std::vector<tool::ustring> paths;
  tool::scan_folder(folder, [&](tool::slice<char16_t> path) { paths.push_back(tool::ustring(path)); });

  size_t next = 0;
  bool failed = false;
  std::vector<uint8_t> archive;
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
  if (failed) {
    std::fprintf(stderr, "vokpack: cannot read a file below %s\n", argv[1]);
    return 1;
  }

  FILE* out = std::fopen(argv[2], "w");
  if (!out) {
    std::fprintf(stderr, "vokpack: cannot write %s\n", argv[2]);
    return 1;
  }
  std::fprintf(out, "/* Made by tools/vokpack from %s; not edited by hand. */\n", argv[1]);
  std::fprintf(out, "const unsigned char %s[%zu] __attribute__((aligned(16))) = {", argv[3], archive.size() + 1);
  for (size_t i = 0; i < archive.size(); ++i) std::fprintf(out, "%s%u,", i % 24 ? "" : "\n", unsigned(archive[i]));
  std::fprintf(out, "0};\nconst unsigned int %s_size = %zuu;\n", argv[3], archive.size());
  const bool ok = std::fclose(out) == 0;
  return ok ? 0 : 1;
}
