#include "host/dvapp_assemble_exe.h"

#include <sys/stat.h>

#include <cstdio>

#include "engine/tool/tl_mm_file.h"
#include "host/dvapp_packed_exe.h"
#include "platform/cursor/pl_cursor.h"
#include "platform/kernel/pl_exe_resources.h"

namespace dravin {

namespace {

uint16_t u16_at(tool::slice<uint8_t> b, uint32_t at) { return uint16_t(b.start[at] | b.start[at + 1] << 8); }
uint32_t u32_at(tool::slice<uint8_t> b, uint32_t at) {
  return uint32_t(u16_at(b, at)) | uint32_t(u16_at(b, at + 2)) << 16;
}
uint32_t align4(uint32_t at) { return (at + 3) & ~3u; }

char16_t ascii_lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

// One node of a version block: its end, where its value starts, its value
// length field and where its children start. False when it does not fit.
struct version_node {
  uint32_t at = 0, end = 0, value_at = 0, value_length = 0, children_at = 0;
  uint16_t type = 0;
  tool::slice<uint8_t> key;  // UTF-16 units as bytes, without the zero

  bool read(tool::slice<uint8_t> b, uint32_t from, uint32_t limit) {
    at = from;
    if (limit < 6 || from > limit - 6) return false;
    const uint16_t length = u16_at(b, from);
    if (length < 6 || length > limit - from) return false;
    end = from + length;
    value_length = u16_at(b, from + 2);
    type = u16_at(b, from + 4);
    uint32_t k = from + 6;
    while (k + 1 < end && u16_at(b, k) != 0) k += 2;
    if (k + 1 >= end) return false;
    key = tool::slice<uint8_t>(b.start + from + 6, k - from - 6);
    value_at = align4(k + 2);
    const uint32_t value_bytes = type == 1 ? value_length * 2u : value_length;
    if (value_at > end || value_bytes > end - value_at) return false;
    children_at = align4(value_at + value_bytes);
    return true;
  }

  // Whether the key equals a path component, ignoring ASCII case.
  bool key_is(tool::slice<char16_t> name) const {
    if (key.length != name.length * 2) return false;
    for (uint32_t i = 0; i < name.length; ++i)
      if (ascii_lower(char16_t(u16_at(key, i * 2))) != ascii_lower(name.start[i])) return false;
    return true;
  }
};

// Closes the sources and the destination on every road.
struct open_files {
  tool::mm_file archive, source;
  FILE* dest = nullptr;
  ~open_files() {
    if (dest) std::fclose(dest);
  }
};

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Over the platform's resource update (platform/kernel/pl_exe_resources.h).
class file_resource_writer : public resource_writer {
 public:
  tool::array<uint8_t> version_block(const tool::ustring& path) override {
    tool::array<uint8_t> block;
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    if (!size) return block;
    block.size(int(size), 0);
    GetFileVersionInfoW(path.c_str(), handle, size, block.head());
    return block;
  }
  bool begin(const tool::ustring& path) override {
    update = BeginUpdateResourceW(path.c_str(), FALSE);
    return update != nullptr;
  }
  void put(uint16_t type, uint16_t id, tool::slice<uint8_t> data) override {
    if (update)
      UpdateResourceW(update, MAKEINTRESOURCEW(type), MAKEINTRESOURCEW(id), 0, const_cast<uint8_t*>(data.start),
                      DWORD(data.length));
  }
  void commit() override {
    if (update) EndUpdateResourceW(update, FALSE);
    update = nullptr;
  }

 private:
  HANDLE update = nullptr;
};

// The option keys after "icofile", in this order, with the version string
// each one replaces.
struct version_key {
  const char* option;
  const char16_t* path;
};
constexpr version_key version_keys[] = {
    {"productName", u"\\StringFileInfo\\040004b0\\ProductName"},
    {"productVersion", u"\\StringFileInfo\\040004b0\\ProductVersion"},
    {"productCopyright", u"\\StringFileInfo\\040004b0\\LegalCopyright"},
    {"productDescription", u"\\StringFileInfo\\040004b0\\FileDescription"},
    {"productCompany", u"\\StringFileInfo\\040004b0\\CompanyName"},
};

}  // namespace

resource_writer& platform_resource_writer() {
  static thread_local file_resource_writer writer;
  return writer;
}

bool version_query(tool::slice<uint8_t> block, tool::slice<char16_t> path, uint32_t& at, uint32_t& units) {
  version_node node;
  if (!node.read(block, 0, block.length)) return false;
  uint32_t i = 0;
  while (i < path.length) {
    while (i < path.length && path.start[i] == u'\\') ++i;
    if (i == path.length) break;
    uint32_t j = i;
    while (j < path.length && path.start[j] != u'\\') ++j;
    const tool::slice<char16_t> name(path.start + i, j - i);
    version_node child;
    bool found = false;
    for (uint32_t c = node.children_at; c < node.end; c = align4(child.end)) {
      if (!child.read(block, c, node.end)) return false;
      if (child.key_is(name)) {
        found = true;
        break;
      }
    }
    if (!found) return false;
    node = child;
    i = j;
  }
  at = node.value_at;
  units = node.value_length;
  // A string value's length counts units; it must lie inside its node.
  return node.type == 1 || units * 2u <= node.end - node.value_at;
}

void version_info_editor::set(const char16_t* path, tool::slice<char16_t> text) {
  uint32_t at = 0, units = 0;
  if (!block || !version_query(*block, tool::make_slice(path), at, units) || units == 0) return;
  uint8_t* value = block->head() + at;
  for (uint32_t i = 0; i < units * 2; ++i) value[i] = 0;
  const uint32_t n = text.length < units - 1 ? text.length : units - 1;
  for (uint32_t i = 0; i < n; ++i) {
    value[i * 2] = uint8_t(text.start[i]);
    value[i * 2 + 1] = uint8_t(text.start[i] >> 8);
  }
}

tool::array<uint8_t> icon_group_of(tool::slice<uint8_t> ico, resource_writer& writer) {
  const uint16_t n = ico.length >= 6 ? u16_at(ico, 4) : 0;
  tool::array<uint8_t> group;
  group.size(n * 14 + 6, 0);
  uint8_t* g = group.head();
  g[2] = 1;
  g[4] = uint8_t(n);
  g[5] = uint8_t(n >> 8);
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t e = 6 + 16 * i;
    uint8_t entry[16] = {};
    // An entry beyond the file reads as zeros.
    for (uint32_t k = 0; k < 16 && e + k < ico.length; ++k) entry[k] = ico.start[e + k];
    const tool::slice<uint8_t> fields(entry, 16);
    const uint64_t from = tool::min<uint64_t>(u32_at(fields, 12), ico.length);
    const uint64_t to = tool::min<uint64_t>(from + u32_at(fields, 8), ico.length);
    writer.put(RES_ICON, uint16_t(i + 1), tool::slice<uint8_t>(ico.start + from, uint32_t(to - from)));
    uint8_t* d = g + 6 + 14 * i;
    d[0] = entry[0];
    d[1] = entry[1];
    d[2] = entry[2];
    d[3] = 0;
    for (int k = 0; k < 8; ++k) d[4 + k] = entry[4 + k];  // planes, bit count, image size
    d[12] = uint8_t(i + 1);
    d[13] = uint8_t((i + 1) >> 8);
  }
  return group;
}

tool::ustring text_or_empty(const tool::value& v) { return v.is_string() ? v.get<tool::ustring>() : tool::ustring(); }

bool update_exe_resources(const tool::ustring& dest, const tool::value& options, resource_writer& writer) {
  const tool::ustring ico_path = text_or_empty(options["icofile"]);
  if (!ico_path.length()) return true;
  tool::mm_file ico;
  if (!ico.open(ico_path.chars())) return true;
  tool::array<uint8_t> version = writer.version_block(dest);
  if (!writer.begin(dest)) return false;

  const tool::slice<uint8_t> ico_bytes(static_cast<const uint8_t*>(ico.data), uint32_t(ico.length));
  const tool::array<uint8_t> group = icon_group_of(ico_bytes, writer);
  writer.put(RES_GROUP_ICON, DVAPP_ICON_GROUP_ID, group);

  if (version.size()) {
    version_info_editor editor{&version};
    for (const version_key& k : version_keys) {
      const tool::value v = options[k.option];
      if (!v.is_string()) continue;
      const tool::ustring text = v.get<tool::ustring>();
      editor.set(k.path, text.chars());
    }
    writer.put(RES_VERSION, 1, version);
  }
  writer.commit();
  return true;
}

int assemble_exe(const tool::ustring& source, const tool::ustring& archive, const tool::ustring& dest,
                 const tool::value& options, resource_writer& writer) {
  open_files f;
  if (!archive.length() || !f.archive.open(archive.chars())) return -1;
  // The trailer holds the archive's length in 32 bits.
  if (f.archive.length > 0xFFFFFFFFull) return -1;
  if (!source.length() || !f.source.open(source.chars())) return -1;

  const tool::string dest_path = tool::to_utf8(dest);
  struct stat src_stat {
  }, arc_stat{}, dst_stat{};
  if (::fstat(f.source.file, &src_stat) != 0 || ::fstat(f.archive.file, &arc_stat) != 0) return -1;
  // Emptying a source that is mapped would lose it and fault its readers.
  if (::stat(dest_path.c_str(), &dst_stat) == 0 && (same_file(dst_stat, src_stat) || same_file(dst_stat, arc_stat)))
    return -2;
  if (!dest.length() || !(f.dest = std::fopen(dest_path.c_str(), "w+b"))) return -2;
  // The copy runs as the source does; a device named as destination keeps its own mode.
  struct stat created {};
  if (::fstat(::fileno(f.dest), &created) == 0 && S_ISREG(created.st_mode))
    ::fchmod(::fileno(f.dest), src_stat.st_mode & 07777);

  const size_t exe_size = size_t(f.source.length);
  bool written = std::fwrite(f.source.data, 1, exe_size, f.dest) == exe_size;
  bool resources_failed = false;
  if (options.is_object() || options.is_proxy_of_object()) {
    const bool closed = std::fclose(f.dest) == 0;
    f.dest = nullptr;
    written = written && closed;
    if (written && !update_exe_resources(dest, options, writer)) resources_failed = true;
    if (!(f.dest = std::fopen(dest_path.c_str(), "ab"))) return -3;
  }
  const size_t n = size_t(f.archive.length);
  if (written) written = std::fwrite(f.archive.data, 1, n, f.dest) == n;
  if (written) {
    const uint8_t length_le[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    written = std::fwrite(length_le, 1, 4, f.dest) == 4;
  }
  if (written) written = std::fwrite(PACKED_MARKER, 1, 4, f.dest) == 4;
  const bool closed = std::fclose(f.dest) == 0;
  f.dest = nullptr;
  if (!written || !closed) return -3;
  return resources_failed ? 0 : 1;
}

}  // namespace dravin
