// JSON: the text parser (strict and extended), JSON.parse with its
// reviver, and JSON.stringify with replacers, indentation, toJSON, cycles
// and the escaping of strings. Parsed text is checked against Python's json
// module where the dialects agree.
#include <cstdio>
#include <string>

#include "tests/jsengine/builtin_case_table.h"
#include "tests/support/programs.h"

namespace {

using jstest::script_case;

class json_test : public jstest::builtin_fixture {
 protected:
  // JS_ParseJSON2 of a text, answered as the stringify text of the result
  // or "!" and the error message.
  std::string parse_ext(const std::string& text, int flags) {
    JSValue v = JS_ParseJSON2(ctx, text.c_str(), text.size(), "<input>", flags);
    if (JS_IsException(v)) {
      JSValue exc = JS_GetException(ctx);
      JSValue msg = JS_GetPropertyStr(ctx, exc, "message");
      const char* s = JS_ToCString(ctx, msg);
      std::string r = std::string("!") + (s ? s : "?");
      JS_FreeCString(ctx, s);
      JS_FreeValue(ctx, msg);
      JS_FreeValue(ctx, exc);
      return r;
    }
    JSValue str = JS_JSONStringify(ctx, v, JS_UNDEFINED, JS_UNDEFINED);
    JS_FreeValue(ctx, v);
    const char* s = JS_ToCString(ctx, str);
    std::string r = s ? s : "?";
    JS_FreeCString(ctx, s);
    JS_FreeValue(ctx, str);
    return r;
  }
};

TEST_F(json_test, parse_edge_table) {
  const script_case cases[] = {
      {"JSON.parse('')", "!SyntaxError: unexpected end of input"},
      {"JSON.parse('[1,')", "!SyntaxError: unexpected end of input"},
      {"JSON.parse('1 2')", "!SyntaxError: unexpected data at the end"},
      {"JSON.parse('[1,]')", "!SyntaxError: unexpected token: ']'"},
      {"JSON.parse('{\"a\":1,}')", "!SyntaxError: expecting property name"},
      {"JSON.parse('{a:1}')", "!SyntaxError: expecting property name"},
      {"JSON.parse(\"{'a':1}\")", "!SyntaxError: expecting property name"},
      {"JSON.parse('{\"a\" 1}')", "!SyntaxError: expecting ':'"},
      {"JSON.parse('[1 2]')", "!SyntaxError: expecting ']'"},
      {"JSON.parse('01')", "!SyntaxError: unexpected token: '0'"},
      {"JSON.parse('+1')", "!SyntaxError: unexpected token: '+'"},
      {"JSON.parse('0x10')", "!SyntaxError: unexpected data at the end"},
      {"JSON.parse('nul')", "!SyntaxError: unexpected token: 'nul'"},
      {"JSON.parse('\"a\\tb\"')", "!SyntaxError: invalid character in a JSON string"},
      {"JSON.parse('\"\\\\1\"')", "!SyntaxError: malformed escape sequence in string literal"},
      {"JSON.parse('\"abc')", "!SyntaxError: unexpected end of string"},
      {"JSON.parse('\\u00e9')", "!SyntaxError: unexpected character"},
      {"JSON.parse('/* c */ 1')", "!SyntaxError: unexpected token: '/'"},
      {"JSON.parse('\\v1')", "!SyntaxError: unexpected token: '\v'"},
      // escapes and numbers JSON does not have, though script literals do
      {"JSON.parse('\"\\\\x41\"')", "!SyntaxError: malformed escape sequence in string literal"},
      {"JSON.parse('\"\\\\v\"')", "!SyntaxError: malformed escape sequence in string literal"},
      {"JSON.parse('\"\\\\a\"')", "!SyntaxError: malformed escape sequence in string literal"},
      {"JSON.parse('\"\\\\\\'\"')", "!SyntaxError: malformed escape sequence in string literal"},
      {"JSON.parse('\"\\\\u{41}\"')", "!SyntaxError: malformed escape sequence in string literal"},
      {"JSON.parse('\"\\\\u004\"')", "!SyntaxError: malformed escape sequence in string literal"},
      {"JSON.parse('1.')", "!SyntaxError: unexpected token: '1'"},
      {"JSON.parse('1.e5')", "!SyntaxError: unexpected token: '1'"},
      {"JSON.parse('-01')", "!SyntaxError: unexpected token: '-'"},
      {"JSON.parse('[1.]')", "!SyntaxError: unexpected token: '1'"},
      {"JSON.parse('1e')", "!SyntaxError: unexpected token: '1'"},
      {"JSON.stringify(JSON.parse('[\"\\\\u0041\\\\/\\\\b\\\\n\", -0.5e-1, 0, 1E+2]'))", "[\"A/\\b\\n\",-0.05,0,100]"},
      // values
      {"1 / JSON.parse('-0')", "-Infinity"},
      {"JSON.parse(' \\t\\r\\n[1.5e2, true, false, null, \"\\\\u0041\\\\/\\\\n\"]\\n').join('|')",
       "150|true|false||A/\n"},
      {"JSON.parse('\"\\u00e9\\u2028\"').length", "2"},
      {"JSON.parse('{\"a\":1,\"a\":2}').a", "2"},
      {"Object.keys(JSON.parse('{\"b\":1,\"a\":2,\"1\":3}')).join()", "1,b,a"},
      {"JSON.parse(12)", "12"},
      {"JSON.parse({toString: function() { return '[7]'; }})[0]", "7"},
      // the reviver
      {"JSON.stringify(JSON.parse('{\"a\":1,\"b\":2}', function(k, v) { return k === 'a' ? undefined : v; }))",
       "{\"b\":2}"},
      {"var seen = []; JSON.parse('{\"x\":[1,{\"y\":2}],\"z\":3}', function(k, v) {"
       " seen.push(k + (this === undefined ? '' : ':' + typeof this)); return v; }); seen.join(' ')",
       "0:object y:object 1:object x:object z:object :object"},
      {"JSON.parse('[1,2]', function(k, v) { return typeof v === 'number' ? v * 10 : v; }).join()", "10,20"},
      {"JSON.parse('1', function() { throw new TypeError('from reviver'); })", "!TypeError: from reviver"},
      {"JSON.parse('[5]', 'not a function')[0]", "5"},
  };
  run_cases(cases);
}

TEST_F(json_test, deep_nesting_fails_cleanly_both_ways) {
  std::string deep(100000, '[');
  EXPECT_EQ(parse_ext(deep, 0), "!stack overflow");
  EXPECT_EQ(value("var o = {}; for (var i = 0; i < 20000; i++) o = {a: [o]}; JSON.stringify(o)"),
            "!InternalError: stack overflow");
}

TEST_F(json_test, extended_mode) {
  // accepted only in the extended mode
  const char* const ext_only[][2] = {
      {"[1,]", "[1]"},
      {"{a:1, $b_2:2,}", "{\"a\":1,\"$b_2\":2}"},
      {"{'a':'x\"y'}", "{\"a\":\"x\\\"y\"}"},
      {"[0x10, 0o17, 0b101, +3, -5]", "[16,15,5,3,-5]"},
      {"/* a */ [1, // b\n 2] // c", "[1,2]"},
      {"\v\f[1]", "[1]"},
  };
  for (const auto& c : ext_only) {
    EXPECT_EQ(parse_ext(c[0], JS_PARSE_JSON_EXT), c[1]) << c[0];
    EXPECT_EQ(parse_ext(c[0], 0)[0], '!') << c[0];
  }
  EXPECT_EQ(parse_ext("/* open", JS_PARSE_JSON_EXT), "!unexpected end of comment");
  EXPECT_EQ(parse_ext("{a b}", JS_PARSE_JSON_EXT), "!expecting ':'");
  EXPECT_EQ(parse_ext("{1:2}", JS_PARSE_JSON_EXT), "!expecting property name");
  EXPECT_EQ(parse_ext("[undefined]", JS_PARSE_JSON_EXT), "!unexpected token: 'undefined'");
  EXPECT_EQ(parse_ext("{a:1,,}", JS_PARSE_JSON_EXT), "!expecting property name");
  EXPECT_EQ(parse_ext("[1,,]", JS_PARSE_JSON_EXT), "!unexpected token: ','");
}

TEST_F(json_test, parse_agrees_with_python) {
  // numbers and escapes read back as Python's json module reads them
  const char* text =
      "[0, -0.0, 1e400, 5e-324, 0.1, 123456789012345678901234567890, 1.7976931348623157e308,"
      " \"\\ud83d\\ude00\\u00ff\\b\\f\\r\\t\\\"\", {\"k\": [true, null]}]";
  std::string ours = parse_ext(text, 0);
  std::string cmd = std::string(
                        "python3 -c \"import json,sys; sys.stdout.write(json.dumps(json.loads(sys.argv[1]),"
                        " separators=(',',':'), ensure_ascii=False))\" '") +
                    text + "'";
  std::string py;
  if (dravin_test::program_output(cmd, py) != 0) GTEST_SKIP() << "python3 failed";
  // Python writes -0.0, Infinity and big integers in its own dialect; the
  // rest must agree
  for (auto [from, to] : {std::pair<std::string, std::string>{"-0.0", "0"},
                          {"Infinity", "null"},
                          {"123456789012345678901234567890", "1.2345678901234568e+29"}}) {
    size_t pos = py.find(from);
    if (pos != std::string::npos) py.replace(pos, from.size(), to);
  }
  EXPECT_EQ(ours, py);
}

TEST_F(json_test, stringify_edge_table) {
  const script_case cases[] = {
      {"JSON.stringify([undefined, function() {}, sym.iterator])", "[null,null,null]"},
      {"JSON.stringify({a: undefined, b: function() {}, c: sym.iterator})", "{}"},
      {"JSON.stringify([NaN, Infinity, -Infinity, -0, 1.5, 1e21])", "[null,null,null,0,1.5,1e+21]"},
      {"typeof JSON.stringify(undefined) + typeof JSON.stringify(function() {}) + typeof JSON.stringify(sym.iterator)",
       "undefinedundefinedundefined"},
      {"JSON.stringify([new Number(3), new Boolean(false), Object(true)])", "[3,false,true]"},
      {"JSON.stringify('\\u2028/\\u00e9\\ud83d\\ude00')", "\"\u2028/\u00e9\U0001F600\""},
      {"JSON.stringify('\\ud800|\\udc00|\\u001f|\\u0000|\\b\\t\\n\\f\\r\"\\\\')",
       "\"\\ud800|\\udc00|\\u001f|\\u0000|\\b\\t\\n\\f\\r\\\"\\\\\""},
      {"JSON.stringify('\\udc00\\ud800')", "\"\\udc00\\ud800\""},
      // indentation
      {"JSON.stringify({a: [1, {b: 2}], c: {}}, null, 2)",
       "{\n  \"a\": [\n    1,\n    {\n      \"b\": 2\n    }\n  ],\n  \"c\": {}\n}"},
      {"JSON.stringify([1], null, 20)", "[\n          1\n]"},
      {"JSON.stringify([1], null, 'abcdefghijkl')", "[\nabcdefghij1\n]"},
      {"JSON.stringify([1], null, '\\t\\t\\t\\t\\t\\t\\t\\t\\t\\t\\t\\t') === "
       "'[\\n\\t\\t\\t\\t\\t\\t\\t\\t\\t\\t1\\n]'",
       "true"},
      {"JSON.stringify([1, 2], null, 0) + JSON.stringify([1, 2], null, '') + JSON.stringify([1], null, -3)",
       "[1,2][1,2][1]"},
      {"JSON.stringify([[], {}], null, 1)", "[\n [],\n {}\n]"},
      {"JSON.stringify([1], null, new Number(4))", "[\n    1\n]"},
      {"JSON.stringify([1], null, true)", "[1]"},
      // replacers
      {"JSON.stringify({1: 'one', a: 'A', b: 'B', true: 'T'}, [1, 'a', 1, true])", "{\"1\":\"one\",\"a\":\"A\"}"},
      {"JSON.stringify({b: 1, a: 2, c: 3}, ['a', new Number(1), {}, 'b', 'a'])", "{\"a\":2,\"b\":1}"},
      {"JSON.stringify({a: 1, b: {a: 2, c: 3}}, ['b', 'a'])", "{\"b\":{\"a\":2},\"a\":1}"},
      {"JSON.stringify({a: 1, b: 'x'}, function(k, v) { return typeof v === 'number' ? v + 1 : v; })",
       "{\"a\":2,\"b\":\"x\"}"},
      {"var holders = []; JSON.stringify({a: [7]}, function(k, v) { holders.push(k + '@' + typeof this); return v; });"
       " holders.join(' ')",
       "@object a@object 0@object"},
      {"JSON.stringify(1, function() { return undefined; })", "undefined"},
      // toJSON
      {"JSON.stringify({x: {toJSON: function(k) { return k + '!'; }}})", "{\"x\":\"x!\"}"},
      {"JSON.stringify({toJSON: 5, y: 1})", "{\"toJSON\":5,\"y\":1}"},
      {"JSON.stringify([{toJSON: function(k) { return typeof k + k; }}])", "[\"string0\"]"},
      // cycles and shared objects
      {"var o = {}; o.self = o; JSON.stringify(o)", "!TypeError: circular reference"},
      {"var a = []; a.push({inner: a}); JSON.stringify(a)", "!TypeError: circular reference"},
      {"var x = {v: 1}; JSON.stringify([x, x, {y: x}])", "[{\"v\":1},{\"v\":1},{\"y\":{\"v\":1}}]"},
      // errors of getters and toJSON pass through; proxies of arrays are arrays
      {"JSON.stringify({get a() { throw new RangeError('getter'); }})", "!RangeError: getter"},
      {"JSON.stringify({toJSON: function() { throw new TypeError('tojson'); }})", "!TypeError: tojson"},
      {"JSON.stringify(new Proxy([1, 'b'], {}))", "[1,\"b\"]"},
      {"JSON.stringify(new Proxy({k: 1}, {}))", "{\"k\":1}"},
      {"[JSON.parse.length, JSON.stringify.length, JSON.parse.name].join()", "2,3,parse"},
  };
  run_cases(cases);
}

TEST_F(json_test, bigint_is_refused_unless_converted) {
  JSValue big = JS_NewBigInt64(ctx, 5);
  JSValue r = JS_JSONStringify(ctx, big, JS_UNDEFINED, JS_UNDEFINED);
  ASSERT_TRUE(JS_IsException(r));
  JSValue exc = JS_GetException(ctx);
  JSValue msg = JS_GetPropertyStr(ctx, exc, "message");
  const char* s = JS_ToCString(ctx, msg);
  EXPECT_STREQ(s, "bigint are forbidden in JSON.stringify");
  JS_FreeCString(ctx, s);
  JS_FreeValue(ctx, msg);
  JS_FreeValue(ctx, exc);
  // inside an array too, and a replacer can turn it into a number first
  JSValue arr = JS_NewArray(ctx);
  JS_SetPropertyUint32(ctx, arr, 0, JS_DupValue(ctx, big));
  r = JS_JSONStringify(ctx, arr, JS_UNDEFINED, JS_UNDEFINED);
  EXPECT_TRUE(JS_IsException(r));
  JS_FreeValue(ctx, JS_GetException(ctx));
  JSValue replacer = eval_value("(function(k, v) { return typeof v === 'bigint' ? 'big' : v; })");
  r = JS_JSONStringify(ctx, arr, replacer, JS_UNDEFINED);
  s = JS_ToCString(ctx, r);
  EXPECT_STREQ(s, "[\"big\"]");
  JS_FreeCString(ctx, s);
  JS_FreeValue(ctx, r);
  JS_FreeValue(ctx, replacer);
  JS_FreeValue(ctx, arr);
  JS_FreeValue(ctx, big);
}

}  // namespace
