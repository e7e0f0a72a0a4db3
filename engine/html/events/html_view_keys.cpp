// Keyboard routing: the window's key entry, the view's own keys (Escape,
// Enter, Tab and access keys) and the element's editing shortcuts.
//
// A key goes to the focus element (or the "current" item inside it) and
// travels the tree; only when nobody handled it does the view apply its
// conventions. A handled key-down with Alt held makes the character that
// follows it count as handled too, so the platform does not beep or open
// its menu for an access key the document took.
#include <cstdio>
#include <optional>

#include "engine/html/css/html_selector_query.h"
#include "engine/html/dom/html_attributes.h"
#include "engine/html/dom/html_control_types.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_walkers.h"
#include "engine/html/events/html_edit_commands.h"
#include "engine/html/events/html_event_dispatch.h"
#include "engine/html/events/html_events.h"
#include "engine/html/events/html_key_names.h"
#include "engine/html/style/html_element_display.h"
#include "engine/html/view/html_update_queue.h"
#include "engine/html/view/html_user_activation.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_ustring.h"

namespace html {

namespace {

inline constexpr int MAX_CURRENT_DEPTH = 32;

// The first descendant of e in document order with the "current" state,
// not looking inside what is not shown (a closed popup menu keeps its last
// current item). Wrappers are looked through: a table's current row sits
// in a row group, inside the table, inside the pane that holds the keys.
element* current_descendant(view* v, element* e) {
  for (element* c = e->first_element_child(); c;) {
    if (!is_displayed(v, c) && !c->state.is_popup()) {
      c = next_element_after(e, c);
      continue;
    }
    if (c->state & STATE_CURRENT) return c;
    c = next_element(e, c);
  }
  return nullptr;
}

// The Alt keys: the left and the right one, and the one of either side.
bool is_alt_key(uint32_t key) { return key == KEY_ALT || key == KEY_ALT_LEFT || key == KEY_ALT_RIGHT; }

// The document's menu bar: the first element in document order that has
// the "menu-bar" behavior.
element* menu_bar_of(document* d) {
  each_element walk(d);
  for (element* e = nullptr; walk(e);)
    if (e->find_behavior(tool::make_slice("menu-bar"))) return e;
  return nullptr;
}

// The innermost open popup that holds the focus element; null when there
// is none. (A key that nobody took closes the other popups as it reaches
// the document, but not the one it was typed in.)
element* popup_of_focus(view* v) {
  for (element* x = v->focus_element.ptr(); x; x = x->parent_element())
    if (v->element_popup_is_open(x)) return x;
  return nullptr;
}

// The shown menu popup (a context menu, a button's or a bar's menu) that
// holds the element; null when the element is in none.
element* open_menu_holding(element* e) {
  for (element* x = e; x; x = x->parent_element())
    if (x->state.is_popup()) return x->find_behavior(tool::make_slice("menu")) ? x : nullptr;
  return nullptr;
}

}  // namespace

element* view::get_key_target(element* e) {
  if (!e) e = focus_element.ptr();
  while (e && !e->is_focusable(this)) e = e->owner.ptr() ? e->owner.ptr() : e->parent_element();
  if (!e) return nullptr;
  for (int depth = 0; depth < MAX_CURRENT_DEPTH; ++depth) {
    element* c = current_descendant(this, e);
    if (!c) return e;
    e = c;
  }
  return nullptr;
}

bool view::call_element_method(element* e, method_params& params) {
  if (!e) return false;
  tool::handle<element> hold(e);
  if (e->handle_method_call(this, params)) return true;
  if (params.method == CLICK_METHOD_CALL && e->is_focusable(this)) return set_focus_element(e, FOCUS_BY_PROGRAM, false);
  return false;
}

bool view::on_key(uint32_t cmd, uint32_t key, uint32_t key_state, tool::int_v platform_key) {
  current_key_state = key_state;
  key_details details;
  std::swap(details, next_key);
  const bool alt = (key_state & KEY_STATE_ALT) != 0;
  if (alt && cmd == KEY_DOWN) alt_key_handled = false;
  if (!doc() || !accepts_input()) return false;
  if (cmd == KEY_CHAR && key <= 0xFFFF) {
    const char16_t high = pending_high_surrogate;
    pending_high_surrogate = 0;
    if (tool::is_high_surrogate(key)) {
      pending_high_surrogate = char16_t(key);
      return true;
    }
    if (tool::is_low_surrogate(key)) {
      if (!high) return true;
      key = 0x10000 + ((uint32_t(high) - 0xD800) << 10) + (key - 0xDC00);
    }
  }
  if (cmd == KEY_CHAR && key < 32) return false;
  tool::handle<view> self(this);
  event_scope scope(this, nullptr, false, true);
  const uint64_t notices_before = input_notices();

  tool::handle<element> target = focus_element;
  if (!target) target = doc();
  if (target && target->get_view() != this) {
    focus_element = nullptr;
    target = nullptr;
  }
  if (target) {
    if (element* k = get_key_target(target))
      if (element* enabled = find_enabled_target(this, k)) target = enabled;
  }
  // a key pressed or a character typed is the person acting on the
  // target's document; a release is not
  std::optional<user_activation_scope> acting;
  if (cmd == KEY_DOWN || cmd == KEY_CHAR) acting.emplace(this, target ? target.ptr() : doc());
  bool handled = false;
  if (target) {
    event_key evt(target, cmd, key, key_state);
    evt.platform_key_code = platform_key.is_defined() ? event_int(platform_key.val()) : event_int();
    evt.composing = in_composition;
    if (cmd == KEY_DOWN || cmd == KEY_UP) {
      evt.physical_code = details.physical_code;
      evt.key_value = details.value;
    }
    event_dispatcher<event_key> d(this);
    if (const tool::handle<element> menu = open_menu_holding(focus_element.ptr())) {
      // An open menu that has the focus (a context menu) owns the keys:
      // they travel between its item and the menu and no further, so that
      // the element it was opened for (its event parent) neither acts on
      // them nor keeps them from the menu. A bar or a button whose menu is
      // open keeps the focus and hands the keys on itself.
      element* stop = menu->event_parent();
      evt.code_word |= SINKING;
      d.sink(target, stop, evt);
      evt.code_word &= ~uint32_t(SINKING);
      d.bubble(target, stop, evt);
      handled = evt.is_handled();
    } else {
      handled = d.run(target, evt, true);
    }
  }
  if (!handled) handled = handle_default_keys(cmd, key, key_state);
  // Alt pressed and released with nothing between, and nobody took it:
  // the menu bar's key.
  if (cmd == KEY_DOWN)
    alt_pressed_alone = is_alt_key(key) && !handled && !(key_state & (KEY_STATE_CONTROL | KEY_STATE_SHIFT));
  if (cmd == KEY_UP && is_alt_key(key)) {
    const bool alone = alt_pressed_alone;
    alt_pressed_alone = false;
    if (alone)
      if (document* d = doc())
        if (element* bar = menu_bar_of(d)) {
          event_behavior activate(bar, bar, EVENT_ACTIVATION_REQUEST, 0);
          handled = send_event(activate);
        }
  }
  // What a key typed into a text is heard before the next key: its "input"
  // goes out now, not after a burst of keys read in one turn of the loop.
  // The other controls keep their notices for the idle step, where a
  // release's "click" replaces the press's (a slider's commit).
  if (target && edits_typed_text(target->get_control_type()) && input_notices() != notices_before)
    deliver_posted_events();
  if (alt && cmd == KEY_DOWN) alt_key_handled = handled;
  if (alt && cmd == KEY_CHAR) return alt_key_handled || handled;
  return handled;
}

namespace {}  // namespace

bool view::on_composition_start() {
  return on_composition_event(KEY_COMPOSITION_START, tool::slice<char16_t>(), 0, 0, tool::int_v());
}

bool view::on_composition(int kind, tool::slice<char16_t> text, int clause_first, int clause_last, tool::int_v caret) {
  return on_composition_event(kind == 1 ? KEY_COMPOSITION_END : KEY_COMPOSITION_UPDATE, text, clause_first, clause_last,
                              caret);
}

bool view::on_composition_event(uint32_t code, tool::slice<char16_t> text, int clause_first, int clause_last,
                                tool::int_v caret) {
  if (!doc()) return false;
  tool::handle<view> self(this);
  event_scope scope(this, nullptr, false, true);
  tool::handle<element> target = focus_element;
  if (!target || target->get_view() != this) target = doc();
  // The text lives for the dispatch only: the record points into a copy.
  // Script reads it as the event's data.
  const tool::ustring chars(text);
  event_key evt(target, code, 0, current_key_state);
  evt.composition.chars = chars.chars();
  evt.composition.range[0] = clause_first;
  evt.composition.range[1] = clause_last;
  if (caret.is_defined()) evt.composition.cursor = event_int(caret.val());
  evt.data = tool::value(chars);
  // An update without text gives the composition up: it ends with it.
  in_composition = code == KEY_COMPOSITION_START || (code == KEY_COMPOSITION_UPDATE && text.length);
  evt.composing = code != KEY_COMPOSITION_END;
  const uint64_t notices_before = input_notices();
  event_dispatcher<event_key> d(this);
  const bool handled = d.run(target, evt, true);
  // The "input" an editor posted for the composed text is heard before
  // the composition's next step.
  if (input_notices() != notices_before) deliver_posted_events();
  return handled;
}

void view::on_input_language_change(const tool::ustring& locale) {
  input_language = locale;
  tool::handle<element> target = focus_element;
  if (!target || target->get_view() != this) target = doc();
  if (!target) return;
  // Posted, so that switches faster than the view turns idle reach the
  // handlers once when they name the same language.
  event_behavior evt(target, target, EVENT_INPUT_LANG_CHANGE, 0);
  evt.data = tool::value(locale);
  post_event(evt, true);
}

bool view::handle_default_keys(uint32_t cmd, uint32_t key, uint32_t key_state) {
  document* d = doc();
  if (!d || cmd != KEY_DOWN) return false;
  method_params click;
  click.method = CLICK_METHOD_CALL;
  switch (key) {
    case KEY_ESCAPE:
      // Escape that nothing inside took (a field does not) closes the popup
      // the user is in, before it may cancel the dialog under it; the focus
      // goes back to the element the popup was opened for.
      if (key_state & (KEY_STATE_CONTROL | KEY_STATE_SHIFT | KEY_STATE_ALT)) break;
      if (const tool::handle<element> popup = popup_of_focus(this)) return update_popup_of(popup, true);
      if (element* b = find_first_in_subtree(this, d, tool::make_slice(u"[role='cancel-button']"), true))
        return call_element_method(b, click);
      break;
    case KEY_ENTER:
    case KEY_NUMPAD_ENTER:
      if (element* b = find_first_in_subtree(this, d, tool::make_slice(u"[role='default-button']"), true))
        return call_element_method(b, click);
      break;
    case KEY_TAB:
      if (key_state & (KEY_STATE_CONTROL | KEY_STATE_ALT)) return false;
      return move_focus((key_state & KEY_STATE_SHIFT) ? 1 : 0);
    case KEY_F10: {
      const uint32_t mods = key_state & (KEY_STATE_CONTROL | KEY_STATE_SHIFT | KEY_STATE_ALT);
      // Shift+F10 is the keyboard's context-menu key, as the menu key is.
      if (mods == KEY_STATE_SHIFT) return handle_context_menu(-1, -1);
      if (mods) break;
      element* bar = menu_bar_of(d);
      if (!bar) break;
      event_behavior activate(bar, bar, EVENT_ACTIVATION_REQUEST, 0);
      if (send_event(activate)) return true;
      break;
    }
    default: break;
  }
  // No element anywhere holds an access key: nothing to look for.
  if (!attribute_bag::accesskey_holders()) return false;
  const tool::ustring name =
      key_combination_name(int(key), key_state & (KEY_STATE_CONTROL | KEY_STATE_SHIFT | KEY_STATE_ALT));
  if (!name.length()) return false;
  tool::ustring selector;
  selector += tool::make_slice(u"[accesskey~='");
  selector += name.chars();
  selector += tool::make_slice(u"']:not(:disabled)");
  tool::handle<element> m = find_first_in_subtree(this, d, selector.chars(), false);
  if (!m) return false;
  if (m->owner.ptr() || m->parent_element()) {
    event_behavior evt(m, m, EVENT_ACTIVATION_REQUEST, 0);
    if (send_event(evt)) return true;
  }
  if (!is_visible_up_to(this, m, nullptr)) return false;
  if (call_element_method(m, click)) return true;
  set_focus_element(m, FOCUS_BY_ACCESS_KEY, false);
  if (focus_element.ptr() != m.ptr()) request_scroll_into_view(m, false, 0);
  return true;
}

// The element's key handling: its behaviors first; a key-down addressed to
// the element that nobody took may be an editing shortcut.
bool element::on_key(view* v, event_key& evt) {
  tool::handle<element> hold(this);
  const bool answer = v->element_on_key(this, evt);
  tool::handle<style> held = c_style;
  if (evt.code_word != KEY_DOWN || answer || evt.target.ptr() != this) return answer;
  const tool::ustring* command = edit_command_of_key(evt.key_code, evt.key_state);
  if (!command) return answer;
  return exec_command(v, this, evt.target, *command, tool::value());
}

}  // namespace html
