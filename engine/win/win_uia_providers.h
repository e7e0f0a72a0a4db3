// The UI Automation providers of a window's document (platform/uia):
// html::accessible_root_provider stands for the window and is the fragment
// root; html::accessible_dravin_provider stands for one element. Both are
// made on demand for every answer and never cached; clients tell elements
// apart by their runtime id (3, the element's unique id), not by provider
// identity. The pattern providers an element provider hands out are in
// win_uia_patterns.h.
//
// Each provider keeps its element alive (a strong handle; an element
// provider also holds its root) and reads the element's view at every
// call: an element no longer in a view answers UIA_E_ELEMENTNOTAVAILABLE
// for its properties and S_FALSE for its rectangle. Calls that read the
// element hold the view's lock (html::pump::lock, recursive: the bounding
// rectangle and the classification take it again inside a property), so
// clients may call from any thread; calls that only use the window handle
// take none. Reference counts change atomically and every provider starts
// at 1, the caller's reference.
//
// Navigation: every element provider's parent is the window root, however
// deep the element lies; siblings and children follow the element's
// accessible navigation (html::element::get_related_element); the root's
// first and last child are the document. Other directions answer nothing.
#pragma once

#include <atomic>

#include "engine/html/dom/html_element.h"
#include "engine/tool/tl_handle.h"
#include "platform/uia/pl_uia.h"

namespace html {

class accessible_root_provider final : public IRawElementProviderSimple,
                                       public IRawElementProviderFragment,
                                       public IRawElementProviderFragmentRoot {
 public:
  // A new root for the window and its document (count 1); null when memory
  // runs out.
  static accessible_root_provider* make(HWND window, element* document);

  HRESULT QueryInterface(REFIID riid, void** out) override;
  ULONG AddRef() override { return ++count_; }
  ULONG Release() override;
  // The simple provider: server side with COM threading (34), no patterns,
  // the root property table (Pane, the document's name, focus, the window
  // text as its automation id cut to 254 characters, control element, the
  // document's live setting), the window's host provider.
  HRESULT get_ProviderOptions(ProviderOptions* options) override;
  HRESULT GetPatternProvider(PATTERNID, IUnknown** out) override;
  HRESULT GetPropertyValue(PROPERTYID property, VARIANT* out) override;
  HRESULT get_HostRawElementProvider(IRawElementProviderSimple** out) override;
  // The fragment: children are the document; no runtime id (the host
  // window's is used), the window rectangle, no embedded roots.
  HRESULT Navigate(NavigateDirection direction, IRawElementProviderFragment** out) override;
  HRESULT GetRuntimeId(SAFEARRAY** out) override;
  HRESULT get_BoundingRectangle(UiaRect* out) override;
  HRESULT GetEmbeddedFragmentRoots(SAFEARRAY** out) override;
  HRESULT SetFocus() override { return S_OK; }
  HRESULT get_FragmentRoot(IRawElementProviderFragmentRoot** out) override;
  // The root: the deepest element at a screen point (coordinates truncated
  // toward zero; nothing when only the document is hit), and the focus
  // element or its first ":current" descendant.
  HRESULT ElementProviderFromPoint(double x, double y, IRawElementProviderFragment** out) override;
  HRESULT GetFocus(IRawElementProviderFragment** out) override;

  tool::handle<element> el;
  HWND hwnd;

 private:
  accessible_root_provider(HWND h, element* e) : el(e), hwnd(h) {}
  ~accessible_root_provider() = default;
  std::atomic<ULONG> count_{1};
};

class accessible_dravin_provider final : public IRawElementProviderSimple, public IRawElementProviderFragment {
 public:
  // A new provider for the element reached through the root (count 1, the
  // root AddRef'ed); null when memory runs out.
  static accessible_dravin_provider* make(accessible_root_provider* root, element* e);

  HRESULT QueryInterface(REFIID riid, void** out) override;
  ULONG AddRef() override { return ++count_; }
  ULONG Release() override;
  // Server side, COM threading, owns its focus (50); the patterns of the
  // element's control type; the element property table.
  HRESULT get_ProviderOptions(ProviderOptions* options) override;
  HRESULT GetPatternProvider(PATTERNID pattern, IUnknown** out) override;
  HRESULT GetPropertyValue(PROPERTYID property, VARIANT* out) override;
  HRESULT get_HostRawElementProvider(IRawElementProviderSimple** out) override;
  HRESULT Navigate(NavigateDirection direction, IRawElementProviderFragment** out) override;
  // (3, unique id).
  HRESULT GetRuntimeId(SAFEARRAY** out) override;
  // The border box on the screen; all zero while the element is not
  // displayed.
  HRESULT get_BoundingRectangle(UiaRect* out) override;
  HRESULT GetEmbeddedFragmentRoots(SAFEARRAY** out) override;
  HRESULT SetFocus() override { return S_OK; }
  HRESULT get_FragmentRoot(IRawElementProviderFragmentRoot** out) override;

  tool::handle<element> el;
  accessible_root_provider* root;

 private:
  accessible_dravin_provider(accessible_root_provider* r, element* e);
  ~accessible_dravin_provider();
  std::atomic<ULONG> count_{1};
};

// The UI Automation control type id and the legacy (MSAA) role of an
// element, by its control type code, then "href", an LI under a menu, the
// "role" attribute, the "popup" state, the tag, and text or a pane; 0 for
// both without a view.
int accessible_control_type(element* e);
int accessible_legacy_role(element* e);
// Which patterns an element offers, by its control type; false without a
// view.
bool accessible_is_invokable(element* e);
bool accessible_is_selection_item(element* e);
bool accessible_is_toggle(element* e);
bool accessible_has_value(element* e);

// The process-wide switch of engine option 17: windows answer the
// automation root request only while it is on.
bool uia_enabled();

}  // namespace html
