/*
 * Reads zip archives held in memory into a cabinet's items, builds new archives, and wraps zlib
 * for whole-buffer compression and expansion. Reading runs in a fixed order: zip_reader::open()
 * finds the central directory, current_info() describes the entry it stands on, an entry_stream
 * opens, reads and closes that entry's bytes, and next() moves on. Reader and streams share one
 * zip_mem_file and its position, so they seek before each read. load_zip() keeps what it got
 * before the first error, while load_zip_strict() checks the declared sizes first and reports the
 * first failure. zip_items() goes the other way, appending local entries to the archive while it
 * collects the central directory in a second array, written last.
 */
#include "engine/tool/tl_zip.h"

#include <zlib.h>

#include <cstring>
#include <ctime>

#include "engine/tool/tl_digest.h"
#include "engine/tool/tl_endian.h"

namespace tool {

// --- in-memory file ---------------------------------------------------------------------
uint32_t zip_mem_file::read(void* buffer, uint32_t n) {
  // A read that crosses the end is cut short rather than refused, so a caller that needs all n
  // bytes must compare the returned count, as read_at() does.
  const int64_t left = int64_t(_bytes->size()) - _position;
  if (left <= 0 || n == 0) return 0;
  if (int64_t(n) > left) n = uint32_t(left);
  std::memcpy(buffer, _bytes->head() + _position, n);
  _position += int32_t(n);
  return n;
}

uint32_t zip_mem_file::write(const void* buffer, uint32_t n) {
  if (n == 0) return 0;
  // The sum is taken in 64 bits because the position is kept as an int32_t: an end past 0x7FFFFFFF
  // is refused before a byte is written.
  const uint64_t end = uint64_t(_position) + n;
  if (end > 0x7FFFFFFF) return 0;
  // Only a write past the end resizes the array; one inside it overwrites in place and keeps the
  // length, which zip_items() relies on to fill in sizes afterwards. The size is read again
  // because a failed growth shows only there.
  if (end > uint64_t(_bytes->size())) {
    _bytes->size(int(end));
    if (uint64_t(_bytes->size()) != end) return 0;
  }
  std::memcpy(_bytes->head() + _position, buffer, n);
  _position = int32_t(end);
  return n;
}

// Origins 0, 1 and 2 count from the start, the position and the end. The end itself is a valid
// target, anything beyond it is not, so a write cannot leave a gap. A refused seek leaves the
// position as it was.
int32_t zip_mem_file::seek(int64_t offset, int origin) {
  int64_t target;
  switch (origin) {
    case 0: target = offset; break;
    case 1: target = int64_t(_position) + offset; break;
    case 2: target = int64_t(_bytes->size()) + offset; break;
    default: return -1;
  }
  if (target < 0 || target > int64_t(_bytes->size())) return -1;
  _position = int32_t(target);
  return 0;
}

// Looks only for a local entry's signature at the very start. An archive with bytes in front of
// it, or one without entries, answers false here although zip_reader::open() can read it.
bool is_zip(slice<uint8_t> bytes) {
  return bytes.length > 10 && bytes.start[0] == 0x50 && bytes.start[1] == 0x4B && bytes.start[2] == 0x03 &&
         bytes.start[3] == 0x04;
}

// --- reading archives ---------------------------------------------------------------------
namespace {

// The error codes are negative so that entry_stream::read() can return either a byte count or an
// error in one int.
constexpr int UNZ_OK = 0;
constexpr int zip_bad_archive = -103;
constexpr int zip_crc_error = -105;
constexpr int zip_bad_password = -106;
constexpr int zip_unsupported = -107;
constexpr int zip_data_error = -108;

// Signatures are written as get_le32() yields them: the bytes 50 4B 03 04 read as 0x04034b50.
constexpr uint32_t sig_local = 0x04034b50;
constexpr uint32_t sig_central = 0x02014b50;
constexpr uint32_t sig_end = 0x06054b50;
constexpr uint32_t sig_end64 = 0x06064b50;
constexpr uint32_t sig_end64_locator = 0x07064b50;

constexpr uint32_t name_buffer = 260;  // names are cut to 259 bytes

// The keys of traditional zip encryption.
class zip_cipher {
 public:
  // Must run before the first decrypt() of an entry, since the keys left from earlier bytes would
  // garble it. The password must be a non-null, zero-terminated string.
  void init(const char* password) {
    _k[0] = 0x12345678;
    _k[1] = 0x23456789;
    _k[2] = 0x34567890;
    for (const char* p = password; *p; ++p) update(uint8_t(*p));
  }
  // The keys advance with the decrypted byte, so an entry's bytes must pass through here once each
  // and in order; skipping or repeating one spoils everything after it.
  uint8_t decrypt(uint8_t c) {
    const uint32_t t = (_k[2] | 2) & 0xFFFF;
    const uint8_t plain = c ^ uint8_t((t * (t ^ 1)) >> 8);
    update(plain);
    return plain;
  }

 private:
  void update(uint8_t c) {
    // The order matters: the second key takes the low byte of the first key just updated, and the
    // third takes the high byte of the second just updated.
    _k[0] = detail::crc32_step(_k[0], c);
    _k[1] = (_k[1] + (_k[0] & 0xFF)) * 134775813u + 1;
    _k[2] = detail::crc32_step(_k[2], uint8_t(_k[1] >> 24));
  }
  uint32_t _k[3] = {0, 0, 0};
};

// Sizes and the offset are 64 bits wide, though the directory holds 32, so that the zip64 values
// can replace them. An entry_stream keeps a reference to this record, which must outlive it.
struct entry_info {
  uint16_t flags = 0;
  uint16_t method = 0;
  uint16_t mod_time = 0;
  uint32_t crc = 0;
  uint64_t compressed = 0;
  uint64_t uncompressed = 0;
  uint64_t local_offset = 0;
  uint32_t external_attributes = 0;
  string name;
};

// The central directory of an archive read through an in-memory file.
class zip_reader {
 public:
  explicit zip_reader(zip_mem_file& f) : _f(f) {}

  // The bound is tested while pos is still unsigned, as a huge value would turn negative in the
  // cast. A short read counts as failure, so the buffer is whole whenever this returns true.
  bool read_at(uint64_t pos, void* buffer, uint32_t n) {
    return pos <= 0x7FFFFFFF && _f.seek(int64_t(pos), 0) == 0 && _f.read(buffer, n) == n;
  }
  uint64_t length() const { return uint64_t(_f.length()); }

  // Finds the end record and the central directory; UNZ_OK or an error.
  int open() {
    const uint64_t len = length();
    if (len < 22) return zip_bad_archive;
    // The end record is the last 22 bytes plus a comment of at most 65,535.
    const uint32_t tail = uint32_t(tool::min<uint64_t>(len, 22 + 0xFFFF));
    array<uint8_t> buf{int(tail)};
    if (uint32_t(buf.size()) != tail || !read_at(len - tail, buf.head(), tail)) return zip_bad_archive;
    int64_t at = -1;
    // Searches backwards so that the signature nearest the end wins, starting where a whole
    // 22-byte record still fits: in a 100-byte archive the first place tried is 78.
    for (int64_t i = int64_t(tail) - 22; i >= 0; --i) {
      if (get_le32(buf.head() + i) == sig_end) {
        at = i;
        break;
      }
    }
    if (at < 0) return zip_bad_archive;
    const uint8_t* e = buf.head() + at;
    const uint64_t end_pos = len - tail + uint64_t(at);
    uint32_t disk = get_le16(e + 4), cd_disk = get_le16(e + 6);
    uint64_t disk_entries = get_le16(e + 8), entries = get_le16(e + 10);
    uint64_t cd_size = get_le32(e + 12), cd_offset = get_le32(e + 16);
    uint64_t cd_limit = end_pos;  // the directory ends before this

    // A zip64 end record, found through its locator right before the end
    // record, holds the 64-bit counts.
    uint8_t loc[20];
    if (end_pos >= 20 && read_at(end_pos - 20, loc, 20) && get_le32(loc) == sig_end64_locator) {
      const uint64_t pos64 = get_le64(loc + 8);
      uint8_t r[56];
      // If pos64 is so large that the sum wraps round, read_at() still refuses it by its own
      // bound.
      if (pos64 + 56 > end_pos - 20 || !read_at(pos64, r, 56) || get_le32(r) != sig_end64) return zip_bad_archive;
      disk = get_le32(r + 16);
      cd_disk = get_le32(r + 20);
      disk_entries = get_le64(r + 24);
      entries = get_le64(r + 32);
      cd_size = get_le64(r + 40);
      cd_offset = get_le64(r + 48);
      cd_limit = pos64;
    }
    // Only archives held on a single disk are read, so the entries of this disk must be all the
    // entries.
    if (disk != 0 || cd_disk != 0 || disk_entries != entries) return zip_bad_archive;
    // Written as subtractions so that large recorded values cannot overflow. It also proves that
    // offset plus size is within cd_limit, so the shift below cannot go negative.
    if (cd_size > cd_limit || cd_offset > cd_limit - cd_size) return zip_bad_archive;
    // Bytes in front of the archive (a self-extracting stub) shift every
    // recorded offset.
    _shift = cd_limit - (cd_offset + cd_size);
    _entries = entries;
    _current = _shift + cd_offset;
    _cd_end = _current + cd_size;
    return UNZ_OK;
  }

  uint64_t entries() const { return _entries; }

  // The current central-directory entry.
  int current_info(entry_info& info) {
    uint8_t h[46];
    if (_current + 46 > _cd_end || !read_at(_current, h, 46) || get_le32(h) != sig_central) return zip_bad_archive;
    const uint32_t name_len = get_le16(h + 28), extra_len = get_le16(h + 30), comment_len = get_le16(h + 32);
    // The three variable parts must end inside the directory too, or the reads below would take
    // bytes of the records after it.
    if (_current + 46 + name_len + extra_len + comment_len > _cd_end) return zip_bad_archive;
    info.flags = get_le16(h + 8);
    info.method = get_le16(h + 10);
    info.mod_time = get_le16(h + 12);
    info.crc = get_le32(h + 16);
    info.compressed = get_le32(h + 20);
    info.uncompressed = get_le32(h + 24);
    info.external_attributes = get_le32(h + 38);
    info.local_offset = get_le32(h + 42);
    char name[name_buffer];
    // Only the kept name is cut; the extra field is still located by the full name_len.
    const uint32_t keep = tool::min<uint32_t>(name_len, name_buffer - 1);
    if (keep && !read_at(_current + 46, name, keep)) return zip_bad_archive;
    info.name = string(name, keep);

    // Zip64 extended information: the 64-bit forms of the fields that hold
    // all ones, in this order.
    if (extra_len) {
      array<uint8_t> extra{int(extra_len)};
      if (!read_at(_current + 46 + name_len, extra.head(), extra_len)) return zip_bad_archive;
      const uint8_t* p = extra.head();
      const uint8_t* const end = p + extra_len;
      while (end - p >= 4) {
        const uint16_t id = get_le16(p), size = get_le16(p + 2);
        p += 4;
        // A block that claims more than is left ends the scan without an error, and the fields
        // keep what they had so far.
        if (size > end - p) break;
        if (id == 0x0001) {
          const uint8_t* q = p;
          const uint8_t* const qe = p + size;
          uint64_t* fields[3] = {&info.uncompressed, &info.compressed, &info.local_offset};
          for (uint64_t* f : fields) {
            // A field that is not all ones has no 64-bit form here and takes no bytes. If only the
            // offset is all ones, the block's first 8 bytes are the offset.
            if (*f != 0xFFFFFFFFu) continue;
            if (qe - q < 8) return zip_bad_archive;
            *f = get_le64(q);
            q += 8;
          }
        }
        p += size;
      }
    }
    return UNZ_OK;
  }

  // Moves to the next central-directory entry; false when there is none.
  bool next() {
    uint8_t h[46];
    if (_current + 46 > _cd_end || !read_at(_current, h, 46) || get_le32(h) != sig_central) return false;
    const uint64_t step = 46ull + get_le16(h + 28) + get_le16(h + 30) + get_le16(h + 32);
    // The next header must fit whole inside the directory; otherwise the reader stays on the
    // current entry.
    if (_current + step + 46 > _cd_end) return false;
    _current += step;
    uint8_t sig[4];
    return read_at(_current, sig, 4) && get_le32(sig) == sig_central;
  }

  uint64_t shift() const { return _shift; }

 private:
  zip_mem_file& _f;
  uint64_t _shift = 0;
  uint64_t _entries = 0;
  uint64_t _current = 0;
  uint64_t _cd_end = 0;
};

// The decoded bytes of one entry, read in pieces.
class entry_stream {
 public:
  entry_stream(zip_reader& r, const entry_info& info) : _r(r), _info(info) {}
  ~entry_stream() {
    // The z_stream holds nothing valid until open() has initialized it, so it is ended only then.
    if (_inflating) inflateEnd(&_zs);
  }
  entry_stream(const entry_stream&) = delete;
  entry_stream& operator=(const entry_stream&) = delete;

  // Call once, before read(). It checks the entry and places the stream at its first data byte;
  // the sizes, method and CRC come from the central directory, not from the local header.
  int open(const char* password) {
    uint8_t h[30];
    const uint64_t at = _r.shift() + _info.local_offset;
    if (!_r.read_at(at, h, 30) || get_le32(h) != sig_local) return zip_bad_archive;
    // The name and extra lengths are taken from the local header because its extra field may
    // differ in length from the central one.
    _pos = at + 30 + get_le16(h + 26) + get_le16(h + 28);
    _left = _info.compressed;
    // The data must lie inside the archive; comparing with the remainder avoids adding a large
    // compressed size to the position.
    if (_pos > _r.length() || _left > _r.length() - _pos) return zip_bad_archive;
    if (_info.flags & 0x40) return zip_unsupported;  // strong encryption
    if (_info.method != 0 && _info.method != 8) return zip_unsupported;
    if (_info.uncompressed > 0x7FFFFFF0u) return zip_unsupported;  // larger than a byte array

    if (_info.flags & 1) {
      // Traditional encryption: a 12-byte header whose last byte checks the
      // password against the CRC's high byte (or the time's, for entries
      // whose sizes follow their data).
      if (!password || !*password || _left < 12) return zip_bad_password;
      uint8_t eh[12];
      if (!_r.read_at(_pos, eh, 12)) return zip_bad_archive;
      _cipher.init(password);
      // Decrypting all 12 bytes also brings the keys to the state that the data needs, so this is
      // required even though only the last byte is examined.
      for (uint8_t& b : eh) b = _cipher.decrypt(b);
      const uint8_t check = (_info.flags & 8) ? uint8_t(_info.mod_time >> 8) : uint8_t(_info.crc >> 24);
      if (eh[11] != check) return zip_bad_password;
      _encrypted = true;
      _pos += 12;
      // The header counts towards the compressed size. A stored entry of 5 bytes is recorded as
      // 17, and taking off 12 makes the comparison below hold.
      _left -= 12;
    }
    if (_info.method == 0) {
      if (_left != _info.uncompressed) return zip_bad_archive;
    } else {
      // Zeroed fields select zlib's default allocator and leave avail_in at 0, so the first read()
      // fetches input. The negative window bits mean raw deflate, without a zlib or gzip header.
      std::memset(&_zs, 0, sizeof(_zs));
      if (inflateInit2(&_zs, -MAX_WBITS) != Z_OK) return zip_data_error;
      _inflating = true;
    }
    return UNZ_OK;
  }

  // Up to n decoded bytes; 0 at the end, negative on damage.
  int read(uint8_t* out, uint32_t n) {
    if (_failed) return damage();
    if (_info.method == 0) {
      const uint32_t k = uint32_t(tool::min<uint64_t>(n, _left));
      if (!k) return 0;
      if (!fetch(out, k)) return fail();
      account(out, k);
      return int(k);
    }
    if (_ended) return 0;
    // Room for one byte more than the entry may still produce, so that
    // content beyond its recorded size is seen.
    const uint64_t room = tool::min<uint64_t>(n, _info.uncompressed - _produced + 1);
    _zs.next_out = out;
    _zs.avail_out = uInt(room);
    while (_zs.avail_out > 0) {
      // Input is refilled only when used up, because next_in points into _in, and what is left
      // there carries over to the next read().
      if (_zs.avail_in == 0 && _left > 0) {
        const uint32_t k = uint32_t(tool::min<uint64_t>(sizeof(_in), _left));
        if (!fetch(_in, k)) return fail();
        _zs.next_in = _in;
        _zs.avail_in = k;
      }
      // Once the input is exhausted and no progress is possible, inflate() returns Z_BUF_ERROR, so
      // a truncated entry fails below instead of looping.
      const int r = inflate(&_zs, Z_NO_FLUSH);
      if (r == Z_STREAM_END) {
        _ended = true;
        break;
      }
      if (r != Z_OK) return fail();  // damaged, or cut off before its end
    }
    const uint32_t got = uint32_t(room - _zs.avail_out);
    if (_produced + got > _info.uncompressed) return fail();
    account(out, got);
    return int(got);
  }

  // UNZ_OK when everything was read and matches the recorded size and CRC.
  int close() {
    if (_failed) return damage();
    if (_produced != _info.uncompressed || (_info.method == 8 && !_ended)) return damage();
    if (_crc == _info.crc) return UNZ_OK;
    return _encrypted ? zip_bad_password : zip_crc_error;
  }

 private:
  // Decrypts in place, before inflate() sees the bytes. Callers limit k to _left, which keeps the
  // subtraction from wrapping.
  bool fetch(uint8_t* to, uint32_t k) {
    if (!_r.read_at(_pos, to, k)) return false;
    if (_encrypted)
      for (uint32_t i = 0; i < k; ++i) to[i] = _cipher.decrypt(to[i]);
    _pos += k;
    _left -= k;
    return true;
  }
  void account(const uint8_t* p, uint32_t k) {
    _crc = uint32_t(::crc32(_crc, p, k));
    _produced += k;
  }
  // The failure is remembered, so later calls to read() and close() report damage too instead of
  // going on with a broken stream.
  int fail() {
    _failed = true;
    return damage();
  }
  // One wrong password in 256 passes the header's check byte and decrypts
  // to noise: an encrypted entry that decodes badly names the password.
  int damage() const { return _encrypted ? zip_bad_password : zip_data_error; }

  zip_reader& _r;
  const entry_info& _info;
  zip_cipher _cipher;
  z_stream _zs;
  bool _inflating = false, _encrypted = false, _ended = false, _failed = false;
  uint64_t _pos = 0, _left = 0, _produced = 0;
  uint32_t _crc = 0;
  uint8_t _in[16384];
};

}  // namespace

// Takes over the content, so the caller must not rely on data afterwards. The loaders pass folder
// 1 for directory entries and 0 for files.
bool cabinet::add_item(const string& name, array<uint8_t>& data, int32_t attributes, int32_t folder) {
  handle<item> it = new item();
  it->folder = folder;
  it->attributes = attributes;
  it->name = name;
  it->data = std::move(data);
  items[name] = it;
  return true;
}

bool cabinet::has_item(const string& name) { return items.get_index(name, false) >= 0; }

// Stops at the first bad entry and keeps those already added. The result counts all items of the
// cabinet, including any it held before the call. The archive bytes are taken from the caller.
int cabinet::load_zip(array<uint8_t>& bytes, const string& prefix, const char* password) {
  handle<item> archive = new item();
  archive->data = std::move(bytes);
  zip_mem_file file(archive->data);
  zip_reader reader(file);

  // One entry: 0 to go on, an error code to stop.
  auto read_current = [&]() -> int {
    entry_info info;
    const int err = reader.current_info(info);
    if (err != UNZ_OK) {
      TOOL_ASSERT(false);
      return err;
    }
    if (has_item(prefix + info.name)) return 0;
    // A name that ends in a separator, such as "docs/", has nothing after it: it stands for a
    // directory and is added without opening a stream.
    const slice<char> last = info.name.chars().tail('/', true).tail('\\', true);
    if (last.length == 0) {
      array<uint8_t> none;
      add_item(info.name, none, int32_t(info.external_attributes), 1);
      return 0;
    }
    entry_stream stream(reader, info);
    int open_err = stream.open(password);
    if (open_err != UNZ_OK) {
      TOOL_ASSERT(false);
      return open_err;
    }
    array<uint8_t> content;
    uint8_t piece[8192];
    for (;;) {
      const int n = stream.read(piece, sizeof(piece));
      if (n == 0) break;
      if (n < 0) {
        TOOL_ASSERT(false);
        return n;
      }
      content.push(piece, uint32_t(n));
    }
    // An entry is kept only when it was read whole and its CRC matches.
    const int close_err = stream.close();
    if (close_err != UNZ_OK) return close_err;
    add_item(info.name, content, int32_t(info.external_attributes), 0);
    return 0;
  };

  const int err = reader.open();
  if (TOOL_ASSERT(err == UNZ_OK)) {
    const uint64_t n = reader.entries();
    for (uint64_t i = 0; i < n; ++i) {
      if (read_current() != 0) break;
      // next() is asked only between entries; after the last one its false would be taken for
      // damage.
      if (i + 1 < n && !reader.next()) {
        TOOL_ASSERT(false);
        break;
      }
    }
  }
  return items.values().size();
}

namespace {

const char* zip_failure_text(int code) {
  switch (code) {
    case zip_crc_error: return "checksum mismatch";
    case zip_bad_password: return "missing or wrong password";
    case zip_unsupported: return "unsupported compression, encryption or size";
    case zip_data_error: return "damaged or truncated data";
    default: return "damaged entry";
  }
}

}  // namespace

// Every false return sets error, and success leaves it untouched. Items added before a failure
// stay in the cabinet. The stop flag may be null; it is polled before each entry and before each
// piece of up to 8192 bytes.
bool cabinet::load_zip_strict(array<uint8_t>& bytes, const string& prefix, const char* password, uint64_t max_total,
                              string& error, const std::atomic<bool>* stop) {
  auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };
  handle<item> archive = new item();
  archive->data = std::move(bytes);
  zip_mem_file file(archive->data);
  zip_reader reader(file);
  if (reader.open() != UNZ_OK) {
    error = "damaged or truncated archive: no readable central directory";
    return false;
  }
  const uint64_t n = reader.entries();
  // What the entries declare, summed before anything is inflated.
  uint64_t declared = 0;
  // This pass reads only the directory. With a limit of 100, entries declaring 60 and 50 are
  // refused at the second, when the sum is 110. Entries that are skipped later because the cabinet
  // has them count as well.
  for (uint64_t i = 0; i < n; ++i) {
    entry_info info;
    if (reader.current_info(info) != UNZ_OK || (i + 1 < n && !reader.next())) {
      error = string::format("damaged central directory at entry %llu", (unsigned long long)i);
      return false;
    }
    declared += info.uncompressed;
    if (declared > max_total) {
      error = string::format("entries declare more than %llu bytes in all", (unsigned long long)max_total);
      return false;
    }
  }
  // The first pass left the reader on the last entry; opening again returns it to the first.
  if (reader.open() != UNZ_OK) {
    error = "damaged archive";
    return false;
  }
  for (uint64_t i = 0; i < n; ++i) {
    if (stopped()) {
      error = "stopped";
      return false;
    }
    entry_info info;
    if (reader.current_info(info) != UNZ_OK) {
      error = string::format("damaged central directory at entry %llu", (unsigned long long)i);
      return false;
    }
    const slice<char> last = info.name.chars().tail('/', true).tail('\\', true);
    if (!has_item(prefix + info.name)) {
      array<uint8_t> content;
      int code = UNZ_OK;
      if (last.length != 0) {
        entry_stream stream(reader, info);
        code = stream.open(password);
        // The declared size in one block, taken before anything inflates:
        // a block that cannot be had refuses the entry, where growing as
        // the bytes came could stop short without a word.
        if (code == UNZ_OK && info.uncompressed) {
          // The cast to int holds because stream.open() has already refused sizes above
          // 0x7FFFFFF0.
          content.size(int(info.uncompressed));
          if (uint64_t(content.size()) != info.uncompressed) {
            error = string::format("entry \"%s\": out of memory", info.name.c_str());
            return false;
          }
        }
        uint64_t filled = 0;
        uint8_t piece[8192];
        while (code == UNZ_OK) {
          if (stopped()) {
            error = "stopped";
            return false;
          }
          const int got = stream.read(piece, sizeof(piece));
          if (got == 0) break;
          if (got < 0) {
            code = got;
          } else if (uint64_t(got) > info.uncompressed - filled) {
            code = zip_data_error;
          } else {
            std::memcpy(content.head() + filled, piece, size_t(got));
            filled += uint64_t(got);
          }
        }
        // close() is asked only after a clean run, so that an earlier, more exact code is not
        // replaced.
        if (code == UNZ_OK) code = stream.close();
        // An entry shorter than it declares is damaged, whatever its checks.
        if (code == UNZ_OK && filled != info.uncompressed) code = zip_data_error;
      }
      if (code != UNZ_OK) {
        error = string::format("entry \"%s\": %s", info.name.c_str(), zip_failure_text(code));
        return false;
      }
      add_item(info.name, content, int32_t(info.external_attributes), last.length == 0 ? 1 : 0);
    }
    if (i + 1 < n && !reader.next()) {
      error = string::format("damaged central directory after entry \"%s\"", info.name.c_str());
      return false;
    }
  }
  return true;
}

// --- writing archives ---------------------------------------------------------------------
namespace {

// The whole input as one raw deflate stream at the library's default level.
bool deflate_raw(slice<uint8_t> in, array<uint8_t>& out) {
  z_stream zs;
  std::memset(&zs, 0, sizeof(zs));
  if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  // deflateBound() gives the worst case for this input, so a single deflate() call with Z_FINISH
  // can complete the stream. The buffer is cut to the real length afterwards.
  const uint64_t bound = deflateBound(&zs, in.length);
  bool ok = bound <= 0x7FFFFFF0u;
  if (ok) {
    out.size(int(bound));
    ok = uint64_t(out.size()) == bound;
  }
  if (ok) {
    zs.next_in = const_cast<Bytef*>(in.start);
    zs.avail_in = in.length;
    zs.next_out = out.head();
    zs.avail_out = uInt(bound);
    ok = deflate(&zs, Z_FINISH) == Z_STREAM_END;
    out.size(int(zs.total_out));
  }
  deflateEnd(&zs);
  return ok;
}

}  // namespace

// Calls source until it returns false. A failure ends the loop in the same way, and the archive is
// then closed with the entries completed so far.
array<uint8_t> zip_items(const zip_source_fn& source) {
  array<uint8_t> archive;
  zip_mem_file file(archive);
  array<uint8_t> central;
  uint32_t entries = 0;

  const time_t now = time(nullptr);
  struct tm lt;
  localtime_r(&now, &lt);
  int year = lt.tm_year + 1900;
  if (year < 1980) year = 1980;
  // The packed time has two-second steps: 13:45:30 gives 13 << 11 | 45 << 5 | 15 = 0x6DAF. In the
  // date, years count from 1980, hence the clamp, and tm_mon counts from 0, hence the + 1.
  const uint16_t dos_time = uint16_t((lt.tm_hour << 11) | (lt.tm_min << 5) | (lt.tm_sec / 2));
  const uint16_t dos_date = uint16_t(((year - 1980) << 9) | ((lt.tm_mon + 1) << 5) | lt.tm_mday);

  for (;;) {
    string name;
    array<uint8_t> bytes;
    uint32_t attributes = 0;
    if (!source(name, bytes, attributes)) break;
    // The entry cannot be opened: a name longer than the record holds, or
    // more entries than the end record counts.
    if (name.length() > 0xFFFF || entries == 0xFFFF) break;

    const uint32_t local = uint32_t(file.tell());
    array<uint8_t> h;
    push_le32(h, sig_local);
    push_le16(h, 20);  // version needed: deflate
    push_le16(h, 0);   // flags
    push_le16(h, 8);   // method: deflate
    push_le16(h, dos_time);
    push_le16(h, dos_date);
    push_le32(h, 0);  // crc, compressed and uncompressed size: set below
    push_le32(h, 0);
    push_le32(h, 0);
    push_le16(h, uint16_t(name.length()));
    push_le16(h, 0);  // no extra field
    h.push(reinterpret_cast<const uint8_t*>(name.c_str()), uint32_t(name.length()));
    if (file.write(h.head(), uint32_t(h.size())) != uint32_t(h.size())) break;

    array<uint8_t> packed;
    if (!deflate_raw(bytes, packed)) break;
    if (packed.size() && file.write(packed.head(), uint32_t(packed.size())) != uint32_t(packed.size())) break;
    const uint32_t crc = crc32(bytes);
    uint8_t sizes[12];
    put_le32(sizes, crc);
    put_le32(sizes + 4, uint32_t(packed.size()));
    put_le32(sizes + 8, uint32_t(bytes.size()));
    // The CRC and the two sizes start 14 bytes into the local header (4 for the signature and five
    // 2-byte fields). They are known only now, so they are written over the zeros, and the
    // position must return to the end before the next entry is appended.
    if (file.seek(local + 14, 0) != 0 || file.write(sizes, 12) != 12 || file.seek(0, 2) != 0) break;

    // The directory record is made only after the local part is complete, so an entry that broke
    // off above is never listed.
    push_le32(central, sig_central);
    push_le16(central, 20);  // made by: version 2.0, attributes in MS-DOS form
    push_le16(central, 20);
    push_le16(central, 0);
    push_le16(central, 8);
    push_le16(central, dos_time);
    push_le16(central, dos_date);
    central.push(sizes, 12);
    push_le16(central, uint16_t(name.length()));
    push_le16(central, 0);  // extra
    push_le16(central, 0);  // comment
    push_le16(central, 0);  // disk
    push_le16(central, uint16_t(attributes));
    push_le32(central, attributes);
    push_le32(central, local);
    central.push(reinterpret_cast<const uint8_t*>(name.c_str()), uint32_t(name.length()));
    ++entries;
  }

  // Taken before the directory is written, as this is the offset where it begins.
  const uint32_t cd_offset = uint32_t(file.tell());
  if (central.size()) file.write(central.head(), uint32_t(central.size()));
  array<uint8_t> end;
  push_le32(end, sig_end);
  push_le16(end, 0);
  push_le16(end, 0);
  // The count appears twice, for this disk and for the whole archive; zip_reader::open() rejects
  // an archive where they differ. The check in the loop keeps it within 16 bits.
  push_le16(end, uint16_t(entries));
  push_le16(end, uint16_t(entries));
  push_le32(end, uint32_t(central.size()));
  push_le32(end, cd_offset);
  push_le16(end, 0);
  file.write(end.head(), uint32_t(end.size()));
  return archive;
}

// --- deflate streams --------------------------------------------------------------------------
bool zlib_process(bool compress, slice<uint8_t> in, array<uint8_t>& out, bool zlib_format) {
  z_stream zs;
  std::memset(&zs, 0, sizeof(zs));
  int r;
  if (compress)
    r = zlib_format ? deflateInit(&zs, Z_DEFAULT_COMPRESSION)
                    : deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
  else
    r = zlib_format ? inflateInit(&zs) : inflateInit2(&zs, 31);
  if (r != Z_OK) return false;

  zs.next_in = const_cast<Bytef*>(in.start);
  zs.avail_in = in.length;
  uint8_t buf[1024];
  bool appended = true;
  auto step = [&](int flush) {
    zs.next_out = buf;
    zs.avail_out = sizeof(buf);
    const int res = compress ? deflate(&zs, flush) : inflate(&zs, flush);
    const uint32_t n = uint32_t(sizeof(buf) - zs.avail_out);
    if (n) {
      const int64_t before = out.size();
      out.push(buf, n);
      // An output that cannot grow ends the work as a failure.
      if (int64_t(out.size()) != before + n) {
        appended = false;
        return int(Z_MEM_ERROR);
      }
    }
    return res;
  };
  // Input is first consumed without flushing, then the stream is finished. When compressing,
  // Z_FINISH returns Z_OK as long as output is pending, so the second loop drains it in 1024-byte
  // steps until Z_STREAM_END.
  r = Z_OK;
  while (r == Z_OK && zs.avail_in > 0) r = step(Z_NO_FLUSH);
  while (r == Z_OK) r = step(Z_FINISH);
  if (compress)
    deflateEnd(&zs);
  else
    inflateEnd(&zs);
  return r == Z_STREAM_END && appended;
}

// Empty input succeeds with empty output. Only the first gzip member is decoded, as the loop stops
// at its end.
bool gunzip(slice<uint8_t> in, array<uint8_t>& out, uint32_t max_output) {
  out.clear();
  if (in.length == 0) return true;
  z_stream zs;
  std::memset(&zs, 0, sizeof(zs));
  // The buffer holds at most one byte more than the bound, so that content
  // beyond it is seen.
  const uint64_t cap = tool::min<uint64_t>(uint64_t(max_output) + 1, 0x7FFFFFF0u);
  const uint32_t step = in.length / 2;
  array<uint8_t> buf{int(tool::min<uint64_t>(in.length, cap))};
  if (buf.size() == 0) return false;
  if (inflateInit2(&zs, 31) != Z_OK) return false;
  zs.next_in = const_cast<Bytef*>(in.start);
  zs.avail_in = in.length;
  uint32_t total = 0;
  int r;
  for (;;) {
    if (total == uint32_t(buf.size())) {
      // Grows by half the input's length, or by half the buffer once that
      // is more, so that a large content is not copied over and over.
      const uint64_t grow = tool::max<uint64_t>(step, uint64_t(buf.size()) / 2);
      // A 1000-byte input starts with a 1000-byte buffer and grows to 1500, then 2250, until cap
      // stops it. If the buffer stays full, inflate() can still finish the trailer, but otherwise
      // makes no progress and ends the loop with an error.
      const uint64_t want = tool::min<uint64_t>(uint64_t(buf.size()) + grow, cap);
      if (want > uint64_t(buf.size())) buf.size(int(want));
    }
    zs.next_out = buf.head() + total;
    zs.avail_out = uInt(uint32_t(buf.size()) - total);
    r = inflate(&zs, Z_SYNC_FLUSH);
    total = uint32_t(zs.total_out);
    if (r != Z_OK) break;
    if (total > max_output) break;
  }
  const bool ended = inflateEnd(&zs) == Z_OK;
  const bool complete = r == Z_STREAM_END && total <= max_output;
  // What was decoded is handed over even when the result is false, cut to max_output, so the
  // caller must check the result before taking out as complete.
  if (ended) out = slice<uint8_t>(buf.head(), tool::min<uint32_t>(total, max_output));
  return ended && complete;
}

}  // namespace tool
