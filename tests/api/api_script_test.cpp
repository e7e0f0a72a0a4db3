// The element entries that reach scripts and values: method and global
// function calls by name, evaluation with an element as `this`, control
// types, element values and the assets of behaviors.
#include <gtest/gtest.h>

#include <string>

#include "engine/html/behaviors/html_windowed.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_control_types.h"
#include "engine/html/dom/html_element.h"
#include "sdk/include/dravin_api.h"
#include "sdk/include/dravin_behaviors.h"
#include "tests/support/api_fixture.h"
#include "tests/support/report_recorder.h"

namespace {

using dravin_test::api_page;

using dravin_test::value_cell;

// A behavior with a passport and a value of its own.
class valued_ctl : public html::ctl {
 public:
  explicit valued_ctl(const char* class_name) : name(class_name) {}
  const dravin::om::passport* asset_get_passport() override {
    p.name = dravin::om::atom_of(name);
    return &p;
  }
  int get_ctl_type() const override { return html::CTL_BUTTON; }
  bool set_value(html::view&, html::element*, const tool::value& val) override {
    held = val;
    return true;
  }
  bool get_value(html::view&, html::element*, tool::value& out) override {
    out = held;
    return true;
  }
  const char* name;
  dravin::om::passport p{};
  tool::value held;
};

const char* script_page =
    "<html><body><p id=p>para</p><textarea id=t>words</textarea><span id=s></span><input id=i value=start>"
    "<script>"
    "var ns = { inner: { twice: function (x) { return x * 2; }, plain: 3 } };"
    "var calls = 0, hit = 0;"
    "function thrower() { throw new Error('thrown for the host'); }"
    "document.$('#p').greet = function (a) { calls++; return this.tagName + a; };"
    "</script></body></html>";

void load_script_page(api_page& p) {
  p.v->resources["file:///app/s.htm"] = script_page;
  ASSERT_EQ(p.api->api_load_file(p.w, u"/app/s.htm"), 1);
  // find() and element() look in the document the view shows now.
  p.d = p.v->doc();
}

std::u16string eval_text(api_page& p, const std::u16string& code) {
  value_cell r(p.api);
  p.api->api_eval(p.w, code.c_str(), uint32_t(code.size()), &r.v);
  return r.as_text();
}

void collect_output(void* param, uint32_t, uint32_t, const dv_wchar* text, uint32_t length) {
  static_cast<std::u16string*>(param)->append(text, length);
}

TEST(ApiScript, GlobalFunctionsByDottedPathNeverEvaluated) {
  api_page p("<html></html>");
  load_script_page(p);
  const DV_HELEMENT para = p.find("#p");
  value_cell arg(p.api);
  p.api->api_value_int_data_set(&arg.v, 21, DV_T_INT, 0);
  struct row {
    const char* name;
    int32_t code;
    int32_t result;
    const char* why;
  } rows[] = {
      {"ns.inner.twice", DV_OK, 42, "a dotted path to a function"},
      {"ns.inner.plain", DV_FAILED, -99, "the path ends in no function"},
      {"ns.inner", DV_FAILED, -99, "an object is no function"},
      {"ns..twice", DV_FAILED, -99, "an empty step"},
      {"missing.twice", DV_FAILED, -99, "an absent step"},
      {"(hit = 1, ns.inner.twice)", DV_FAILED, -99, "script text is not evaluated"},
      {"ns.inner.twice(1)", DV_FAILED, -99, "nor is a call in the name"},
      {"", DV_FAILED, -99, "an empty name"},
  };
  for (const row& r : rows) {
    value_cell out(p.api);
    EXPECT_EQ(p.api->api_call_script_function(para, r.name, &arg.v, 1, &out.v), r.code) << r.why;
    EXPECT_EQ(out.as_int(), r.result) << r.why;
  }
  EXPECT_EQ(eval_text(p, u"String(hit)"), u"0") << "no name ran code of its own";
  // A throwing function: the call failed, the error went to the document.
  std::u16string log;
  p.api->api_setup_debug_output(p.w, &log, &collect_output);
  EXPECT_EQ(p.api->api_call_script_function(para, "thrower", nullptr, 0, nullptr), DV_FAILED);
  p.api->api_setup_debug_output(p.w, nullptr, nullptr);
  EXPECT_NE(log.find(u"thrown for the host"), std::u16string::npos);
}

TEST(ApiScript, ElementMethods) {
  api_page p("<html></html>");
  load_script_page(p);
  const DV_HELEMENT para = p.find("#p");
  value_cell arg(p.api);
  p.api->api_value_string_data_set(&arg.v, u"!", 1, 0);
  value_cell out(p.api);
  EXPECT_EQ(p.api->api_call_script_method(para, "greet", &arg.v, 1, &out.v), DV_OK);
  EXPECT_EQ(out.as_text(), u"P!");
  // Without a result record the method still runs.
  EXPECT_EQ(p.api->api_call_script_method(para, "greet", &arg.v, 1, nullptr), DV_OK);
  EXPECT_EQ(eval_text(p, u"String(calls)"), u"2");
  struct row {
    DV_HELEMENT e;
    const char* name;
    int32_t code;
    const char* why;
  } rows[] = {
      {para, "nothing", DV_FAILED, "no such method"},
      {p.find("#t"), "greet", DV_FAILED, "another element has none"},
      {para, nullptr, DV_BAD_PARAMETER, "no name"},
      {0x1FFFFFu, nullptr, DV_BAD_HANDLE, "the handle is checked before the name"},
  };
  for (const row& r : rows) EXPECT_EQ(p.api->api_call_script_method(r.e, r.name, nullptr, 0, nullptr), r.code) << r.why;
  // A detached element is in no view.
  DV_HELEMENT loose = 0;
  ASSERT_EQ(p.api->api_create_element("div", nullptr, &loose), DV_OK);
  EXPECT_EQ(p.api->api_call_script_method(loose, "greet", nullptr, 0, nullptr), DV_NO_VIEW);
  p.api->api_unuse_element(loose);
}

TEST(ApiScript, EvaluationWithTheElementAsThis) {
  api_page p("<html></html>");
  load_script_page(p);
  const DV_HELEMENT para = p.find("#p");
  {
    value_cell out(p.api);
    const std::u16string code = u"this";
    EXPECT_EQ(p.api->api_eval_element_script(para, code.c_str(), uint32_t(code.size()), &out.v), DV_OK);
    DV_HELEMENT back = 0;
    EXPECT_EQ(p.api->api_element_unwrap(&out.v, &back), DV_OK);
    EXPECT_EQ(back, para);
  }
  {
    value_cell out(p.api);
    const std::u16string code = u"this.id + ':' + ns.inner.twice(2)";
    EXPECT_EQ(p.api->api_eval_element_script(para, code.c_str(), uint32_t(code.size()), &out.v), DV_OK);
    EXPECT_EQ(out.as_text(), u"p:4");
  }
  {
    // Length 0: empty text, undefined.
    value_cell out(p.api);
    p.api->api_value_int_data_set(&out.v, 7, DV_T_INT, 0);
    EXPECT_EQ(p.api->api_eval_element_script(para, u"junk", 0, &out.v), DV_OK);
    EXPECT_EQ(out.type(), uint32_t(DV_T_UNDEFINED));
  }
  {
    // A throwing text: 5, the record keeps what it held, the error reported.
    std::u16string log;
    p.api->api_setup_debug_output(p.w, &log, &collect_output);
    value_cell out(p.api);
    p.api->api_value_int_data_set(&out.v, 7, DV_T_INT, 0);
    const std::u16string code = u"throw new Error('eval went wrong')";
    EXPECT_EQ(p.api->api_eval_element_script(para, code.c_str(), uint32_t(code.size()), &out.v), DV_FAILED);
    p.api->api_setup_debug_output(p.w, nullptr, nullptr);
    EXPECT_EQ(out.as_int(), 7);
    EXPECT_NE(log.find(u"eval went wrong"), std::u16string::npos) << std::string(log.begin(), log.end());
  }
  EXPECT_EQ(p.api->api_eval_element_script(para, nullptr, 3, nullptr), DV_BAD_PARAMETER);
  EXPECT_EQ(p.api->api_eval_element_script(0x1FFFFFu, nullptr, 3, nullptr), DV_BAD_HANDLE);
}

TEST(ApiScript, ValuesControlTypesAndAssets) {
  api_page p("<html></html>");
  load_script_page(p);
  const DV_HELEMENT input = p.find("#i");
  const DV_HELEMENT area = p.find("#s");
  {
    // The input answers its value; an element no behavior gives a value
    // refuses one and has none.
    value_cell got(p.api);
    EXPECT_EQ(p.api->api_get_element_value(input, &got.v), DV_OK);
    EXPECT_EQ(got.as_text(), u"start");
    value_cell v(p.api);
    p.api->api_value_string_data_set(&v.v, u"typed", 5, 0);
    EXPECT_EQ(p.api->api_set_element_value(p.find("#p"), &v.v), DV_FAILED);
    EXPECT_EQ(p.api->api_get_element_value(p.find("#p"), &got.v), DV_FAILED);
  }
  // Two behaviors with passports: the first whose class matches answers.
  html::element* e = p.element(area);
  e->append_behavior(p.v, new valued_ctl("first-class"));
  e->append_behavior(p.v, new valued_ctl("second-class"));
  {
    value_cell v(p.api);
    p.api->api_value_string_data_set(&v.v, u"typed", 5, 0);
    EXPECT_EQ(p.api->api_set_element_value(area, &v.v), DV_OK);
    value_cell got(p.api);
    EXPECT_EQ(p.api->api_get_element_value(area, &got.v), DV_OK);
    EXPECT_EQ(got.as_text(), u"typed");
  }
  int32_t type = -1;
  EXPECT_EQ(p.api->api_element_query(area, &type), DV_OK);
  EXPECT_EQ(type, 5);
  DV_HELEMENT loose = 0;
  ASSERT_EQ(p.api->api_create_element("input", nullptr, &loose), DV_OK);
  value_cell cell(p.api);
  struct row {
    int32_t got, expected;
    const char* why;
  } rows[] = {
      {p.api->api_element_query(loose, &type), DV_BAD_HANDLE, "an element in no view is a bad handle here"},
      {p.api->api_element_query(0x1FFFFFu, nullptr), DV_BAD_PARAMETER, "the pointer is checked first"},
      {p.api->api_get_element_value(loose, &cell.v), DV_BAD_HANDLE, "no view"},
      {p.api->api_set_element_value(input, nullptr), DV_BAD_PARAMETER, "no record"},
      {p.api->api_get_element_script_value(0x1FFFFFu, &cell.v, 0), DV_BAD_HANDLE, "a handle that names nothing"},
      {p.api->api_get_element_script_value(input, nullptr, 0), DV_BAD_PARAMETER, "no record"},
  };
  for (const row& r : rows) EXPECT_EQ(r.got, r.expected) << r.why;
  p.api->api_unuse_element(loose);
  // A valid element: a failure and an undefined record, not a bad handle.
  p.api->api_value_int_data_set(&cell.v, 3, DV_T_INT, 0);
  EXPECT_EQ(p.api->api_get_element_script_value(input, &cell.v, 1), DV_FAILED);
  EXPECT_EQ(cell.type(), uint32_t(DV_T_UNDEFINED));

  // Assets by the class-name atom of a behavior's passport.
  struct asset_row {
    uint64_t atom;
    int32_t code;
    const char* why;
  } assets[] = {
      {0, DV_BAD_PARAMETER, "atom 0"},
      {p.api->api_atom_value("no-such-class"), DV_FAILED, "no behavior has the class"},
      {p.api->api_atom_value("second-class"), DV_OK, "the second behavior's"},
      {p.api->api_atom_value("first-class"), DV_OK, "the first behavior's"},
  };
  for (const asset_row& r : assets) {
    vom_asset_t* asset = nullptr;
    EXPECT_EQ(p.api->api_get_element_asset(area, r.atom, &asset), r.code) << r.why;
    if (r.code != DV_OK) {
      EXPECT_EQ(asset, nullptr) << r.why;
      continue;
    }
    ASSERT_NE(asset, nullptr) << r.why;
    EXPECT_EQ(asset->isa->asset_get_passport(asset)->name, r.atom) << r.why;
  }
  EXPECT_EQ(p.api->api_get_element_asset(0x1FFFFFu, 0, nullptr), DV_BAD_HANDLE);
}

}  // namespace

namespace {

struct output_log {
  int calls = 0;
  uint32_t last_length = 99;
};

void count_output(void* param, uint32_t, uint32_t, const dv_wchar*, uint32_t length) {
  output_log* log = static_cast<output_log*>(param);
  ++log->calls;
  log->last_length = length;
}

TEST(ApiScript, NativeWindowsBoundToElements) {
  api_page p("<html><body><p id=p>x</p></body></html>");
  const DV_HELEMENT e = p.find("#p");
  html::element* el = p.element(e);
  const DV_HWINDOW first = reinterpret_cast<DV_HWINDOW>(uintptr_t(0x4000101));
  const DV_HWINDOW second = reinterpret_cast<DV_HWINDOW>(uintptr_t(0x4000202));
  EXPECT_EQ(p.api->api_attach_hwnd_to_element(e, nullptr), DV_OK) << "nothing to unbind";
  EXPECT_EQ(html::behavior::find_windowed_behavior(el), nullptr);
  EXPECT_EQ(p.api->api_attach_hwnd_to_element(e, first), DV_OK);
  EXPECT_EQ(p.api->api_attach_hwnd_to_element(e, second), DV_OK);
  html::behavior::windowed* w = html::behavior::find_windowed_behavior(el);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->native_handle(), uintptr_t(second)) << "the second handle replaced the first";
  EXPECT_EQ(w->next.ptr(), nullptr) << "one behavior";
  EXPECT_EQ(w->host_element(), el);
  EXPECT_EQ(w->get_behavior_name(), tool::string(" window"));
  EXPECT_EQ(w->get_ctl_type(), 37);
  void* part = nullptr;
  EXPECT_TRUE(w->get_window_part(part));
  EXPECT_EQ(part, static_cast<html::iwindow*>(w));
  ASSERT_EQ(p.v->embedded_windows().size(), 1);
  EXPECT_EQ(html::view::find_view(uintptr_t(second)).ptr(), nullptr) << "the handle names no engine window";
  const tool::handle<html::behavior::windowed> kept(w);
  EXPECT_EQ(p.api->api_attach_hwnd_to_element(e, nullptr), DV_OK);
  EXPECT_EQ(html::behavior::find_windowed_behavior(el), nullptr);
  EXPECT_EQ(p.v->embedded_windows().size(), 0) << "detach took the part out";
  EXPECT_EQ(kept->host_element(), nullptr);
  EXPECT_FALSE(p.v->remove_embedded_window(kept)) << "a second removal finds nothing";
  DV_HELEMENT loose = 0;
  ASSERT_EQ(p.api->api_create_element("p", nullptr, &loose), DV_OK);
  EXPECT_EQ(p.api->api_attach_hwnd_to_element(loose, first), DV_NO_VIEW);
  EXPECT_EQ(p.api->api_attach_hwnd_to_element(loose, nullptr), DV_OK);
  p.api->api_unuse_element(loose);
  EXPECT_EQ(p.api->api_attach_hwnd_to_element(0x1FFFFFu, first), DV_BAD_HANDLE);
  {
    // Attached without a handle: reported, attached all the same.
    dravin_test::report_recorder rec;
    el->append_behavior(p.v, new html::behavior::windowed(p.v, 0, el));
    EXPECT_EQ(rec.size(), 1u);
    EXPECT_NE(html::behavior::find_windowed_behavior(el), nullptr);
  }
  // An empty debug text still reaches the host's procedure.
  output_log log;
  p.api->api_setup_debug_output(p.w, &log, &count_output);
  p.v->output(0, 2, tool::slice<char16_t>());
  p.api->api_setup_debug_output(p.w, nullptr, nullptr);
  EXPECT_EQ(log.calls, 1);
  EXPECT_EQ(log.last_length, 0u);
}

}  // namespace

namespace {

// Records of a type code no value has are refused by the entries that hand
// values across (arguments, results, variables, element values, media
// variables, fired events), before any work reaches the view.
TEST(ApiScript, RecordsOfUnknownTypesAreRefused) {
  api_page p("<html></html>");
  load_script_page(p);
  const DV_HELEMENT para = p.find("#p");
  dv_value bad{99, 0, 0xDEADBEEF};
  value_cell good(p.api);
  dv_value args[2];
  p.api->api_value_init(&args[0]);
  args[1] = bad;
  const struct {
    int32_t got, refused;
    const char* entry;
  } rows[] = {
      {p.api->api_call_script_function(para, "ns.inner.twice", args, 2, &good.v), DV_BAD_PARAMETER, "arguments"},
      {p.api->api_call_script_method(para, "greet", &args[0], 1, &bad), DV_BAD_PARAMETER, "a method's result"},
      {p.api->api_eval_element_script(para, u"1", 1, &bad), DV_BAD_PARAMETER, "an evaluation's result"},
      {p.api->api_set_element_value(para, &bad), DV_BAD_PARAMETER, "an element value"},
      {p.api->api_get_element_value(para, &bad), DV_BAD_PARAMETER, "an element value read"},
      {p.api->api_set_variable(p.w, "v", &bad), DV_BAD_PARAMETER, "a variable"},
      {p.api->api_get_variable(p.w, "calls", &bad), DV_BAD_PARAMETER, "a variable read"},
      {p.api->api_element_wrap(&bad, para), DV_BAD_PARAMETER, "a wrapped element"},
      {p.api->api_call_function(p.w, "ns.inner.twice", 2, args, &good.v), 0, "a window's function"},
      {p.api->api_eval(p.w, u"1", 1, &bad), 0, "a window's evaluation"},
      {p.api->api_set_media_vars(p.w, &bad), 0, "media variables"},
  };
  for (const auto& r : rows) EXPECT_EQ(r.got, r.refused) << r.entry;
  dv_behavior_event_params ev{};
  ev.code = 0x91;
  ev.target = para;
  ev.data = bad;
  int32_t handled = 9;
  EXPECT_EQ(p.api->api_fire_event(&ev, 0, &handled), DV_BAD_PARAMETER);
  EXPECT_EQ(handled, 9);
  EXPECT_EQ(bad.t, 99u);
  EXPECT_EQ(bad.d, 0xDEADBEEFu);
}

}  // namespace
