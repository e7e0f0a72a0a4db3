// The segment configuration of a database spread over several files.
//
// A database path that starts with "@" names, "@" included, a text file of
// entries separated by white space. An entry is a name, optionally followed by
// a decimal number:
//   name pages      a segment file and its size in pages of 4096 bytes
//   name            a segment without size: as the very first entry it turns
//                   striping on; without striping it may follow a sized
//                   segment (in the last place it takes all remaining
//                   positions, elsewhere it holds nothing)
//   .RaidBlockSize n  striping on, with blocks of n bytes; not a segment
//   name[offset]    the segment's data starts offset bytes into its file
// Striping is off by default, with blocks of 1 MiB; a single segment never
// stripes. At most 64 segments; a name is at most 1023 bytes.
//
// The reader is the engine's own: it reads one bounded token at a time, so a
// hostile file costs no more than its 64 entries.
#pragma once

#include "engine/jsengine/storage/objstore/db_multi_file.h"

struct dbSegmentConfig {
  static constexpr int maxSegments = 64;
  static constexpr int maxNameLength = 1023;
  static constexpr uint32_t defaultRaidBlockSize = 1u << 20;

  int nSegments = 0;
  dbSegmentDescription segments[maxSegments];
  bool raid = false;
  uint32_t raidBlockSize = defaultRaidBlockSize;
  char names[maxSegments][maxNameLength + 1];
};

// Reads the configuration file at `path`. Answers null when it describes a
// usable set of segments, else the error's message (all of code 2):
// "Failed to open database configuration file", "Too much segments",
// "Segment size was not specified", "Invalid segment size",
// "segment size should not be specified for raid", "File should have at
// least one segment", and for what the format cannot hold: "Segment name is
// too long" (over 1023 bytes), "Invalid segment offset" (not a number below
// 4 GiB), "Invalid raid block size" (a ".RaidBlockSize" without a number, or
// with 0, a negative number or one of 4 GiB or more). A size is refused as
// invalid when it is 0, negative, or 1048576 pages (4 GiB) or more.
const char* dbReadSegmentConfig(const char* path, dbSegmentConfig& config);
