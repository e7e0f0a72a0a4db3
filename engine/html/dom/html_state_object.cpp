// Applying a state object to an element, and the reconciliation setting.
#include "engine/html/dom/html_state_object.h"

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_element_extras.h"
#include "engine/html/events/html_events.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

bool named(const state_entry& e, const char* name) { return gool::symbol_name(gool::symbol(e.name._v)) == name; }

// The working data of one update.
struct state_update {
  uint64_t set = 0, clear = 0;
  const tool::value* value = nullptr;
  const tool::value* data = nullptr;
  tool::ustring html;
  int sets = 0, clears = 0, values = 0, htmls = 0, datas = 0;

  explicit state_update(tool::slice<state_entry> object) {
    // Last to first: where one value of a name is kept, the first wins.
    for (int i = int(object.length) - 1; i >= 0; --i) {
      const state_entry& it = object[i];
      if (named(it, "value")) {
        value = &it.value;
        ++values;
      } else if (named(it, "data")) {
        data = &it.value;
        ++datas;
      } else if (named(it, "html")) {
        html = it.value.to_string();
        ++htmls;
      } else {
        ui_state mask;
        if (!ui_state_by_name(gool::symbol_name(gool::symbol(it.name._v)), mask)) continue;
        if (it.value.is_undefined() || (it.value.is_bool() && it.value.get_bool(false))) {
          set |= uint64_t(mask);
          ++sets;
        } else if (uint64_t(mask) & STATE_EXPANDED) {
          set |= STATE_COLLAPSED;
          ++sets;
        } else {
          clear |= uint64_t(mask);
          ++clears;
        }
      }
    }
  }
  bool handled() const { return sets || clears || values || htmls; }
};

// The stored markup text, made when there is none; false when it held
// this text already.
bool hold_markup(element* e, const tool::ustring& text) {
  bool same = false, found = false;
  each_holder<html_holder>(e, [&](html_holder* h) {
    found = true;
    same = h->text == text;
    h->text = text;
    return true;
  });
  if (!found) add_html_text(e, text);
  return !same;
}

// A detached element keeps the value itself, as plain data: the holder may
// outlive the script that made it, and must keep none of its objects alive.
void hold_value(element* e, const tool::value& value) {
  tool::value plain = value;
  plain.resolve_proxies();
  attach_value(e, plain);
}

}  // namespace

bool element::apply_state_object(view* v, tool::slice<state_entry> object, bool keep_focused_value,
                                 const state_data_sink& set_data) {
  const state_update u(object);
  if (!u.handled() && !u.datas) return false;
  const tool::handle<element> hold(this);
  const bool own_update = !v || v->absorb_change(this, 8);
  const bool editing = keep_focused_value && (state & STATE_FOCUS);
  if (own_update) {
    if (u.sets && v) set_state(v, ui_state(u.set));
    if (u.sets && !v) set_state(ui_state(u.set));
    if (u.clears && v) clear_state(v, ui_state(u.clear));
    if (u.clears && !v) clear_state(ui_state(u.clear));
    if (u.values) {
      tool::value now;
      const bool same = get_value_through_view(v, now, 1) && now == *u.value;
      if (!same && !editing) {
        if (v && is_connected())
          v->set_element_value(this, *u.value, 0);
        else
          hold_value(this, *u.value);
      }
    }
  } else {
    if (u.sets) {
      request_relayout(v);
      if (!(state & STATE_CURRENT) && (u.set & STATE_CURRENT))
        v->post_event(event_behavior(this, this, EVENT_CURRENT_STATE_CHANGE, 0), true);
      state.add(ui_state(u.set));
      flags.bits |= EF_STATE_INITIALIZED;
    }
    if (u.clears) {
      request_relayout(v);
      state.remove(ui_state(u.clear));
      flags.bits |= EF_STATE_INITIALIZED;
    }
    if (u.values && !editing) {
      if (is_connected())
        v->assign_element_value(this, *u.value);
      else
        hold_value(this, *u.value);
    }
  }
  // A value and a markup text are not applied in one update.
  if (!u.values && u.htmls) {
    set_reconciliation(RECONCILIATION_OFF);
    if (hold_markup(this, u.html) && v) v->set_element_html(this, u.html.chars(), replace_content);
  }
  if (u.datas && set_data) set_data(this, *u.data);
  return u.handled();
}

reconciliation_mode element::reconciliation() const {
  return reconciliation_mode((flags.layout_bits & LF_RECONCILIATION_MASK) >> LF_RECONCILIATION_SHIFT);
}

void element::set_reconciliation(reconciliation_mode m) {
  flags.layout_bits = (flags.layout_bits & ~uint32_t(LF_RECONCILIATION_MASK)) |
                      ((uint32_t(m) << LF_RECONCILIATION_SHIFT) & LF_RECONCILIATION_MASK);
}

}  // namespace html
