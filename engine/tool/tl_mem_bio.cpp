/*
 * Joins two ends into an in-memory, two-way byte pipe: each end writes into its own ring buffer
 * and reads from its peer's. Ends are created, optionally sized, then paired, and only then can
 * bytes move. The nread and nwrite calls hand out pointers into a ring and advance its positions,
 * the read and write calls copy through them, and the TLS callbacks wrap those for mbed TLS. Equal
 * positions mean empty at 0 and full anywhere else, a rule that every position change must keep.
 */
#include "engine/tool/tl_mem_bio.h"

#include <mbedtls/ssl.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace tool {

namespace {

bool unpaired_end(const mem_bio* end) { return end && end->type == mem_bio_type::pair_end && !end->peer; }

// The readable bytes of one buffer, both parts of a wrapped run counted.
uint32_t buffered(const mem_bio* b) {
  if (b->wpos == 0 && b->rpos == 0) return 0;
  if (b->rpos < b->wpos) return b->wpos - b->rpos;
  // With size 10, rpos 7 and wpos 3 this gives 3 + 3 = 6; with both at 4 it gives 10, a full ring.
  return b->size - b->rpos + b->wpos;
}

}  // namespace

mem_bio* mem_bio_new(mem_bio_type type) {
  mem_bio* b = new (std::nothrow) mem_bio;
  if (b) b->type = type;
  return b;
}

int mem_bio_set_size(mem_bio* end, int64_t size) {
  // The upper limit keeps every run length within the int that the transfer calls return.
  if (!unpaired_end(end) || size < 0 || size > int64_t(0x7FFFFFFF)) return -1;
  std::free(end->buf);
  end->buf = nullptr;
  end->size = 0;
  end->wpos = end->rpos = 0;
  if (size > 0) {
    end->buf = static_cast<unsigned char*>(std::malloc(size_t(size)));
    if (!end->buf) return -1;
  }
  end->size = uint32_t(size);
  return 0;
}

int mem_bio_make_pair(mem_bio* a, mem_bio* b) {
  if (!unpaired_end(a) || !unpaired_end(b) || a == b) return -1;
  if (!a->buf && mem_bio_set_size(a, mem_bio_default_size) != 0) return -1;
  if (!b->buf && mem_bio_set_size(b, mem_bio_default_size) != 0) return -1;
  a->peer = b;
  b->peer = a;
  return 0;
}

uint32_t mem_bio_pending(const mem_bio* end) {
  if (!end || !end->peer) return 0;
  return buffered(end->peer);
}

int mem_bio_nread0(mem_bio* end, unsigned char** out) {
  if (!end || !out || !end->peer) return 0;
  mem_bio* p = end->peer;
  *out = p->buf + p->rpos;
  if (p->wpos == 0 && p->rpos == 0) return 0;
  // A run that wraps (also one whose writer has just wrapped to 0) is read
  // up to the end of the buffer first.
  if (p->rpos >= p->wpos) return int(p->size - p->rpos);
  return int(p->wpos - p->rpos);
}

int mem_bio_nread(mem_bio* end, unsigned char** out, size_t n) {
  if (!end || !out) return -1;
  if (!end->peer) return -2;
  mem_bio* p = end->peer;
  if (n == 0) {
    *out = p->buf + p->rpos;
    return 0;
  }
  size_t m = size_t(mem_bio_nread0(end, out));
  if (m == 0) return -1;
  // One call covers one contiguous run, so wrapped data takes two.
  if (m > n) m = n;
  p->rpos += uint32_t(m);
  if (p->rpos == p->size) {
    p->rpos = 0;
    // Left at size beside an rpos of 0, wpos would make the drained ring look full.
    if (p->wpos == p->size) p->wpos = 0;
  }
  if (p->rpos == p->wpos) p->rpos = p->wpos = 0;
  return int(m);
}

int mem_bio_nwrite(mem_bio* end, unsigned char** out, size_t n) {
  if (!end || !out) return 0;
  if (!end->peer) return -2;
  if (n == 0) {
    *out = end->buf + end->wpos;
    return 0;
  }
  size_t room;
  if (end->wpos < end->rpos) {
    room = end->rpos - end->wpos;
  } else if (end->rpos > 0 && end->wpos == end->rpos) {
    return -1;
  } else {
    room = end->size - end->wpos;
    if (room < 1) {
      if (end->rpos == 0) return -1;
      end->wpos = 0;
      room = end->rpos;
    }
  }
  const size_t m = room < n ? room : n;
  *out = end->buf + end->wpos;
  // The space counts as written before the caller has filled it, so the bytes must be copied in
  // before the peer reads.
  end->wpos += uint32_t(m);
  // With rpos at 0 the ring is full, and wrapping would turn it into the empty state 0, 0.
  if (end->wpos == end->size && end->rpos > 0) end->wpos = 0;
  return int(m);
}

int mem_bio_read(mem_bio* end, void* destination, size_t n) {
  if (!destination && n) return -1;
  unsigned char* run = nullptr;
  const int m = mem_bio_nread(end, &run, n);
  if (m > 0) std::memcpy(destination, run, size_t(m));
  return m;
}

int mem_bio_write(mem_bio* end, const void* source, size_t n) {
  if (!source && n) return 0;
  unsigned char* room = nullptr;
  const int m = mem_bio_nwrite(end, &room, n);
  if (m > 0) std::memcpy(room, source, size_t(m));
  return m;
}

void mem_bio_free(mem_bio* end) {
  if (!end) return;
  // The surviving end then counts as unpaired, and its transfers return -2.
  if (end->peer) end->peer->peer = nullptr;
  std::free(end->buf);
  delete end;
}

void mem_bio_free_all(mem_bio* end) {
  while (end) {
    mem_bio* next = end->next;
    mem_bio_free(end);
    end = next;
  }
}

int mem_bio_tls_send(void* end, const unsigned char* bytes, size_t n) {
  const int m = mem_bio_write(static_cast<mem_bio*>(end), bytes, n);
  return m > 0 ? m : MBEDTLS_ERR_SSL_WANT_WRITE;
}

int mem_bio_tls_recv(void* end, unsigned char* bytes, size_t n) {
  const int m = mem_bio_read(static_cast<mem_bio*>(end), bytes, n);
  return m > 0 ? m : MBEDTLS_ERR_SSL_WANT_READ;
}

}  // namespace tool
