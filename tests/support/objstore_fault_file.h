// Test support for the object database: a memory-backed file that keeps
// what a crash would leave, fails on demand and guards the committed state.
//
// A fault_disk holds two images: what reads see now, and what is durable (the
// writes and cuts made before the last completed flush). Every write, cut
// (setSize) and flush is an event in a log, so a test can rebuild, for any
// event, the image a crash at that moment could leave: the durable image
// plus any subset of the writes and cuts since the last flush, in their
// order, each write possibly torn at a 512-byte boundary (a cut the flush
// has not made durable may be lost with the power, as a file's new length
// is).
//
// The write fence: once the disk holds an initialized database, it knows the
// committed extents (the committed index block, and every page object and
// record the committed index names). A write that changes a byte of them,
// before a header write that switches rootIndex has been flushed, is
// recorded as a violation (pages are written whole, so a page may carry
// committed bytes unchanged beside new ones); so is a header write that
// changes the committed root record (also the one a switch leaves), or the
// dirty or initialized word when it switches. At the flush after such a
// switch the extents are taken again.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/jsengine/storage/objstore/db_file.h"

namespace objstore_test {

// A sparse byte image in copy-on-write pages: copies are cheap.
class image {
 public:
  using page = std::array<uint8_t, 4096>;
  void read(uint64_t pos, uint8_t* buf, size_t n) const;  // zeros beyond the end and in holes
  void write(uint64_t pos, const uint8_t* buf, size_t n);
  uint64_t length() const { return len; }
  void truncate(uint64_t n);
  std::vector<uint8_t> bytes() const;
  uint32_t le32(uint64_t pos) const;

 private:
  std::vector<std::shared_ptr<const page>> pages;
  uint64_t len = 0;
};

// A write of data at pos, or (truncate) the file cut at pos.
struct write_event {
  uint64_t pos;
  std::vector<uint8_t> data;
  bool truncate = false;
};

struct event {
  bool flush;  // a completed flush; otherwise a write or a cut
  write_event write;
};

// Byte ranges of the committed state of a database image; empty when the
// image holds no initialized database.
std::vector<std::pair<uint64_t, uint64_t>> committed_extents(const image& img);

class fault_disk {
 public:
  fault_disk() = default;
  explicit fault_disk(const image& start) : durable(start), current(start) { arm_fence(); }

  image durable;
  image current;
  std::vector<write_event> unflushed;
  std::vector<event> log;  // every write and completed flush, in order

  // Failure injection: from write number fail_write_at on (counting writes
  // only), writes answer fail_status; flushes and reads likewise. The write
  // numbered fail_write_once (the flush numbered fail_flush_once) fails
  // alone. The write numbered short_write_at lays down only its first
  // short_write_bytes bytes and then fails, as a transfer cut short by a
  // full disk does. A write that reaches past `capacity` lays down what lies
  // below it and fails with ENOSPC: a disk (or a file size limit) that is
  // full, where writes inside the space already taken still succeed.
  uint64_t writes = 0, flushes = 0;
  mutable uint64_t reads = 0;
  uint64_t fail_write_at = UINT64_MAX, fail_flush_at = UINT64_MAX, fail_read_at = UINT64_MAX;
  uint64_t fail_write_once = UINT64_MAX, fail_flush_once = UINT64_MAX;
  uint64_t short_write_at = UINT64_MAX;
  size_t short_write_bytes = 512;
  uint64_t capacity = UINT64_MAX;
  int fail_status = 28;  // ENOSPC
  // Off: no event log and no write list are kept (long workloads whose
  // crash points nobody replays).
  bool keep_log = true;

  // The write fence; violations are kept as text for the test to show.
  bool fence_enabled = true;
  std::vector<std::string> violations;

  int write(uint64_t pos, const uint8_t* buf, size_t n);
  int read(uint64_t pos, uint8_t* buf, size_t n) const;
  int flush();
  // Cuts (or extends with zeros) what reads see; durable at the next flush.
  void truncate(uint64_t size);

  void arm_fence();
  // Clears every failure injection.
  void heal();

 private:
  void check_fence(uint64_t pos, const uint8_t* buf, size_t n);
  void lay_down(uint64_t pos, const uint8_t* buf, size_t n);
  std::vector<std::pair<uint64_t, uint64_t>> extents;
  bool rearm_at_flush = false;
};

// The file object a store is given; the disk outlives it.
class fault_file : public dbFile {
 public:
  explicit fault_file(std::shared_ptr<fault_disk> d) : disk(std::move(d)) {}
  int write(offs_t pos, const void* buf, size_t size) override;
  int read(offs_t pos, void* buf, size_t size) override;
  int flush() override;
  int close() override { return 0; }
  int setSize(offs_t size) override;

  std::shared_ptr<fault_disk> disk;
};

// Replays a disk's log up to (not including) event `upto`: the durable image
// at that moment and the writes since the last completed flush.
struct crash_point {
  image durable;
  std::vector<const write_event*> pending;
};
class crash_replayer {
 public:
  explicit crash_replayer(const std::vector<event>& log, const image& start = image()) : log(log), state{start, {}} {}
  // Advances to the moment just before event `i` (i only grows).
  const crash_point& at(size_t i);

  // What a crash could leave: the durable image plus the chosen pending
  // writes and cuts, in their order. mode 0: none; 1: all; 2: a random
  // subset, each write applied whole or as a random subset of its 512-byte
  // sectors.
  static image crash_image(const crash_point& cp, int mode, std::mt19937& rng);

 private:
  const std::vector<event>& log;
  crash_point state;
  size_t next = 0;
};

}  // namespace objstore_test
