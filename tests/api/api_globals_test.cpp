// The engine API's script globals: variables of the thread's runtime and of
// a window's document, global assets named by their passports, and element
// and node handles as script values.
#include <gtest/gtest.h>

#include <string>

#include "engine/html/dom/html_element.h"
#include "sdk/include/dravin_api.h"
#include "tests/support/api_fixture.h"

namespace {

using dravin_test::api_page;

using dravin_test::value_cell;

// Loads a page whose script reads what the globals gave it.
void load_script_page(api_page& p, const std::string& script) {
  p.v->resources["file:///app/g.htm"] = "<html><script>" + script + "</script></html>";
  ASSERT_EQ(p.api->api_load_file(p.w, u"/app/g.htm"), 1);
}

std::u16string eval_text(api_page& p, const std::u16string& code) {
  value_cell r(p.api);
  p.api->api_eval(p.w, code.c_str(), uint32_t(code.size()), &r.v);
  return r.as_text();
}

TEST(ApiGlobals, VariablesOfTheRuntimeAndOfAWindow) {
  api_page p("<html></html>");
  value_cell five(p.api);
  p.api->api_value_int_data_set(&five.v, 5, DV_T_INT, 0);
  const DV_HWINDOW unknown = reinterpret_cast<DV_HWINDOW>(uintptr_t(0x77));
  struct row {
    DV_HWINDOW w;
    const char* name;
    bool with_value;
    int32_t expected;
    const char* why;
  } sets[] = {
      {nullptr, nullptr, true, DV_BAD_PARAMETER, "no name"},
      {nullptr, "", true, DV_BAD_PARAMETER, "an empty name"},
      {p.w, "gv", true, DV_FAILED, "a window whose document runs no script"},
      {nullptr, "gv", false, DV_BAD_PARAMETER, "no value"},
      {unknown, "gv", true, DV_BAD_WINDOW, "a handle that is no window"},
      {nullptr, "gv", true, DV_OK, "window 0: the runtime's registry"},
  };
  for (const row& r : sets)
    EXPECT_EQ(p.api->api_set_variable(r.w, r.name, r.with_value ? &five.v : nullptr), r.expected) << r.why;

  // A document made afterwards sees the runtime's variable.
  load_script_page(p, "var seen = typeof gv == 'number' ? gv * 10 : -1;");
  value_cell got(p.api);
  EXPECT_EQ(p.api->api_get_variable(p.w, "seen", &got.v), DV_OK);
  EXPECT_EQ(got.as_int(), 50);
  // There is no process-wide read; names and cells are checked after the window.
  EXPECT_EQ(p.api->api_get_variable(nullptr, "gv", &got.v), DV_BAD_WINDOW);
  EXPECT_EQ(p.api->api_get_variable(unknown, nullptr, &got.v), DV_BAD_WINDOW);
  EXPECT_EQ(p.api->api_get_variable(p.w, nullptr, &got.v), DV_BAD_PARAMETER);
  EXPECT_EQ(p.api->api_get_variable(p.w, "seen", nullptr), DV_BAD_PARAMETER);
  EXPECT_EQ(p.api->api_get_variable(p.w, "never_defined", &got.v), DV_FAILED) << "found nothing";

  // A window's variable lives in its document's global scope.
  value_cell text(p.api);
  p.api->api_value_string_data_set(&text.v, u"hi", 2, 0);
  EXPECT_EQ(p.api->api_set_variable(p.w, "greeting", &text.v), DV_OK);
  EXPECT_EQ(eval_text(p, u"greeting + '!'"), u"hi!");
}

// A host asset of a countable kind: references are counted, the passport
// names the global.
struct counted_asset {
  vom_asset_t base;
  int refs = 0;
  vom_passport_t passport{};
  bool with_passport = true;
};
int32_t add_ref(vom_asset_t* a) { return ++reinterpret_cast<counted_asset*>(a)->refs; }
int32_t release(vom_asset_t* a) { return --reinterpret_cast<counted_asset*>(a)->refs; }
bool no_interface(vom_asset_t*, const char*, void**) { return false; }
const vom_passport_t* passport(vom_asset_t* a) {
  counted_asset* c = reinterpret_cast<counted_asset*>(a);
  return c->with_passport ? &c->passport : nullptr;
}
const vom_asset_class_t counted_class = {&add_ref, &release, &no_interface, &passport};

TEST(ApiGlobals, GlobalAssetsAreNamedByTheirPassports) {
  api_page p("<html></html>");
  counted_asset first, second, nameless;
  for (counted_asset* a : {&first, &second, &nameless}) {
    a->base.isa = &counted_class;
    a->passport.name = p.api->api_atom_value("HostThing");
  }
  nameless.with_passport = false;
  EXPECT_EQ(p.api->api_set_global_asset(nullptr), 0);
  EXPECT_EQ(p.api->api_set_global_asset(&nameless.base), 0) << "no passport: nothing registered";
  EXPECT_EQ(nameless.refs, 0);
  EXPECT_EQ(p.api->api_set_global_asset(&first.base), 1);
  EXPECT_EQ(first.refs, 1);
  // A second asset of the same name replaces the first, which is let go.
  EXPECT_EQ(p.api->api_set_global_asset(&second.base), 1);
  EXPECT_EQ(first.refs, 0);
  EXPECT_EQ(second.refs, 1);
  load_script_page(p, "var kind = typeof HostThing;");
  EXPECT_EQ(eval_text(p, u"kind"), u"object");

  EXPECT_EQ(p.api->api_release_global_asset(&nameless.base), 0);
  EXPECT_EQ(p.api->api_release_global_asset(&second.base), 1);
  EXPECT_EQ(p.api->api_release_global_asset(&second.base), 0) << "released already";
  // A document made afterwards no longer sees it.
  load_script_page(p, "var kind = typeof HostThing;");
  EXPECT_EQ(eval_text(p, u"kind"), u"undefined");
  p.api->api_load_html(p.w, reinterpret_cast<const uint8_t*>("<html></html>"), 13, u"file:///app/e.htm");
  EXPECT_EQ(second.refs, 0) << "every reference given back once the documents are gone";
}

TEST(ApiGlobals, HandlesWrapAndUnwrap) {
  api_page p("<html><body><p id=a>text</p></body></html>");
  const DV_HELEMENT a = p.find("#a");
  const DV_HNODE text_node = p.element(a)->children[0]->handle();
  value_cell v(p.api);
  DV_HELEMENT e = 77;
  DV_HNODE n = 77;
  EXPECT_EQ(p.api->api_element_wrap(nullptr, a), DV_BAD_PARAMETER);
  EXPECT_EQ(p.api->api_element_wrap(&v.v, 0), DV_BAD_PARAMETER);
  EXPECT_EQ(p.api->api_element_unwrap(nullptr, &e), DV_BAD_PARAMETER);
  EXPECT_EQ(p.api->api_element_unwrap(&v.v, nullptr), DV_BAD_PARAMETER);
  // A value without a native object.
  EXPECT_EQ(p.api->api_element_unwrap(&v.v, &e), DV_FAILED);
  EXPECT_EQ(e, 0u);

  EXPECT_EQ(p.api->api_element_wrap(&v.v, a), DV_OK);
  EXPECT_EQ(p.api->api_element_unwrap(&v.v, &e), DV_OK);
  EXPECT_EQ(e, a);
  EXPECT_EQ(p.api->api_node_unwrap(&v.v, &n), DV_OK) << "an element is a node too";
  EXPECT_EQ(n, a);
  // A text node is a node, not an element.
  EXPECT_EQ(p.api->api_node_wrap(&v.v, text_node), DV_OK);
  EXPECT_EQ(p.api->api_node_unwrap(&v.v, &n), DV_OK);
  EXPECT_EQ(n, text_node);
  EXPECT_EQ(p.api->api_element_unwrap(&v.v, &e), DV_FAILED);

  // Through a script and back: the element's script object answers it.
  load_script_page(p, "");
  DV_HELEMENT root = 0;
  p.api->api_get_root_element(p.w, &root);
  p.api->api_element_wrap(&v.v, root);
  EXPECT_EQ(p.api->api_set_variable(p.w, "el", &v.v), DV_OK);
  EXPECT_EQ(eval_text(p, u"el.tagName"), u"HTML");
  value_cell back(p.api);
  EXPECT_EQ(p.api->api_get_variable(p.w, "el", &back.v), DV_OK);
  EXPECT_EQ(p.api->api_element_unwrap(&back.v, &e), DV_OK);
  EXPECT_EQ(e, root);

  // A handle that names nothing leaves the value undefined, and that holds
  // nothing.
  EXPECT_EQ(p.api->api_element_wrap(&v.v, 0x80001FFFu), DV_OK);
  uint32_t type = 99, units = 0;
  p.api->api_value_type(&v.v, &type, &units);
  EXPECT_EQ(type, uint32_t(DV_T_UNDEFINED));
  EXPECT_EQ(p.api->api_element_unwrap(&v.v, &e), DV_FAILED);
}

// A script object a host read and let go of, then a new document in the
// same window: the old document's context ends with the object's release
// still queued, and nothing is touched after it is freed.
TEST(ApiGlobals, AReleasedScriptObjectOutlivesNoDocument) {
  api_page p("<html></html>");
  load_script_page(p, "var obj = { a: 1, f: function () { return { b: 2 } } };");
  {
    value_cell got(p.api);
    ASSERT_EQ(p.api->api_get_variable(p.w, "obj", &got.v), DV_OK);
    value_cell called(p.api);
    ASSERT_EQ(p.api->api_call_function(p.w, "obj.f", 0, nullptr, &called.v), 1);
  }
  p.v->resources["file:///app/h.htm"] = "<html><script>var later = 3;</script></html>";
  ASSERT_EQ(p.api->api_load_file(p.w, u"/app/h.htm"), 1);
  p.v->run_posted_functors();  // the loop's turn: the queued releases run
  EXPECT_EQ(eval_text(p, u"String(later)"), u"3");
}

}  // namespace

namespace {

// The native function of the embedding guide: the sum of two numbers.
void add_numbers(void*, uint32_t argc, const dv_value* argv, dv_value* result) {
  const dv_api_table* api = api_get_table();
  int32_t a = 0, b = 0;
  if (argc < 2 || api->api_value_int_data(&argv[0], &a) || api->api_value_int_data(&argv[1], &b)) return;
  api->api_value_int_data_set(result, a + b, DV_T_INT, 0);
}

// A host's native function set as a window's variable is a function to
// the window's scripts (docs/EMBEDDING.md, "Script calling the host").
TEST(ApiGlobals, ANativeFunctionAsAVariable) {
  api_page p("<html></html>");
  load_script_page(p, "");
  dv_value fn;
  p.api->api_value_init(&fn);
  ASSERT_EQ(p.api->api_value_native_functor_set(&fn, add_numbers, nullptr, nullptr), DV_VALUE_OK);
  ASSERT_EQ(p.api->api_set_variable(p.w, "nativeAdd", &fn), DV_OK);
  p.api->api_value_clear(&fn);
  EXPECT_EQ(eval_text(p, u"String(nativeAdd(2, 3))"), u"5");
}

}  // namespace
