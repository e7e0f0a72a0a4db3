// The accessibility objects of an engine window without a display: the
// client object a window hands out through WM_GETOBJECT and the objects
// of its elements and texts, walked and asked as a screen reader would.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "engine/html/css/html_selector_query.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_ui_state.h"
#include "engine/win/win_accessible.h"
#include "engine/win/win_popup.h"
#include "engine/win/win_uia_providers.h"
#include "engine/win/win_window.h"
#include "platform/oleacc/pl_oleacc.h"
#include "platform/uia/pl_uia.h"
#include "tests/support/laid_out_window.h"
#include "tests/support/markup_support.h"
#include "tests/support/recording_window.h"
#include "tests/support/report_recorder.h"
#include "tests/support/shown_traces.h"

namespace {

using dravin_test::recording_window;

// Builds the VT_I4 variant in which MSAA calls take a child id. It owns no memory, so callers pass
// it as a temporary and clear nothing.
VARIANT id_of(LONG n) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = n;
  return v;
}

// SysStringLen gives 0 for a null BSTR, so a call that hands back no string reads as "" here. Each
// UTF-16 unit from 0x80 up becomes one '?', which keeps the output plain ASCII.
std::string narrow(BSTR s) {
  std::string out;
  for (UINT i = 0; i < SysStringLen(s); ++i) out += char(s[i] < 0x80 ? s[i] : '?');
  return out;
}

using dravin_test::held;

// The members h, w and doc are copies taken from win by open(), so a test calls open() before it
// uses them or any of the helpers.
class Accessible : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Runs once, ahead of the first test of the suite, so that the headless mode is set before a
    // window is opened.
    platform::set_headless(true);
    dravin_test::use_recording_application();
  }
  void open(const std::string& markup, int x = 10, int y = 20) {
    win.open(markup, x, y);
    // A failed ASSERT leaves open() but not the test that called it; h, w and doc then keep their
    // null values.
    ASSERT_NE(win.h, nullptr);
    h = win.h;
    w = win.w;
    doc = win.doc;
  }
  void TearDown() override {
    // The fixture lets go of its own handles first, so win.close() runs while neither of them
    // still refers to the document or the window.
    doc = nullptr;
    w = nullptr;
    win.close();
  }
  html::element* el(const char* id) { return win.el(id); }
  // The window's client object, as a client gets it.
  IAccessible* client() {
    IAccessible* a = nullptr;
    // OBJID_CLIENT is a negative LONG, hence the cast to DWORD. EXPECT lets the function go on
    // after a failure, so a caller may get null; otherwise it gets a reference that it must
    // release.
    EXPECT_EQ(AccessibleObjectFromWindow(h, DWORD(OBJID_CLIENT), IID_IAccessible, reinterpret_cast<void**>(&a)), S_OK);
    return a;
  }
  // The object of the element, through the client object by unique id.
  IAccessible* object_of(const char* id) {
    held root(client());
    html::element* e = el(id);
    EXPECT_NE(e, nullptr) << id;
    if (!e || !root.p) return nullptr;
    IDispatch* d = nullptr;
    // The unique id travels in the same argument that elsewhere carries a child's position, so the
    // client object can reach an element at any depth in one call.
    EXPECT_EQ(root->get_accChild(id_of(e->uid), &d), S_OK) << id;
    IAccessible* a = nullptr;
    if (d) {
      // QueryInterface adds a reference of its own, so the one on d is dropped at once and the
      // caller is left with exactly one to release.
      d->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&a));
      d->Release();
    }
    return a;
  }
  LONG role_of(const char* id) {
    held a(object_of(id));
    VARIANT r;
    // MSAA role numbers are positive, so -1 cannot match an expected role: a missing object or a
    // failed call shows up as a mismatch in the caller's table.
    if (!a.p || a->get_accRole(id_of(CHILDID_SELF), &r) != S_OK) return -1;
    return r.lVal;
  }

  // Declared ahead of w and doc because members are destroyed in reverse order: the handles go
  // before the window they came from.
  dravin_test::laid_out_window win;
  HWND h = nullptr;
  tool::handle<recording_window> w;
  tool::handle<html::document> doc;
};

TEST_F(Accessible, Roles) {
  open(
      "<html><body>"
      "<button id=b>Go</button><input id=cb type=checkbox><input id=r type=radio><input id=e>"
      "<ul id=ul><li id=uli>one</li></ul><menu id=m><li id=mli>cut</li></menu>"
      "<div id=win role=window>w</div><button id=bw role=window>b</button>"
      "<div id=opt role=option>o</div><div id=tb role=toolbar></div>"
      "<img id=img><table id=t><tbody id=tbody><tr id=tr><td id=td>c</td></tr></tbody></table>"
      "<div id=txt>some text</div><div id=empty></div><span id=href href='x'>l</span>"
      "<div id=sel style='behavior: select'><option id=lo>a</option></div>"
      "<div id=tv style='behavior: tree-view'><option id=to>n</option></div>"
      "</body></html>");
  struct row {
    const char* id;
    LONG role;
    const char* why;
  };
  // Several rows differ in one respect to show which rule decides: LI under UL against LI under
  // MENU, or role=window on a DIV against the same role on a BUTTON. Note the table tags: TABLE
  // itself is a pane, and the TBODY inside it carries the table role.
  const row rows[] = {
      {"b", ROLE_SYSTEM_PUSHBUTTON, "button"},
      {"cb", ROLE_SYSTEM_CHECKBUTTON, "check box"},
      {"r", ROLE_SYSTEM_RADIOBUTTON, "radio"},
      {"e", ROLE_SYSTEM_TEXT, "edit"},
      {"ul", ROLE_SYSTEM_LIST, "UL by tag"},
      {"uli", ROLE_SYSTEM_LISTITEM, "LI outside a menu"},
      {"mli", ROLE_SYSTEM_MENUITEM, "LI under MENU"},
      {"m", ROLE_SYSTEM_MENUPOPUP, "MENU"},
      {"win", ROLE_SYSTEM_WINDOW, "role window"},
      {"bw", ROLE_SYSTEM_PUSHBUTTON, "the control type wins over the role"},
      {"opt", ROLE_SYSTEM_LISTITEM, "role option"},
      {"tb", ROLE_SYSTEM_TOOLBAR, "role toolbar"},
      {"img", ROLE_SYSTEM_GRAPHIC, "IMG"},
      {"t", ROLE_SYSTEM_PANE, "TABLE"},
      {"tbody", ROLE_SYSTEM_TABLE, "TBODY"},
      {"tr", ROLE_SYSTEM_ROW, "TR"},
      {"td", ROLE_SYSTEM_CELL, "TD"},
      {"txt", ROLE_SYSTEM_STATICTEXT, "a text block with text"},
      {"empty", ROLE_SYSTEM_GROUPING, "an empty block"},
      {"href", ROLE_SYSTEM_LINK, "an href"},
      {"sel", ROLE_SYSTEM_LIST, "a select by its control type"},
      {"lo", ROLE_SYSTEM_LISTITEM, "OPTION in a list"},
      {"to", ROLE_SYSTEM_OUTLINEITEM, "OPTION under a tree view"},
  };
  // EXPECT rather than ASSERT, so one wrong role does not hide the rows after it.
  for (const row& r : rows) EXPECT_EQ(role_of(r.id), r.role) << r.why;
  // The document of the window has no parent element: a client area.
  held root(client());
  VARIANT role;
  ASSERT_EQ(root->get_accRole(id_of(CHILDID_SELF), &role), S_OK);
  EXPECT_EQ(role.lVal, ROLE_SYSTEM_CLIENT);
}

TEST_F(Accessible, StatesAndTheAssertiveCurrentElement) {
  open(
      "<html><body><div id=live aria-live=assertive>news</div><div id=polite aria-live=polite>p</div>"
      "<button id=dis disabled>x</button><div id=hid style='visibility:hidden'>h</div>"
      "<div id=outer disabled><span id=inner>i</span></div></body></html>");
  // The current state is set by hand after loading. The "live" row needs it together with
  // aria-live, since it expects the selected and focused bits next to the high alert; "polite" is
  // not made current and must lack the selected bit.
  el("live")->set_state(w.ptr(), html::ui_state(html::STATE_CURRENT));
  struct row {
    const char* id;
    // All bits of must have to be set and none of must_not; bits named in neither are ignored. A
    // must_not of 0 forbids nothing.
    LONG must, must_not;
    const char* why;
  };
  const row rows[] = {
      {"live", STATE_SYSTEM_ALERT_HIGH | STATE_SYSTEM_SELECTED | STATE_SYSTEM_FOCUSED, STATE_SYSTEM_ALERT_MEDIUM,
       "assertive and current together"},
      {"polite", STATE_SYSTEM_ALERT_MEDIUM, STATE_SYSTEM_ALERT_HIGH | STATE_SYSTEM_SELECTED, "polite"},
      {"dis", STATE_SYSTEM_UNAVAILABLE, 0, "disabled"},
      {"inner", STATE_SYSTEM_UNAVAILABLE, 0, "disabled through its parent"},
      {"hid", STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN, 0, "not visible"},
  };
  for (const row& r : rows) {
    held a(object_of(r.id));
    ASSERT_NE(a.p, nullptr) << r.why;
    VARIANT s;
    ASSERT_EQ(a->get_accState(id_of(CHILDID_SELF), &s), S_OK) << r.why;
    // Comparing with must, not with 0, demands every bit. For "live" must is 0x10000006 (alert
    // high, focused, selected): a state of 0x10000002 gives 0x10000002 after the mask and fails
    // for want of the focused bit.
    EXPECT_EQ(s.lVal & r.must, r.must) << std::hex << s.lVal << " " << r.why;
    EXPECT_EQ(s.lVal & r.must_not, 0) << std::hex << s.lVal << " " << r.why;
  }
}

TEST_F(Accessible, AccessKeys) {
  open(
      "<html><body><div id=c accesskey='^S'>a</div><div id=s accesskey='_S'>a</div>"
      "<div id=x accesskey='!S'>a</div><div id=a accesskey='S'>a</div><div id=none accesskey=''>a</div>"
      "</body></html>");
  struct row {
    const char* id;
    HRESULT hr;
    const char* text;
  };
  // A leading ^ reads as Ctrl and a leading _ as Shift; a bare letter gets Alt. The ! is no
  // modifier, so "!S" comes back as written, without Alt. An empty attribute means no shortcut and
  // S_FALSE.
  const row rows[] = {
      {"c", S_OK, "Ctrl+S"}, {"s", S_OK, "Shift+S"}, {"x", S_OK, "!S"}, {"a", S_OK, "Alt+S"}, {"none", S_FALSE, ""},
  };
  for (const row& r : rows) {
    held o(object_of(r.id));
    ASSERT_NE(o.p, nullptr) << r.id;
    // Starts as null because the S_FALSE row may leave it so: narrow() then yields the expected ""
    // and SysFreeString accepts null.
    BSTR key = nullptr;
    EXPECT_EQ(o->get_accKeyboardShortcut(id_of(CHILDID_SELF), &key), r.hr) << r.id;
    EXPECT_EQ(narrow(key), r.text) << r.id;
    SysFreeString(key);
  }
}

TEST_F(Accessible, ChildIds) {
  open("<html><body><div id=p title='parent'><b>1</b><b>2</b><b id=third>3</b></div></body></html>");
  held p(object_of("p"));
  ASSERT_NE(p.p, nullptr);
  // A positive id names nothing for the name: S_FALSE and its debug line,
  // though the element has three children.
  BSTR name = nullptr;
  const dravin_test::shown_traces traces;
  testing::internal::CaptureStderr();
  EXPECT_EQ(p->get_accName(id_of(3), &name), S_FALSE);
  const std::string err = testing::internal::GetCapturedStderr();
  // The newline in the searched text ends the number, so an id such as 30 would not match.
  EXPECT_NE(err.find("get_accName 3\n"), std::string::npos) << err;
  EXPECT_EQ(name, nullptr);
  // Child 3 by position and the element by unique id are the same element.
  IDispatch* third = nullptr;
  ASSERT_EQ(p->get_accChild(id_of(3), &third), S_OK);
  ASSERT_NE(third, nullptr);
  // The casts go down from the interface to the engine's own class and add no reference, so the
  // single Release on third is enough.
  EXPECT_EQ(static_cast<html::accessible*>(static_cast<IAccessible*>(third))->el.ptr(), el("third"));
  third->Release();
  IDispatch* none = nullptr;
  // Positions run from 1 to 3 here, so 4 is the first one past the end. It is refused as an
  // argument, unlike the unknown ids given to get_accName, which yield S_FALSE.
  EXPECT_EQ(p->get_accChild(id_of(4), &none), E_INVALIDARG);
  VARIANT wrong;
  VariantInit(&wrong);
  // Just the type tag is changed and no string is allocated, so there is nothing to free
  // afterwards.
  wrong.vt = VT_BSTR;
  EXPECT_EQ(p->get_accName(wrong, &name), E_INVALIDARG);
  // Id 0 is a new object for the element itself.
  IDispatch* self = nullptr;
  ASSERT_EQ(p->get_accChild(id_of(CHILDID_SELF), &self), S_OK);
  // Both objects are alive at this point, so different addresses prove two objects rather than one
  // address used again.
  EXPECT_NE(self, static_cast<IDispatch*>(p.p));
  EXPECT_EQ(static_cast<html::accessible*>(static_cast<IAccessible*>(self))->el.ptr(), el("p"));
  self->Release();
  // A unique id that names nothing among the descendants.
  {
    // The block limits the recorder's life to this one call.
    dravin_test::report_recorder reports;
    EXPECT_EQ(p->get_accName(id_of(-999999), &name), S_FALSE);
    EXPECT_TRUE(reports.only("el"));
  }
  LONG count = 0;
  EXPECT_EQ(p->get_accChildCount(&count), S_OK);
  EXPECT_EQ(count, 3);
}

TEST_F(Accessible, TextNodesAreStaticTextOfTheirTrimmedCharacters) {
  open("<html><body><div id=p>  hello there  </div></body></html>");
  held p(object_of("p"));
  IDispatch* d = nullptr;
  // A text node has no id attribute for object_of() to look up, so it is reached by position, as
  // the first child of its element.
  ASSERT_EQ(p->get_accChild(id_of(1), &d), S_OK);
  ASSERT_NE(d, nullptr);
  IAccessible* t = nullptr;
  d->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&t));
  d->Release();
  held text(t);
  // A text has no children to choose between: itself, a position past any child and an arbitrary
  // negative id all get the same role.
  for (LONG id : {LONG(CHILDID_SELF), LONG(5), LONG(-2000)}) {
    VARIANT role;
    ASSERT_EQ(text->get_accRole(id_of(id), &role), S_OK);
    EXPECT_EQ(role.lVal, ROLE_SYSTEM_STATICTEXT) << id;
  }
  BSTR name = nullptr;
  ASSERT_EQ(text->get_accName(id_of(CHILDID_SELF), &name), S_OK);
  EXPECT_EQ(narrow(name), "hello there");
  SysFreeString(name);
  IDispatch* parent = nullptr;
  ASSERT_EQ(text->get_accParent(&parent), S_OK);
  // Closes the circle: the parent of the first child of p is an object for p again.
  EXPECT_EQ(static_cast<html::accessible*>(static_cast<IAccessible*>(parent))->el.ptr(), el("p"));
  parent->Release();
}

TEST_F(Accessible, TheDocumentsParentIsTheDesktopsClientObject) {
  open("<html><body></body></html>");
  held root(client());
  IDispatch* d = nullptr;
  ASSERT_EQ(root->get_accParent(&d), S_OK);
  ASSERT_NE(d, nullptr);
  IAccessible* desktop = nullptr;
  // This parent lies outside the engine's tree, so it is asked through the interface alone and not
  // cast to html::accessible as in the other tests.
  d->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&desktop));
  d->Release();
  held parent(desktop);
  VARIANT role;
  ASSERT_EQ(parent->get_accRole(id_of(CHILDID_SELF), &role), S_OK);
  EXPECT_EQ(role.lVal, ROLE_SYSTEM_CLIENT);
  BSTR name = nullptr;
  ASSERT_EQ(parent->get_accName(id_of(CHILDID_SELF), &name), S_OK);
  EXPECT_EQ(narrow(name), "Desktop");
  SysFreeString(name);
}

TEST_F(Accessible, APasswordsValueIsMasked) {
  open("<html><body><input id=pw type=password value='secret'><input id=t value='plain'></body></html>");
  struct row {
    const char* id;
    const char* value;
  };
  // "secret" has six characters but eight stars are expected, so the mask does not show the
  // length. The plain input is the control: its value must come through unchanged.
  for (const row& r : {row{"pw", "********"}, row{"t", "plain"}}) {
    held o(object_of(r.id));
    ASSERT_NE(o.p, nullptr) << r.id;
    BSTR v = nullptr;
    ASSERT_EQ(o->get_accValue(id_of(CHILDID_SELF), &v), S_OK) << r.id;
    EXPECT_EQ(narrow(v), r.value) << r.id;
    SysFreeString(v);
  }
}

TEST_F(Accessible, WmGetObjectMarksTheClientAndAnswersOnlyTheClientId) {
  open("<html><body></body></html>");
  // Must be checked before the first WM_GETOBJECT, since even a request that goes unhandled sets
  // the mark.
  EXPECT_FALSE(w->msaa_client);
  bool handled = true;
  // The automation root while automation is off: 0, unhandled.
  EXPECT_EQ(mswin::window::process_message(h, WM_GETOBJECT, 0, LPARAM(-25), &handled), 0);
  // The flag went in as true, so false proves that the call wrote it. The next call starts from
  // that false and must turn it to true.
  EXPECT_FALSE(handled);
  EXPECT_TRUE(w->msaa_client);
  const LRESULT cookie = mswin::window::process_message(h, WM_GETOBJECT, 0, LPARAM(OBJID_CLIENT), &handled);
  EXPECT_TRUE(handled);
  // A positive result is a cookie for the object; 0 would mean no answer and a negative value a
  // failure code.
  EXPECT_GT(cookie, 0);
  IAccessible* a = nullptr;
  ASSERT_EQ(ObjectFromLresult(cookie, IID_IAccessible, 0, reinterpret_cast<void**>(&a)), S_OK);
  held root(a);
  EXPECT_EQ(static_cast<html::accessible*>(a)->el.ptr(), doc.ptr());
  // A cookie is redeemed once.
  IAccessible* again = nullptr;
  EXPECT_EQ(ObjectFromLresult(cookie, IID_IAccessible, 0, reinterpret_cast<void**>(&again)), E_INVALIDARG);
}

TEST_F(Accessible, AnotherThreadAsksTheWindow) {
  open("<html><body><button id=b>Press</button></body></html>");
  std::string name;
  std::atomic<bool> done{false};
  HRESULT hr = E_FAIL;
  // The thread writes name and hr through references to this frame, so it has to be joined before
  // the test returns.
  std::thread client_thread([&] {
    IAccessible* root = nullptr;
    hr = AccessibleObjectFromWindow(h, DWORD(OBJID_CLIENT), IID_IAccessible, reinterpret_cast<void**>(&root));
    if (hr != S_OK) {
      // Set on the failure path too, or the waiting loop would run through all its rounds.
      done = true;
      return;
    }
    LONG count = 0;
    root->get_accChildCount(&count);
    BSTR n = nullptr;
    if (root->get_accName(id_of(CHILDID_SELF), &n) == S_OK) name = narrow(n);
    SysFreeString(n);
    root->Release();
    done = true;
  });
  // The window's thread answers the cross-thread send while it waits.
  for (int i = 0; i < 1000 && !done; ++i) {
    // PeekMessageW also delivers messages sent by other threads, even when it finds no posted one
    // and returns false. With the sleep below, 1000 rounds allow at least five seconds.
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The join also orders memory: name and hr are plain variables, and reading them is sound once
  // the thread has ended.
  client_thread.join();
  EXPECT_EQ(hr, S_OK);
  EXPECT_EQ(name, "");  // the document has no name of its own
  EXPECT_TRUE(w->msaa_client);
}

}  // namespace

namespace {

TEST_F(Accessible, APopupAnswersForItsElementEvenWithAutomationOff) {
  open("<html><body><div id=p>menu</div></body></html>");
  mswin::popup* p = w->create_popup_window(el("p"), nullptr, html::recti(50, 50, 130, 90), 1, 0, false);
  ASSERT_NE(p, nullptr);
  HWND ph = p->handle();
  IAccessible* a = nullptr;
  ASSERT_EQ(AccessibleObjectFromWindow(ph, DWORD(OBJID_CLIENT), IID_IAccessible, reinterpret_cast<void**>(&a)), S_OK);
  held first(a);
  // The root of a popup's tree is the element it was opened for, not the document as in the main
  // window.
  EXPECT_EQ(static_cast<html::accessible*>(a)->el.ptr(), el("p"));
  IAccessible* b = nullptr;
  ASSERT_EQ(AccessibleObjectFromWindow(ph, DWORD(OBJID_CLIENT), IID_IAccessible, reinterpret_cast<void**>(&b)), S_OK);
  held second(b);
  EXPECT_NE(a, b) << "a new object for each request";
  // The automation root, though option 17 is off.
  IRawElementProviderSimple* root = nullptr;
  ASSERT_EQ(platform::uia_root_of_window(ph, &root), S_OK);
  held r(root);
  EXPECT_EQ(static_cast<html::accessible_root_provider*>(root)->el.ptr(), el("p"));
  // Closed while first, second and r still hold their objects, which are let go when the test's
  // scope ends, after the popup is closed and before TearDown closes the main window.
  w->close_popup_window(p);
}

}  // namespace
