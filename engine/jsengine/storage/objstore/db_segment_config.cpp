#include "engine/jsengine/storage/objstore/db_segment_config.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Whitespace-separated tokens of a text file, each at most maxNameLength
// bytes; one token can be put back.
class tokenReader {
 public:
  explicit tokenReader(FILE* f) : file(f) {}

  // The next token, or false at the end of the input or when it is too long
  // (tooLong tells the two apart).
  bool next() {
    if (pending) {
      pending = false;
      return true;
    }
    int c;
    do {
      c = std::getc(file);
    } while (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f');
    if (c == EOF) return false;
    int n = 0;
    while (c != EOF && c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') {
      if (n == dbSegmentConfig::maxNameLength) {
        tooLong = true;
        return false;
      }
      token[n++] = char(c);
      c = std::getc(file);
    }
    token[n] = 0;
    return true;
  }
  void unread() { pending = true; }

  char token[dbSegmentConfig::maxNameLength + 1];
  bool tooLong = false;

 private:
  FILE* file;
  bool pending = false;
};

// A decimal number with an optional sign and nothing else; values beyond the
// 64-bit range saturate, which every later test refuses.
bool parseNumber(const char* t, int64_t& value) {
  const bool negative = *t == '-';
  if (*t == '-' || *t == '+') ++t;
  if (*t < '0' || *t > '9') return false;
  uint64_t v = 0;
  bool saturated = false;
  for (; *t; ++t) {
    if (*t < '0' || *t > '9') return false;
    const uint64_t d = uint64_t(*t - '0');
    if (v > (uint64_t(INT64_MAX) - d) / 10) saturated = true;
    if (!saturated) v = v * 10 + d;
  }
  if (saturated) v = uint64_t(INT64_MAX);
  value = negative ? -int64_t(v) : int64_t(v);
  return true;
}

// The offset of a "name[offset]" suffix: decimal digits, an optional closing
// bracket, nothing after it, below 4 GiB.
bool parseOffset(const char* t, uint32_t& offset) {
  uint64_t v = 0;
  int digits = 0;
  for (; *t >= '0' && *t <= '9'; ++t, ++digits) {
    v = v * 10 + uint64_t(*t - '0');
    if (v > UINT32_MAX) return false;
  }
  if (*t == ']') ++t;
  if (digits == 0 || *t) return false;
  offset = uint32_t(v);
  return true;
}

const char* readEntries(tokenReader& in, dbSegmentConfig& config) {
  // Sizes are in pages; 1048576 pages would be 4 GiB, beyond 32-bit positions.
  constexpr int64_t maxPages = int64_t(1) << 20;
  while (in.next()) {
    char name[dbSegmentConfig::maxNameLength + 1];
    std::memcpy(name, in.token, sizeof name);
    int64_t number = 0;
    bool hasNumber = false;
    if (in.next()) {
      hasNumber = parseNumber(in.token, number);
      if (!hasNumber) in.unread();
    }
    if (in.tooLong) break;

    if (config.nSegments == dbSegmentConfig::maxSegments) return "Too much segments";
    const bool blockSizeEntry = std::strcmp(name, ".RaidBlockSize") == 0;
    if (!hasNumber) {
      if (config.nSegments == 0) {
        config.raid = true;
      } else if (!config.raid && config.segments[config.nSegments - 1].pages == 0) {
        return "Segment size was not specified";
      }
    } else {
      if (number == 0) return "Invalid segment size";
      if (config.raid) return "segment size should not be specified for raid";
      if (!blockSizeEntry && (number < 0 || number >= maxPages)) return "Invalid segment size";
    }
    if (blockSizeEntry) {
      if (!hasNumber || number <= 0 || number > int64_t(UINT32_MAX)) return "Invalid raid block size";
      config.raidBlockSize = uint32_t(number);
      config.raid = true;
      continue;
    }
    const int i = config.nSegments;
    char* bracket = std::strchr(name, '[');
    uint32_t offset = 0;
    if (bracket) {
      if (!parseOffset(bracket + 1, offset)) return "Invalid segment offset";
      *bracket = 0;
    }
    std::memcpy(config.names[i], name, sizeof config.names[i]);
    config.segments[i].name = config.names[i];
    config.segments[i].pages = hasNumber ? uint32_t(number) : 0;
    config.segments[i].offset = offset;
    config.nSegments = i + 1;
  }
  if (in.tooLong) return "Segment name is too long";
  if (config.nSegments == 0) return "File should have at least one segment";
  if (config.nSegments == 1) config.raid = false;
  return nullptr;
}

}  // namespace

const char* dbReadSegmentConfig(const char* path, dbSegmentConfig& config) {
  config.nSegments = 0;
  config.raid = false;
  config.raidBlockSize = dbSegmentConfig::defaultRaidBlockSize;
  FILE* f = std::fopen(path, "r");
  if (!f) return "Failed to open database configuration file";
  tokenReader in(f);
  const char* error = readEntries(in, config);
  std::fclose(f);
  if (error) config.nSegments = 0;
  return error;
}
