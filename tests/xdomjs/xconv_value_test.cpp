// The conversion between tool::value and script values, both ways: the
// kinds and units a script value becomes, what comes back, and values that
// contain themselves failing cleanly.
#include <gtest/gtest.h>

#include "engine/gool/gool_resolution.h"
#include "engine/html/style/html_length.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/xconv.h"
#include "engine/xdomjs/xwrap.h"
#include "tests/support/xdomjs_fixture.h"

namespace {

using dvjs::xcontext;

tool::value echo(xcontext&, tool::value v) { return v; }

// "kind/units/text" of a value.
tool::string describe(xcontext&, tool::value v) {
  char head[32];
  snprintf(head, sizeof head, "%u/%x/", v.type(), v.units());
  tool::string text = v.type() == tool::value::t_date || v.type() == tool::value::t_int64
                          ? tool::string(std::to_string(v._i64()).c_str())
                          : tool::to_utf8(v.to_string());
  return tool::string(head) + text;
}

const JSCFunctionListEntry funcs[] = {
    JS_CFUNC_DEF("echo", 1, dvjs::js_function<&echo>),
    JS_CFUNC_DEF("describe", 1, dvjs::js_function<&describe>),
};

class ValueConversion : public ::testing::Test {
 protected:
  void SetUp() override {
    dvjs::hvalue global = host.global_object();
    JS_SetPropertyFunctionList(host.context, global, funcs, int(std::size(funcs)));
  }
  // The script value of an engine value, stored as the global "back".
  std::string to_script(const tool::value& v, const std::string& check) {
    dvjs::hvalue global = host.global_object();
    JSValue js = dvjs::to_js<tool::value>(host.context, v);
    if (JS_IsException(js)) {
      dvjs::hvalue e(JS_GetException(host.context));
      return "throw: " + dravin_test::text_of(host.context, e);
    }
    JS_SetPropertyStr(host.context, global, "back", js);
    return host.eval(check);
  }
  dravin_test::test_host host;
};

TEST_F(ValueConversion, ScriptValuesBecomeEngineValuesAndComeBack) {
  const struct {
    const char* expr;
    const char* kind;   // describe() of the engine value
    const char* check;  // script test of echo()'s result, stored in r
  } cases[] = {
      {"2", "3/0/2", "r === 2"},
      {"1.5", "4/0/1.5", "r === 1.5"},
      // negative zero and NaN stay doubles both ways
      {"-0", "4/0/", "Object.is(r, -0)"},
      {"NaN", "4/0/#NAN", "Number.isNaN(r)"},
      {"-Infinity", "4/0/-#INF", "r === -Infinity"},
      // 64-bit integers are the low 64 bits of a BigInt and come back as one
      {"2n ** 64n + 5n", "7/0/5", "r === 5n"},
      {"-1n", "7/0/-1", "r === -1n"},
      {"new Date(0)", "6/10/116444736000000000", "r instanceof Date && r.getTime() === 0"},
      {"[url: 'a.png']", "5/3/url(a.png)", "r === 'url(a.png)'"},
      {"[rgb: 1, 2, 3]", "11/0/rgb(1,2,3)", "r === 'rgb(1,2,3)'"},
      // two elements: a call, not a URL
      {"[url: 'a', 'b']", "11/0/url(\"a\",\"b\")", "r === 'url(\"a\",\"b\")'"},
      {"null", "1/0/null", "r === null"},
      {"undefined", "0/0/", "r === undefined"},
      {"true", "2/0/true", "r === true"},
      {"'t\\u00e9xt'", "5/0/t\xc3\xa9xt", "r === 't\\u00e9xt'"},
      // an Error becomes its error text; passed back it throws that text as
      // a TypeError, "%" standing literally
      {"new Error('100% sure')", "5/1/100% sure", "false"},
      // a value the engine cannot print
      {"Symbol('s')", "5/0/[object]", "r === '[object]'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expr);
    EXPECT_EQ(host.eval(std::string("describe(") + c.expr + ")").substr(0, strlen(c.kind)), c.kind);
    if (strcmp(c.check, "false") == 0) continue;
    EXPECT_EQ(host.eval(std::string("var r = echo(") + c.expr + "); " + c.check), "true");
  }
  // the text is the message, then a line feed and the stack
  EXPECT_EQ(host.eval("try { echo(new Error('100% sure')) } catch (e) { (e instanceof TypeError) + e.message }"),
            "true100% sure\n    at <script> (<test>:1)\n");
}

// Script dates reach the engine only within its tick range: beyond it a
// RangeError names the date and the range; an invalid date is no date.
// Every engine date has a script date, the ends of the range included.
TEST_F(ValueConversion, DatesOutsideTheEnginesRangeAreRefused) {
  const dravin_test::script_case cases[] = {
      {"try { echo(new Date(8.64e15)); 'taken' } catch (e) { e.name + ': ' + e.message }",
       "RangeError: date 8640000000000000 is outside the engine's dates (-933981677285477 to 910692730085477 ms "
       "from 1970)"},
      {"try { echo(new Date(-8.64e15)); 'taken' } catch (e) { e.name }", "RangeError"},
      {"try { echo(new Date(910692730085478)); 'taken' } catch (e) { e.name }", "RangeError"},
      {"echo(new Date(910692730085477)).getTime()", "910692730085477"},
      {"echo(new Date(-933981677285477)).getTime()", "-933981677285477"},
      {"echo(new Date(Date.UTC(29000, 11, 31))).getUTCFullYear()", "29000"},
      {"let n = new Date(NaN); echo(n) === n", "true"},
  };
  dravin_test::run_script_cases(host, cases);
  EXPECT_EQ(to_script(tool::value::make_date(INT64_MAX, 0), "back.getTime()"), "910692730085477");
  EXPECT_EQ(to_script(tool::value::make_date(INT64_MIN, 0), "back.getTime()"), "-933981677285477");
}

TEST_F(ValueConversion, ObjectsCrossAsThemselves) {
  // arrays, objects, functions and buffers are proxied, never copied
  const struct {
    const char* expr;
    const char* kind;
  } cases[] = {
      {"[1, 2]", "13/0/"},
      {"({a: 1})", "13/1/"},
      {"(function f() {})", "13/4/"},
      {"new Uint8Array(2)", "13/6/"},
      {"new DataView(new ArrayBuffer(2))", "13/6/"},
      {"new ArrayBuffer(2)", "13/6/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expr);
    EXPECT_EQ(host.eval(std::string("describe(") + c.expr + ")").substr(0, strlen(c.kind)), c.kind);
    EXPECT_EQ(host.eval(std::string("var o = ") + c.expr + "; echo(o) === o"), "true");
  }
  // a detached buffer is a plain object
  dvjs::hvalue buffer(JS_NewArrayBufferCopy(host.context, nullptr, 0));
  JS_DetachArrayBuffer(host.context, buffer);
  EXPECT_EQ(dvjs::from_js<tool::value>(host.context, buffer).units(), 1u);
}

TEST_F(ValueConversion, EngineValuesBecomeScriptValues) {
  tool::value map = tool::value::make_map();
  map.set_item(tool::value(tool::ustring(u"b")), tool::value(1));
  map.set_item(tool::value(tool::ustring(u"a")), tool::value(2));
  map.set_item(tool::value(1), tool::value(3));
  EXPECT_EQ(to_script(map, "Object.keys(back).join()"), "1,b,a");  // index keys first, then in order

  tool::value proto_map = tool::value::make_map();
  tool::value proto = tool::value::make_map();
  proto.set_item(tool::value(tool::ustring(u"inherited")), tool::value(true));
  proto_map.set_item(tool::value(tool::ustring(u"__proto__")), proto);
  EXPECT_EQ(to_script(proto_map, "back.inherited + ':' + Object.keys(back).length"), "true:0");

  const struct {
    tool::value v;
    const char* check;
  } cases[] = {
      {tool::value::make_raw(tool::value::t_null, 0xAFEE, 0), "back === 'none'"},
      {tool::value::make_raw(tool::value::t_null, 0xAFED, 0), "back === 'cancel'"},
      {tool::value::make_raw(tool::value::t_null, 0xFFFF, 0), "back === 'inherit'"},
      {tool::value::make_null(), "back === null"},
      {tool::value::make_int64(int64_t(1) << 53), "back === 9007199254740992n"},
      {tool::value::make_date(116444736000000000, 0), "back.getTime() === 0"},
      {tool::value::make_date(0, 0x10), "back.getTime() === -11644473600000"},
      {tool::value(-0.0), "Object.is(back, -0)"},
      {tool::value(2.0), "back === 2 && Number.isInteger(back)"},
      {tool::value(tool::ustring(u"x"), tool::value::string_url), "back === 'url(x)'"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_script(c.v, c.check), "true") << c.check;

  // bytes become a new buffer: writing to it leaves the value alone
  const unsigned char raw[] = {1, 2, 3};
  tool::value bytes = tool::value::make_bytes(tool::slice<unsigned char>(raw, 3));
  EXPECT_EQ(to_script(bytes, "new Uint8Array(back)[2] = 9, new Uint8Array(back).join()"), "1,2,9");
  EXPECT_EQ(bytes.get_bytes()[2], 3);

  // an error text throws its own text, "%" and all
  EXPECT_EQ(to_script(tool::value::make_string("50% off"), "0"), "throw: TypeError: 50% off");
}

// A 64-bit integer of the caller: an int64 value of its text.
tool::value int64_of(xcontext&, tool::ustring text) {
  return tool::value::make_int64(std::stoll(tool::to_utf8(text).c_str()));
}
bool math_mode(xcontext& c) { return JS_IsMathMode(c.context); }

TEST_F(ValueConversion, SixtyFourBitIntegersFollowTheCallersMathMode) {
  const JSCFunctionListEntry more[] = {
      JS_CFUNC_DEF("int64of", 1, dvjs::js_function<&int64_of>),
      JS_CFUNC_DEF("mathMode", 0, dvjs::js_function<&math_mode>),
  };
  dvjs::hvalue global = host.global_object();
  JS_SetPropertyFunctionList(host.context, global, more, int(std::size(more)));
  dravin_test::install_value_classes(host.context, false);
  const dravin_test::script_case cases[] = {
      // outside math mode every 64-bit integer is a BigInt
      {"typeof int64of('5') + ':' + mathMode()", "bigint:false"},
      // in math mode a safe integer is a plain number, at both bounds
      {"(function(){ 'use math'; return typeof int64of('5') + ':' + mathMode() })()", "number:true"},
      {"(function(){ 'use math'; return int64of('9007199254740991') === 9007199254740991 })()", "true"},
      {"(function(){ 'use math'; return typeof int64of('-9007199254740991') })()", "number"},
      // one past the safe range stays a BigInt even in math mode
      {"(function(){ 'use math'; return typeof int64of('9007199254740992') })()", "bigint"},
      {"(function(){ 'use math'; return typeof int64of('-9007199254740992') })()", "bigint"},
  };
  dravin_test::run_script_cases(host, cases);
}

TEST_F(ValueConversion, ResourcesWithoutAScriptFormBecomeNull) {
  // a resource no rule knows has no script form: null, not a black colour
  class unknown : public tool::resource {};
  tool::value v;
  v.set_resource(new unknown());
  EXPECT_EQ(to_script(v, "back === null"), "true");
}

TEST_F(ValueConversion, ValuesThatContainThemselvesFail) {
  EXPECT_EQ(host.eval("var t = [x: 1]; t.push(t); try { echo(t); 'no error' } catch (e) { e.name + ': ' + e.message }"),
            "TypeError: value nested too deeply");
  tool::value a = tool::value::make_array(0);
  a.push(tool::value(1));
  a.get_array()->elements.push(a);  // the array holds itself
  EXPECT_EQ(to_script(a, "0"), "throw: TypeError: value nested too deeply");
  a.get_array()->elements.clear();  // break the cycle so the value can go

  // a deep but finite nesting still converts
  EXPECT_EQ(host.eval("var d = [n: 0]; for (let i = 0; i < 100; i++) d = [n: d]; typeof echo(d)"), "string");
}

TEST_F(ValueConversion, ThrownValuesBecomeErrorTexts) {
  JS_ThrowTypeError(host.context, "boom");
  tool::value v = dvjs::from_js<tool::value>(host.context, JS_EXCEPTION);
  EXPECT_EQ(v.units(), uint32_t(tool::value::string_error));
  EXPECT_EQ(tool::to_utf8(v.get_string()), tool::string("boom"));
  // converting the marker again: the exception was taken
  JS_Throw(host.context, JS_NewString(host.context, "str"));
  EXPECT_EQ(tool::to_utf8(dvjs::from_js<tool::value>(host.context, JS_EXCEPTION).get_string()),
            tool::string("exception"));
  EXPECT_EQ(tool::to_utf8(dvjs::from_js<tool::value>(host.context, JS_EXCEPTION).get_string()),
            tool::string("exception"));
}

}  // namespace

namespace {

class fixed_resolution : public gool::resolution_provider {
 public:
  void set_ppi(gool::geom::size_t<int>) override {}
  gool::geom::size_t<int> get_ppi() override { return {192, 192}; }
  void reset_ppi() override {}
};

TEST(RectForms, TheFormNameChoosesTheShape) {
  dravin_test::test_host host;
  fixed_resolution hi_dpi;
  const dvjs::rect_f r(10, 20, 30, 50);
  const struct {
    const char* form;
    bool device;
    const char* expected;
  } cases[] = {
      {"xywh", true, "10,20,20,30"}, {"ltwh", true, "10,20,20,30"}, {"position", true, "10,20"},
      {"dimension", true, "20,30"},  {"width", true, "20"},         {"bottom", true, "50"},
      {"XYWH", true, "10,20,30,50"},  // names are exact; anything else gives the corners
      {"xywh", false, "5,10,10,15"},  // 192 dots per inch: device-independent pixels
  };
  for (const auto& c : cases) {
    dvjs::hvalue out;
    host.rect_to_js(out, &hi_dpi, c.form, r, c.device);
    EXPECT_EQ(dravin_test::text_of(host.context, out), c.expected) << c.form;
  }
}

TEST(TypeNames, NameTheKindOfAValue) {
  dravin_test::test_host host;
  const struct {
    const char* expr;
    const char* name;
  } cases[] = {{"1", "integer"},   {"1.5", "float"},  {"1n", "big int"}, {"[]", "Array"},
               {"({})", "Object"}, {"'s'", "string"}, {"null", "null"},  {"Symbol()", "symbol"}};
  for (const auto& c : cases) {
    dvjs::hvalue v(JS_Eval(host.context, c.expr, strlen(c.expr), "<t>", 0));
    EXPECT_EQ(std::string(dvjs::type_name(host.context, v).c_str()), c.name) << c.expr;
  }
}

TEST(TypedArguments, ColoursAndLengthsReadTheirShapes) {
  dravin_test::test_host host;
  auto value = [&](const char* expr) { return dvjs::hvalue(JS_Eval(host.context, expr, strlen(expr), "<t>", 0)); };
  const gool::argb red = dvjs::from_js<gool::argb>(host.context, value("'#ff0000'"));
  EXPECT_EQ(red.to_color(), gool::argb(255, 0, 0, 255).to_color());
  // no colour: the sentinel gray, which reads as no colour at all
  EXPECT_EQ(dvjs::from_js<gool::argb>(host.context, value("true")).to_color(), gool::argb::gray().to_color());
  EXPECT_TRUE(dvjs::from_js<gool::color_v>(host.context, value("true")).is_undefined());
  EXPECT_TRUE(dvjs::from_js<gool::color_v>(host.context, value("undefined")).is_undefined());
  gool::color_v c;
  EXPECT_TRUE(host.try_get_color(value("'blue'"), c));

  html::length_v l;
  ASSERT_TRUE(host.try_get_length(value("'10px'"), l));
  EXPECT_EQ(l, html::length_v(10.0, html::unit_type::px));
  EXPECT_EQ(dvjs::from_js<html::length_v>(host.context, value("3")), html::length_v(3.0, html::unit_type::px));
  EXPECT_FALSE(host.try_get_length(value("undefined"), l));
}

}  // namespace
