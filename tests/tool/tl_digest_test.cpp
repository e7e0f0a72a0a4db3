/*
 * Compares the MD5 and CRC-32 functions with independent references: published vectors, the md5sum
 * program and zlib. MD5 is also compared with itself, hashed whole and in uneven pieces, because
 * the context has to carry a part-filled block from one update to the next. The order of calls is
 * init, updates, then final, which leaves the context zeroed. The md5sum test passes its data
 * through files in a temporary folder and is skipped where the program is missing.
 */
#include "engine/tool/tl_digest.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/tool/archive_test_support.h"

namespace {

std::string hex_of(const std::string& s) { return tool::md5_hex(tool::md5_of(s.data(), s.size())).c_str(); }

TEST(Md5, Rfc1321Vectors) {
  struct row {
    const char* in;
    const char* want;
  } rows[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const row& r : rows) EXPECT_EQ(hex_of(r.in), r.want) << r.in;
}

TEST(Md5, PiecewiseUpdatesAndPaddingBoundaries) {
  // Lengths around the 56- and 64-byte padding boundaries, hashed whole and
  // in uneven pieces, through the owner class and the plain functions.
  const std::vector<uint8_t> data = archive_test::random_bytes(1000, 5);
  // Padding adds one byte and an 8-byte length, so 55 bytes still fit one block (55 + 1 + 8 = 64)
  // while 56 need a second. 119 and 120 repeat this one block later.
  for (size_t n : {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 128, 999}) {
    const tool::md5_digest whole = tool::md5_of(data.data(), n);
    tool::md5 h;
    size_t at = 0, step = 1;
    while (at < n) {
      const size_t k = std::min(step, n - at);
      h.update(data.data() + at, k);
      at += k;
      // Gives steps of 1, 4, 13, 40, 54, 29 and so on, so updates start at changing places within
      // a block.
      step = step * 3 % 67 + 1;
    }
    EXPECT_TRUE(h.final() == whole) << n;
  }
  // Final wipes the context.
  tool::md5_context ctx;
  tool::md5_init(&ctx);
  tool::md5_update(&ctx, "abc", 3);
  uint8_t out[16];
  tool::md5_final(out, &ctx);
  const tool::md5_context zero{};
  EXPECT_EQ(std::memcmp(&ctx, &zero, sizeof ctx), 0);
}

TEST(Md5, AgreesWithMd5sum) {
  if (!archive_test::has_program("md5sum")) GTEST_SKIP() << "md5sum is not installed";
  archive_test::temp_dir dir;
  for (size_t n : {0, 3, 4096, 100001}) {
    const std::vector<uint8_t> data = archive_test::mixed_bytes(n, n + 1);
    const std::string file = dir / "in.bin";
    ASSERT_TRUE(archive_test::write_file(file, data));
    const std::string out = dir / "sum.txt";
    ASSERT_EQ(archive_test::run("md5sum " + file + " > " + out), 0);
    const std::vector<uint8_t> sum = archive_test::read_file(out);
    // Makes sure that the 32 hex digits taken below exist; md5sum prints the file name after them.
    ASSERT_GE(sum.size(), 32u);
    EXPECT_EQ(std::string(sum.begin(), sum.begin() + 32), tool::md5_hex(tool::md5_of(data.data(), n)).c_str());
  }
}

TEST(Crc32, CheckValueAndZlib) {
  const char* check = "123456789";
  EXPECT_EQ(tool::crc32(tool::slice<uint8_t>(reinterpret_cast<const uint8_t*>(check), 9)), 0xCBF43926u);
  // No input gives 0.
  EXPECT_EQ(tool::crc32(tool::slice<uint8_t>()), 0u);
  for (size_t n : {1, 2, 255, 256, 4097}) {
    const std::vector<uint8_t> data = archive_test::random_bytes(n, n);
    EXPECT_EQ(tool::crc32(tool::slice<uint8_t>(data.data(), uint32_t(n))), uint32_t(::crc32(0, data.data(), uInt(n))));
  }
}

}  // namespace
