/*
 * Reads and writes at one logical position are turned into transfers on the segment files, and a
 * range that spans several is cut into parts done in order. The joined and the striped layout
 * differ only in that mapping; opening, flushing and closing are shared. The first nonzero status
 * ends a transfer, so parts before it may already be done.
 */
#include "engine/jsengine/storage/objstore/db_multi_file.h"

#include <cerrno>

// A set that was never closed still lets its segments go: each segment's own
// destructor closes its file, so nothing leaks and nothing more is written.
dbMultiFile::~dbMultiFile() { delete[] segment; }

int dbMultiFile::open(int n, const dbSegmentDescription* desc, int flags) {
  delete[] segment;
  segment = nullptr;
  nSegments = 0;
  if (n <= 0) return EINVAL;
  dbFileSegment* seg = new dbFileSegment[n];
  for (int i = n - 1; i >= 0; --i) {
    // Widened before multiplying: 1048576 pages are 4 GiB, which would wrap to 0 in 32 bits.
    seg[i].size = uint64_t(desc[i].pages) * dbPageSize;
    seg[i].offset = desc[i].offset;
    const int status = seg[i].open(desc[i].name, flags);
    if (status != 0) {
      // Segments open from the last down, so exactly those above i are open here.
      for (int j = i + 1; j < n; ++j) seg[j].close();
      delete[] seg;
      return status;
    }
  }
  // The members are set only once every segment is open; after a failure the object is left with
  // no segments.
  segment = seg;
  nSegments = n;
  return 0;
}

namespace {

// Splits a transfer at segment boundaries: every segment but the last holds
// its own size, the last one the rest.
template <class Transfer> int splitOverSegments(dbMultiFile::dbFileSegment* seg, int n, uint64_t pos, uint8_t* buf,
                                                size_t size, Transfer transfer) {
  // Without segments, seg[n - 1] below would lie outside the array.
  if (n == 0) return EBADF;
  for (int i = 0; i < n - 1; ++i) {
    const uint64_t segSize = seg[i].size;
    if (pos < segSize) {
      if (pos + size <= segSize) return transfer(seg[i], seg[i].offset + pos, buf, size);
      // With a first segment of 8192 bytes, 500 bytes at 8000 split into 192 here and 308 at
      // position 0 of the next segment.
      const size_t part = size_t(segSize - pos);
      const int status = transfer(seg[i], seg[i].offset + pos, buf, part);
      if (status != 0) return status;
      buf += part;
      size -= part;
      pos = 0;
    } else {
      pos -= segSize;
    }
  }
  return transfer(seg[n - 1], seg[n - 1].offset + pos, buf, size);
}

int readPart(dbMultiFile::dbFileSegment& s, uint64_t at, uint8_t* buf, size_t size) { return s.readAt(at, buf, size); }
int writePart(dbMultiFile::dbFileSegment& s, uint64_t at, uint8_t* buf, size_t size) {
  return s.writeAt(at, buf, size);
}

}  // namespace

int dbMultiFile::read(offs_t pos, void* buf, size_t size) {
  return splitOverSegments(segment, nSegments, pos, static_cast<uint8_t*>(buf), size, readPart);
}

int dbMultiFile::write(offs_t pos, const void* buf, size_t size) {
  // The buffer is only read; the shared splitter takes it unqualified.
  return splitOverSegments(segment, nSegments, pos, const_cast<uint8_t*>(static_cast<const uint8_t*>(buf)), size,
                           writePart);
}

int dbMultiFile::flush() {
  if (!segment) return EBADF;
  for (int i = nSegments - 1; i >= 0; --i) {
    const int status = segment[i].flush();
    if (status != 0) return status;
  }
  return 0;
}

int dbMultiFile::close() {
  // Closing again, or without an open, succeeds, whereas flush answers EBADF.
  if (!segment) return 0;
  for (int i = nSegments - 1; i >= 0; --i) {
    const int status = segment[i].close();
    if (status != 0) return status;
  }
  delete[] segment;
  segment = nullptr;
  nSegments = 0;
  return 0;
}

int dbMultiFile::setSize(offs_t) { return 0; }

template <class Transfer> int dbRaidFile::stripe(offs_t pos, uint8_t* buf, size_t size, Transfer transfer) {
  if (!segment) return EBADF;
  if (blockSize == 0) return EINVAL;
  // 64-bit operands keep b * n and the file position from wrapping.
  const uint64_t b = blockSize, n = uint64_t(nSegments);
  uint64_t p = pos;
  while (size > 0) {
    const uint64_t r = p % b;
    const uint64_t k = b - r;
    dbFileSegment& s = segment[(p / b) % n];
    const size_t part = size_t(k < size ? k : size);
    // With 4096-byte blocks and 3 segments, position 20000 is block 4, so segment 1; r is 3616,
    // one full row precedes it, and the data sits at 4096 + 3616 = 7712 past the offset. At most
    // 480 bytes go before the next segment takes over.
    const int status = transfer(s, (p / (b * n)) * b + s.offset + r, buf, part);
    if (status != 0) return status;
    p += part;
    buf += part;
    size -= part;
  }
  return 0;
}

int dbRaidFile::read(offs_t pos, void* buf, size_t size) {
  return stripe(pos, static_cast<uint8_t*>(buf), size, readPart);
}

int dbRaidFile::write(offs_t pos, const void* buf, size_t size) {
  return stripe(pos, const_cast<uint8_t*>(static_cast<const uint8_t*>(buf)), size, writePart);
}
