// Zip archives and deflate streams over zlib.
//
// A zip archive held in memory loads into a tool::cabinet (a table of named
// items: files with their bytes and folders); zip archives are written from
// items a function gives; whole buffers are compressed or decompressed in
// gzip or zlib format, and gzip content is decoded with a bound on its
// output. The zip records are read and written here, field by field; zlib
// does the raw deflate work.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_hash.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"

namespace tool {

// A table of named items.
class cabinet : public resource {
 public:
  class item : public resource {
   public:
    int32_t folder = 0;      // 1 for a directory entry, 0 for a file
    int32_t attributes = 0;  // external file attributes of the zip entry
    string name;             // the entry's name as stored (at most 259 bytes)
    array<uint8_t> data;     // the entry's bytes; empty for a directory
  };

  cabinet() : items(32) {}

  // Adds every entry of the zip archive (whose bytes are taken over: the
  // caller's array is left empty) and returns the item count afterwards.
  // An entry whose name, prefix first, is held already is skipped. Loading
  // stops at the first entry that cannot be read completely or whose bytes
  // fail their CRC check; that entry is left out, the ones before stay.
  // Encrypted entries need the password (traditional zip encryption).
  int load_zip(array<uint8_t>& bytes, const string& prefix, const char* password);
  // The strict form, for archives from others: every entry must read whole
  // or the load fails - a damaged entry, a bad checksum, a missing or wrong
  // password, an unsupported method, an archive without a readable central
  // directory (a truncated one) - and so does an archive whose entries
  // declare more than `max_total` bytes in all, which is checked before any
  // entry is inflated (no entry ever inflates past its declared size). Each
  // entry's declared size is taken in one block before it inflates (an
  // entry whose block cannot be had fails as "out of memory"), and an
  // entry that reads back shorter than it declares fails as damaged.
  // False with `error` saying what failed and, for an entry, naming it;
  // the cabinet may then hold the entries read before the failure.
  // `stop`, when given, is read between blocks of inflated bytes (any
  // thread may set it): once set the load ends, false with the error
  // "stopped". The load touches nothing but the cabinet and the bytes, so
  // it may run on a worker while the owner waits.
  bool load_zip_strict(array<uint8_t>& bytes, const string& prefix, const char* password, uint64_t max_total,
                       string& error, const std::atomic<bool>* stop = nullptr);
  // Stores an item (its bytes taken over) under the name, replacing an item
  // of that name. Returns true.
  bool add_item(const string& name, array<uint8_t>& data, int32_t attributes, int32_t folder);
  bool has_item(const string& name);

  hash_table<string, handle<item>> items;
  string url;  // the base URL the cabinet is served under; empty at first
};

// The bound of what an archive opened for a script may inflate to, in all.
inline constexpr uint64_t zip_max_inflated_total = uint64_t(1) << 30;

// True when the bytes are more than 10 and begin with a local file header
// signature (50 4B 03 04).
bool is_zip(slice<uint8_t> bytes);

// The source of zip_items: fills a name, the bytes and an attribute value
// (left 0 when it does not set one) and answers true, or false when there
// are no more items.
using zip_source_fn = std::function<bool(string& name, array<uint8_t>& bytes, uint32_t& attributes)>;

// A zip archive of the items the source gives, each deflated and stamped
// with the local time of the call; the attribute value becomes the entry's
// internal (low 16 bits) and external attributes.
array<uint8_t> zip_items(const zip_source_fn& source);

// Compresses (compress set) or decompresses the whole input in gzip format
// (zlib_format clear) or zlib format, appending to `out`. True only when the
// stream was complete; `out` may have received bytes on failure.
bool zlib_process(bool compress, slice<uint8_t> in, array<uint8_t>& out, bool zlib_format);

// The default bound of gunzip's output: 256 MiB.
inline constexpr uint32_t gunzip_max_output = 256u << 20;

// Decodes gzip content into `out` (cleared first). True for an empty input
// and for a complete stream of at most max_output bytes. False when the
// decoder cannot be set up, and for a truncated or damaged stream or one
// whose content exceeds max_output; `out` then holds what was decoded before
// the problem (at most max_output bytes).
bool gunzip(slice<uint8_t> in, array<uint8_t>& out, uint32_t max_output = gunzip_max_output);

// An in-memory file over a byte array, through which archives are read and
// written: reads at or past the end give 0 bytes, seeks outside 0..length
// fail, writes overwrite and extend the array at the position.
class zip_mem_file {
 public:
  explicit zip_mem_file(array<uint8_t>& bytes) : _bytes(&bytes) {}

  // Copies up to n bytes from the position and moves past them; the count.
  uint32_t read(void* buffer, uint32_t n);
  // Writes n bytes at the position, extending the array as needed, and
  // moves past them; the count (0 when the array cannot grow).
  uint32_t write(const void* buffer, uint32_t n);
  int32_t tell() const { return _position; }
  // Origin 0: from the start, 1: from the position, 2: from the end. 0 on
  // success; -1 for another origin or a target outside 0..length, which
  // leaves the position unchanged.
  int32_t seek(int64_t offset, int origin);
  int32_t error() const { return _error; }
  int32_t length() const { return _bytes->size(); }

 private:
  array<uint8_t>* _bytes;
  int32_t _position = 0;
  int32_t _error = 0;
};

}  // namespace tool
