// A database spread over several segment files: dbMultiFile joins them into
// one address space, segment after segment; dbRaidFile stripes consecutive
// blocks over them in turn.
//
// Segment i of a dbMultiFile holds positions from the sum of the sizes before
// it, for its own size; the last segment takes everything beyond, without
// limit, and a segment of size 0 elsewhere holds nothing. A segment's data
// starts `offset` bytes into its file. A dbRaidFile with block size B and n
// segments keeps position p in segment (p / B) mod n, at (p / (B * n)) * B +
// (p mod B) past that segment's offset. Both flush and close the segments
// from the last to the first and answer the first failing status; setSize
// does nothing.
#pragma once

#include "engine/jsengine/storage/objstore/db_file.h"

// One segment as the configuration describes it.
struct dbSegmentDescription {
  const char* name;  // UTF-8 path of the segment file
  uint32_t pages;    // size in pages of 4096 bytes; 0: no size given
  uint32_t offset;   // where the segment's data starts inside its file
};

class dbMultiFile : public dbFile {
 public:
  class dbFileSegment : public dbFile {
   public:
    int readAt(uint64_t pos, void* buf, size_t size) { return dbFile::readAt(pos, buf, size); }
    int writeAt(uint64_t pos, const void* buf, size_t size) { return dbFile::writeAt(pos, buf, size); }
    uint64_t size = 0;    // bytes
    uint64_t offset = 0;  // bytes into the segment's file
  };

  dbMultiFile() = default;
  ~dbMultiFile() override;

  int write(offs_t pos, const void* buf, size_t size) override;
  int read(offs_t pos, void* buf, size_t size) override;
  int flush() override;
  int close() override;
  int setSize(offs_t size) override;

  // Opens every segment, the last one first, with the same flags; when one
  // fails the ones already opened are closed again and its status answered.
  int open(int nSegments, const dbSegmentDescription* segments, int flags);

  int segmentCount() const { return nSegments; }

 protected:
  int nSegments = 0;
  dbFileSegment* segment = nullptr;
};

class dbRaidFile : public dbMultiFile {
 public:
  explicit dbRaidFile(uint32_t raidBlockSize) : blockSize(raidBlockSize) {}

  int write(offs_t pos, const void* buf, size_t size) override;
  int read(offs_t pos, void* buf, size_t size) override;

 private:
  template <class Transfer> int stripe(offs_t pos, uint8_t* buf, size_t size, Transfer transfer);
  uint32_t blockSize;
};
