// The file a database lives in: positioned transfers over one POSIX file, and
// the page-aligned memory the page pool transfers from.
//
// Every operation answers a status: 0 success; -1 fewer bytes moved than
// asked (a read at or beyond the end of the file included); any other value
// is the system's error number. Positions and sizes are 32-bit byte counts:
// a file set addresses at most 4 GiB.
//
// Open flags: dbFile::read_only opens an existing file for reading, shared
// with other readers (a shared lock); otherwise the file is opened, or created
// when missing, for reading and writing by this file object alone (an
// exclusive lock: a second writer, or a writer beside readers, is refused
// with EWOULDBLOCK). dbFile::truncate empties an existing file once the lock
// is held. dbFile::sequential advises sequential reading, else random access.
// dbFile::no_buffering marks callers whose buffers, positions and sizes are
// multiples of 4096 (the page pool's); the transfers still go through the
// system cache, so a page the pool let go is read back from memory. Every
// flush is an fdatasync; a file that open created has its folder flushed as
// well, so the new name survives a crash.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/jsengine/storage/objstore/db_format.h"

class dbFile {
 public:
  enum : int {
    read_only = 1,
    truncate = 2,
    sequential = 4,
    no_buffering = 8,
  };
  // The status of a short transfer.
  static constexpr int eof = -1;

  dbFile() = default;
  dbFile(const dbFile&) = delete;
  dbFile& operator=(const dbFile&) = delete;

  virtual int write(offs_t pos, const void* buf, size_t size);
  virtual int read(offs_t pos, void* buf, size_t size);
  // Closes the file when it is open.
  virtual ~dbFile();
  virtual int flush();
  virtual int close();
  virtual int setSize(offs_t size);
  // Writes n pages, each from its own buffer, to consecutive positions from
  // pos: one gathered transfer for an open single file, otherwise one write
  // per page through write().
  virtual int writePages(offs_t pos, uint8_t* const* pages, int n);
  // Writes several such runs. An open single file submits them all at once
  // (asynchronous transfers, so the device sees them together) and waits for
  // every one; other files write them one after the other. The order in
  // which they reach the file is not defined: callers flush afterwards. On
  // failure *failed, when given, names the first run that failed.
  struct pageRun {
    offs_t pos;
    uint8_t* const* pages;
    int count;
  };
  virtual int writeRuns(const pageRun* runs, int n, int* failed = nullptr);

  // Opens a path (UTF-8, any length) with the flags above.
  int open(const char* path, int flags);

  // The text of a status: "No error", "Transfer less bytes than specified",
  // the system's message for an error number, or "unknown error %u".
  static void errorText(int status, char* buf, size_t bufSize);

 protected:
  // Transfers at a 64-bit position of this file (segments add their offset).
  int readAt(uint64_t pos, void* buf, size_t size);
  int writeAt(uint64_t pos, const void* buf, size_t size);

 private:
  template <class Call> int transfer(uint64_t pos, uint8_t* buf, size_t size, Call call);

  // Submits the runs together; false when the system cannot, and the caller
  // writes them itself.
  bool submitRuns(const pageRun* runs, int n, int& status, int* failed);

  int fd = -1;
  // The asynchronous transfer context, made at first use (0 until then);
  // aioUnavailable once the system refused to make one.
  uint64_t aioContext = 0;
  bool aioUnavailable = false;
};

// Page-aligned, zeroed read-write memory from the system, for the page
// pool; null when the system has none. freeBuffer takes the size
// that was allocated.
void* allocateBuffer(size_t size);
void freeBuffer(void* address, size_t size);
