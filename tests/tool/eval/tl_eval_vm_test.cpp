// The expression language's machine and built-ins, run against a fake host.
#include "engine/tool/eval/tl_eval_vm.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "engine/tool/eval/tl_eval_builtins.h"
#include "tests/tool/eval/eval_test_support.h"

using namespace tool::eval;
using eval_test::describe;
using eval_test::evaluate;
using eval_test::fake_host;
using eval_test::outcome;
using tool::value;

namespace {

// A host with a child object "e" (attributes, properties, states), a
// style variable "gap" and an array value "arr".
struct host_fixture {
  tool::handle<fake_host> host{new fake_host()};
  tool::handle<fake_host> child{new fake_host()};
  host_fixture() {
    host->globals[u"e"] = value::make_object(child);
    host->globals[u"one"] = value(1);
    host->globals[u"arr"] = value::make_array(2);
    host->variables[u"gap"] = value::make_length(4, value::px);
    child->attributes[u"a"] = value(u"attr");
    child->properties[u"p"] = value(7);
    child->states[u"hover"] = value(true);
  }
};

struct value_case {
  const char16_t* text;
  const char* expected;  // describe() of the accumulator
};

void expect_values(std::initializer_list<value_case> cases) {
  for (const value_case& c : cases) {
    host_fixture f;
    const outcome o = evaluate(c.text, f.host);
    const std::string text = tool::string(tool::ustring(c.text).chars()).c_str();
    EXPECT_EQ(o.code, 0) << text << ": " << tool::string(tool::ustring(o.message.c_str()).chars()).c_str();
    EXPECT_EQ(describe(o.acc), c.expected) << text;
  }
}

}  // namespace

TEST(EvalMachine, Arithmetic) {
  expect_values({
      {u"1 + 2", "int:3"},
      // "/" and "%" take a whole product on their right.
      {u"8 / 2 * 2", "int:2"},
      {u"2 * 8 / 2", "int:8"},
      {u"2 ^ 3 ^ 2", "int:512"},
      {u"2 ^ 10", "int:1024"},
      {u"2 ^ 0.5", "float:1.414214"},
      {u"7 % 3", "int:1"},
      {u"7.5 % 2", "float:1.5"},
      {u"1 + 2.5", "float:3.5"},
      {u"7 / 2", "int:3"},
      {u"-7 / 2", "int:-3"},
      // A zero divisor gives undefined in every form.
      {u"1 / 0", "undefined"},
      {u"1 % 0", "undefined"},
      {u"1.5 / 0", "undefined"},
      {u"10px / 0", "undefined"},
      // Strings win the addition; then floats, lengths, ints, texts.
      {u"\"a\" + 1", "string:a1"},
      {u"1 + \"a\"", "string:1a"},
      {u"true - 1", "int:0"},
      {u"true + true", "string:truetrue"},
      // Length arithmetic goes through the host's pixels (16 per em) and
      // gives pixels.
      {u"10px / 2", "length:5ppx"},
      {u"10px + 1em", "length:26ppx"},
      {u"10px - 4", "length:6ppx"},
      {u"3 * 2em", "length:96ppx"},
      {u"10px % 3", "length:1ppx"},
      {u"-10px", "length:-10ppx"},
      {u"-2.5", "float:-2.5"},
      {u"-\"a\"", "undefined"},
      // Integer overflow wraps; INT_MIN / -1 and % -1 are defined; powers
      // beyond 32 bits saturate.
      {u"2147483647 + 1", "int:-2147483648"},
      {u"65536 * 65536", "int:0"},
      {u"(-2147483647 - 1) / -1", "int:-2147483648"},
      {u"(-2147483647 - 1) % -1", "int:0"},
      {u"-(-2147483647 - 1)", "int:-2147483648"},
      {u"2 ^ 40", "int:2147483647"},
      {u"-2 ^ 41", "int:-2147483648"},
      {u"6 | 1", "int:7"},
      {u"6 & 3", "int:2"},
      {u"1..3", "range:1..3"},
  });
}

TEST(EvalMachine, ComparisonsAndLogic) {
  expect_values({
      {u"1 < 2", "bool:true"},
      {u"2 <= 1", "bool:false"},
      {u"2 == 2.0", "bool:true"},
      {u"1 != 1", "bool:false"},
      // Comparisons with undefined (null yields undefined) are undefined.
      {u"null < 1", "undefined"},
      {u"nothing == 1", "undefined"},
      // Texts by UTF-16 units; a proper prefix sorts first.
      {u"\"a\" < \"b\"", "bool:true"},
      {u"\"ab\" < \"a\"", "bool:false"},
      {u"\"a\" < \"ab\"", "bool:true"},
      {u"\"a\" == \"a\"", "bool:true"},
      {u"true == true", "bool:true"},
      {u"true < 2", "bool:true"},
      {u"\"hello\" like \"h*o\"", "bool:true"},
      {u"\"abc\" like \"a?d\"", "bool:false"},
      {u"\"a1\" like \"a#\"", "bool:true"},
      // The deciding operand is the value.
      {u"0 || 5", "int:5"},
      {u"0 or 0.0", "float:0.0"},
      {u"0 && 5", "int:0"},
      {u"3 and 4", "int:4"},
      {u"nothing or 2", "int:2"},
      {u"!0", "bool:true"},
      {u"!\"\"", "bool:true"},
      {u"!\"a\"", "bool:false"},
      {u"!null", "bool:true"},
      {u"1 ? 2 # 3", "int:2"},
      {u"0 ? 2 # 3", "int:3"},
      {u"0 ? 2", "int:0"},
      // An empty string is true for jumps (not for "!").
      {u"\"\" ? 1 # 2", "int:1"},
      {u"e ? 1 # 2", "int:1"},
      {u"c ? x = 1 # (x = 2), x", "int:2"},
      {u"1 ? x = 1 # (x = 2), x", "int:1"},
  });
}

TEST(EvalMachine, HostMembersAndNames) {
  expect_values({
      {u"one", "int:1"},
      {u"nothing", "undefined"},
      {u"e.p", "int:7"},
      {u"e::a", "string:attr"},
      {u"e:hover", "bool:true"},
      {u"e.p = 9, e.p", "int:9"},
      {u"e::b = \"x\", e::b", "string:x"},
      {u"e:focus = true, e:focus", "bool:true"},
      {u"self.p = 3", "int:3"},
      {u"add(2, 3)", "int:5"},
      {u"$t(a<1 + 2>b(c))", "string:[a3b(c)]"},
      {u"(5).foo()", "null"},
      {u"x = 3, return x * 2, 99", "int:6"},
      {u"()", "undefined"},
      {u"null", "undefined"},
      {u"url(x.png)", "url:x.png"},
      // A program that makes no value leaves the root function.
      {u";", "function"},
  });
}

TEST(EvalMachine, FunctionsAndClosures) {
  expect_values({
      {u"f = @(x) x * 2, f(21)", "int:42"},
      // Closures over outer frames outlive the call that made them.
      {u"mk = @(n) @(m) n + m, add5 = mk(5), add5(3)", "int:8"},
      {u"n = 0, inc = @() n = n + 1, inc(), inc(), n", "int:2"},
      {u"mk = @(n) (get = @() n, set = @(v) n = v, set), s = mk(1), s(5)", "int:5"},
      // Missing arguments are undefined; extra ones are dropped.
      {u"f = @(a, b) b, f(1)", "undefined"},
      {u"f = @(a) a, f(1, 2, 3)", "int:1"},
      // A function reaches itself through a variable declared before it.
      {u"f = 0, f = @(n) n < 1 ? 0 # n + f(n - 1), f(100)", "int:5050"},
      {u"f = @() (return 1, 2), f()", "int:1"},
  });
}

TEST(EvalMachine, Enumeration) {
  expect_values({
      {u"s = 0, 1..3 -> @(i) s = s + i, s", "int:6"},
      // cancel stops the walk after the call that answered it.
      {u"s = 0, 1..10 -> @(i) (s = s + i, i == 3 ? cancel # 0), s", "int:6"},
      {u"s = \"\", \"ab\" -> @(c) s = s + c, s", "string:9798"},
      {u"n = 0, 3..1 -> @(i) n = 1, n", "int:0"},
      {u"g = @(i) i * 2, 1..2 -> g", "int:4"},
      // A function without parameters takes no argument.
      {u"k = 0, 1..4 -> @() k = k + 1, k", "int:4"},
      // Each call keeps a closure over its own frame (a cycle); the machine
      // frees them as it goes, and all of them at the end.
      {u"s = 0, 1..2000 -> @(i) (g = @() i, s = s + g()), s", "int:2001000"},
  });
  // Host objects: cancel tells the object to stop offering.
  host_fixture f;
  f.host->items = {value(1), value(2), value(3), value(4)};
  outcome o = evaluate(u"s = 0, self -> @(i) (s = s + i, i == 2 ? cancel # 0), s", f.host);
  EXPECT_EQ(describe(o.acc), "int:3");
  EXPECT_EQ(f.host->offered, 2);
  o = evaluate(u"self -> @(i) i", f.host);
  EXPECT_EQ(describe(o.acc), "bool:true");
  EXPECT_EQ(f.host->offered, 4);
  // A walk up to INT_MAX ends: two calls, then done.
  o = evaluate(u"2147483646..2147483647 -> @(i) log(i)", f.host);
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(f.host->log, (std::vector<std::u16string>{u"2147483646", u"2147483647"}));
}

TEST(EvalMachine, BuiltinFunctions) {
  expect_values({
      {u"int(2.9)", "int:2"},
      {u"int(-2.9)", "int:-2"},
      {u"int(2em)", "int:32"},
      {u"int()", "int:0"},
      {u"int(\"12\")", "int:12"},
      {u"float(2)", "float:2.0"},
      {u"float()", "float:0.0"},
      {u"min()", "undefined"},
      {u"max(1, 2.5, 2)", "float:2.5"},
      {u"min(3, 1, 2)", "int:1"},
      {u"min(\"b\", \"a\")", "string:a"},
      {u"max(2, 2.0)", "int:2"},
      {u"limit(15, 0, 10)", "int:10"},
      {u"limit(-1, 0, 10)", "int:0"},
      {u"limit(5, 7)", "int:7"},
      {u"rgb(255, 0, 0)", "color:0x000000ff"},
      {u"rgb(256, 1, 2)", "color:0x00020100"},
      {u"rgba(0, 0, 255, 0.5)", "color:0x80ff0000"},
      {u"rgba(0, 0, 0, 7)", "color:0x00000000"},
      {u"pixels(10px)", "int:10"},
      {u"pixels(\"a\")", "int:0"},
      {u"pixels(1cm)", "int:0"},
      {u"pixels()", "int:0"},
      // var(): the variable, or the second argument when it is missing.
      {u"var(--gap)", "length:4px"},
      {u"var(gap, 1)", "length:4px"},
      {u"length(--nope)", "null"},
      {u"color(--nope, 7)", "int:7"},
  });
}

TEST(EvalMachine, StringMembers) {
  expect_values({
      {u"\"Hello\".substr(-3)", "string:llo"},
      {u"\"Hello\".substr(1, 10)", "string:"},
      {u"\"Hello\".substr(1, 3)", "string:ell"},
      {u"\"Hello\".substr()", "string:Hello"},
      {u"\"Hello\".substr(-9)", "string:"},
      {u"\"Hello\".substr(5)", "string:"},
      {u"\"abc\"::length", "int:3"},
      {u"\"abc\".length", "int:3"},
      {u"\"a\u00c4\".toUpper()", "string:A\u00c4"},
      {u"\"\u00c4B\".toLower()", "string:\u00e4b"},
      {u"\"a\".compare(\"A\", true)", "int:0"},
      {u"\"a\".compare(\"b\")", "int:-1"},
      {u"\"b\".compare(\"a\")", "int:1"},
      {u"\"a b#\".toUrl()", "url:a%20b%23"},
  });
}

// Runtime errors: code, message and line; the conduit's URL travels with
// them.
TEST(EvalMachine, RuntimeErrors) {
  const struct {
    const char16_t* text;
    int code;
    const char16_t* message;
  } cases[] = {
      {u"true - false", RE_NOT_A_NUMBER, u"is not a number"},
      {u"\"a\" * \"b\"", RE_NOT_A_NUMBER, u"is not a number"},
      {u"nothing.b", RE_PROPERTY_ON_NULL, u"attempt to get/set property 'b' on null"},
      {u"nothing::b", RE_ATTRIBUTE_ON_NULL, u"attempt to get/set attribute 'b' on null"},
      {u"nothing:b", RE_STATE_ON_NULL, u"attempt to get/set state 'b' on null"},
      {u"nothing.b = 1", RE_PROPERTY_ON_NULL, u"attempt to get/set property 'b' on null"},
      {u"e.zz", RE_ATTRIBUTE_NOT_FOUND, u"attribute 'zz' not found"},
      {u"e::zz", RE_ATTRIBUTE_NOT_FOUND, u"attribute 'zz' not found"},
      {u"e:zz", RE_STATE_NOT_FOUND, u"state flag 'zz' not found"},
      {u"\"abc\"::zz", RE_ATTRIBUTE_NOT_FOUND, u"attribute 'zz' not found"},
      {u"\"abc\"::length = 1", RE_ATTRIBUTE_READ_ONLY, u"attribute 'length' not found or is read only"},
      {u"one.x = 1", RE_ATTRIBUTE_READ_ONLY, u"attribute 'x' not found or is read only"},
      {u"\"abc\".foo()", RE_FUNCTION_NOT_FOUND, u"function 'foo' not found"},
      {u"\"abc\".compare(1)", RE_FUNCTION_NOT_FOUND, u"function 'compare' not found"},
      {u"nothing()", RE_FUNCTION_NOT_FOUND, u"function 'nothing' not found"},
      {u"e.p()", RE_FUNCTION_NOT_FOUND, u"function 'p' not found"},
      {u"5 -> @(x) x", RE_NOT_ENUMERABLE, u"left side is not enumerable"},
      {u"arr -> @(x) x", RE_NOT_ENUMERABLE, u"left side is not enumerable"},
      {u"g = 5, 1..2 -> g", RE_NOT_A_FUNCTION, u"is not a function"},
      {u"limit(1)", RE_WRONG_ARGUMENTS, u"wrong number of arguments"},
      {u"rgb(1, 2)", RE_WRONG_ARGUMENTS, u"wrong number of arguments"},
      {u"var()", RE_WRONG_ARGUMENTS, u"wrong number of arguments"},
      {u"1cm + 1px", RE_BAD_LENGTH, u"bad length unit value"},
      {u"-1cm", RE_BAD_LENGTH, u"bad length unit value"},
      // A function that calls itself, directly or through walks, ends in an
      // error instead of exhausting the stack.
      {u"f = 0, f = @(n) f(n + 1), f(0)", RE_TOO_DEEP, u"calls nested too deeply"},
      {u"f = 0, f = @(n) (1..1 -> @(i) f(n)), f(0)", RE_TOO_DEEP, u"calls nested too deeply"},
      {u"f = 0, f = @(n) (\"a\" -> f), f(0)", RE_TOO_DEEP, u"calls nested too deeply"},
      // Work that grows exponentially, or a walk too long, ends when the
      // evaluation passes its budget of steps, in a shallow call chain too.
      {u"f = 0, f = @(n) n ? f(n - 1) + f(n - 1) # 1, f(60)", RE_TOO_LONG, u"evaluation ran too long"},
      {u"s = 0, 1..2000000000 -> @(i) s = s + i, s", RE_TOO_LONG, u"evaluation ran too long"},
  };
  for (const auto& c : cases) {
    host_fixture f;
    const outcome o = evaluate(c.text, f.host);
    const std::string text = tool::string(tool::ustring(c.text).chars()).c_str();
    EXPECT_TRUE(o.compiled) << text;
    EXPECT_EQ(o.code, c.code) << text;
    EXPECT_EQ(o.message, c.message) << text;
    EXPECT_EQ(o.url, "test.css") << text;
  }
  // Refused stores of a read-only host.
  host_fixture f;
  f.child->writable = false;
  EXPECT_EQ(evaluate(u"e.p = 1", f.host).code, RE_ATTRIBUTE_READ_ONLY);
  EXPECT_EQ(evaluate(u"e:hover = 1", f.host).message, u"state flag 'hover' not found or is read only");
  // The line of the failing instruction, counted from 1.
  EXPECT_EQ(evaluate(u"a = 1,\n\nnothing.c", f.host).line, 3);
}

TEST(EvalMachine, RunsWithoutHostsAndCode) {
  // No environment: names and the environment are undefined, and a call
  // on undefined is taken as done, giving null.
  EXPECT_EQ(describe(evaluate(u"x").acc), "undefined");
  EXPECT_EQ(describe(evaluate(u"self").acc), "undefined");
  EXPECT_EQ(describe(evaluate(u"int(1)").acc), "null");
  // An empty conduit does not run.
  tool::handle<conduit> c(new conduit());
  vm m(c, nullptr, nullptr);
  EXPECT_FALSE(m.run());
  EXPECT_TRUE(m.acc.is_undefined());
  EXPECT_FALSE(c->result);
}

TEST(EvalMachine, ExpressionListsTakeTheFirstTrueAlternative) {
  host_fixture f;
  f.host->globals[u"screen"] = value(false);
  f.host->globals[u"print"] = value(true);
  outcome o = evaluate(u"screen, print", f.host, true);
  EXPECT_TRUE(o.ran);
  EXPECT_EQ(describe(o.acc), "bool:true");
  f.host->globals[u"print"] = value(0);
  EXPECT_EQ(describe(evaluate(u"screen, print", f.host, true).acc), "int:0");
  f.host->globals[u"screen"] = value(3);
  EXPECT_EQ(describe(evaluate(u"screen, print", f.host, true).acc), "int:3");
}

TEST(EvalMachine, NativeCallsAndReruns) {
  host_fixture f;
  tool::handle<conduit> c = eval_test::compile(u"f = @(a, b) a * 10 + b");
  vm m(c, f.host, nullptr);
  ASSERT_TRUE(m.run());
  ASSERT_TRUE(is_func_ref(m.acc));
  const value fn = m.acc;
  const value args[] = {value(4), value(2)};
  value r;
  EXPECT_EQ(describe(m.call(r, fn, 2, args)), "int:42");
  EXPECT_EQ(m.frame_count(), 0);
  // A run again starts afresh.
  ASSERT_TRUE(m.run());
  EXPECT_TRUE(is_func_ref(m.acc));
}
