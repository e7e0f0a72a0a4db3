#include "engine/jsengine/storage/objstore/db_file.h"

#include <fcntl.h>
#include <linux/aio_abi.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/tool/tl_array.h"

namespace {

// Flushes the folder that holds a path, so that a name just created there
// is durable. A failure only weakens that guarantee and is not reported.
void flushFolderOf(const char* path) {
  const char* slash = std::strrchr(path, '/');
  tool::array<char> folder;
  if (!slash) {
    folder.push(".", 2);
  } else if (slash == path) {
    folder.push("/", 2);
  } else {
    folder.push(path, uint32_t(slash - path));
    folder.push('\0');
  }
  const int dfd = ::open(folder.head(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return;
  ::fsync(dfd);
  ::close(dfd);
}

}  // namespace

dbFile::~dbFile() { close(); }

int dbFile::open(const char* path, int flags) {
  close();
  const bool readOnly = (flags & read_only) != 0;
  const int base = (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC;
  bool created = false;
  // Transfers go through the system cache even for dbFile::no_buffering:
  // the page pool keeps what the database uses most, a pool miss costs a
  // copy from the cache rather than a device read, and durability rests on
  // the fdatasync of every flush, not on how the bytes travelled.
  int f = ::open(path, base);
  if (f < 0 && errno == ENOENT && !readOnly) {
    f = ::open(path, base | O_CREAT | O_EXCL, 0666);
    if (f >= 0)
      created = true;
    else if (errno == EEXIST)
      f = ::open(path, base);  // made by someone else meanwhile
  }
  if (f < 0) return errno;
  // Readers share the file; a writer has it alone.
  if (::flock(f, (readOnly ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
    const int err = errno;
    ::close(f);
    return err;
  }
  // Emptied only under the lock, so a file in use elsewhere is never cut.
  if ((flags & truncate) && !readOnly && ::ftruncate(f, 0) != 0) {
    const int err = errno;
    ::close(f);
    return err;
  }
  ::posix_fadvise(f, 0, 0, (flags & sequential) ? POSIX_FADV_SEQUENTIAL : POSIX_FADV_RANDOM);
  if (created) flushFolderOf(path);
  fd = f;
  return 0;
}

// One positioned transfer, repeated until every byte has moved: 0, eof
// when the file ends first, or the system's error.
template <class Call> int dbFile::transfer(uint64_t pos, uint8_t* p, size_t size, Call call) {
  if (fd < 0) return EBADF;
  while (size > 0) {
    const ssize_t n = call(fd, p, size, off_t(pos));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return eof;
    p += n;
    pos += uint64_t(n);
    size -= size_t(n);
  }
  return 0;
}

int dbFile::readAt(uint64_t pos, void* buf, size_t size) {
  return transfer(pos, static_cast<uint8_t*>(buf), size, ::pread);
}

int dbFile::writeAt(uint64_t pos, const void* buf, size_t size) {
  return transfer(pos, const_cast<uint8_t*>(static_cast<const uint8_t*>(buf)), size,
                  [](int f, uint8_t* b, size_t n, off_t at) { return ::pwrite(f, b, n, at); });
}

int dbFile::read(offs_t pos, void* buf, size_t size) { return readAt(pos, buf, size); }

int dbFile::write(offs_t pos, const void* buf, size_t size) { return writeAt(pos, buf, size); }

int dbFile::writePages(offs_t pos, uint8_t* const* pages, int n) {
  if (fd < 0) {
    for (int i = 0; i < n; ++i) {
      const int status = write(pos + offs_t(i) * dbPageSize, pages[i], dbPageSize);
      if (status != 0) return status;
    }
    return 0;
  }
  constexpr int maxVector = 64;
  struct iovec v[maxVector];
  for (int done = 0; done < n;) {
    const int count = n - done < maxVector ? n - done : maxVector;
    for (int i = 0; i < count; ++i) v[i] = {pages[done + i], dbPageSize};
    const ssize_t w = ::pwritev(fd, v, count, off_t(pos) + off_t(done) * dbPageSize);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return errno;
    // Whole pages written go; a page written in part is written again whole.
    done += int(w / dbPageSize);
  }
  return 0;
}

int dbFile::writeRuns(const pageRun* runs, int n, int* failed) {
  int status = 0;
  if (n > 1 && submitRuns(runs, n, status, failed)) return status;
  for (int i = 0; i < n; ++i) {
    status = writePages(runs[i].pos, runs[i].pages, runs[i].count);
    if (status != 0) {
      if (failed) *failed = i;
      return status;
    }
  }
  return 0;
}

// Linux asynchronous transfers through their system calls: every run is one
// gathered write, submitted together, then all completions are awaited. A
// run that comes back short or failed is written again the ordinary way.
bool dbFile::submitRuns(const pageRun* runs, int n, int& status, int* failed) {
  if (fd < 0 || aioUnavailable) return false;
  if (aioContext == 0) {
    aio_context_t ctx = 0;
    if (::syscall(SYS_io_setup, 64, &ctx) != 0) {
      aioUnavailable = true;
      return false;
    }
    aioContext = ctx;
  }
  constexpr int maxRuns = 64, maxPages = 64;
  if (n > maxRuns) return false;
  struct iocb cb[maxRuns];
  struct iocb* list[maxRuns];
  tool::array<struct iovec> vectors;
  int pages = 0;
  for (int i = 0; i < n; ++i) {
    if (runs[i].count > maxPages) return false;
    pages += runs[i].count;
  }
  vectors.size(pages);
  int at = 0;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < runs[i].count; ++j) vectors[at + j] = {runs[i].pages[j], dbPageSize};
    std::memset(&cb[i], 0, sizeof cb[i]);
    cb[i].aio_fildes = uint32_t(fd);
    cb[i].aio_lio_opcode = IOCB_CMD_PWRITEV;
    cb[i].aio_buf = uint64_t(reinterpret_cast<uintptr_t>(&vectors[at]));
    cb[i].aio_nbytes = uint64_t(runs[i].count);
    cb[i].aio_offset = int64_t(runs[i].pos);
    cb[i].aio_data = uint64_t(i);
    list[i] = &cb[i];
    at += runs[i].count;
  }
  int submitted = 0;
  while (submitted < n) {
    const long r = ::syscall(SYS_io_submit, aio_context_t(aioContext), long(n - submitted), list + submitted);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    submitted += int(r);
  }
  bool redo[maxRuns] = {};
  for (int i = submitted; i < n; ++i) redo[i] = true;
  struct io_event events[maxRuns];
  for (int done = 0; done < submitted;) {
    const long r = ::syscall(SYS_io_getevents, aio_context_t(aioContext), long(submitted - done),
                             long(submitted - done), events, nullptr);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      // Completions cannot be collected: the context is unusable from now on.
      aioUnavailable = true;
      status = errno;
      if (failed) *failed = 0;
      return true;
    }
    for (long e = 0; e < r; ++e) {
      const int i = int(events[e].data);
      if (events[e].res != int64_t(runs[i].count) * dbPageSize) redo[i] = true;
    }
    done += int(r);
  }
  status = 0;
  for (int i = 0; i < n; ++i) {
    if (redo[i] && (status = writePages(runs[i].pos, runs[i].pages, runs[i].count)) != 0) {
      if (failed) *failed = i;
      break;
    }
  }
  return true;
}

int dbFile::flush() {
  if (fd < 0) return EBADF;
  while (::fdatasync(fd) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

int dbFile::close() {
  if (aioContext != 0) ::syscall(SYS_io_destroy, aio_context_t(aioContext));
  aioContext = 0;
  aioUnavailable = false;
  if (fd < 0) return 0;
  const int f = fd;
  fd = -1;
  // The descriptor is gone whatever close answers; only EIO is worth telling.
  return ::close(f) != 0 && errno == EIO ? EIO : 0;
}

int dbFile::setSize(offs_t size) {
  if (fd < 0) return EBADF;
  return ::ftruncate(fd, off_t(size)) != 0 ? errno : 0;
}

void dbFile::errorText(int status, char* buf, size_t bufSize) {
  if (bufSize == 0) return;
  if (status == 0) {
    std::snprintf(buf, bufSize, "No error");
  } else if (status == eof) {
    std::snprintf(buf, bufSize, "Transfer less bytes than specified");
  } else {
    char tmp[256];
    // The GNU form answers a pointer to the text, which may or may not be tmp.
    const char* text = ::strerror_r(status, tmp, sizeof tmp);
    if (text && std::strncmp(text, "Unknown error", 13) != 0) {
      std::snprintf(buf, bufSize, "%s", text);
    } else {
      std::snprintf(buf, bufSize, "unknown error %u", unsigned(status));
    }
  }
}

void* allocateBuffer(size_t size) {
  if (size == 0) return nullptr;
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

void freeBuffer(void* address, size_t size) {
  if (address) ::munmap(address, size);
}
