// The automation providers of an engine window without a display: the
// root a window hands out for the automation root id while engine option
// 17 is on, navigation, properties, classification, point hits, the
// focus, runtime ids, the patterns and the events raised to listeners.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/html/base/html_engine_options.h"
#include "engine/html/css/html_selector_query.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_ui_state.h"
#include "engine/html/events/html_events.h"
#include "engine/win/win_uia_patterns.h"
#include "engine/win/win_uia_providers.h"
#include "engine/win/win_window.h"
#include "platform/uia/pl_uia.h"
#include "tests/support/laid_out_window.h"
#include "tests/support/markup_support.h"
#include "tests/support/recording_window.h"
#include "tests/support/shown_traces.h"
#include "tests/support/test_behaviors.h"

namespace {

using dravin_test::recording_window;

// Makes a result comparable with plain literals: each code unit below 0x80 is kept and any other
// becomes '?', so the output has as many characters as the BSTR has units. The length comes from
// SysStringLen, which is 0 for a null BSTR, so null reads as an empty string.
std::string narrow(BSTR s) {
  std::string out;
  for (UINT i = 0; i < SysStringLen(s); ++i) out += char(s[i] < 0x80 ? s[i] : '?');
  return out;
}

// A check-box-typed behavior whose value its name gives ("tv-true",
// "tv-2", "tv-text"), and which records what is set.
std::map<std::string, std::string>& values_set() {
  // One map serves all the fakes of the process, keyed by behavior name and not by element, so two
  // elements with the same behavior would write the same entry. A test has to clear it before the
  // action it wants to observe.
  static std::map<std::string, std::string> m;
  return m;
}
class toggle_fake : public html::ctl {
 public:
  explicit toggle_fake(const std::string& n) : name(n) {}
  tool::string get_behavior_name() const override { return tool::string(name.c_str()); }
  int get_ctl_type() const override { return html::CTL_CHECK; }
  bool get_value(html::view&, html::element*, tool::value& out) override {
    // Drops the three characters "tv-", so "tv-2" leaves "2", which ends up in std::stoi as the
    // integer 2. A new name must therefore end in one of the handled words or in a number, because
    // std::stoi throws on anything else.
    const std::string v = name.substr(3);
    // Failing here leaves the output value untouched, which is the case of a control that has no
    // value to give.
    if (v == "none") return false;
    if (v == "true" || v == "false")
      out = tool::value(v == "true");
    else if (v == "text")
      out = tool::value(tool::ustring(u"x"));
    else
      out = tool::value(std::stoi(v));
    return true;
  }
  // Records the write but does not change what get_value answers, which stays fixed by the name. A
  // value that is not a bool is recorded as "other", so a row expecting "true" or "false" also
  // proves the type that was written.
  bool set_value(html::view&, html::element*, const tool::value& val) override {
    values_set()[name] = val.is_bool() ? (val.get_bool() ? "true" : "false") : "other";
    return true;
  }
  std::string name;
};

using dravin_test::held;

class Automation : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Set once for the suite, before the first test opens a window.
    platform::set_headless(true);
    dravin_test::use_recording_application();
  }
  // The option is global to the process, so it is switched on before each test opens its window
  // and switched off again in TearDown, or it would leak into other suites.
  void SetUp() override { html::options().ui_automation = true; }
  void open(const std::string& markup, int x = 10, int y = 20) {
    win.open(markup, x, y);
    // A fatal assertion leaves only this helper, not the test that called it. After a failed open
    // the fixture's pointers are still null and the test body runs on.
    ASSERT_NE(win.h, nullptr);
    h = win.h;
    w = win.w;
    doc = win.doc;
  }
  // The fixture's own references to the document and the window are dropped before the window is
  // closed, so they do not hold on to either past that point.
  void TearDown() override {
    doc = nullptr;
    w = nullptr;
    win.close();
    html::options().ui_automation = false;
  }
  html::element* el(const char* id) { return win.el(id); }
  // The window's root as a client asks for it.
  IRawElementProviderFragmentRoot* root() {
    // Two references are in play: the one the platform call hands out is released once
    // QueryInterface has added its own. The caller owns the returned pointer and has to release
    // it; it is null when the window gives no root or the root lacks the interface.
    IRawElementProviderSimple* simple = nullptr;
    EXPECT_EQ(platform::uia_root_of_window(h, &simple), S_OK);
    if (!simple) return nullptr;
    IRawElementProviderFragmentRoot* r = nullptr;
    simple->QueryInterface(IRawElementProviderFragmentRoot::iid, reinterpret_cast<void**>(&r));
    simple->Release();
    return r;
  }
  // Asks the window for its root on each call, so two calls for one id give separate requests. The
  // local root reference ends on return, while the provider returned belongs to the caller, who
  // wraps it in a held.
  html::accessible_dravin_provider* provider_of(const char* id) {
    held<IRawElementProviderFragmentRoot> r(root());
    // The downcast relies on the window's fragment root being an accessible_root_provider;
    // static_cast does not check it.
    return html::accessible_dravin_provider::make(static_cast<html::accessible_root_provider*>(r.p), el(id));
  }
  VARIANT property(const char* id, PROPERTYID p) {
    held<html::accessible_dravin_provider> e(provider_of(id));
    VARIANT v;
    // Leaves the variant as VT_EMPTY, so a failed call still returns something that can be
    // described and cleared.
    VariantInit(&v);
    EXPECT_EQ(static_cast<IRawElementProviderSimple*>(e.p)->GetPropertyValue(p, &v), S_OK) << id;
    // The variant is returned as a plain copy, and any BSTR in it now belongs to the caller.
    // Passing it to describe settles that, since describe clears it.
    return v;
  }
  // Description of a property value: "empty", "true", "false", "i:N", "s:TEXT".
  std::string describe(VARIANT v) {
    std::string out;
    switch (v.vt) {
      case VT_EMPTY: out = "empty"; break;
      // The true value of a VARIANT_BOOL is -1, not 1, so it is tested for being nonzero.
      case VT_BOOL: out = v.boolVal ? "true" : "false"; break;
      case VT_I4: out = "i:" + std::to_string(v.lVal); break;
      case VT_BSTR: out = "s:" + narrow(v.bstrVal); break;
      default: out = "?"; break;
    }
    // Frees the string of a VT_BSTR. The parameter is a shallow copy, so the caller's variant must
    // not be used or cleared after this call.
    VariantClear(&v);
    return out;
  }

  // Declared before the handles below, so it is destroyed after them.
  dravin_test::laid_out_window win;
  HWND h = nullptr;
  tool::handle<recording_window> w;
  tool::handle<html::document> doc;
};

TEST_F(Automation, TheRootIsAnsweredOnlyWhileTheOptionIsOn) {
  open("<html><body></body></html>");
  bool handled = false;
  // Sends the message an automation client's request arrives as. A positive result is a cookie
  // that can be turned back into the provider, and the two client flags record which kind of
  // client asked.
  const LRESULT cookie = mswin::window::process_message(h, WM_GETOBJECT, 0, LPARAM(UiaRootObjectId), &handled);
  EXPECT_TRUE(handled);
  EXPECT_GT(cookie, 0);
  EXPECT_TRUE(w->uia_client);
  EXPECT_FALSE(w->msaa_client);
  IRawElementProviderSimple* p = nullptr;
  ASSERT_EQ(platform::uia_provider_from_cookie(cookie, &p), S_OK);
  held<IRawElementProviderSimple> root(p);
  EXPECT_EQ(static_cast<html::accessible_root_provider*>(p)->el.ptr(), doc.ptr());
  html::options().ui_automation = false;
  // Primed with true so that the check below proves the window cleared the flag, and did not
  // merely leave it alone. With the option off the same request goes unanswered with 0 and counts
  // as one from an MSAA client.
  handled = true;
  EXPECT_EQ(mswin::window::process_message(h, WM_GETOBJECT, 0, LPARAM(UiaRootObjectId), &handled), 0);
  EXPECT_FALSE(handled);
  EXPECT_TRUE(w->msaa_client);
}

TEST_F(Automation, Navigation) {
  open("<html><body><div id=a><div id=b><div id=c>deep</div></div></div><p id=last>x</p></body></html>");
  held<IRawElementProviderFragmentRoot> r(root());
  ASSERT_NE(r.p, nullptr);
  auto* rp = static_cast<html::accessible_root_provider*>(r.p);
  // The parent of any element provider, however deep, is the root.
  for (const char* id : {"a", "b", "c", "last"}) {
    held<html::accessible_dravin_provider> e(html::accessible_dravin_provider::make(rp, el(id)));
    held<IRawElementProviderFragment> parent;
    ASSERT_EQ(e->Navigate(NavigateDirection_Parent, parent.out()), S_OK) << id;
    // Both sides are compared as the same base interface. With multiple inheritance one object has
    // a different address for each interface, so comparing the fragment pointer with the root
    // pointer directly could fail for the same object.
    EXPECT_EQ(static_cast<void*>(parent.p), static_cast<void*>(static_cast<IRawElementProviderFragment*>(rp))) << id;
  }
  // The root's first and last child are the document; no parent or siblings.
  struct root_row {
    NavigateDirection d;
    bool document;
  };
  for (const root_row& row : {root_row{NavigateDirection_FirstChild, true}, root_row{NavigateDirection_LastChild, true},
                              root_row{NavigateDirection_Parent, false}, root_row{NavigateDirection_NextSibling, false},
                              root_row{NavigateDirection_PreviousSibling, false}}) {
    held<IRawElementProviderFragment> n;
    // The root answers S_OK with a null pointer where there is nothing to go to, unlike the
    // elements further down, which answer UIA_E_ELEMENTNOTAVAILABLE.
    EXPECT_EQ(static_cast<IRawElementProviderFragment*>(rp)->Navigate(row.d, n.out()), S_OK);
    EXPECT_EQ(n.p != nullptr, row.document) << int(row.d);
    if (n.p) EXPECT_EQ(static_cast<html::accessible_dravin_provider*>(n.p)->el.ptr(), doc.ptr());
  }
  // Elements: siblings and children, and nothing past the ends.
  struct row {
    const char* from;
    NavigateDirection d;
    const char* to;  // null: unavailable
  };
  // Direction 5 is one past the last value of the enumeration, and is answered like a step past
  // the end. The element "a" starts a chain of first children, a to b to c, and has "last" as its
  // sibling.
  const row rows[] = {
      {"a", NavigateDirection_NextSibling, "last"},     {"last", NavigateDirection_PreviousSibling, "a"},
      {"a", NavigateDirection_FirstChild, "b"},         {"b", NavigateDirection_LastChild, "c"},
      {"last", NavigateDirection_NextSibling, nullptr}, {"a", NavigateDirection(5), nullptr},
  };
  for (const row& x : rows) {
    held<html::accessible_dravin_provider> e(html::accessible_dravin_provider::make(rp, el(x.from)));
    held<IRawElementProviderFragment> n;
    const HRESULT hr = e->Navigate(x.d, n.out());
    if (x.to) {
      EXPECT_EQ(hr, S_OK) << x.from << " " << int(x.d);
      // Stops the test before the pointer is dereferenced on the next line.
      ASSERT_NE(n.p, nullptr);
      EXPECT_EQ(static_cast<html::accessible_dravin_provider*>(n.p)->el.ptr(), el(x.to)) << x.from;
    } else {
      EXPECT_EQ(hr, UIA_E_ELEMENTNOTAVAILABLE) << x.from << " " << int(x.d);
      EXPECT_EQ(n.p, nullptr);
    }
  }
}

TEST_F(Automation, Properties) {
  open(
      "<html><body><div id=t aria-label='' title='Titled'></div><div id=txt>  some text  </div>"
      "<div id=ws>   </div><div id=idn name=nm>x</div>"
      "<input id=pw type=password><input id=plain><div id=gone style='display:none'>g</div>"
      "<button id=b>Go</button><div id=cls class='a b' alt='help'>c</div>"
      "<style>.bar { role: toolbar }</style><div id=styled class=bar>s</div>"
      "<div id=both class=bar role=status>s</div><div id=blank class=bar role=''>s</div></body></html>");
  struct row {
    const char* id;
    PROPERTYID property;
    const char* value;
    const char* why;
  };
  // "empty" is a VT_EMPTY variant and differs from "false". The plain input answers "empty" for
  // 30019, while the button answers "false" for 30043. The last rows settle the order of role
  // sources: three elements share the class bar, whose style says toolbar. Without an attribute
  // the answer is toolbar, with role=status it is status, and with role='' it is empty, so a
  // present but empty attribute still hides the style.
  const row rows[] = {
      {"t", 30005, "s:Titled", "an empty label, then the title"},
      {"txt", 30005, "s:some text", "a text block's trimmed text"},
      {"ws", 30005, "empty", "white space alone names nothing"},
      {"idn", 30011, "s:idn", "the id before the name"},
      {"pw", 30019, "true", "a password"},
      {"plain", 30019, "empty", "IsPassword only for a password"},
      {"plain", 30009, "empty", "IsKeyboardFocusable is empty, not false, without the state"},
      {"gone", 30022, "true", "not displayed: off screen"},
      {"b", 30022, "false", "a shown button is on screen"},
      {"b", 30003, "i:50000", "a button"},
      {"b", 30031, "true", "invoke offered"},
      {"plain", 30031, "empty", "no invoke for an edit"},
      {"plain", 30043, "true", "value offered"},
      {"b", 30043, "false", "no value for a button"},
      {"b", 30016, "true", "a control element"},
      {"cls", 30012, "s:a b", "the class"},
      {"cls", 30013, "s:help", "the help text from alt"},
      {"b", 30010, "true", "enabled"},
      {"styled", 30101, "s:toolbar", "the role of the used style"},
      {"both", 30101, "s:status", "the attribute before the style"},
      {"blank", 30101, "empty", "an empty attribute is still the element's role"},
      {"cls", 30101, "empty", "no role at all"},
  };
  // A failing call is reported inside property with the element's id; the reason column covers a
  // wrong value.
  for (const row& r : rows) EXPECT_EQ(describe(property(r.id, r.property)), r.value) << r.why;
}

TEST_F(Automation, Classification) {
  open(
      "<html><body><div id=sel style='behavior: select'><option>a</option></div>"
      "<table id=t><tbody id=tb><tr id=tr><td id=td>c</td></tr></tbody></table>"
      "<menu><li id=mli>m</li></menu><ul style='behavior: menu'><li id=bli>b</li></ul>"
      "<ul id=ul><li id=uli>u</li></ul><img id=img><div id=tip role=toolbar></div><div id=pane></div>"
      "</body></html>");
  struct row {
    const char* id;
    int uia, legacy;
  };
  // The same tag can be classified by its surroundings: an li answers 50011 inside a menu element
  // and inside a ul with the menu behavior, but 50007 in a plain ul. The two numbers are
  // independent, since "sel" and "ul" share the legacy role 33 with different control types. A
  // plain div answers the same pair as the table, 50033 and 16, until a role attribute moves it to
  // 50021 and 22.
  const row rows[] = {
      {"sel", 50007, 33}, {"t", 50033, 16},   {"tb", 50036, 24},  {"tr", 50026, 28},
      {"td", 50020, 29},  {"mli", 50011, 12}, {"bli", 50011, 12}, {"ul", 50008, 33},
      {"uli", 50007, 34}, {"img", 50006, 40}, {"tip", 50021, 22}, {"pane", 50033, 16},
  };
  for (const row& r : rows) {
    EXPECT_EQ(html::accessible_control_type(el(r.id)), r.uia) << r.id;
    EXPECT_EQ(html::accessible_legacy_role(el(r.id)), r.legacy) << r.id;
  }
  // Outside a view both are 0.
  tool::handle<html::element> loose = new html::element(html::tag_id(html::tag::T_UL));
  EXPECT_EQ(html::accessible_control_type(loose), 0);
}

TEST_F(Automation, PointHitsTruncateTowardZero) {
  open(
      "<html style='margin:0;padding:0'><body id=bd style='margin:0;padding:0'>"
      "<div id=box style='width:20px;height:20px'></div></body></html>",
      0, 0);
  held<IRawElementProviderFragmentRoot> r(root());
  // The points are built from where the document really lies on the screen, so the rows hold
  // wherever the window places it.
  const html::pointi origin = doc->screen_pos(w.ptr());
  struct row {
    double x, y;
    bool box;
  };
  // The flag tells whether a hit is expected at all, not which element it is: a hit has to be the
  // body, not the div inside it. Relative to the origin, 10.9 becomes 10. For -0.5, rounding down
  // would give -1, a point above the document, while truncation gives 0 and still hits.
  const row rows[] = {
      {origin.x + 10.9, origin.y + 10.9, true},
      {origin.x + 10.9, origin.y - 0.5, true},      // -0.5 is taken as 0, not -1
      {origin.x + 200.0, origin.y + 200.0, false},  // only the root: nothing
  };
  for (const row& x : rows) {
    held<IRawElementProviderFragment> hit;
    // A miss is no error: the call answers S_OK and leaves the pointer null.
    EXPECT_EQ(r->ElementProviderFromPoint(x.x, x.y, hit.out()), S_OK);
    EXPECT_EQ(hit.p != nullptr, x.box) << x.x << "," << x.y;
    if (hit.p)
      EXPECT_EQ(static_cast<html::accessible_dravin_provider*>(hit.p)->el.ptr(), el("bd"))
          << static_cast<html::accessible_dravin_provider*>(hit.p)->el->debug_text("hit").c_str();
  }
}

TEST_F(Automation, FocusPrefersTheCurrentItem) {
  open("<html><body><div id=list tabindex=0><option id=o1>a</option><option id=o2>b</option></div></body></html>");
  held<IRawElementProviderFragmentRoot> r(root());
  held<IRawElementProviderFragment> none;
  // Has to come before the focus is set: with nothing focused the answer is S_FALSE and no
  // provider.
  EXPECT_EQ(r->GetFocus(none.out()), S_FALSE);
  // The focus stays on the list itself while only the option gets the current state, so an answer
  // of "o2" can come only from the preference for the current item.
  w->set_focus_element(el("list"), 0, true);
  el("o2")->set_state(w.ptr(), html::ui_state(html::STATE_CURRENT));
  held<IRawElementProviderFragment> f;
  ASSERT_EQ(r->GetFocus(f.out()), S_OK);
  ASSERT_NE(f.p, nullptr);
  EXPECT_EQ(static_cast<html::accessible_dravin_provider*>(f.p)->el.ptr(), el("o2"));
}

TEST_F(Automation, RuntimeIdsOfOneElementAreEqual) {
  open("<html><body><p id=p>x</p></body></html>");
  held<html::accessible_dravin_provider> a(provider_of("p")), b(provider_of("p"));
  // Two requests give two provider objects for one element, so a client cannot compare pointers
  // and depends on the runtime ids being equal.
  ASSERT_NE(a.p, b.p);
  SAFEARRAY *ra = nullptr, *rb = nullptr;
  ASSERT_EQ(a->GetRuntimeId(&ra), S_OK);
  ASSERT_EQ(b->GetRuntimeId(&rb), S_OK);
  // The id has two parts: UiaAppendRuntimeId, which asks the automation core to put the window's
  // own id in front, and then the element's uid, which tells elements of one window apart.
  for (LONG i = 0; i < 2; ++i) {
    LONG x = 0, y = 0;
    SafeArrayGetElement(ra, &i, &x);
    SafeArrayGetElement(rb, &i, &y);
    EXPECT_EQ(x, y);
    EXPECT_EQ(x, i == 0 ? UiaAppendRuntimeId : LONG(el("p")->uid));
  }
  // GetRuntimeId hands each array over to its caller, who has to destroy it.
  SafeArrayDestroy(ra);
  SafeArrayDestroy(rb);
  // An element provider is no fragment root.
  IRawElementProviderFragmentRoot* not_root = nullptr;
  const dravin_test::shown_traces traces;
  // The capture has to start before the call, because the refusal is expected to be written to
  // stderr as well as returned. Reading the captured text also ends the capture.
  testing::internal::CaptureStderr();
  EXPECT_EQ(a->QueryInterface(IRawElementProviderFragmentRoot::iid, reinterpret_cast<void**>(&not_root)),
            E_NOINTERFACE);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("wants IRawElementProviderFragmentRoot"), std::string::npos);
}

TEST_F(Automation, TogglePattern) {
  // The fakes are set up before the markup is opened, so their names are known when the elements
  // ask for their behaviors.
  dravin_test::test_behaviors fakes{{"tv-true", "tv-false", "tv-0", "tv-1", "tv-2", "tv-3", "tv-text", "tv-none"},
                                    [](const std::string& n) -> html::ctl* { return new toggle_fake(n); }};
  open(
      "<html><body><div id=t1 style='behavior: tv-true'></div><div id=f1 style='behavior: tv-false'></div>"
      "<div id=i0 style='behavior: tv-0'></div><div id=i1 style='behavior: tv-1'></div>"
      "<div id=i2 style='behavior: tv-2'></div><div id=i3 style='behavior: tv-3'></div>"
      "<div id=sc style='behavior: tv-text'></div><div id=su style='behavior: tv-text'></div>"
      "<div id=no style='behavior: tv-none'></div></body></html>");
  // The value of "tv-text" is a text, which says nothing about being on or off. Setting the
  // checked state shows that the toggle state then comes from the element.
  el("sc")->set_state(w.ptr(), html::ui_state(html::STATE_CHECKED));
  struct row {
    const char* id;
    const char* behavior;
    HRESULT hr;
    ToggleState state;
    const char* toggled_to;  // what Toggle sets; null: nothing
  };
  // Integers map 0 to off, 1 to on and 2 to indeterminate, while 3 falls back to off. Toggle
  // writes true from off and false from both on and indeterminate, so "tv-2" goes to false. When
  // the control has no value, the state is off with S_FALSE and nothing is written.
  const row rows[] = {
      {"t1", "tv-true", S_OK, ToggleState_On, "false"},
      {"f1", "tv-false", S_OK, ToggleState_Off, "true"},
      {"i0", "tv-0", S_OK, ToggleState_Off, "true"},
      {"i1", "tv-1", S_OK, ToggleState_On, "false"},
      {"i2", "tv-2", S_OK, ToggleState_Indeterminate, "false"},
      {"i3", "tv-3", S_OK, ToggleState_Off, "true"},
      {"sc", "tv-text", S_OK, ToggleState_On, "false"},
      {"no", "tv-none", S_FALSE, ToggleState_Off, nullptr},
  };
  for (const row& r : rows) {
    held<html::accessible_dravin_provider> e(provider_of(r.id));
    held<IUnknown> u;
    ASSERT_EQ(e->GetPatternProvider(10015, u.out()), S_OK);
    ASSERT_NE(u.p, nullptr) << r.id;
    // A cast through void* adjusts no address, so this works only because the pointer handed out
    // as IUnknown is the address of the IToggleProvider part. Handing out another base of the
    // object would break it.
    auto* t = static_cast<html::toggle_proivder*>(static_cast<IToggleProvider*>(static_cast<void*>(u.p)));
    // Primed with on, so the rows expecting off prove that the call wrote the state, including the
    // one that returns S_FALSE.
    ToggleState s = ToggleState_On;
    EXPECT_EQ(t->get_ToggleState(&s), r.hr) << r.id;
    EXPECT_EQ(s, r.state) << r.id;
    // Removes what the previous row recorded, which the check for no write at all depends on.
    values_set().clear();
    EXPECT_EQ(t->Toggle(), S_OK);
    if (r.toggled_to)
      EXPECT_EQ(values_set()[r.behavior], r.toggled_to) << r.id;
    else
      EXPECT_TRUE(values_set().empty()) << r.id;
  }
}

TEST_F(Automation, ValueInvokeAndLegacyPatterns) {
  open(
      "<html><body><input id=pw type=password value=secret><input id=e value=abc><button id=b>Go</button>"
      "<input id=cb type=checkbox accesskey='^K'></body></html>");
  // Gives the pattern, which the caller has to release, or null when the element does not offer
  // it. The element's provider is released on return, so the pattern has to stay usable without
  // it.
  auto pattern = [&](const char* id, PATTERNID p) {
    held<html::accessible_dravin_provider> e(provider_of(id));
    IUnknown* u = nullptr;
    e->GetPatternProvider(p, &u);
    return u;
  };
  // A password reads as eight asterisks and is never written.
  {
    held<IUnknown> u(pattern("pw", 10002));
    ASSERT_NE(u.p, nullptr);
    auto* v = static_cast<IValueProvider*>(static_cast<void*>(u.p));
    BSTR text = nullptr;
    ASSERT_EQ(v->get_Value(&text), S_OK);
    // The value "secret" has six characters and the answer has eight asterisks, so the length is
    // not given away either.
    EXPECT_EQ(narrow(text), "********");
    SysFreeString(text);
    // The refused write still answers S_OK, so the return code alone cannot show that nothing
    // changed.
    EXPECT_EQ(v->SetValue(u"changed"), S_OK);
    tool::value now;
    // Reads the value through the window, because the pattern would give asterisks whatever the
    // input holds.
    w->get_element_value(el("pw"), now, 0);
    EXPECT_EQ(std::string(tool::to_utf8(now.to_string()).c_str()), "secret");
  }
  {
    held<IUnknown> u(pattern("e", 10002));
    auto* v = static_cast<IValueProvider*>(static_cast<void*>(u.p));
    EXPECT_EQ(v->SetValue(u"typed"), S_OK);
    BSTR text = nullptr;
    ASSERT_EQ(v->get_Value(&text), S_OK);
    EXPECT_EQ(narrow(text), "typed");
    SysFreeString(text);
  }
  // A button offers no value; invoke runs its click.
  {
    held<IUnknown> none(pattern("b", 10002));
    EXPECT_EQ(none.p, nullptr);
    held<IUnknown> u(pattern("b", 10000));
    ASSERT_NE(u.p, nullptr);
    EXPECT_EQ(static_cast<IInvokeProvider*>(static_cast<void*>(u.p))->Invoke(), S_OK);
    // The button's click is on its way to the page.
    bool clicked = false;
    // Invoke queues the click instead of finishing it inside the call, so the test looks in the
    // posted events. Both target and name are compared, since other events may be waiting there
    // too.
    for (const auto& e : w->posted_events.snapshot())
      clicked = clicked || (e->target.ptr() == el("b") && e->event_name() == u"click");
    EXPECT_TRUE(clicked);
  }
  // The legacy pattern: the shortcut unchanged, do-nothing actions.
  {
    held<IUnknown> u(pattern("cb", 10018));
    ASSERT_NE(u.p, nullptr);
    auto* l = static_cast<ILegacyIAccessibleProvider*>(static_cast<void*>(u.p));
    BSTR key = nullptr;
    ASSERT_EQ(l->get_KeyboardShortcut(&key), S_OK);
    EXPECT_EQ(narrow(key), "^K");
    SysFreeString(key);
    // S_FALSE here means that nothing was done, without being a failure code a client would treat
    // as an error.
    EXPECT_EQ(l->DoDefaultAction(), S_FALSE);
    EXPECT_EQ(l->Select(1), S_FALSE);
    EXPECT_EQ(l->SetValue(u"x"), S_FALSE);
    DWORD role = 0;
    EXPECT_EQ(l->get_Role(&role), S_OK);
    EXPECT_EQ(role, 44u);
    int child = 0;
    EXPECT_EQ(l->get_ChildId(&child), S_OK);
    // The child id is the element's uid, the same number that ends its runtime id.
    EXPECT_EQ(child, el("cb")->uid);
  }
}

TEST_F(Automation, LegacyStates) {
  open("<html><body><input id=cb type=checkbox><div id=gone style='visibility:hidden'>g</div></body></html>");
  // The states are set directly on the element, without a click or a real focus change.
  el("cb")->set_state(w.ptr(), html::ui_state(html::STATE_CHECKED | html::STATE_FOCUS));
  struct row {
    const char* id;
    DWORD must;
  };
  // Each mask holds bits that have to be set together: 0x4, 0x10 and 0x2 make 0x16 for the checked
  // and focused box. Other bits are allowed, so a state of 0x36 would pass, as 0x36 & 0x16 is
  // 0x16.
  for (const row& r : {row{"cb", 0x4 | 0x10 | 0x2}, row{"gone", 0x18000}}) {
    held<html::accessible_dravin_provider> e(provider_of(r.id));
    held<IUnknown> u;
    ASSERT_EQ(e->GetPatternProvider(10018, u.out()), S_OK);
    DWORD state = 0;
    ASSERT_EQ(static_cast<ILegacyIAccessibleProvider*>(static_cast<void*>(u.p))->get_State(&state), S_OK);
    EXPECT_EQ(state & r.must, r.must) << r.id << " " << std::hex << state;
  }
}

struct raised {
  std::vector<int> ids;
  // Static because the listener is a plain function pointer; the object that collects the ids
  // travels in the data pointer.
  static void listen(IRawElementProviderSimple*, EVENTID id, void* data) {
    static_cast<raised*>(data)->ids.push_back(id);
  }
};

TEST_F(Automation, AChangeRaisesTheTextChangeForAListeningClient) {
  open("<html><body><input id=f></body></html>");
  raised seen;
  // The listener keeps a pointer to a local object, so it has to be removed before that object
  // goes out of scope.
  const uintptr_t l = platform::add_uia_event_listener(&raised::listen, &seen);
  html::event_behavior before(el("f"), el("f"), 23, 0);
  w->send_event(before);
  EXPECT_TRUE(seen.ids.empty()) << "no client asked for the root yet";
  // Asking for the root is the only difference between the two identical events, so it is what
  // lets the second one through to the listener.
  held<IRawElementProviderFragmentRoot> r(root());
  html::event_behavior change(el("f"), el("f"), 23, 0);
  w->send_event(change);
  // Exactly one event is wanted, and the fatal check also guards the index below.
  ASSERT_EQ(seen.ids.size(), 1u);
  EXPECT_EQ(seen.ids[0], 20015);
  platform::remove_uia_event_listener(l);
  // With the only listener of this test removed, nobody is reported as listening, so no
  // registration is left for later tests.
  EXPECT_FALSE(UiaClientsAreListening());
}

}  // namespace
