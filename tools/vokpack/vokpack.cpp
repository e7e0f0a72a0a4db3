// vokpack: packs a folder into the engine's Vok archive.
//
//   vokpack [--exclude <pattern>]... <folder> <output.c> <symbol>
//       writes the archive as a C source file defining
//       `const unsigned char <symbol>[]` and `const unsigned int <symbol>_size`,
//       for linking into a program;
//   vokpack [--exclude <pattern>]... --archive <folder> <output>
//       writes the archive's bytes;
//   vokpack [--exclude <pattern>]... --exe <executable> <folder> <output>
//       writes a packed executable: the executable's bytes, the archive, the
//       archive's length (32-bit little-endian) and the marker bytes
//       ED AF 00 00, with the executable's mode bits. A program built from
//       dvapp and packed so starts the application in its archive.
//       Refused: an output that is the executable itself (same device and
//       inode), and archives of 4 GiB or more.
//
// Items are the folder's files by their paths below it ('/' separators),
// every one of them: empty files and names beginning with '.' included.
// Links to files are read through, links to folders are not walked. A
// pattern of --exclude (shell wildcards, '*' also crossing '/') that
// matches a file's path below the folder, or the path of a folder it lies
// in, leaves that file out.
//
// The packer keeps what it is given or fails: a file that cannot be read,
// two paths that differ only in letter case (the archive finds names
// case-insensitively, so one would hide the other), and names that need
// more than the index's 65,535 nodes are refused with a message on
// standard error and exit status 1, and nothing is written.
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/tool/tl_ternary_tree.h"
#include "engine/tool/tl_ustring.h"
#include "engine/tool/tl_vok.h"

namespace {

namespace fs = std::filesystem;

// Whether a pattern leaves out the path (below the folder) or a folder it
// lies in.
bool excluded(const std::string& rel, const std::vector<std::string>& patterns) {
  for (const std::string& p : patterns) {
    if (fnmatch(p.c_str(), rel.c_str(), 0) == 0) return true;
    for (size_t slash = rel.find('/'); slash != std::string::npos; slash = rel.find('/', slash + 1))
      if (fnmatch(p.c_str(), rel.substr(0, slash).c_str(), 0) == 0) return true;
  }
  return false;
}

// The files below `folder` by their paths below it, in byte order of the
// names within each folder (packing a folder twice gives the same archive).
bool list_files(const fs::path& folder, const std::string& below, const std::vector<std::string>& patterns,
                std::vector<std::string>& out) {
  std::error_code ec;
  std::vector<std::string> names;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  if (ec) {
    std::fprintf(stderr, "vokpack: cannot list %s\n", folder.c_str());
    return false;
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string rel = below.empty() ? name : below + "/" + name;
    if (excluded(rel, patterns)) continue;
    const fs::path full = folder / name;
    const fs::file_status own = fs::symlink_status(full, ec);
    const fs::file_status target = fs::status(full, ec);
    if (fs::is_directory(target)) {
      // A link to a folder is not walked: it could lead back up the tree.
      if (!fs::is_symlink(own) && !list_files(full, rel, patterns, out)) return false;
    } else if (fs::is_regular_file(target)) {
      out.push_back(rel);
    }
  }
  return true;
}

// Refuses what the archive could not hold as given: names equal after
// lower-casing and an index past its node limit.
bool names_fit(const std::vector<std::string>& rels) {
  tool::ternary_tree<char16_t, tool::vok::item_record> index;
  for (size_t i = 0; i < rels.size(); ++i) {
    const tool::ustring name = tool::utf8_to_ustring(tool::make_slice(rels[i].c_str()));
    const uint32_t number = index.insert(name.c_str());
    if (number == 0) {
      std::fprintf(stderr,
                   "vokpack: the names need more than the archive index's 65535 nodes (at %s); "
                   "pack fewer files or shorter names\n",
                   rels[i].c_str());
      return false;
    }
    if (number != i + 1) {
      std::fprintf(stderr, "vokpack: %s and %s differ only in letter case; the archive would keep one\n",
                   rels[number - 1].c_str(), rels[i].c_str());
      return false;
    }
  }
  return true;
}

// The folder's archive into `archive`; false (after a message) when a file
// cannot be read or the archive cannot hold every file.
bool pack_folder(const char* folder_arg, const std::vector<std::string>& patterns, std::vector<uint8_t>& archive) {
  std::string folder = folder_arg;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    std::fprintf(stderr, "vokpack: %s is not a folder\n", folder.c_str());
    return false;
  }
  std::vector<std::string> rels;
  if (!list_files(folder, std::string(), patterns, rels) || !names_fit(rels)) return false;

  size_t next = 0;
  bool failed = false;
  tool::vok v{tool::slice<uint8_t>()};
  v.pack_items(
      [&](tool::ustring& name, tool::array<uint8_t>& bytes) {
        if (failed || next >= rels.size()) return false;
        const std::string& rel = rels[next++];
        std::ifstream f(folder + "/" + rel, std::ios::binary);
        const std::vector<char> data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        if (!f.is_open() || (!f.good() && !f.eof()) || data.size() > 0x7FFFFFF0u) {
          std::fprintf(stderr, "vokpack: cannot read %s/%s\n", folder.c_str(), rel.c_str());
          failed = true;
          return false;
        }
        name = tool::utf8_to_ustring(tool::make_slice(rel.c_str()));
        bytes.push(reinterpret_cast<const uint8_t*>(data.data()), uint32_t(data.size()));
        return true;
      },
      [&](tool::slice<uint8_t> piece) {
        archive.insert(archive.end(), piece.start, piece.start + piece.length);
        return piece.length;
      });
  if (failed) return false;
  // Every file is in the archive, whole (the packer leaves out what passes
  // its 32-bit offsets).
  if (archive.size() >= 0xFFFFFFFFull || uint32_t(v.index.items.size()) != rels.size()) {
    std::fprintf(stderr, "vokpack: the files of %s do not fit into one archive (4 GiB)\n", folder.c_str());
    return false;
  }
  return true;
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
               "usage: vokpack [--exclude <pattern>]... <folder> <output.c> <symbol>\n"
               "       vokpack [--exclude <pattern>]... --archive <folder> <output>\n"
               "       vokpack [--exclude <pattern>]... --exe <executable> <folder> <output>\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> patterns;
  std::vector<char*> args;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--exclude") {
      if (i + 1 >= argc) return usage();
      patterns.push_back(argv[++i]);
    } else {
      args.push_back(argv[i]);
    }
  }
  const size_t n = args.size();
  const std::string mode = n ? args[0] : "";
  const char* folder = mode == "--exe"       ? (n == 4 ? args[2] : nullptr)
                       : mode == "--archive" ? (n == 3 ? args[1] : nullptr)
                                             : (n == 3 ? args[0] : nullptr);
  if (!folder) return usage();
  std::vector<uint8_t> archive;
  if (!pack_folder(folder, patterns, archive)) return 1;
  if (mode == "--exe") return write_packed_exe(args[1], archive, args[3]);
  if (mode == "--archive") {
    if (!write_bytes(args[2], archive, {})) {
      std::fprintf(stderr, "vokpack: cannot write %s\n", args[2]);
      return 1;
    }
    return 0;
  }
  return write_c_source(folder, archive, args[1], args[2]);
}
