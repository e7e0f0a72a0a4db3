/*
 * Checks the memory output streams, which append what they are given to an array owned by the
 * caller, so that the array can be read between writes.
 */
#include "engine/tool/tl_streams.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/report_recorder.h"

namespace {

TEST(MemStream, AppendsRunsToItsArray) {
  tool::array<char> out;
  out.push("x", 1);
  tool::mem_stream_o<char> s(out);
  tool::stream_o<char>& base = s;
  EXPECT_TRUE(base.write("", 0));
  // Writing nothing succeeds and leaves the "x" that the array held before the stream was made.
  EXPECT_EQ(out.size(), 1);
  EXPECT_TRUE(base.put('a'));
  EXPECT_TRUE(base.put('b'));
  EXPECT_EQ(std::string(out.head(), size_t(out.size())), "xab");
  EXPECT_TRUE(s.write(tool::make_slice("cde")));
  EXPECT_TRUE(s.write(tool::slice<char>()));
  EXPECT_EQ(std::string(out.head(), size_t(out.size())), "xabcde");

  tool::array<char16_t> wide;
  tool::mem_stream_o<char16_t> ws(wide);
  ws.write(tool::make_slice(u"\u00e9t\u00e9"));
  ws.put(u'!');
  EXPECT_EQ(std::u16string(wide.head(), size_t(wide.size())), u"\u00e9t\u00e9!");

  tool::array<unsigned char> bytes;
  tool::mem_stream_o<unsigned char> bs(bytes);
  const unsigned char raw[3] = {0, 0xFF, 7};
  EXPECT_TRUE(bs.write(raw, 3));
  EXPECT_EQ(bytes.size(), 3);
  EXPECT_EQ(bytes[1], 0xFF);
}

TEST(MemStream, AFailedGrowthIsNotReportedAsSuccess) {
  tool::array<char> out;
  tool::mem_stream_o<char> s(out);
  dravin_test::report_recorder rec;
  // The count far exceeds the three characters behind the pointer, so the write has to fail before
  // it copies anything.
  EXPECT_FALSE(s.write("abc", 0xFFFFFFFFu));
  EXPECT_TRUE(rec.only("d"));
  EXPECT_EQ(out.size(), 0);
}

}  // namespace
