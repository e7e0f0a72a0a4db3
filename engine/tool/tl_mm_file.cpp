// Memory-mapped files over mmap.
#include "engine/tool/tl_mm_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "engine/tool/tl_debug_output.h"
#include "engine/tool/tl_printf.h"
#include "engine/tool/tl_url.h"
#include "engine/tool/tl_ustring.h"

namespace tool {

namespace {

// The room a file opened for writing starts with; it doubles as needed.
constexpr uint64_t initial_write_room = 64 * 1024;

uint64_t page_rounded(uint64_t n) {
  const uint64_t page = uint64_t(::sysconf(_SC_PAGESIZE));
  return (n + page - 1) / page * page;
}

// A failure of the mapping, as an error of the engine's debug output.
void report_error(const char* text) { debug_output_printf(DEBUG_ENGINE, DEBUG_ERROR, "%s", text); }

// The path the descriptor refers to, links resolved; empty when unknown.
ustring final_path(int fd) {
  char link[64];
  tool::snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
  char buf[4096];
  const ssize_t n = ::readlink(link, buf, sizeof(buf));
  if (n <= 0 || size_t(n) >= sizeof(buf)) return ustring();
  return utf8_to_ustring(slice<char>(buf, uint32_t(n)));
}

}  // namespace

void* mm_file::open(slice<char16_t> path_or_url, bool for_write) {
  close();
  read_only = !for_write;
  length = 0;
  const ustring local = url::file_url_to_path(path_or_url);
  const string native = to_utf8(local);

  int fd = -1;
  int error = 0;
  if (native.length()) {
    fd = read_only ? ::open(native.c_str(), O_RDONLY | O_CLOEXEC)
                   : ::open(native.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    error = errno;
  } else {
    error = ENOENT;
  }
  struct stat st;
  if (fd >= 0) {
    if (::fstat(fd, &st) != 0) {
      error = errno;
      ::close(fd);
      fd = -1;
    } else if (S_ISDIR(st.st_mode)) {  // a folder is not a file to map
      error = EISDIR;
      ::close(fd);
      fd = -1;
    }
  }
  if (fd < 0) {
    debug_output_printf(DEBUG_ENGINE, DEBUG_ERROR, "ERROR: mm file open <%S> failed %x\n", local.c_str(),
                        unsigned(error));
    return nullptr;
  }
  file = fd;

  path = final_path(fd);
  if (path.is_empty()) path = local;

  if (read_only) {
    length = uint64_t(st.st_size);
    if (length == 0) {  // nothing to map
      close();
      return nullptr;
    }
    void* view = ::mmap(nullptr, size_t(length), PROT_READ, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED) {
      char line[64];
      tool::snprintf(line, sizeof(line), "ERROR: map file %x\n", unsigned(errno));
      report_error(line);
      close();
      return nullptr;
    }
    data = view;
    mapping = length;
    return data;
  }

  const uint64_t room = page_rounded(initial_write_room);
  void* view = MAP_FAILED;
  if (::ftruncate(fd, off_t(room)) == 0)
    view = ::mmap(nullptr, size_t(room), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (view == MAP_FAILED) {
    char line[64];
    tool::snprintf(line, sizeof(line), "ERROR: map file %x\n", unsigned(errno));
    report_error(line);
    close();
    return nullptr;
  }
  data = view;
  mapping = room;
  return data;
}

void* mm_file::reserve(uint64_t bytes) {
  if (read_only || !data || file < 0) return nullptr;
  if (bytes <= mapping) return data;
  uint64_t room = mapping * 2;
  if (room < bytes) room = bytes;
  room = page_rounded(room);
  if (room > uint64_t(INT64_MAX) || ::ftruncate(file, off_t(room)) != 0) return nullptr;
  void* moved = ::mremap(data, size_t(mapping), size_t(room), MREMAP_MAYMOVE);
  if (moved == MAP_FAILED) return nullptr;
  data = moved;
  mapping = room;
  return data;
}

void mm_file::close() {
  const bool writable = !read_only;
  if (writable && length > mapping) length = mapping;  // bytes never mapped were never written
  if (data) {
    if (writable && length && ::msync(data, size_t(length), MS_SYNC) != 0)
      report_error("Could not flush memory to disk.\n");
    ::munmap(data, size_t(mapping));
    data = nullptr;
  }
  mapping = 0;
  if (file >= 0) {
    // A written file keeps exactly the bytes the caller wrote, none of the
    // mapped room beyond them (an empty file when nothing was written).
    if (writable) (void)!::ftruncate(file, off_t(length));
    ::close(file);
    file = -1;
  }
}

}  // namespace tool
