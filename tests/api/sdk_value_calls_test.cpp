// The C++ layer's script calls over dravin::value, against a window's
// document: arguments and results cross as owned values, a thrown error is
// a failure whose value carries the message, and a missing variable is
// found-nothing.
#include <gtest/gtest.h>

#include "sdk/include/dravin_x_value.h"
#include "tests/support/api_fixture.h"

namespace {

using dravin::value;
using dravin_test::api_page;

TEST(SdkValueCalls, FunctionsEvalAndVariablesThroughValues) {
  api_page p("<html></html>");
  {
    // The page is registered under its file URL and loaded by path below. Its global `seen`
    // outlives the call to pair(), which lets a later eval inspect the arguments.
    p.v->resources["file:///app/calls.htm"] =
        "<html><script>var seen = null;"
        "function pair(a, b) { seen = [a, b]; return {sum: a + b.length, b: b} }"
        "function fails() { throw new Error('no way') }</script></html>";
    ASSERT_EQ(p.api->api_load_file(p.w, u"/app/calls.htm"), 1);

    value result;
    // pair(40, "ab") adds the text's length to the number, 40 + 2 = 42, so the sum is right only
    // if both arguments arrive in order and with their own types.
    ASSERT_TRUE(dravin::call_function(p.w, "pair", {value::integer(40), value::string(u"ab")}, result));
    value sum, b;
    int32_t i = 0;
    EXPECT_EQ(result.item(value::string(u"sum"), sum), uint32_t(DV_VALUE_OK));
    EXPECT_EQ(sum.get(i), uint32_t(DV_VALUE_OK));
    EXPECT_EQ(i, 42);
    EXPECT_EQ(result.item(value::string(u"b"), b), uint32_t(DV_VALUE_OK));
    EXPECT_EQ(b.to_text(), u"ab");

    value error;
    EXPECT_FALSE(dravin::call_function(p.w, "fails", {}, error)) << "a throw is a failure";
    EXPECT_NE(error.to_text().find(u"no way"), std::u16string::npos) << "and the value carries the message";
    EXPECT_FALSE(dravin::call_function(p.w, "nothing_of_that_name", {}, error));

    value typed;
    // Reads what pair() stored: seen[1] is "ab", and typeof shows that the script received a real
    // string.
    ASSERT_TRUE(dravin::eval(p.w, u"typeof seen[1]", typed));
    EXPECT_EQ(typed.to_text(), u"string");
    value thrown;
    EXPECT_FALSE(dravin::eval(p.w, u"null.x", thrown));

    EXPECT_EQ(dravin::set_variable(p.w, "fromHost", value::number(0.5)), int32_t(DV_OK));
    value read;
    EXPECT_EQ(dravin::get_variable(p.w, "fromHost", read), int32_t(DV_OK));
    double d = 0;
    EXPECT_EQ(read.get(d), uint32_t(DV_VALUE_OK));
    EXPECT_EQ(d, 0.5);
    // Starts out holding an integer, so the call is given a value already in use; only the
    // returned code is checked.
    value missing = value::integer(9);
    EXPECT_EQ(dravin::get_variable(p.w, "noSuchVariable", missing), int32_t(DV_FAILED));
  }
  // Runs after the inner block has closed, when the values declared there are destroyed, and while
  // the page still exists.
  p.v->run_posted_functors();
}

}  // namespace
