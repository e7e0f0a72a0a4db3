// html::accessible and html::accessible_text_node: the accessibility
// objects (IAccessible, platform/oleacc) a window hands its clients for the
// elements and text nodes of its document, made on demand and never cached:
// every answer is computed from the tree at the moment of the call, and
// two requests for one element give two objects.
//
// Child ids (a VARIANT of VT_I4; any other type is E_INVALIDARG): 0 the
// object's own node; below -1000 an element's unique id (html::node::uid),
// looked for among the object's descendants; a positive n the n-th entry
// (from 1) of the element's accessible children. Name, value, description,
// role, state, keyboard shortcut and location take only the first two
// kinds and answer S_FALSE for a positive id (writing "<method> <id>" to the
// debugger output); child, navigation and the default action take the
// third kind too (E_INVALIDARG out of range).
//
// Every answer that reads the tree holds the lock of the element's view
// (html::pump::lock, recursive, which the window also holds while it
// answers WM_GETOBJECT), so clients may call from any thread; hit tests,
// the focus and the text-node methods take none. Objects keep their node
// alive (a strong handle) but never check that it is still in a document:
// an element without a view answers S_FALSE.
//
// A password field's value (control type 13) is never handed out: it reads
// "********", whatever the field holds.
//
// The returned objects and IDispatch pointers carry one reference for the
// caller; counts change atomically, and the last Release frees the object
// and lets the node go.
#pragma once

#include <atomic>

#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_text.h"
#include "engine/tool/tl_handle.h"
#include "platform/oleacc/pl_oleacc.h"

namespace html {

class view;

// The view's lock (html::pump::lock, recursive) held for the scope when
// there is a view: what accessibility answers read the tree under.
class view_lock {
 public:
  explicit view_lock(view* v);
  ~view_lock();
  view_lock(const view_lock&) = delete;
  view_lock& operator=(const view_lock&) = delete;

 private:
  view* v_;
};

// What the two kinds share: IUnknown, IDispatch (no type information, no
// names, nothing to invoke) and the answers that are the same for both.
class accessible_base : public IAccessible {
 public:
  static constexpr uint32_t SIGNATURE = 0xA000FED0u;
  explicit accessible_base(ULONG count) : count_(count) {}

  HRESULT QueryInterface(REFIID riid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return TYPE_E_ELEMENTNOTFOUND; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID* ids) override;
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }
  HRESULT get_accName(VARIANT, BSTR*) override { return DISP_E_MEMBERNOTFOUND; }
  HRESULT get_accHelp(VARIANT, BSTR* help) override;
  HRESULT get_accHelpTopic(BSTR* file, VARIANT, LONG* topic) override;
  HRESULT accDoDefaultAction(VARIANT) override { return DISP_E_MEMBERNOTFOUND; }
  HRESULT put_accName(VARIANT, BSTR) override { return DISP_E_MEMBERNOTFOUND; }
  HRESULT put_accValue(VARIANT, BSTR) override { return DISP_E_MEMBERNOTFOUND; }

  const uint32_t signature = SIGNATURE;

 protected:
  virtual ~accessible_base() = default;

 private:
  std::atomic<ULONG> count_;
};

// The object of an element.
class accessible : public accessible_base {
 public:
  explicit accessible(element* e) : accessible_base(1), el(e) {}

  HRESULT get_accParent(IDispatch** parent) override;
  HRESULT get_accChildCount(LONG* count) override;
  HRESULT get_accChild(VARIANT child, IDispatch** out) override;
  HRESULT get_accName(VARIANT child, BSTR* name) override;
  HRESULT get_accValue(VARIANT child, BSTR* value) override;
  HRESULT get_accDescription(VARIANT child, BSTR* description) override;
  HRESULT get_accRole(VARIANT child, VARIANT* role) override;
  HRESULT get_accState(VARIANT child, VARIANT* state) override;
  HRESULT get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override;
  HRESULT get_accFocus(VARIANT* child) override;
  HRESULT get_accSelection(VARIANT* children) override;
  HRESULT get_accDefaultAction(VARIANT, BSTR* action) override;
  HRESULT accSelect(LONG, VARIANT) override { return DISP_E_MEMBERNOTFOUND; }
  HRESULT accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override;
  HRESULT accNavigate(LONG direction, VARIANT start, VARIANT* end) override;
  HRESULT accHitTest(LONG x, LONG y, VARIANT* child) override;
  HRESULT accDoDefaultAction(VARIANT child) override;
  HRESULT put_accName(VARIANT, BSTR) override { return DISP_E_MEMBERNOTFOUND; }
  HRESULT put_accValue(VARIANT, BSTR) override { return DISP_E_MEMBERNOTFOUND; }

  tool::handle<element> el;
};

// The object of a text node: static text (role 41) named by its trimmed
// characters, without children.
class accessible_text_node : public accessible_base {
 public:
  explicit accessible_text_node(text* t) : accessible_base(1), tx(t) {}

  HRESULT get_accParent(IDispatch** parent) override;
  HRESULT get_accChildCount(LONG* count) override;
  HRESULT get_accChild(VARIANT child, IDispatch** out) override;
  HRESULT get_accName(VARIANT child, BSTR* name) override;
  HRESULT get_accValue(VARIANT, BSTR* out) override { return nothing(out); }
  HRESULT get_accDescription(VARIANT, BSTR* out) override { return nothing(out); }
  HRESULT get_accRole(VARIANT child, VARIANT* role) override;
  HRESULT get_accState(VARIANT child, VARIANT* state) override;
  HRESULT get_accHelp(VARIANT, BSTR* out) override { return nothing(out); }
  HRESULT get_accHelpTopic(BSTR* file, VARIANT, LONG*) override { return nothing(file); }
  HRESULT get_accKeyboardShortcut(VARIANT, BSTR* out) override { return nothing(out); }
  HRESULT get_accFocus(VARIANT* out) override { return nothing(out); }
  HRESULT get_accSelection(VARIANT* out) override { return nothing(out); }
  HRESULT get_accDefaultAction(VARIANT, BSTR* out) override { return nothing(out); }
  HRESULT accSelect(LONG, VARIANT) override { return S_FALSE; }
  HRESULT accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override;
  HRESULT accNavigate(LONG, VARIANT, VARIANT* out) override { return nothing(out); }
  HRESULT accHitTest(LONG x, LONG y, VARIANT* child) override;

  tool::handle<text> tx;

 private:
  static HRESULT nothing(BSTR* out) {
    if (out) *out = nullptr;
    return S_FALSE;
  }
  static HRESULT nothing(VARIANT* out) {
    if (out) VariantInit(out);
    return S_FALSE;
  }
};

// The MSAA state flags of the element state bits "link", "active", "focus",
// "visited", "current" (selected and focused), "checked" (also selected
// when `checked_selects`), "readonly", "expanded" and "collapsed".
LONG msaa_state_flags(uint64_t bits, bool checked_selects);
// A new object for an element (count 1); null when memory runs out.
accessible* new_accessible(node* n);
// An element's or a text node's object (count 1); any other node is a
// caller's fault (reported "false") and null.
accessible_base* new_accessible_for_node(node* n);
// The role (ROLE_SYSTEM_*) of an element, under its view's lock: an
// embedded window 9; then by control type (the edits 42, button 43, check
// 44, radio 45, lists 33, drop-down 46, progress 48, slider 51, scroll bar
// 3, hyperlink 30, menu bar 2, menu 11, popup menu 56, frames 16, tooltip
// 13, tree view 35); then "href" 30; an LI under a menu-typed parent 12; the
// "role" attribute; the "popup" state 11; the tag; static text 41 for a text
// block with text, else a grouping 20. 0 without a view.
LONG msaa_role_of(element* e);

}  // namespace html
