#include "engine/tool/tl_lzf.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <liblzf/lzf.h>
}

#include "tests/tool/archive_test_support.h"

namespace {

using bytes = std::vector<uint8_t>;

bytes B(std::initializer_list<int> v) {
  bytes r;
  for (int x : v) r.push_back(uint8_t(x));
  return r;
}
bytes S(const std::string& s) { return bytes(s.begin(), s.end()); }

// Compresses with the engine's codec into a buffer of exactly `cap` bytes
// (so that the sanitizer sees any write beyond it).
bytes compress(const bytes& in, uint32_t cap) {
  bytes out(cap);
  const uint32_t r = tool::lzf_compress(in.data(), uint32_t(in.size()), out.data(), cap);
  out.resize(r);
  return out;
}

TEST(Lzf, CompressesKnownVectors) {
  struct row {
    bytes in;
    uint32_t cap;
    bytes want;
  } rows[] = {
      {S("abc"), 10, B({0x02, 0x61, 0x62, 0x63})},
      {S("abcabcabcabc"), 26, B({0x03, 0x61, 0x62, 0x63, 0x61, 0x80, 0x02, 0x01, 0x62, 0x63})},
      {bytes(20, 0x61), 40, B({0x01, 0x61, 0x61, 0xE0, 0x07, 0x00, 0x01, 0x61, 0x61})},
      {S("a"), 1, {}},  // 00 61 needs two bytes and the slack byte
      {S("a"), 3, B({0x00, 0x61})},
      {{}, 16, {}},
  };
  for (const row& r : rows) EXPECT_EQ(compress(r.in, r.cap), r.want) << std::string(r.in.begin(), r.in.end());
}

TEST(Lzf, CompressNeverFillsTheCapacity) {
  // A result of r bytes needs a capacity of at least r + 1.
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    const bytes in = seed % 2 ? archive_test::text_bytes(3000, seed) : archive_test::mixed_bytes(3000, seed);
    const bytes full = compress(in, 5000);
    ASSERT_GT(full.size(), 0u);
    EXPECT_EQ(compress(in, uint32_t(full.size()) + 1), full);
    EXPECT_TRUE(compress(in, uint32_t(full.size())).empty());
    EXPECT_TRUE(compress(in, uint32_t(full.size()) / 2).empty());
  }
  // Incompressible input: literal runs of 32 cost 33 bytes.
  const bytes noise = archive_test::random_bytes(64, 9);
  EXPECT_EQ(compress(noise, 67).size(), 66u);
  EXPECT_TRUE(compress(noise, 66).empty());
}

TEST(Lzf, DecompressFailures) {
  bytes out(10);
  struct row {
    bytes in;
    uint32_t cap;
    int err;
  } rows[] = {
      {B({0x20, 0x07}), 10, EINVAL},                  // a reference into an empty output
      {B({0x00, 0x61, 0x20, 0x01}), 10, EINVAL},      // distance 2 with one byte produced
      {B({0x02, 0x61, 0x62}), 10, EINVAL},            // literal run cut off by the end
      {B({0x00, 0x61, 0xE0}), 10, EINVAL},            // long reference without its length byte
      {B({0x00, 0x61, 0x20}), 10, EINVAL},            // reference without its offset byte
      {B({0x03, 0x61, 0x62, 0x63, 0x64}), 3, E2BIG},  // literal run longer than the output
      {B({0x00, 0x61, 0x40, 0x00}), 4, E2BIG},        // reference of 4 bytes after 1 with room for 4
  };
  for (const row& r : rows) {
    std::fill(out.begin(), out.end(), 0);
    errno = 0;
    bytes exact(r.cap);
    EXPECT_EQ(tool::lzf_decompress(r.in.data(), uint32_t(r.in.size()), exact.data(), r.cap), 0u);
    EXPECT_EQ(errno, r.err);
    // The walk that writes nothing fails the same way.
    errno = 0;
    EXPECT_EQ(tool::lzf_decoded_length(r.in.data(), uint32_t(r.in.size()), r.cap), 0u);
    EXPECT_EQ(errno, r.err);
  }
  // Bytes produced before the failing token stay in the output.
  bytes part(3);
  const bytes block = B({0x00, 0x61, 0x40, 0x00});
  EXPECT_EQ(tool::lzf_decompress(block.data(), 4, part.data(), 3), 0u);
  EXPECT_EQ(part[0], 0x61);
  EXPECT_EQ(tool::lzf_decompress(block.data(), 0, part.data(), 3), 0u);
}

TEST(Lzf, DecompressStopsWhenTheOutputIsFull) {
  // Overlapping references repeat; decoding stops at a full output even
  // with input left.
  const bytes block = B({0x01, 0x61, 0x62, 0xE0, 0x07, 0x01, 0x00, 0x7A});
  bytes out(18);
  EXPECT_EQ(tool::lzf_decompress(block.data(), uint32_t(block.size()), out.data(), 18), 18u);
  EXPECT_EQ(std::string(out.begin(), out.end()), "ababababababababab");
  bytes more(19);
  EXPECT_EQ(tool::lzf_decompress(block.data(), uint32_t(block.size()), more.data(), 19), 19u);
  EXPECT_EQ(more[18], 'z');
  for (uint32_t cap : {18u, 19u, 40u}) EXPECT_EQ(tool::lzf_decoded_length(block.data(), 8, cap), cap < 19 ? cap : 19u);
}

std::vector<bytes> corpus() {
  std::vector<bytes> c;
  const size_t sizes[] = {1, 2, 3, 4, 5, 31, 32, 33, 64, 263, 264, 265, 1000, 8191, 8192, 8193, 65536, 200003};
  uint64_t seed = 100;
  for (size_t n : sizes) {
    c.push_back(archive_test::text_bytes(n, ++seed));
    c.push_back(archive_test::random_bytes(n, ++seed));
    c.push_back(archive_test::mixed_bytes(n, ++seed));
    c.push_back(bytes(n, uint8_t(seed)));
  }
  // Long-distance repeats: a block repeated at distances around the window.
  for (size_t dist : {8190, 8191, 8192, 8193, 8194}) {
    bytes b = archive_test::random_bytes(dist, ++seed);
    const bytes copy(b.begin(), b.begin() + 300);
    b.insert(b.end(), copy.begin(), copy.end());
    c.push_back(b);
  }
  return c;
}

// The packed bytes decide every archive: the whole corpus compresses to the
// same bytes as it always has (a digest of each result's length and bytes).
TEST(Lzf, CompressedBytesStayTheSame) {
  uint64_t h = 14695981039346656037ull;  // FNV-1a, 64 bits
  auto mix = [&h](uint8_t b) { h = (h ^ b) * 1099511628211ull; };
  for (const bytes& in : corpus()) {
    const uint32_t n = uint32_t(in.size());
    const bytes out = compress(in, n + n / 2 + 64);
    const uint32_t r = uint32_t(out.size());
    for (int i = 0; i < 4; ++i) mix(uint8_t(r >> (8 * i)));
    for (uint8_t b : out) mix(b);
  }
  EXPECT_EQ(h, 0x309fd4dbfb76981dull);
}

// The position table outlives a call: what earlier calls, or calls of other
// threads, left in it never changes a result.
TEST(Lzf, EarlierCallsDoNotChangeTheResult) {
  const bytes a = archive_test::text_bytes(20000, 1), b = archive_test::mixed_bytes(70000, 2);
  const bytes first = compress(a, 40000);
  // The same input again, and after other inputs (also one holding a's
  // text further on, whose positions lie beyond a's).
  bytes ab = b;
  ab.insert(ab.end(), a.begin(), a.end());
  EXPECT_EQ(compress(a, 40000), first);
  compress(b, 110000);
  compress(ab, 140000);
  EXPECT_EQ(compress(a, 40000), first);
  // A failed call (no room) leaves nothing behind either.
  EXPECT_TRUE(compress(b, 100).empty());
  EXPECT_EQ(compress(a, 40000), first);
  // A fresh thread starts with a table of its own.
  bytes other;
  std::thread t([&] { other = compress(a, 40000); });
  t.join();
  EXPECT_EQ(other, first);
}

TEST(Lzf, CrossDecompressesWithLiblzf) {
  for (const bytes& in : corpus()) {
    const uint32_t n = uint32_t(in.size());
    const uint32_t cap = n + n / 2 + 64;
    SCOPED_TRACE(n);

    // Ours -> theirs.
    const bytes ours = compress(in, cap);
    ASSERT_GT(ours.size(), 0u);
    bytes back(n);
    ASSERT_EQ(::lzf_decompress(ours.data(), unsigned(ours.size()), back.data(), n), n);
    EXPECT_EQ(back, in);
    // And ours -> ours.
    bytes again(n);
    ASSERT_EQ(tool::lzf_decompress(ours.data(), uint32_t(ours.size()), again.data(), n), n);
    EXPECT_EQ(again, in);
    // The length walk agrees, with room to spare and with one byte short.
    EXPECT_EQ(tool::lzf_decoded_length(ours.data(), uint32_t(ours.size()), n + 7), n);
    bytes one_short(n - 1 ? n - 1 : 1);
    EXPECT_EQ(tool::lzf_decoded_length(ours.data(), uint32_t(ours.size()), n - 1),
              tool::lzf_decompress(ours.data(), uint32_t(ours.size()), one_short.data(), n - 1));

    // Theirs -> ours.
    bytes theirs(cap);
    const unsigned t = ::lzf_compress(in.data(), n, theirs.data(), cap);
    ASSERT_GT(t, 0u);
    bytes mine(n);
    ASSERT_EQ(tool::lzf_decompress(theirs.data(), t, mine.data(), n), n);
    EXPECT_EQ(mine, in);
    // A buffer one byte short fails at the token that overflows, unless
    // the tokens before the last one fill it exactly.
    if (n > 1) {
      bytes short_out(n - 1);
      errno = 0;
      const uint32_t r = tool::lzf_decompress(theirs.data(), t, short_out.data(), n - 1);
      if (r == 0)
        EXPECT_EQ(errno, E2BIG);
      else
        EXPECT_EQ(r, n - 1);
    }
  }
}

}  // namespace
