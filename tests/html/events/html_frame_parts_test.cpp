// Frame parts: the names and numbers a "mouse-hit-test" answer may give.
#include "engine/html/events/html_frame_parts.h"

#include <gtest/gtest.h>

namespace {

TEST(FrameParts, NamesAndAnswers) {
  struct row {
    tool::value answer;
    int32_t code;
    const char* why;
  };
  const row rows[] = {
      {tool::value(u"caption"), 2, "a name"},
      {tool::value(2), 2, "the same part as a number"},
      {tool::value(u"Caption"), 0, "names are case-sensitive"},
      {tool::value(u"captions"), 0, "the whole text must match"},
      {tool::value(u""), 0, "the empty text names nothing"},
      {tool::value(2.0), 0, "only the integer kind is a number"},
      {tool::value(u"transparent"), -1, "the window below"},
      {tool::value(u"auto"), 18, "the caller works out the side"},
      {tool::value(u"close"), 20, "the last name of the table"},
      {tool::value(u"bottomright"), 17, "a corner"},
      {tool::value(true), 0, "another kind"},
      {tool::value(), 0, "undefined"},
  };
  for (const row& r : rows) EXPECT_EQ(html::frame_part_of(r.answer), r.code) << r.why;
}

}  // namespace
