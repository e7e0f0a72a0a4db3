// The C utility layer: growable buffers, UTF-8 code points, LEB128, the
// in-place sort, bounded C strings, the leading-zero count and the clock.
#include <gtest/gtest.h>

#include <string.h>
#include <time.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/jsengine/core/js_cutils.h"

namespace {

// Runs the helpers of js_cutils.h directly and compares what they leave behind with values worked
// out by hand or with std::sort. The first buffer test hands its DynBuf a failing_realloc as
// allocator state, so it can count requests and refuse growth at a chosen append; a request for
// size zero frees and succeeds even while fail is set. The sort tests go through check_sort where
// records carry a payload, and call rqsort directly for plain integers. cmp_field raises the
// shared compare_count, so a test that reads the counter has to reset it first.
struct failing_realloc {
  bool fail = false;
  int calls = 0;
  static void* fn(void* opaque, void* ptr, size_t size) {
    auto* self = static_cast<failing_realloc*>(opaque);
    self->calls++;
    // Handled before the fail check, so that freeing the buffer works in the failing state too. It
    // also avoids realloc with size zero, whose result differs between C libraries.
    if (size == 0) {
      free(ptr);
      return nullptr;
    }
    if (self->fail) return nullptr;
    return realloc(ptr, size);
  }
};

TEST(DynBuf, GrowsByHalfAndTheErrorIsSticky) {
  failing_realloc fr;
  DynBuf b;
  dbuf_init2(&b, &fr, failing_realloc::fn);
  // The sizes are chosen to meet each limit exactly: 10 bytes, then 54 to fill 64, then 1 to force
  // growth, then 27 to reach 92 of 96.
  ASSERT_EQ(dbuf_putstr(&b, "0123456789"), 0);
  EXPECT_EQ(b.allocated_size, 64u);  // a first capacity of 64 at least
  std::string fill(54, '.');
  ASSERT_EQ(dbuf_putstr(&b, fill.c_str()), 0);
  EXPECT_EQ(b.allocated_size, 64u);  // full, not grown
  ASSERT_EQ(dbuf_putc(&b, 'x'), 0);  // max(65, 96)
  EXPECT_EQ(b.allocated_size, 96u);
  std::string more(96 - 65 - 4, '-');  // room for 4 more
  ASSERT_EQ(dbuf_putstr(&b, more.c_str()), 0);
  EXPECT_EQ(b.allocated_size, 96u);

  fr.fail = true;
  // 92 + 10 = 102 exceeds the 96 allocated, so this append must ask the allocator, which now
  // refuses. Nothing of the ten bytes is kept.
  EXPECT_EQ(dbuf_put(&b, reinterpret_cast<const uint8_t*>("0123456789"), 10), -1);
  EXPECT_TRUE(dbuf_error(&b));
  EXPECT_EQ(b.size, 92u);  // the bytes already there stay valid
  fr.fail = false;
  // appends that fit still succeed; every later growth fails, even a small one
  EXPECT_EQ(dbuf_putstr(&b, "abcd"), 0);
  // Taken after "abcd" has filled the buffer to exactly 96, so the next append can't fit and any
  // new request would change the count.
  int calls = fr.calls;
  EXPECT_EQ(dbuf_putstr(&b, "0123"), -1);
  EXPECT_EQ(fr.calls, calls);  // the allocator is not asked again
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b.buf), b.size), "0123456789" + fill + "x" + more + "abcd");
  dbuf_free(&b);
  EXPECT_EQ(b.buf, nullptr);
  EXPECT_EQ(b.size, 0u);
}

TEST(DynBuf, PutCopiesEachLengthExactly) {
  // every length an instruction may have and past the in-line copy's
  // limit, after each offset within a word; the bytes past the end of
  // the copy stay as they were
  uint8_t src[40];
  for (int i = 0; i < 40; i++) src[i] = static_cast<uint8_t>(0xA0 + i);
  for (size_t before = 0; before < 9; before++) {
    for (size_t len = 0; len <= sizeof(src); len++) {
      DynBuf b;
      dbuf_init(&b);
      // Reserves everything up front with 16 bytes to spare. If an append had to grow the buffer,
      // the new memory would lack the 0x55 pattern and the check of the tail would mean nothing.
      ASSERT_EQ(dbuf_realloc(&b, before + len + 16), 0);
      // The source bytes run from 0xA0 to 0xC7 and the filler is '.', so none of them equals 0x55
      // and a copy that runs too far shows up.
      memset(b.buf, 0x55, b.allocated_size);
      for (size_t i = 0; i < before; i++) dbuf_putc(&b, '.');
      ASSERT_EQ(dbuf_put(&b, src, len), 0);
      const std::string want = std::string(before, '.') + std::string(reinterpret_cast<const char*>(src), len);
      EXPECT_EQ(std::string(reinterpret_cast<char*>(b.buf), b.size), want) << before << " then " << len;
      for (size_t i = b.size; i < b.allocated_size; i++) ASSERT_EQ(b.buf[i], 0x55) << before << " then " << len;
      dbuf_free(&b);
    }
  }
}

TEST(DynBuf, PrintfFormatsOnceBelow128BytesAndTwiceFrom128) {
  DynBuf b;
  dbuf_init(&b);
  std::string s127(127, 'a');
  ASSERT_EQ(dbuf_printf(&b, "%s", s127.c_str()), 0);
  EXPECT_EQ(b.size, 127u);
  EXPECT_EQ(b.allocated_size, 127u);  // one append of exactly the text
  dbuf_free(&b);

  // The formatter needs 128 + 1 bytes for the text and its zero, but size counts just the 128. The
  // next append therefore starts on top of that zero, and "42-x" follows the text without a gap.
  dbuf_init(&b);
  std::string s128(128, 'b');
  ASSERT_EQ(dbuf_printf(&b, "%s", s128.c_str()), 0);
  EXPECT_EQ(b.size, 128u);
  EXPECT_EQ(b.allocated_size, 129u);  // room for the formatter's zero
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b.buf), b.size), s128);
  ASSERT_EQ(dbuf_printf(&b, "%d-%s", 42, "x"), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b.buf), b.size), s128 + "42-x");
  dbuf_free(&b);
}

TEST(DynBuf, PutSelfAndWrite) {
  DynBuf b;
  dbuf_init(&b);
  dbuf_putstr(&b, "abc");
  // Offset 1 and length 2 pick "bc" out of the buffer's own content, taking the size from 3 to 5.
  ASSERT_EQ(dbuf_put_self(&b, 1, 2), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b.buf), b.size), "abcbc");
  // Position 7 lies past the end at 5, so the size becomes 7 + 1 = 8. The write at 0 below
  // replaces a byte and leaves the size alone.
  ASSERT_EQ(dbuf_write(&b, 7, reinterpret_cast<const uint8_t*>("Z"), 1), 0);
  EXPECT_EQ(b.size, 8u);
  ASSERT_EQ(dbuf_write(&b, 0, reinterpret_cast<const uint8_t*>("X"), 1), 0);
  EXPECT_EQ(b.size, 8u);
  EXPECT_EQ(b.buf[0], 'X');
  dbuf_free(&b);
}

TEST(Utf8, EncodesEveryLength) {
  struct {
    uint32_t c;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {0x41, {0x41}},
      {0x7FF, {0xDF, 0xBF}},
      {0xD800, {0xED, 0xA0, 0x80}},
      {0x1F600, {0xF0, 0x9F, 0x98, 0x80}},
      {0x3FFFFFF, {0xFB, 0xBF, 0xBF, 0xBF, 0xBF}},
      {0x7FFFFFFF, {0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF}},
      {0x80000000, {}},
  };
  for (const auto& c : cases) {
    uint8_t buf[UTF8_CHAR_LEN_MAX] = {};
    int n = unicode_to_utf8(buf, c.c);
    // A value above 0x7FFFFFFF has no encoding and gives n = 0, which makes the range empty and
    // equal to the empty vector in the table.
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + n), c.bytes) << std::hex << c.c;
  }
}

TEST(Utf8, DecodesAndRejects) {
  struct {
    std::vector<uint8_t> bytes;
    // Passed to the decoder in place of the vector's size, so a row can hold more bytes than the
    // decoder may look at.
    int max_len;
    int value;
    // Compared just for rows that decode; in rejected rows the 0 is a filler.
    int used;
  } cases[] = {
      {{0x41}, 1, 0x41, 1},
      {{0xC3, 0xA9}, 2, 0xE9, 2},
      {{0xC0, 0x80}, 2, -1, 0},                    // overlong zero
      {{0xE0, 0x9F, 0xBF}, 3, -1, 0},              // overlong three-byte form
      {{0xED, 0xA0, 0x80}, 3, 0xD800, 3},          // surrogates are returned
      {{0xF4, 0x90, 0x80, 0x80}, 4, 0x110000, 4},  // so are values above U+10FFFF
      {{0xF0, 0x9F, 0x98}, 3, -1, 0},              // fewer bytes than announced
      {{0xF0, 0x9F, 0x98, 0x80}, 3, -1, 0},        // the limit counts, not the array
      {{0x80}, 1, -1, 0},                          // a stray continuation byte
      {{0xFE}, 1, -1, 0},
      {{0xC3, 0x41}, 2, -1, 0},  // a non-continuation byte
      {{0xFC, 0x84, 0x80, 0x80, 0x80, 0x80}, 6, 0x4000000, 6},
  };
  for (const auto& c : cases) {
    // Reset for each row, since the null left in place is the proof that a rejected sequence did
    // not write the position.
    const uint8_t* end = nullptr;
    int v = unicode_from_utf8(c.bytes.data(), c.max_len, &end);
    EXPECT_EQ(v, c.value);
    if (v >= 0)
      EXPECT_EQ(end - c.bytes.data(), c.used);
    else
      EXPECT_EQ(end, nullptr);  // the position is written only on success
  }
}

TEST(Leb128, RoundTripsAndRejectsTruncatedInput) {
  // The values sit around the seven-bit steps: 127 takes one byte, 128 and 300 two, 0x0FFFFFFF
  // four and 0xFFFFFFFF five.
  for (uint32_t v : {0u, 1u, 127u, 128u, 300u, 0x0FFFFFFFu, 0xFFFFFFFFu}) {
    DynBuf b;
    dbuf_init(&b);
    dbuf_put_leb128(&b, v);
    uint32_t out;
    EXPECT_EQ(get_leb128(&out, b.buf, b.buf + b.size), static_cast<int>(b.size));
    EXPECT_EQ(out, v);
    // Without its last byte the input ends on a continuation bit, or is empty for the one-byte
    // values. Both report -1 and set the output to 0.
    EXPECT_EQ(get_leb128(&out, b.buf, b.buf + b.size - 1), -1);
    EXPECT_EQ(out, 0u);
    dbuf_free(&b);
  }
  for (int32_t v : {0, -1, 1, -64, 64, INT32_MIN, INT32_MAX}) {
    DynBuf b;
    dbuf_init(&b);
    dbuf_put_sleb128(&b, v);
    int32_t out;
    EXPECT_EQ(get_sleb128(&out, b.buf, b.buf + b.size), static_cast<int>(b.size));
    EXPECT_EQ(out, v);
    dbuf_free(&b);
  }
  // Five bytes already carry 35 bits, enough for any 32-bit value, so a fifth byte that still
  // announces another is an error even though a sixth one follows.
  const uint8_t five_continue[] = {0x80, 0x80, 0x80, 0x80, 0x80, 0x01};
  uint32_t out = 7;
  EXPECT_EQ(get_leb128(&out, five_continue, five_continue + sizeof(five_continue)), -1);
  EXPECT_EQ(out, 0u);
  // The signed form keeps the sign in the lowest bit, unlike the common two's-complement LEB128,
  // which would read 0x7f as -1. Here 127 >> 1 = 63, and the set low bit inverts it to -64. That
  // makes -64 the last negative value of one byte, while 64 becomes 128 and needs two.
  const uint8_t one_byte_pairs[] = {0x7f};
  int32_t sv;
  EXPECT_EQ(get_sleb128(&sv, one_byte_pairs, one_byte_pairs + 1), 1);
  EXPECT_EQ(sv, -64);
}

int compare_count = 0;

// Copies the fields out because records may start at odd addresses. It compares instead of
// subtracting, as an unsigned difference such as 1 - 2 would wrap to a large positive value.
template <typename T> int cmp_field(const void* a, const void* b, void*) {
  compare_count++;
  T x, y;
  memcpy(&x, a, sizeof(T));
  memcpy(&y, b, sizeof(T));
  return x < y ? -1 : x > y ? 1 : 0;
}

// Sorts records of `size` bytes keyed by their first four bytes, placed at
// an offset of the buffer, and compares with the standard sort.
void check_sort(size_t n, size_t size, size_t offset, std::vector<uint32_t> keys) {
  std::vector<uint8_t> buf(offset + n * size + 16);
  uint8_t* base = buf.data() + offset;
  for (size_t i = 0; i < n; i++) {
    memcpy(base + i * size, &keys[i], 4);
    // The payload is computed from the key, so records with equal keys are identical and the check
    // holds for a sort that isn't stable. A record whose bytes were swapped only in part no longer
    // matches its key.
    for (size_t k = 4; k < size; k++) base[i * size + k] = static_cast<uint8_t>(keys[i] * 7 + k);
  }
  rqsort(base, n, size, cmp_field<uint32_t>, nullptr);
  std::sort(keys.begin(), keys.end());
  for (size_t i = 0; i < n; i++) {
    uint32_t k;
    memcpy(&k, base + i * size, 4);
    ASSERT_EQ(k, keys[i]) << "n=" << n << " size=" << size << " offset=" << offset << " i=" << i;
    for (size_t j = 4; j < size; j++) ASSERT_EQ(base[i * size + j], static_cast<uint8_t>(k * 7 + j));
  }
}

TEST(Rqsort, SortsRecordsOfEverySizeAndAlignment) {
  std::mt19937 rng(12345);
  for (size_t size : {4u, 5u, 6u, 8u, 12u, 16u, 24u, 32u}) {
    for (size_t offset : {0u, 1u, 2u, 4u, 8u}) {
      for (size_t n : {2u, 3u, 7u, 50u, 1000u}) {
        std::vector<uint32_t> keys(n);
        // For n = 1000 the keys lie in 0 to 500, so at least half of the records repeat a key. The
        // fixed seed keeps the data the same from run to run.
        for (auto& k : keys) k = rng() % (n / 2 + 1);  // many duplicates
        check_sort(n, size, offset, keys);
      }
    }
  }
  std::vector<uint32_t> ascending(5000), descending(5000), organ(5000);
  for (uint32_t i = 0; i < 5000; i++) {
    ascending[i] = i;
    descending[i] = 5000 - i;
    // Climbs from 0 to 2499, then falls from 2500 to 1. Like the two sorted runs, this order is
    // hard on a quicksort with a poor choice of pivot.
    organ[i] = i < 2500 ? i : 5000 - i;
  }
  check_sort(5000, 4, 0, ascending);
  check_sort(5000, 4, 0, descending);
  check_sort(5000, 8, 0, organ);
}

TEST(Rqsort, SortsBytesAndWords) {
  std::vector<uint8_t> bytes = {5, 3, 9, 1, 1, 200, 0, 7, 7, 7, 2};
  std::vector<uint8_t> expected = bytes;
  std::sort(expected.begin(), expected.end());
  // One-byte elements can't go through check_sort, which stores a four-byte key in each record.
  rqsort(bytes.data(), bytes.size(), 1, cmp_field<uint8_t>, nullptr);
  EXPECT_EQ(bytes, expected);
  std::vector<uint64_t> words(300);
  std::mt19937_64 rng(7);
  for (auto& w : words) w = rng();
  auto sorted = words;
  std::sort(sorted.begin(), sorted.end());
  rqsort(words.data(), words.size(), 8, cmp_field<uint64_t>, nullptr);
  EXPECT_EQ(words, sorted);
}

// Stands in where the sort has no pair to compare: one element, no elements, or elements of size
// zero.
int never_called(const void*, const void*, void*) {
  ADD_FAILURE() << "nothing to compare";
  return 0;
}

TEST(Rqsort, IdenticalElementsTakeOnePartitionAndSmallInputsNothing) {
  std::vector<uint32_t> same(1000, 42);
  // Other tests in the same process may have raised the counter already.
  compare_count = 0;
  rqsort(same.data(), same.size(), 4, cmp_field<uint32_t>, nullptr);
  // the median of three and one pass over the rest
  EXPECT_LE(compare_count, 1000 + 3);
  uint32_t one = 1;
  rqsort(&one, 1, 4, never_called, nullptr);
  rqsort(&one, 0, 4, never_called, nullptr);
  rqsort(same.data(), same.size(), 0, never_called, nullptr);
}

TEST(CStrings, BoundedCopyAndPrefixes) {
  char buf[8];
  memset(buf, 'x', sizeof(buf));
  // The size includes the terminating zero, so 1 leaves room for that alone, 4 keeps three
  // characters, and 0 must not touch the buffer.
  pstrcpy(buf, 1, "abc");
  EXPECT_EQ(buf[0], '\0');
  EXPECT_EQ(buf[1], 'x');
  pstrcpy(buf, 4, "abcdef");
  EXPECT_STREQ(buf, "abc");
  memset(buf, 'x', sizeof(buf));
  pstrcpy(buf, 0, "abc");
  EXPECT_EQ(buf[0], 'x');
  pstrcpy(buf, 8, "ab");
  // Two characters are there already, so five more and the zero fill the eight bytes.
  EXPECT_STREQ(pstrcat(buf, 8, "cdefghij"), "abcdefg");

  const char* rest = nullptr;
  EXPECT_EQ(strstart("prefix-rest", "prefix-", &rest), 1);
  EXPECT_STREQ(rest, "rest");
  EXPECT_EQ(strstart("pre", "prefix", nullptr), 0);
  EXPECT_EQ(has_suffix("file.js", ".js"), 1);
  EXPECT_EQ(has_suffix("js", ".js"), 0);
}

TEST(CStrings, BoundedFormatterKeepsTheSnprintfRules) {
  char buf[8];
  // Fits: the whole text and its zero.
  memset(buf, 'x', sizeof(buf));
  EXPECT_EQ(format_to_buffer(buf, sizeof(buf), "%d-%s", 42, "ab"), 5);
  EXPECT_STREQ(buf, "42-ab");
  // Too long: size - 1 characters and a zero, the result is the full length.
  memset(buf, 'x', sizeof(buf));
  // The full text is "00123"; three characters and a zero fit in four bytes, yet the result is 5,
  // which tells the caller how much room it needs.
  EXPECT_EQ(format_to_buffer(buf, 4, "%05d", 123), 5);
  EXPECT_STREQ(buf, "001");
  EXPECT_EQ(buf[4], 'x');
  // Size 1 writes only the zero; size 0 writes nothing and takes a null buffer.
  memset(buf, 'x', sizeof(buf));
  EXPECT_EQ(format_to_buffer(buf, 1, "abc"), 3);
  EXPECT_EQ(buf[0], '\0');
  EXPECT_EQ(buf[1], 'x');
  // The text is "+2.2" or "+2.3" depending on how the tie is rounded, four characters either way.
  EXPECT_EQ(format_to_buffer(nullptr, 0, "%+.1f", 2.25), 4);
  EXPECT_EQ(buf[0], '\0');
}

TEST(Bits, LeadingZeros) {
  EXPECT_EQ(clz32(1), 31);
  EXPECT_EQ(clz32(0x80000000u), 0);
  EXPECT_EQ(clz32(0x00010000u), 15);
}

TEST(Clock, WallClockHasMillisecondResolution) {
  struct timespec before, after;
  clock_gettime(CLOCK_REALTIME, &before);
  js_timeval tv;
  EXPECT_EQ(js_gettimeofday(&tv, nullptr), 0);
  clock_gettime(CLOCK_REALTIME, &after);
  // Just the seconds are compared with the two outer readings. Cutting the time to milliseconds
  // can put it slightly before the first reading, for example 5.000 against 5.0007.
  EXPECT_GE(tv.tv_sec, before.tv_sec);
  EXPECT_LE(tv.tv_sec, after.tv_sec);
  EXPECT_EQ(tv.tv_usec % 1000, 0);
  EXPECT_LT(tv.tv_usec, 1000000);
}

}  // namespace
