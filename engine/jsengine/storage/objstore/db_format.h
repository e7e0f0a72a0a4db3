// The object database's file format: its constants, the flags of an object
// index entry, and the file header with its two root records and the list
// of the pages the last commit wrote.
//
// A database file is a sequence of 4096-byte pages. Page 0 holds the header
// (in its first sector; zeros after it); every other page belongs to one of
// the two object index copies, a bitmap page, a page object or object
// records, which only the object index and the bitmap tell apart. Every integer in the file is little-endian and every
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
// A record of the application (class word: its descriptor's handle, always
// below 2^29) written by format 3 has this bit set in its class word and a
// longer header: the class word, the size, then a 64-bit checksum
// (dbRecordChecksum) of its class word, size and body. Records without the
// bit, those of files written before, have no checksum and read as they
// did. Descriptor and index records never carry it.
constexpr uint32_t dbCheckedRecordFlag = 0x80000000u;
constexpr uint32_t dbCheckedHeaderSize = 16;
// The class word without the flag, and the header size the word says.
constexpr uint32_t dbRecordClass(uint32_t classWord) { return classWord & ~dbCheckedRecordFlag; }
constexpr uint32_t dbHeaderSizeOf(uint32_t classWord) {
  return classWord & dbCheckedRecordFlag ? dbCheckedHeaderSize : dbRecordHeaderSize;
}
// Size of the header fields of the first format (rootIndex, dirty,
// initialized and the two root records); that format has zeros after them.
constexpr uint32_t dbFileHeaderSize = 92;
// The header of the current format fills the first sector of page 0; the
// rest of the page is zero. Everything an open decides on sits in that one
// sector, which a write lays down whole or not at all.
constexpr uint32_t dbHeaderSectorSize = 512;
// The format word at byte 92: 0 in files of the first format (which had no
// such word), 2 in files whose records have no checksums, dbFormatVersion
// in files written now (whose new records may carry checksums: a reader of
// format 2 would take their flagged class words for damage, so it refuses
// the file as newer). Formats 2 and 3 share the header's layout. A higher
// word is a newer format, refused; later formats keep the word and the
// header checksum where they are.
constexpr uint32_t dbFormatVersion = 3;
constexpr uint32_t dbFirstSealedFormat = 2;
// Where the header's checksum sits (8 bytes, dbHeaderChecksum).
constexpr uint32_t dbHeaderChecksumOffset = 96;
// How many pages the header lists for a commit made with one flush; a commit
// that writes more takes two flushes and lists none.
constexpr uint32_t dbMaxCommitPages = 98;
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

// The file header. Root rootIndex describes the committed state; the other
// one, the working root, the open transaction (and, on disk, the state
// committed before, which the commit that wrote this header never touched).
//
// Layout: rootIndex, dirty and initialized (32 bits each) at 0, the root
// records at 12 and 52, then in the current format the format word (92), the
// header checksum (96, 8 bytes), the number of pages listed (104), a zero
// word (108), the checksum over the listed pages (112, 8 bytes) and the
// listed pages' positions (120, 4 bytes each, ascending). A list belongs to
// root rootIndex: its commit wrote those pages in the same flush as this
// header, so an open checks them before it trusts that root. An empty list
// says the committed state is known to be on the disk whole.
struct dbFileHeader {
  uint32_t rootIndex;    // 0 or 1
  uint32_t dirty;        // 1 from the first change after opening to a clean close
  uint32_t initialized;  // 1 once creating the file has completed
  dbRootRecord root[2];
  uint32_t version;  // 0 (first format) or dbFormatVersion
  uint32_t commitPages;
  uint64_t commitChecksum;
  offs_t commitPage[dbMaxCommitPages];

  // Reads the fields of both formats; nothing is checked here.
  void read(const uint8_t* p) {
    rootIndex = tool::get_le32(p);
    dirty = tool::get_le32(p + 4);
    initialized = tool::get_le32(p + 8);
    root[0].read(p + 12);
    root[1].read(p + 12 + dbRootRecord::size);
    version = tool::get_le32(p + 92);
    commitPages = tool::get_le32(p + 104);
    commitChecksum = tool::get_le64(p + 112);
    for (uint32_t i = 0; i < dbMaxCommitPages; ++i)
      commitPage[i] = i < commitPages ? tool::get_le32(p + 120 + 4 * i) : 0;
  }
  // Writes the header's bytes into a zeroed page: version 0 writes the
  // first format (92 bytes), any other the current one with its checksum.
  void write(uint8_t* p) const;
  bool operator==(const dbFileHeader&) const = default;
};
static_assert(12 + 2 * dbRootRecord::size == dbFileHeaderSize);
static_assert(120 + 4 * dbMaxCommitPages == dbHeaderSectorSize);
