#include "platform/kernel/pl_exe_resources.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "platform/base/pl_text.h"
#include "platform/cursor/pl_cursor.h"
#include "platform/kernel/pl_resource.h"

namespace platform {

namespace {

constexpr uint8_t block_magic[4] = {'D', 'V', 'R', 'B'};
constexpr uint8_t trailer_magic[8] = {'D', 'v', 'R', 's', 'E', 'n', 'd', '1'};
constexpr uint8_t packed_marker[4] = {0xED, 0xAF, 0x00, 0x00};
constexpr uint32_t block_format = 1;
constexpr size_t header_size = 12, entry_size = 16, trailer_size = 12;
constexpr uint16_t version_type = 16, version_id = 1;

uint16_t u16_at(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t u32_at(const uint8_t* p) { return uint32_t(u16_at(p)) | uint32_t(u16_at(p + 2)) << 16; }
void put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, uint16_t(v));
  put16(out, uint16_t(v >> 16));
}

// The end of the program's part: before the archive trailers that end the
// file, newest first, down to the first end that carries no such trailer
// or ends with the resource trailer.
size_t program_part_end(const uint8_t* file, size_t size) {
  size_t end = size;
  while (end >= 8 && std::memcmp(file + end - 4, packed_marker, 4) == 0) {
    const uint32_t n = u32_at(file + end - 8);
    if (n > end - 8) break;
    end -= 8 + n;
    if (end >= trailer_size && std::memcmp(file + end - 8, trailer_magic, 8) == 0) return end;
  }
  return end;
}

bool parse_block(const uint8_t* block, size_t size, std::vector<exe_resource>& items) {
  if (size < header_size || std::memcmp(block, block_magic, 4) != 0 || u32_at(block + 4) != block_format) return false;
  const uint32_t count = u32_at(block + 8);
  if (count > (size - header_size) / entry_size) return false;
  std::vector<exe_resource> read;
  read.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = block + header_size + size_t(i) * entry_size;
    const uint32_t at = u32_at(e + 8), length = u32_at(e + 12);
    if (at > size || length > size - at) return false;
    exe_resource r;
    r.type = u16_at(e);
    r.id = u16_at(e + 2);
    r.language = u16_at(e + 4);
    r.data.assign(block + at, block + at + length);
    read.push_back(std::move(r));
  }
  items = std::move(read);
  return true;
}

}  // namespace

bool read_exe_resources(const uint8_t* file, size_t size, exe_resource_layout& out) {
  out = exe_resource_layout();
  const size_t end = file ? program_part_end(file, size) : 0;
  out.block_at = out.program_end = end;
  if (end < trailer_size || std::memcmp(file + end - 8, trailer_magic, 8) != 0) return false;
  const uint32_t block_size = u32_at(file + end - trailer_size);
  if (block_size > end - trailer_size) return false;
  const size_t at = end - trailer_size - block_size;
  std::vector<exe_resource> items;
  if (!parse_block(file + at, block_size, items)) return false;
  out.block_at = at;
  out.items = std::move(items);
  return true;
}

std::vector<uint8_t> write_exe_resources(const std::vector<exe_resource>& items) {
  std::vector<uint8_t> out(block_magic, block_magic + 4);
  put32(out, block_format);
  put32(out, uint32_t(items.size()));
  size_t at = header_size + items.size() * entry_size;
  for (const exe_resource& r : items) {
    at = (at + 3) & ~size_t(3);
    put16(out, r.type);
    put16(out, r.id);
    put16(out, r.language);
    put16(out, 0);
    put32(out, uint32_t(at));
    put32(out, uint32_t(r.data.size()));
    at += r.data.size();
  }
  for (const exe_resource& r : items) {
    while (out.size() % 4) out.push_back(0);
    out.insert(out.end(), r.data.begin(), r.data.end());
  }
  while (out.size() % 4) out.push_back(0);
  const uint32_t block_size = uint32_t(out.size());
  put32(out, block_size);
  out.insert(out.end(), trailer_magic, trailer_magic + 8);
  return out;
}

namespace {

// A whole file read into memory; false when it cannot be read.
bool read_file(const std::string& path, std::vector<uint8_t>& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (ok) {
    out.resize(size_t(st.st_size));
    size_t got = 0;
    while (ok && got < out.size()) {
      const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
      if (n <= 0)
        ok = false;
      else
        got += size_t(n);
    }
  }
  ::close(fd);
  return ok;
}

bool is_elf(const std::vector<uint8_t>& file) {
  return file.size() >= 4 && file[0] == 0x7F && file[1] == 'E' && file[2] == 'L' && file[3] == 'F';
}

// The running program's block, over a mapping kept for the process's life.
struct program_block {
  const uint8_t* mapped = nullptr;
  size_t mapped_size = 0;
  struct item {
    uint16_t type, id;
    const uint8_t* data;
    size_t size;
  };
  std::vector<item> items;
  std::vector<resource_entry> entries;  // the same, as table records
};

const program_block& own_block() {
  static program_block block;
  static std::once_flag once;
  std::call_once(once, [] {
    const int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (fstat(fd, &st) == 0 && st.st_size > 0) {
      void* p = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (p != MAP_FAILED) {
        block.mapped = static_cast<const uint8_t*>(p);
        block.mapped_size = size_t(st.st_size);
      }
    }
    ::close(fd);
    if (!block.mapped) return;
    exe_resource_layout layout;
    if (!read_exe_resources(block.mapped, block.mapped_size, layout)) return;
    // The items point into the mapping rather than into copies.
    const uint8_t* b = block.mapped + layout.block_at;
    for (uint32_t i = 0; i < layout.items.size(); ++i) {
      const uint8_t* e = b + header_size + size_t(i) * entry_size;
      block.items.push_back({u16_at(e), u16_at(e + 2), b + u32_at(e + 8), size_t(u32_at(e + 12))});
    }
    for (const program_block::item& i : block.items)
      block.entries.push_back({MAKEINTRESOURCEW(i.type), MAKEINTRESOURCEW(i.id), i.data, i.size});
  });
  return block;
}

struct resource_update {
  std::string path;
  std::vector<uint8_t> file;
  exe_resource_layout layout;
  std::vector<exe_resource> items;
};

bool numeric(LPCWSTR name) { return IS_INTRESOURCE(name); }
uint16_t number_of(LPCWSTR name) { return uint16_t(reinterpret_cast<uintptr_t>(name)); }

const exe_resource* version_of(const std::vector<exe_resource>& items) {
  for (const exe_resource& r : items)
    if (r.type == version_type && r.id == version_id) return &r;
  return nullptr;
}

bool file_version(LPCWSTR path, std::vector<uint8_t>& out) {
  std::vector<uint8_t> file;
  if (!path || !read_file(to_utf8(path), file)) return false;
  exe_resource_layout layout;
  if (!read_exe_resources(file.data(), file.size(), layout)) return false;
  const exe_resource* v = version_of(layout.items);
  if (!v) return false;
  out = v->data;
  return true;
}

}  // namespace

const uint8_t* program_resource(uint16_t type, uint16_t id, size_t* size) {
  for (const program_block::item& i : own_block().items)
    if (i.type == type && i.id == id) {
      if (size) *size = i.size;
      return i.data;
    }
  if (size) *size = 0;
  return nullptr;
}

const resource_entry* program_resource_entry(uint16_t type, uint16_t id) {
  for (const resource_entry& e : own_block().entries)
    if (e.type == MAKEINTRESOURCEW(type) && e.name == MAKEINTRESOURCEW(id)) return &e;
  return nullptr;
}

}  // namespace platform

using platform::exe_resource;

HANDLE BeginUpdateResourceW(LPCWSTR path, BOOL delete_existing) {
  if (!path) return nullptr;
  auto u = std::make_unique<platform::resource_update>();
  u->path = platform::to_utf8(path);
  if (!platform::read_file(u->path, u->file) || !platform::is_elf(u->file)) return nullptr;
  platform::read_exe_resources(u->file.data(), u->file.size(), u->layout);
  if (!delete_existing) u->items = u->layout.items;
  return u.release();
}

BOOL UpdateResourceW(HANDLE update, LPCWSTR type, LPCWSTR name, WORD language, void* data, DWORD size) {
  auto* u = static_cast<platform::resource_update*>(update);
  if (!u || !platform::numeric(type) || !platform::numeric(name) || (!data && size)) return FALSE;
  const uint16_t t = platform::number_of(type), id = platform::number_of(name);
  std::vector<exe_resource>& items = u->items;
  for (auto i = items.begin(); i != items.end(); ++i)
    if (i->type == t && i->id == id && i->language == language) {
      if (!data)
        items.erase(i);
      else
        i->data.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
      return TRUE;
    }
  if (!data) return FALSE;
  exe_resource r;
  r.type = t;
  r.id = id;
  r.language = language;
  r.data.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  items.push_back(std::move(r));
  return TRUE;
}

BOOL EndUpdateResourceW(HANDLE update, BOOL discard) {
  std::unique_ptr<platform::resource_update> u(static_cast<platform::resource_update*>(update));
  if (!u) return FALSE;
  if (discard) return TRUE;
  const std::vector<uint8_t> block = platform::write_exe_resources(u->items);
  struct stat st {};
  if (stat(u->path.c_str(), &st) != 0) return FALSE;
  const std::string temporary = u->path + ".dvrsrc-new";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 07777);
  if (fd < 0) return FALSE;
  const uint8_t* f = u->file.data();
  const auto write_all = [fd](const uint8_t* p, size_t n) {
    while (n) {
      const ssize_t w = ::write(fd, p, n);
      if (w <= 0) return false;
      p += w;
      n -= size_t(w);
    }
    return true;
  };
  bool ok = write_all(f, u->layout.block_at) && write_all(block.data(), block.size()) &&
            write_all(f + u->layout.program_end, u->file.size() - u->layout.program_end);
  ok = ::fchmod(fd, st.st_mode & 07777) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = std::rename(temporary.c_str(), u->path.c_str()) == 0;
  if (!ok) ::unlink(temporary.c_str());
  return ok ? TRUE : FALSE;
}

DWORD GetFileVersionInfoSizeW(LPCWSTR path, DWORD* handle) {
  if (handle) *handle = 0;
  std::vector<uint8_t> v;
  return platform::file_version(path, v) ? DWORD(v.size()) : 0;
}

BOOL GetFileVersionInfoW(LPCWSTR path, DWORD, DWORD size, void* data) {
  std::vector<uint8_t> v;
  if (!data || !platform::file_version(path, v)) return FALSE;
  std::memcpy(data, v.data(), v.size() < size ? v.size() : size);
  return TRUE;
}
