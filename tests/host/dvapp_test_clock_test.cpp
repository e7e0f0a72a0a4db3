// dvapp's test clock: which arguments install it, and what the views'
// clock reads as the harness writes its file.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/html/view/html_view_clock.h"
#include "host/dvapp_test_clock.h"
#include "tests/support/files.h"

namespace {

// The strings are taken by value so that data() gives writable characters, and they outlive the
// call. The array gets no closing null pointer, so its length is known only from the count passed.
bool installs(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  return dravin::install_test_clock(int(argv.size()), argv.data());
}

TEST(DvappTestClock, TheClockReadsTheFileAndNeverGoesBack) {
  // Arguments that install nothing leave the system clock in place.
  EXPECT_FALSE(installs({"dvapp", "page.htm"}));
  EXPECT_FALSE(installs({"dvapp", "--test-clock="})) << "an empty path";
  EXPECT_FALSE(installs({"--test-clock=/tmp/x"})) << "argument 0 is the program";
  EXPECT_FALSE(installs({"dvapp", "--test-clock", "/tmp/x"})) << "the path belongs in the argument";

  const std::string file = dravin_test::temp_dir("dvapp_clock") + "/clock";
  ASSERT_TRUE(installs({"dvapp", "page.htm", "--test-clock=" + file}));
  EXPECT_EQ(html::view_clock_now(), 0u) << "no file yet: 0";
  struct row {
    const char* text;  // null: the file is removed
    uint64_t reads;
    const char* why;
  } rows[] = {
      {"1000\n", 1000, "the number written"},
      {"1250", 1250, "a later moment"},
      {"abc", 1250, "not a number: the last reading stays"},
      {"", 1250, "an empty file too"},
      {"900", 1250, "a smaller number: the clock never goes back"},
      {"2000ms", 2000, "the leading digits"},
      {" 3000", 2000, "a number must start the file"},
      {nullptr, 2000, "a missing file keeps the last reading"},
      {"18446744073709551616", 2000, "one past the largest 64-bit number is refused"},
      {"4000000000000", 4000000000000u, "past 32 bits"},
  };
  // The rows run in order on one installed clock, and each expects what the rows before it left:
  // 1250 must survive "abc", the empty file and "900", so moving a row changes the readings
  // expected.
  for (const row& r : rows) {
    // Null and "" differ: null removes the file, "" leaves it with no bytes. The temporary stream
    // closes at the end of its statement, so the text is in the file before the clock is read.
    if (r.text)
      std::ofstream(file, std::ios::trunc) << r.text;
    else
      std::remove(file.c_str());
    EXPECT_EQ(html::view_clock_now(), r.reads) << r.why;
    EXPECT_EQ(html::view_clock_now(), r.reads) << "a second reading alike: " << r.why;
  }
  // The installed clock outlasts this test's locals, so it is taken out here; the last reading,
  // 4000000000000, would otherwise still come back below.
  html::set_view_clock(nullptr);
  EXPECT_NE(html::view_clock_now(), 4000000000000u) << "the system clock again";
}

}  // namespace
