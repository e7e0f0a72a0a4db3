// What an engine window tells accessibility clients as the document
// changes: behavior events about to be sent become automation events
// (UiaRaiseAutomationEvent, once a client asked for the automation root:
// `uia_client`, and while one listens) and accessibility notifications
// (NotifyWinEvent, once a client asked the window for an object:
// `msaa_client`), and the focus entering an element becomes a focus
// notification of both.
#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/tool/tl_assert.h"
#include "engine/tool/tl_debug_output.h"
#include "engine/win/win_atspi_bridge.h"
#include "engine/win/win_globals.h"
#include "engine/win/win_uia_providers.h"
#include "engine/win/win_window.h"

namespace mswin {

namespace {

// MSAA WinEvents of the table.
constexpr DWORD EVENT_SYSTEM_MENUPOPUPSTART = 0x0006, EVENT_SYSTEM_MENUPOPUPEND = 0x0007, EVENT_OBJECT_SHOW = 0x8002,
                EVENT_OBJECT_HIDE = 0x8003, EVENT_OBJECT_FOCUS = 0x8005, EVENT_OBJECT_STATECHANGE = 0x800A,
                EVENT_OBJECT_VALUECHANGE = 0x800E, EVENT_OBJECT_LIVEREGIONCHANGED = 0x8019;
constexpr LONG OBJID_CLIENT = -4;
// UI Automation event ids of the table.
constexpr int UIA_MenuOpenedEventId = 20003, UIA_AutomationFocusChangedEventId = 20005,
              UIA_AsyncContentLoadedEventId = 20006, UIA_MenuClosedEventId = 20007, UIA_MenuModeStartEventId = 20008,
              UIA_InputReachedTargetEventId = 20013, UIA_Text_TextChangedEventId = 20015,
              UIA_StructureChangedEventId = 20002, UIA_LiveRegionChangedEventId = 20024;

}  // namespace

// Each notice holds an automation event id, whether that event belongs to the element rather than
// the window's root, and a WinEvent. A zero in either event field means that channel stays silent;
// before_send_event tests the two separately.
accessibility_notice accessibility_notice_of(uint32_t command_word, bool is_menu, bool is_live_region) {
  // Sinking and default-prevented bits are dropped first, so a word carrying them gets the same
  // notice as the bare code instead of failing the stray-bit test below.
  const uint32_t word = command_word & ~uint32_t(html::SINKING | html::DEFAULT_PREVENTED);
  const uint32_t code = word & html::EVENT_CODE_MASK;
  // Only the bare code or the code with the handled bit counts.
  if ((word & ~uint32_t(html::EVENT_CODE_MASK | html::HANDLED)) != 0) return {};
  // Change is the one code whose handled form says nothing: EVENT_CHANGE with HANDLED returns an
  // empty notice, while EVENT_EDIT_CHANGED with HANDLED still reports a text change.
  if (code == html::EVENT_CHANGE && (word & html::HANDLED)) return {};
  switch (code) {
    case html::EVENT_BUTTON_STATE_CHANGED:
    case html::EVENT_SELECTION_CHANGED:
    case html::EVENT_VALUE_CHANGED: return {UIA_InputReachedTargetEventId, false, EVENT_OBJECT_STATECHANGE};
    case html::EVENT_EDIT_CHANGED:
    case html::EVENT_CHANGE: return {UIA_Text_TextChangedEventId, false, EVENT_OBJECT_VALUECHANGE};
    case html::EVENT_POPUP_READY:
      return {UIA_MenuOpenedEventId, false, is_menu ? EVENT_SYSTEM_MENUPOPUPSTART : EVENT_OBJECT_SHOW};
    case html::EVENT_POPUP_DISMISSED:
      return {UIA_MenuClosedEventId, false, is_menu ? EVENT_SYSTEM_MENUPOPUPEND : EVENT_OBJECT_HIDE};
    // No automation id here, so these two codes reach MSAA clients only.
    case html::EVENT_MENU_ITEM_CURRENT:
    case html::EVENT_CURRENT_STATE_CHANGE: return {0, false, EVENT_OBJECT_FOCUS};
    case html::EVENT_CONTENT_CHANGE: return {UIA_StructureChangedEventId, false, 0};
    // The only case raised on the element's own provider. The automation event goes out whatever
    // is_live_region says; the WinEvent needs it true.
    case html::EVENT_LIVE_REGION_CHANGE:
      return {UIA_LiveRegionChangedEventId, true, is_live_region ? EVENT_OBJECT_LIVEREGIONCHANGED : 0};
    case html::EVENT_COLLAPSE:
    case html::EVENT_EXPAND: return {UIA_MenuModeStartEventId, false, EVENT_OBJECT_STATECHANGE};
    case html::EVENT_DOCUMENT_COMPLETE: return {UIA_AsyncContentLoadedEventId, false, 0};
    default: return {};
  }
}

// The AT-SPI bridge is told before the client test, so it hears of events even when neither client
// flag is set or the event has no target.
void window::before_send_event(html::event_behavior& evt) {
  atspi::note_event(this, evt);
  html::element* target = evt.target.ptr();
  if (!target || (!msaa_client && !uia_client)) return;
  // The handled bit is merged in from code_word so that the mapping's test for a handled change
  // sees it, whatever cmd() returns.
  const accessibility_notice n =
      accessibility_notice_of(evt.cmd() | (evt.code_word & html::HANDLED), target->tag.val() == html::tag::T_MENU,
                              target->get_accessible_live_setting() != 0);
  if (uia_client && n.uia_event) {
    if (n.on_element)
      raise_element_automation_event(target, n.uia_event);
    else
      raise_root_automation_event(n.uia_event);
  }
  if (msaa_client && n.win_event) {
    notify_win_event(n.win_event, target);
  }
}

// The element's uid travels as the child id beside OBJID_CLIENT, which is how a listener can tell
// elements of one window apart. Without a window handle or an element nothing is sent.
void window::notify_win_event(DWORD event, html::element* e) {
  if (HWND h = handle(); h && e) NotifyWinEvent(event, h, OBJID_CLIENT, LONG(e->uid));
}

// Only the entering half is announced; an element losing focus passes through the base class and
// stops there.
void window::on_focus_changed(html::element* e, bool entered) {
  html::view::on_focus_changed(e, entered);
  if (!entered) return;
  notify_focus_element(e);
  atspi::note_focus(this, e);
}

void window::note_children_changed(html::element* e, uint32_t mask) {
  dvjs::xview::note_children_changed(e, mask);
  atspi::note_structure_changed(e);
  atspi::note_content_changed(this, e);
}

void window::notify_style_changed(html::element* e, html::style* was) {
  dvjs::xview::notify_style_changed(e, was);
  // A style that shows the element otherwise (or not at all) changes the
  // lists it stands in; any other (a state's colour) leaves them.
  const html::style* now = e ? e->c_style.ptr() : nullptr;
  // A missing old or new style counts as a structural change, and testing for it first keeps the
  // comparisons from dereferencing null. Going from display block to none notes structure and
  // content.
  if (!was || !now || was->display._v != now->display._v || was->is_collapsed() != now->is_collapsed())
    atspi::note_structure_changed(e);
  // Runs for every style change, so a mere colour change still notes content.
  atspi::note_content_changed(this, e);
}

void window::notify_visibility_changed(html::element* e, bool visible) {
  dvjs::xview::notify_visibility_changed(e, visible);
  atspi::note_structure_changed(e);
  atspi::note_content_changed(this, e);
}

// Unlike the other change hooks, this one notes a tree change instead of changed content.
void window::notify_element_detached(html::element* e) {
  dvjs::xview::notify_element_detached(e);
  atspi::note_structure_changed(e);
  atspi::note_tree_changed();
}

// The automation event is raised for either value of flag, the WinEvent only when flag is true.
// Here uia_client is not consulted; automation_listening alone decides.
void window::notify_focus(html::element* e, bool flag) {
  raise_root_automation_event(UIA_AutomationFocusChangedEventId);
  if (msaa_client && e && flag) notify_win_event(EVENT_OBJECT_FOCUS, e);
}

void window::notify_focus_element(html::element* e) {
  raise_root_automation_event(UIA_AutomationFocusChangedEventId);
  if (msaa_client && e) notify_win_event(EVENT_OBJECT_FOCUS, e);
}

namespace {

// The availability checks cover every function the two raise methods bind and come before the call
// through get(), so those methods can call get() without checking again.
bool automation_listening() {
  return dl::UiaHostProviderFromHwnd.is_available() && dl::UiaClientsAreListening.is_available() &&
         dl::UiaRaiseAutomationEvent.is_available() && dl::UiaClientsAreListening.get()();
}

}  // namespace

// An id of 0 is ignored. The event is raised on the host provider of the window handle, so it
// names the window and no particular element.
void window::raise_root_automation_event(int id) {
  if (!id || !automation_listening()) return;
  IRawElementProviderSimple* provider = nullptr;
  if (FAILED(dl::UiaHostProviderFromHwnd.get()(handle(), &provider)) || !provider) {
    TOOL_REPORT("FALSE && \"Failure returned UiaHostProviderFromHwnd\"");
    return;
  }
  // A failed raise is only reported; control still reaches the Release that gives up the provider
  // reference.
  if (FAILED(dl::UiaRaiseAutomationEvent.get()(provider, id)))
    TOOL_REPORT("FALSE && \"Failure returned UiaRaiseAutomationEvent\"");
  provider->Release();
}

// The element's provider is built on a root provider made for this call, and both references are
// released here, the element's before the root's.
void window::raise_element_automation_event(html::element* e, int id) {
  if (!id || !e || !automation_listening()) return;
  html::accessible_root_provider* root = html::accessible_root_provider::make(handle(), doc());
  if (!root) {
    TOOL_REPORT("FALSE && \"accessible_root_provider::make\"");
    return;
  }
  // When no provider can be made for the element, the event is dropped without a report and the
  // root is still released.
  if (html::accessible_dravin_provider* p = html::accessible_dravin_provider::make(root, e)) {
    if (FAILED(dl::UiaRaiseAutomationEvent.get()(p, id)))
      TOOL_REPORT("FALSE && \"Failure returned UiaRaiseAutomationEvent\"");
    p->Release();
  }
  root->Release();
}

}  // namespace mswin
