// The object database's file format: its constants, the flags of an object
// index entry, and the 92-byte file header with its two root records.
//
// A database file is a sequence of 4096-byte pages. Page 0 holds the header;
// every other page belongs to one of the two object index copies, a bitmap
// page, a page object or object records, which only the object index and the
// bitmap tell apart. Every integer in the file is little-endian and every
// position a 32-bit byte offset, so a file holds at most 4 GiB. The header is
// read and written field by field through the helpers below, never by copying
// a struct.
#pragma once

#include <cstdint>

#include "engine/tool/tl_endian.h"

// A handle names an object (a record or a page object) through the object
// index; a position is a byte offset in the file.
typedef uint32_t oid_t;
typedef uint32_t offs_t;

enum : uint32_t {
  dbPageSize = 4096,
  dbPageBits = 12,
  // Every record position is a multiple of the quantum and every record size
  // is rounded up to it; one bitmap bit stands for one quantum.
  dbAllocationQuantum = 32,
  dbAllocationQuantumBits = 5,
  dbIndexEntriesPerPage = dbPageSize / 4,
  dbFirstBitmapHandle = 3,
  dbMaxBitmapPages = 4096,
  dbFirstUserHandle = dbFirstBitmapHandle + dbMaxBitmapPages,  // 4099
  // A bitmap page covers one MiB of the file: 32768 quanta.
  dbBitmapPageCoverage = 1u << 20,
  dbQuantaPerBitmapPage = dbBitmapPageCoverage / dbAllocationQuantum,
  // Class words of the two kinds of system record.
  dbDescriptorClass = 1,
  dbIndexClass = 2,
};

// Flag bits in the low bits of an object index entry (positions are
// multiples of 32, page objects multiples of 4096).
enum : uint32_t {
  // The handle names a whole page without record header.
  dbPageObjectFlag = 1,
  // The position was allocated in the open transaction; never committed.
  dbUncommittedFlag = 2,
  // The handle is free; the entry is (next free handle * 8) + 4.
  dbFreeHandleFlag = 4,
  dbFlagsMask = 7,
};

// Size of a record header: the class word and the record size, 32 bits each.
constexpr uint32_t dbRecordHeaderSize = 8;
// Size of the file header at the start of page 0.
constexpr uint32_t dbFileHeaderSize = 92;
// The rounded size of a request of n bytes.
constexpr uint64_t dbRoundToQuantum(uint64_t n) {
  return (n + dbAllocationQuantum - 1) & ~uint64_t(dbAllocationQuantum - 1);
}

// One of the two root records of the header (40 bytes, ten unsigned 32-bit
// fields in this order).
struct dbRootRecord {
  uint32_t fileSize;             // end of the used part of the file
  uint32_t indexPos;             // this root's object index
  uint32_t shadowIndexPos;       // the other copy of the object index
  uint32_t indexCapacity;        // entries of the index at indexPos
  uint32_t shadowIndexCapacity;  // entries of the index at shadowIndexPos
  uint32_t handlesUsed;          // one past the highest handle handed out
  uint32_t freeHandleList;       // first freed handle; 0 when none
  uint32_t bitmapPageEnd;        // one past the last bitmap page in use
  uint32_t rootOid;              // the application's root object; 0 when none
  uint32_t classChain;           // newest class descriptor record; 0 when none

  static constexpr uint32_t size = 40;

  void read(const uint8_t* p) {
    uint32_t* f[] = {&fileSize,    &indexPos,       &shadowIndexPos, &indexCapacity, &shadowIndexCapacity,
                     &handlesUsed, &freeHandleList, &bitmapPageEnd,  &rootOid,       &classChain};
    for (int i = 0; i < 10; ++i) *f[i] = tool::get_le32(p + 4 * i);
  }
  void write(uint8_t* p) const {
    const uint32_t f[] = {fileSize,    indexPos,       shadowIndexPos, indexCapacity, shadowIndexCapacity,
                          handlesUsed, freeHandleList, bitmapPageEnd,  rootOid,       classChain};
    for (int i = 0; i < 10; ++i) tool::put_le32(p + 4 * i, f[i]);
  }
  bool operator==(const dbRootRecord&) const = default;
};

// The file header: the committed root's number, the dirty and initialized
// words, and the two root records. Root rootIndex describes the committed
// state; the other one, the working root, the open transaction.
struct dbFileHeader {
  uint32_t rootIndex;    // 0 or 1
  uint32_t dirty;        // 1 from the first change after opening to a clean close
  uint32_t initialized;  // 1 once creating the file has completed
  dbRootRecord root[2];

  void read(const uint8_t* p) {
    rootIndex = tool::get_le32(p);
    dirty = tool::get_le32(p + 4);
    initialized = tool::get_le32(p + 8);
    root[0].read(p + 12);
    root[1].read(p + 12 + dbRootRecord::size);
  }
  void write(uint8_t* p) const {
    tool::put_le32(p, rootIndex);
    tool::put_le32(p + 4, dirty);
    tool::put_le32(p + 8, initialized);
    root[0].write(p + 12);
    root[1].write(p + 12 + dbRootRecord::size);
  }
  bool operator==(const dbFileHeader&) const = default;
};
static_assert(12 + 2 * dbRootRecord::size == dbFileHeaderSize);
