// Test support for the object database: an independent checker of a
// database file's committed state, written from the file format alone.
//
// It checks that the header is initialized and its committed root sane;
// that every committed index entry lies inside the file, carries no
// uncommitted flag and has the form its handle range allows; that no two
// extents overlap (the header, both index copies, bitmap pages, page objects
// and records); that the bitmap bits are set exactly for those extents (no
// leak, nothing missing); that the free-handle list and the class descriptor
// chain are walkable and complete; that every index tree is a sound B-tree
// (pages used once, leaves at one depth, keys in order and within their
// separators) and every page object belongs to one. Optionally, that every object record is
// reachable from the root (after a collection) and that the two index copies
// agree (after a clean close).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/objstore_fault_file.h"

namespace objstore_test {

struct fsck_options {
  bool all_reachable = false;
  bool copies_equal = false;
};

// Reads n bytes at pos; bytes beyond the end of the file read as zeros.
using byte_reader = std::function<void(uint64_t pos, uint8_t* buf, size_t n)>;

// The problems found, one line each; empty when the file is sound.
std::vector<std::string> fsck(const byte_reader& read, const fsck_options& options = {});
std::vector<std::string> fsck(const image& img, const fsck_options& options = {});
std::vector<std::string> fsck_file(const std::string& path, const fsck_options& options = {});

// The problems joined for a test message.
std::string describe(const std::vector<std::string>& problems);

}  // namespace objstore_test
