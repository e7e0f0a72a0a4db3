// Test support for the object database: a model of what a committed state
// holds (the root, every record's body, the entries of one integer index),
// the changes that keep store and model together, the failures a memory
// disk can be armed with, and the check that an image opens at one of the
// states a test allows.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/jsengine/storage/objstore/db_store.h"
#include "tests/support/objstore_fault_file.h"

namespace objstore_test {

struct world {
  oid_t root = 0;
  std::map<oid_t, std::vector<uint8_t>> records;
  oid_t index = 0;  // an integer index; 0 when none
  std::map<int32_t, oid_t> entries;
};

// How an opened store differs from a state: "" when it holds exactly it.
std::string differences(dbStore& s, const world& w);

// Writes a record of class "item" (a text and, when ref is set, a
// reference) under h, or under a new handle when h is 0; answers the handle.
oid_t put_record(dbStore& s, world& w, oid_t h, const std::string& text, oid_t ref = 0);
// An entry of the model's index (an existing key's object is replaced); a
// refused change throws dbException, as a failed operation does.
void insert_entry(dbStore& s, world& w, int32_t key, oid_t object);
void remove_entry(dbStore& s, world& w, int32_t key);

// Builds, and commits, a state whose file is mostly free: an integer index
// of records of many sizes (some of many pages), most of which are then
// freed with their entries, and handles enough to grow the object index (its
// blocks move to the end of the file); the root names the index and a
// record. `scale` multiplies the counts. The store wants the least index
// (make_store(..., 100)).
void build_mostly_free(dbStore& s, world& w, int scale = 1);
// Such a state on a memory disk: the durable image the store leaves
// without a close (which would compact it), the state and the bytes in use.
struct mostly_free_image {
  explicit mostly_free_image(int scale = 1);
  image start;
  world w;
  uint64_t used = 0;
};

// A failure armed on a disk, counted from the moment it is armed: the n-th
// write fails alone, every write from the n-th on, the n-th write is cut
// short after 100 bytes, the n-th flush fails alone or every flush from
// there on, or no write may reach n pages past the disk's length.
struct fault {
  enum mode_t { writeOnce, writesFrom, shortWrite, flushOnce, flushesFrom, full } mode;
  uint64_t n;
  void arm(fault_disk& d) const;
  std::string text() const;
  // Every failure a run of `writes` writes and `flushes` flushes can meet,
  // and a full disk at each of `fullSizes` pages past its length.
  static std::vector<fault> every(uint64_t writes, uint64_t flushes, uint64_t fullSizes);
};

// An image opens, through a reading and a writing open alike, at one of the
// states allowed, whole (fsck too), and the reading open writes nothing;
// answers which state (-1 after a failure).
int expect_opens_at(const image& img, const std::vector<const world*>& allowed);

}  // namespace objstore_test
