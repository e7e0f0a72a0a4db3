// The memory pair: two connected in-memory byte pipes through which a TLS
// session exchanges its encrypted bytes with the code that owns the socket.
//
// Each end owns a ring buffer. Bytes written into an end go into its own
// buffer; bytes read from an end come out of its peer's buffer. So the TLS
// side writes records into its end and the network side reads them from the
// other, and the other way round.
//
// Ring invariant of one buffer: empty when `wpos` and `rpos` are both 0;
// otherwise the readable bytes run from `rpos` to `wpos`, wrapping at
// `size` when `rpos` >= `wpos` (then `rpos` == `wpos` means full). Whenever
// reading catches up with writing, both offsets return to 0, so a buffer
// that is drained completely always holds its next bytes in one run.
//
// A read or write moves at most one contiguous run per call: callers that
// need everything loop. Every call tolerates null records. Single-threaded;
// the pair has no lock.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tool {

// The kinds of record; this program makes only pair ends.
enum class mem_bio_type : uint32_t { none = 0, pair_end = 5 };

// The buffer an end without one gets when it is paired.
constexpr uint32_t mem_bio_default_size = 1u << 20;

// One pipe end, on the heap (mem_bio_new / mem_bio_free).
struct mem_bio {
  uint32_t reserved = 0;
  // The next record of a chain, freed with it by mem_bio_free_all.
  mem_bio* next = nullptr;
  // The other end of the pair, or null.
  mem_bio* peer = nullptr;
  // This end's ring buffer, or null, and its capacity.
  unsigned char* buf = nullptr;
  uint32_t size = 0;
  // Write and read offsets into buf; the peer's reads move rpos.
  uint32_t wpos = 0;
  uint32_t rpos = 0;
  uint32_t reserved2 = 0;
  // Used only by records of other kinds.
  uint32_t other_count = 0;
  mem_bio_type type = mem_bio_type::none;
};

// A zeroed record of that type with no buffer; null when out of memory.
mem_bio* mem_bio_new(mem_bio_type type);
// Gives an unpaired pair end a fresh buffer of `size` bytes (freeing the
// old one, both offsets reset). 0, or -1 for a null, paired or other record,
// a negative size, or a failed allocation.
int mem_bio_set_size(mem_bio* end, int64_t size);
// Links two unpaired pair ends; an end without a buffer gets
// mem_bio_default_size bytes. 0, or -1 (a null, paired or other record, or
// the same record twice, or a failed allocation).
int mem_bio_make_pair(mem_bio* a, mem_bio* b);
// The bytes readable from this end (its peer's buffered bytes, both parts
// of a wrapped run counted); 0 for a null or unpaired end.
uint32_t mem_bio_pending(const mem_bio* end);

// The first contiguous readable run of the peer's buffer: its length, with
// *out pointing at it. 0 for null arguments, no peer, or nothing to read.
int mem_bio_nread0(mem_bio* end, unsigned char** out);
// Takes up to n bytes of that run: points *out at them and answers their
// count. -1 for null arguments or nothing to read, -2 without a peer; n == 0
// only points at the read position and answers 0.
int mem_bio_nread(mem_bio* end, unsigned char** out, size_t n);
// Reserves up to n bytes of contiguous room in this end's buffer: points
// *out at it and answers its size. 0 for null arguments, -2 without a peer,
// -1 when the buffer is full; n == 0 only points at the write position.
int mem_bio_nwrite(mem_bio* end, unsigned char** out, size_t n);
// Copies out of the peer's buffer / into this end's buffer: the count moved
// (one run at most), or the negative code of nread / nwrite.
int mem_bio_read(mem_bio* end, void* destination, size_t n);
int mem_bio_write(mem_bio* end, const void* source, size_t n);

// Unlinks the peer (its `peer` becomes null) and frees the buffer and the
// record.
void mem_bio_free(mem_bio* end);
// Frees the chain from `end` along `next`.
void mem_bio_free_all(mem_bio* end);

// The TLS library's transport callbacks over a pair end (the context): the
// count moved, or the library's want-write / want-read code when nothing
// could move, so that the session waits for room or for bytes rather than
// failing.
int mem_bio_tls_send(void* end, const unsigned char* bytes, size_t n);
int mem_bio_tls_recv(void* end, unsigned char* bytes, size_t n);

}  // namespace tool
