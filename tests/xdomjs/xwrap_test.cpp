// The generated wrappers through a native test class registered like every
// binding's: argument conversions and their exact errors, the order in which
// bad arguments and a bad receiver are reported, message cutting, and a
// failed script callback handed back as the script's own exception.
#include "engine/xdomjs/xwrap.h"

#include <gtest/gtest.h>

#include "engine/html/dom/html_element.h"
#include "engine/xdomjs/xclass.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/xdomjs_fixture.h"

namespace {

// Derives from tool::resource so that the class's resource_finalizer can handle it. It has no
// state, since the functions below ignore the receiver they are given.
class probe : public tool::resource {};

// Zero until SetUp registers the class through the address of this variable, which is why the
// conversion below tests it first.
JSClassID probe_id = 0;
JSClassID element_stand_in_id = 0;

}  // namespace

// Converts the receiver of each probe method. It is specialized ahead of probe_funcs, whose
// js_method entries need it. JS_GetOpaque gives null for an object of another class, so
// p.int.call({}, 1) ends in "Probe expected". The void pointer goes back through tool::resource
// before the downcast, so it must have been stored as that base.
template <> probe* dvjs::from_js<probe*>(JSContext*, JSValueConst v) {
  void* p = probe_id ? JS_GetOpaque(v, probe_id) : nullptr;
  if (!p) throw dvjs::om::type_error("Probe expected");
  return static_cast<probe*>(static_cast<tool::resource*>(p));
}

namespace {

using dvjs::xcontext;

int take_int(xcontext&, probe*, int v) { return v; }
double take_float(xcontext&, probe*, float v) { return v; }
// For 1e20 the wrapper passes the remainder modulo 2^64: five times 2^64 is 92233720368547758080,
// which leaves 7766279631452241920.
int64_t take_int64(xcontext&, probe*, int64_t v) { return v; }
tool::string take_utf8(xcontext&, probe*, tool::string s) { return s; }
int take_utf16(xcontext&, probe*, tool::ustring s) { return s.length(); }
// Returns the raw field, so that the -1 standing for an absent value shows in script.
int take_optional(xcontext&, probe*, dvjs::optional_int v) { return v._v; }
int take_marked(xcontext&, probe*, tool::int_v v) { return v._v; }
// One parameter fed by one or two script arguments: 3 and 4, the array [3, 4], or a single 5 used
// for both coordinates. With %g whole floats print without decimals, and two of them fit easily in
// the buffer.
tool::string take_point(xcontext&, probe*, dvjs::point_f p) {
  char buf[64];
  snprintf(buf, sizeof buf, "%g,%g", double(p.x), double(p.y));
  return tool::string(buf);
}
// Script null arrives here as a null pointer, while undefined and foreign objects are refused
// before the call.
tool::string take_element(xcontext&, probe*, html::element* e) {
  return e ? tool::string("element") : tool::string("null");
}
// The two parameter types have different error texts, which shows which bad argument was reported.
int take_two(xcontext&, probe*, int a, float b) { return a + int(b); }
int take_rest(xcontext&, probe*, tool::array<tool::value> rest) { return rest.size(); }
void long_message(xcontext&, probe*) { throw dvjs::om::range_error(std::string(300, 'm').c_str()); }
void assertion(xcontext&, probe*) { throw dvjs::om::assertion_error("checked"); }
// When the callback throws, JS_Call returns only the exception marker and the thrown value stays
// pending in the context. js_error lets the wrapper hand that value back instead of making a new
// error.
int call_back(xcontext& c, probe*, dvjs::hvalue fn) {
  dvjs::hvalue r(JS_Call(c, fn, JS_UNDEFINED, 0, nullptr));
  if (JS_IsException(r)) throw dvjs::om::js_error(static_cast<dvjs::hvalue&&>(r));
  return 1;
}
// Takes no receiver, so it is wrapped with js_function and hangs on the constructor as Probe.join.
tool::string join(xcontext&, tool::string a, int b) { return a + tool::string(b ? "+" : "-"); }

// The number in each entry is the function's length as script sees it, not a check: "int" declares
// 1 and is also called with none and with three.
const JSCFunctionListEntry probe_funcs[] = {
    JS_CFUNC_DEF("int", 1, dvjs::js_method<&take_int>),
    JS_CFUNC_DEF("float", 1, dvjs::js_method<&take_float>),
    JS_CFUNC_DEF("int64", 1, dvjs::js_method<&take_int64>),
    JS_CFUNC_DEF("utf8", 1, dvjs::js_method<&take_utf8>),
    JS_CFUNC_DEF("utf16", 1, dvjs::js_method<&take_utf16>),
    JS_CFUNC_DEF("optional", 1, dvjs::js_method<&take_optional>),
    JS_CFUNC_DEF("marked", 1, dvjs::js_method<&take_marked>),
    JS_CFUNC_DEF("point", 2, dvjs::js_method<&take_point>),
    JS_CFUNC_DEF("element", 1, dvjs::js_method<&take_element>),
    JS_CFUNC_DEF("two", 2, dvjs::js_method<&take_two>),
    JS_CFUNC_DEF("rest", 0, dvjs::js_method<&take_rest>),
    JS_CFUNC_DEF("longMessage", 0, dvjs::js_method<&long_message>),
    JS_CFUNC_DEF("assertion", 0, dvjs::js_method<&assertion>),
    JS_CFUNC_DEF("callBack", 1, dvjs::js_method<&call_back>),
};
const JSCFunctionListEntry probe_static[] = {JS_CFUNC_DEF("join", 2, dvjs::js_function<&join>)};
const JSClassDef probe_def = {"Probe", dvjs::resource_finalizer, nullptr, nullptr, nullptr};
const JSClassDef element_def = {"Element", dvjs::resource_finalizer, nullptr, nullptr, nullptr};

class Wrappers : public ::testing::Test {
 protected:
  void SetUp() override {
    dvjs::class_spec spec{&probe_id, &probe_def, probe_funcs, int(std::size(probe_funcs)), probe_static, 1};
    spec.ctor = dvjs::js_constructor<&probe_id>;
    JS_FreeValue(host.context, dvjs::register_class(host.context, spec));
    dvjs::class_spec el{&element_stand_in_id, &element_def};
    el.ctor = dvjs::js_constructor<&element_stand_in_id>;
    JS_FreeValue(host.context, dvjs::register_class(host.context, el));
    saved_element_id = dvjs::class_ids::element;
    dvjs::class_ids::element = element_stand_in_id;

    // This handle ends with SetUp; afterwards the script object has to keep the probe alive.
    tool::handle<probe> p(new probe());
    dvjs::hvalue obj(dvjs::wrap_resource(host.context, probe_id, p.ptr()));
    dvjs::hvalue global = host.global_object();
    // JS_SetPropertyStr consumes the reference it is given and obj releases its own, so a
    // duplicate is passed.
    JS_SetPropertyStr(host.context, global, "p", JS_DupValue(host.context, obj));
    element = dom.el("e");
    dvjs::hvalue eo(dvjs::node_object(host.context, element));
    JS_SetPropertyStr(host.context, global, "el", JS_DupValue(host.context, eo));
    // Built by script, this object has the right class but no native element behind it, which
    // yields "Element was deleted" rather than "Element expected".
    host.eval("var gone = new Element();");
  }
  void TearDown() override {
    // The node's reference to its script object must go while the host's runtime still exists; the
    // members are destroyed only after TearDown.
    element->script_object.clear();
    // later tests register the real class, with its hooks
    dvjs::class_ids::element = saved_element_id;
  }

  JSClassID saved_element_id = 0;

  // Members are destroyed in reverse order, so the script host goes before the document whose
  // element it wraps.
  dravin_test::dom_fixture dom;
  dravin_test::test_host host;
  html::element* element = nullptr;
};

// The cases run in order in one host. Arguments are converted from last to first and the receiver
// after them, which the cases with two faults pin down.
TEST_F(Wrappers, ArgumentsConvertOrFailWithTheirOwnText) {
  const struct {
    const char* code;
    const char* expected;
  } cases[] = {
      {"p.int(42)", "42"},
      {"p.int(3.9)", "3"},      // truncated
      {"p.int('abc')", "0"},    // text that is no number
      {"p.int()", "0"},         // a missing argument is default-constructed
      {"p.int(1, 2, 3)", "1"},  // extra arguments are ignored
      {"p.int(Symbol())", "throw: TypeError: int expected"},
      {"p.float('2.5')", "2.5"},
      {"p.float(Symbol())", "throw: TypeError: number expected"},
      {"p.int64(2n**64n + 5n)", "5"},  // BigInts taken modulo 2^64
      {"p.int64(-1n)", "-1"},
      {"p.int64(1e20)", "7766279631452241920"},  // numbers wrap modulo 2^64
      {"p.int64(-3.9)", "-3"},
      {"p.int64(Symbol())", "throw: TypeError: int64 expected"},
      {"p.utf8(12)", "12"},
      {"p.utf8('\\u00e9t\\u00e9')", "\xc3\xa9t\xc3\xa9"},
      {"p.utf8(Symbol())", "[object]"},  // text never fails
      {"p.utf16('\\u{1F600}x')", "3"},   // a surrogate pair and one unit
      {"p.optional()", "-1"},
      {"p.optional(null)", "-1"},
      {"p.optional(7)", "7"},
      {"p.optional(Symbol())", "-1"},  // an optional never fails
      {"p.marked(undefined)", "-2147483648"},
      {"p.marked(null)", "0"},  // null is a number here
      {"p.point(3, 4)", "3,4"},
      {"p.point(5)", "5,5"},
      {"p.point([3, 4])", "3,4"},
      {"p.point([3, 4, 5])", "throw: TypeError: Cannot coerce the value to point"},
      {"p.element(el)", "element"},
      {"p.element(null)", "null"},
      {"p.element(undefined)", "throw: TypeError: Element expected"},
      {"p.element({})", "throw: TypeError: Element expected"},
      {"p.element(gone)", "throw: TypeError: Element was deleted"},
      {"p.rest()", "0"},
      {"p.rest(1, 'a', {})", "3"},
      {"Probe.join('a', 1)", "a+"},
      // two bad arguments: the last one is reported
      {"p.two(Symbol(), Symbol())", "throw: TypeError: number expected"},
      // a bad receiver only after good arguments
      {"p.int.call({}, 1)", "throw: TypeError: Probe expected"},
      {"p.int.call({}, Symbol())", "throw: TypeError: int expected"},
      {"p.assertion()", "throw: Error: checked"},
  };
  for (const auto& c : cases) EXPECT_EQ(host.eval(c.code), c.expected) << c.code;
}

TEST_F(Wrappers, LongMessagesAreCutAndScriptErrorsComeBackUnchanged) {
  // The message thrown has 300 characters and 255 arrive; the error type survives the cut.
  EXPECT_EQ(host.eval("try { p.longMessage() } catch (e) { (e instanceof RangeError) + ':' + e.message.length }"),
            "true:255");
  // the callback's own exception, not a native one
  EXPECT_EQ(host.eval("class Mine extends Error {};"
                      "try { p.callBack(() => { throw new Mine('own') }) } catch (e) {"
                      "  (e instanceof Mine) + ':' + e.message }"),
            "true:own");
  // A thrown value need not be an Error: the number 7 comes back as a number, and typeof e + e
  // joins to "number7".
  EXPECT_EQ(host.eval("try { p.callBack(() => { throw 7 }) } catch (e) { typeof e + e }"), "number7");
}

}  // namespace
