/*
 * Simulates a disk in memory, with failures on demand and a replay of what a crash could leave
 * behind. File calls pass through to fault_disk, which applies writes to the current image, and a
 * successful flush copies that image to the durable one. Before each write lands, a fence checks
 * that it changes no bytes of the last committed state. With logging on, writes, truncations and
 * flushes are kept in order, and crash_replayer steps through them to build possible images after
 * a crash.
 */
#include "tests/support/objstore_fault_file.h"

#include <algorithm>
#include <cstring>

namespace objstore_test {

// Goes page by page: 10 bytes at 4090 take 6 from page 0 and 4 from page 1. A page that is absent
// or past the table reads as zeros, and the length isn't checked here.
void image::read(uint64_t pos, uint8_t* buf, size_t n) const {
  while (n > 0) {
    const uint64_t p = pos / 4096, off = pos % 4096;
    const size_t part = std::min<size_t>(n, 4096 - off);
    if (p < pages.size() && pages[p]) {
      std::memcpy(buf, pages[p]->data() + off, part);
    } else {
      std::memset(buf, 0, part);
    }
    buf += part;
    pos += part;
    n -= part;
  }
}

void image::write(uint64_t pos, const uint8_t* buf, size_t n) {
  if (pos + n > len) len = pos + n;
  while (n > 0) {
    const uint64_t p = pos / 4096, off = pos % 4096;
    const size_t part = std::min<size_t>(n, 4096 - off);
    if (p >= pages.size()) pages.resize(p + 1);
    // Copies of an image share their pages, so even a partial write builds a new page; changing
    // one in place would alter the durable image as well.
    auto fresh = std::make_shared<page>();
    if (pages[p]) {
      *fresh = *pages[p];
    } else {
      fresh->fill(0);
    }
    std::memcpy(fresh->data() + off, buf, part);
    pages[p] = std::move(fresh);
    buf += part;
    pos += part;
    n -= part;
  }
}

void image::truncate(uint64_t n) {
  len = n;
  pages.resize((n + 4095) / 4096);
  // Clears the cut-off tail so that growing the image later reads zeros there. For n = 5000 two
  // pages stay, and the second is zeroed from byte 904.
  if (n % 4096 && !pages.empty() && pages.back()) {
    auto fresh = std::make_shared<page>(*pages.back());
    std::memset(fresh->data() + n % 4096, 0, 4096 - n % 4096);
    pages.back() = std::move(fresh);
  }
}

std::vector<uint8_t> image::bytes() const {
  std::vector<uint8_t> v(len);
  read(0, v.data(), len);
  return v;
}

uint32_t image::le32(uint64_t pos) const {
  uint8_t b[4];
  read(pos, b, 4);
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// Lists the byte ranges the committed root reaches: its index table and each object the table
// points to. The word at 0 picks one of two 40-byte root records, at 12 or 52, which is why the
// header spans 92 bytes. The result is empty unless the word at 8 is 1.
std::vector<std::pair<uint64_t, uint64_t>> committed_extents(const image& img) {
  std::vector<std::pair<uint64_t, uint64_t>> out;
  if (img.le32(8) != 1) return out;
  const uint32_t k = img.le32(0);
  if (k > 1) return out;
  const uint64_t r = 12 + 40 * k;
  const uint64_t fileSize = img.le32(r), indexPos = img.le32(r + 4), capacity = img.le32(r + 12),
                 used = img.le32(r + 20);
  out.push_back({indexPos, indexPos + 4 * capacity});
  for (uint64_t h = 0; h < used && h < capacity; ++h) {
    const uint32_t e = img.le32(indexPos + 4 * h);
    if (e == 0 || (e & 4)) continue;
    // An entry with bit 0 set stands for a whole page: 0x2001 gives 8192 to 12288. Otherwise it
    // points to a block holding its size at offset 4, rounded up to 32, so 70 becomes 96.
    if (e & 1) {
      out.push_back({e & ~4095u, (e & ~4095u) + 4096});
    } else {
      const uint64_t pos = e & ~31u;
      const uint64_t size = std::min<uint64_t>(img.le32(pos + 4), fileSize > pos ? fileSize - pos : 0);
      out.push_back({pos, pos + ((size + 31) & ~uint64_t(31))});
    }
  }
  return out;
}

void fault_disk::arm_fence() { extents = committed_extents(current); }

// Must run before the write is applied, since it compares the new bytes with those still in the
// current image.
void fault_disk::check_fence(uint64_t pos, const uint8_t* buf, size_t n) {
  if (!fence_enabled || extents.empty()) return;
  if (pos < 4096) {
    uint8_t before[92], after[92];
    current.read(0, before, 92);
    std::memcpy(after, before, 92);
    for (uint64_t i = pos; i < 92 && i < pos + n; ++i) after[i] = buf[i - pos];
    const uint32_t k = before[0] | before[1] << 8;
    const uint32_t nk = after[0] | after[1] << 8;
    if (std::memcmp(before + 12 + 40 * k, after + 12 + 40 * k, 40) != 0) {
      // The root being left stays as it was: it is what an open goes back
      // to when the switching commit's pages did not all reach the disk.
      violations.push_back(k == nk ? "header write changed the committed root record"
                                   : "header switch changed the root it leaves");
    } else if (k != nk && std::memcmp(before + 4, after + 4, 8) != 0) {
      violations.push_back("header switch changed the dirty or initialized word");
    }
    // The old extents stay guarded until a flush succeeds.
    if (k != nk) rearm_at_flush = true;
  }
  // Pages are written whole, so a page may hold committed bytes beside new
  // ones; what must not happen is a committed byte changing.
  const uint64_t from = std::max<uint64_t>(pos, 4096), to = pos + n;
  for (const auto& [a, b] : extents) {
    // The overlap of write and extent: 200 bytes at 8000 against 8192 to 12288 leave 8192 to 8200,
    // read from buf at offset 192.
    const uint64_t lo = std::max(from, a), hi = std::min(to, b);
    if (lo >= hi || a < 4096) continue;
    std::vector<uint8_t> before(hi - lo);
    current.read(lo, before.data(), before.size());
    if (std::memcmp(before.data(), buf + (lo - pos), before.size()) != 0) {
      violations.push_back("write at " + std::to_string(pos) + "+" + std::to_string(n) + " changes committed extent " +
                           std::to_string(a) + "-" + std::to_string(b));
      break;
    }
  }
}

void fault_disk::lay_down(uint64_t pos, const uint8_t* buf, size_t n) {
  if (n == 0) return;
  const uint32_t initBefore = current.le32(8);
  check_fence(pos, buf, n);
  current.write(pos, buf, n);
  if (keep_log) {
    unflushed.push_back({pos, std::vector<uint8_t>(buf, buf + n)});
    log.push_back({false, unflushed.back()});
  }
  // The fence is first armed as soon as the word at 8 turns to 1, without waiting for a flush.
  if (pos < 92 && current.le32(8) == 1 && initBefore != 1) arm_fence();
}

int fault_disk::write(uint64_t pos, const uint8_t* buf, size_t n) {
  // Numbers start at 0 and failed writes count too. With fail_write_at at 3, writes 0 to 2 pass
  // and all later ones fail, while fail_write_once hits a single write.
  const uint64_t number = writes++;
  if (number >= fail_write_at || number == fail_write_once) return fail_status;
  if (number == short_write_at) {
    lay_down(pos, buf, std::min(n, short_write_bytes));
    return fail_status;
  }
  if (pos + n > capacity) {
    // What fits still lands: with a capacity of 10000, 4096 bytes at 8192 leave 1808 on the disk.
    lay_down(pos, buf, pos < capacity ? size_t(capacity - pos) : 0);
    return 28;  // ENOSPC
  }
  lay_down(pos, buf, n);
  return 0;
}

// Clears the planned faults only; the counters and both images keep their state.
void fault_disk::heal() {
  fail_write_at = fail_flush_at = fail_read_at = UINT64_MAX;
  fail_write_once = fail_flush_once = short_write_at = UINT64_MAX;
  capacity = UINT64_MAX;
}

int fault_disk::read(uint64_t pos, uint8_t* buf, size_t n) const {
  if (reads++ >= fail_read_at) return 5;  // EIO
  current.read(pos, buf, n);
  // A read past the end still fills the whole buffer, with zeros beyond the length, and returns
  // -1.
  return pos + n > current.length() ? -1 : 0;
}

void fault_disk::truncate(uint64_t size) {
  current.truncate(size);
  if (keep_log) {
    unflushed.push_back({size, {}, true});
    log.push_back({false, unflushed.back()});
  }
}

int fault_disk::flush() {
  const uint64_t number = flushes++;
  // A failed flush leaves the durable image, the unflushed list and a pending rearm untouched.
  if (number >= fail_flush_at || number == fail_flush_once) return fail_status;
  durable = current;
  unflushed.clear();
  // A switch is durable now: the state it left may be overwritten from here.
  if (rearm_at_flush) arm_fence();
  rearm_at_flush = false;
  if (keep_log) log.push_back({true, {}});
  return 0;
}

int fault_file::write(offs_t pos, const void* buf, size_t size) {
  return disk->write(pos, static_cast<const uint8_t*>(buf), size);
}
int fault_file::read(offs_t pos, void* buf, size_t size) { return disk->read(pos, static_cast<uint8_t*>(buf), size); }
int fault_file::flush() { return disk->flush(); }
int fault_file::setSize(offs_t size) {
  disk->truncate(size);
  return 0;
}

namespace {
void apply(image& img, const write_event& w) {
  if (w.truncate) {
    img.truncate(w.pos);
  } else {
    img.write(w.pos, w.data.data(), w.data.size());
  }
}
}  // namespace

// Gives the state after the first i events. It only moves forward, so i must not decrease between
// calls, and each call updates the same returned object. For write, write, flush, write, at(2) has
// two pending writes; at(4) has those two durable and one pending. Pending entries point into the
// log, whose events must stay in place.
const crash_point& crash_replayer::at(size_t i) {
  while (next < i && next < log.size()) {
    const event& ev = log[next++];
    if (ev.flush) {
      for (const write_event* w : state.pending) apply(state.durable, *w);
      state.pending.clear();
    } else {
      state.pending.push_back(&ev.write);
    }
  }
  return state;
}

// Mode 0 keeps only the durable image and mode 1 applies every pending write in order. Mode 2
// drops about half and lands the rest whole or torn; other values drop none but may tear. A
// truncation is never torn.
image crash_replayer::crash_image(const crash_point& cp, int mode, std::mt19937& rng) {
  image img = cp.durable;
  for (const write_event* w : cp.pending) {
    if (mode == 0) break;
    if (mode == 2 && rng() % 2) continue;
    if (mode == 1 || w->truncate || rng() % 2) {
      apply(img, *w);
      continue;
    }
    // Torn: some of its sectors reached the disk.
    for (size_t s = 0; s < w->data.size(); s += 512) {
      if (rng() % 2) img.write(w->pos + s, w->data.data() + s, std::min<size_t>(512, w->data.size() - s));
    }
  }
  return img;
}

}  // namespace objstore_test
