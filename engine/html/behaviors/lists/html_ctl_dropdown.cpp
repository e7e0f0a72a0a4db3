#include "engine/html/behaviors/lists/html_ctl_dropdown.h"

#include <cmath>
#include <stdexcept>

#include "engine/gool/gool_font.h"
#include "engine/html/behaviors/forms/html_ctl_output.h"
#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/css/html_selector_query.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/events/html_edit_commands.h"
#include "engine/html/events/html_events.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_basic.h"
#include "engine/tool/tl_printf.h"

namespace html::behavior {

namespace {

// The placement of the open list: its top-left point at the element's
// bottom-left one.
inline constexpr uint32_t LIST_PLACEMENT = POPUP_PLACE_DEFAULT;

ctl_factory* dropdown_factory = nullptr;
ctl_factory* dropdown_multi_factory = nullptr;

bool without_modifiers(const event_key& k) { return (k.key_state & ~uint32_t(KEY_STATE_EXTENDED)) == 0; }

bool inside(element* e, element* root) { return e && root && e->is_descendant_of(root, true); }

element* first_match(view& v, element* root, const char16_t* selector) {
  return find_first(&v, root, tool::make_slice(selector), false, false);
}

tool::handle<element> new_part(int tag, bool synthetic) {
  tool::handle<element> e = new element(tag_id(tag));
  if (synthetic) e->set_state(ui_state(STATE_SYNTHETIC));
  return e;
}

// An element of a script value, or null.
tool::value element_value(element* e) {
  tool::value out = tool::value::make_null();
  if (e) out.set_resource(e);
  return out;
}

}  // namespace

bool is_option_element(element* e) { return select_ctl::is_option_like(e); }

void init_dropdown_behaviors() {
  dropdown_factory = new list_factory<dd_select_ctl>("dropdown-select");
  ctl_factory::add(dropdown_factory);
  dropdown_multi_factory = new list_factory<dd_multi_select_ctl>("dropdown-multi-select");
  ctl_factory::add(dropdown_multi_factory);
}

tool::string dd_select_ctl::get_behavior_name() const { return factory_name(dropdown_factory, "dropdown-select"); }
tool::string dd_multi_select_ctl::get_behavior_name() const {
  return factory_name(dropdown_multi_factory, "dropdown-multi-select");
}

// --- parts ---------------------------------------------------------------------------------------

bool dd_select_ctl::attach(view& v, element* e) {
  if (!e) return false;
  _owner = e;
  _has_novalue_text = get_placeholder_text(e).length() > 0;
  _value_parser = value_parser_of(e->attributes.get(symbol_v(ATTR_AS)).chars());
  find_or_build_parts(v, e);
  return true;
}

void dd_select_ctl::find_or_build_parts(view& v, element* e) {
  _caption = first_match(v, e, u"caption");
  _button = first_match(v, e, u"[role='dropdown']");
  _popup_list = nullptr;
  if (const tool::ustring* id = e->attributes.value_of(symbol_v(ATTR_POPUP))) {
    document* d = e->get_document();
    element* named = d ? d->find_by_id(*id) : nullptr;
    // A list that holds the drop-down itself would show it inside its own
    // popup.
    if (named && !e->is_descendant_of(named, true)) _popup_list = named;
  }
  if (!_popup_list.ptr()) _popup_list = first_match(v, e, u"popup.list,[type='select']");
  if (_caption && _button && _popup_list.ptr()) return;

  e->drop_layout(&v);
  if (!_popup_list.ptr()) {
    tool::handle<element> list = new_part(tag::T_POPUP, true);
    tool::array<tool::handle<node>> taken;
    for (int i = 0; i < e->children.size(); ++i) taken.push(e->children[i]);
    e->remove_children(nullptr);
    list->append_children(tool::slice<tool::handle<node>>(taken), nullptr);
    for (int i = taken.size() - 1; i >= 0; --i) taken[i]->set_owner(list);
    list->attributes.set(symbol_v(ATTR_CLASS), tool::ustring(u"list"));
    _popup_list = list.ptr();
    e->append_child(list, &v);
  }
  _caption = new_part(tag::T_CAPTION, true);
  _button = new_part(tag::T_BUTTON, true);
  _button->attributes.set(symbol_v(ATTR_ROLE), tool::ustring(u"dropdown"));
  e->append_child(_caption, &v);
  e->append_child(_button, &v);
  create_extra_parts(v, e);
  {
    // The parts are styled after the element, whose style is being
    // resolved while it attaches; the caption shows the option once the
    // list's own behavior has read its marks.
    tool::auto_state<bool> building(_attaching, true);
    update_caption(v, e);
  }
  const tool::handle<ctl> self(this);
  const tool::handle<element> owner(e);
  view* at = &v;
  v.post_functor([self, owner, at]() {
    auto* d = static_cast<dd_select_ctl*>(self.ptr());
    if (d->_owner == owner.ptr() && owner->get_view() == at) d->update_caption(*at, owner);
  });
  v.add_to_update(e, UPDATE_RELAYOUT);
}

void dd_select_ctl::detach(view& v, element* e) {
  _owner = nullptr;
  _caption = nullptr;
  _button = nullptr;
  _popup_list = nullptr;
  _current_option = nullptr;
  _chosen_option = nullptr;
}

element* dd_select_ctl::find_current_option(view& v, element* list, bool only_checked) {
  element* first = nullptr;
  element* current = nullptr;
  for (element* o = select_ctl::walk_next(list, nullptr); o; o = select_ctl::walk_next(list, o)) {
    if (!is_option_element(o)) continue;
    const ui_state st = o->get_state();
    if (uint64_t(st) & STATE_CHECKED) return o;
    if (!first) first = o;
    if (!current && (uint64_t(st) & STATE_CURRENT)) current = o;
  }
  if (only_checked) return nullptr;
  return current ? current : first;
}

bool dd_select_ctl::update_caption(view& v, element* e) {
  element* list = _popup_list.ptr();
  if (!_caption) return false;
  if (!_attaching) {
    _caption->used_style(&v);
    if (list) list->used_style(&v);
  }
  element* option = list ? find_current_option(v, list, checked_only()) : nullptr;
  element* content = option ? select_ctl::option_caption(option) : nullptr;
  if (is_editable(e)) {
    _caption->set_state(ui_state(STATE_CURRENT));
    v.set_element_value(_caption, tool::value(option ? option->get_text() : tool::ustring()), 0);
    tool::value ignored;
    v.call_behavior_method(_caption, "doSelectAll", nullptr, 0, ignored);
  } else if (content) {
    _caption->remove_children(&v);
    for (int i = 0; i < content->children.size(); ++i) _caption->append_child(content->children[i]->clone(), &v);
    _caption->attributes = content->attributes;
    if (element* first = _caption->first_element_child()) {
      first->attributes.remove(symbol_v(ATTR_NAME));
      first->attributes.remove(symbol_v(ATTR_ID));
    }
    _caption->attributes.remove(symbol_v(ATTR_NAME));
    _caption->attributes.remove(symbol_v(ATTR_ID));
    _caption->reset_styles_deep();
    if (!_attaching) _caption->used_style(&v);
  } else {
    _caption->set_text_content(&v, tool::make_slice(u" "));
  }
  const bool changed = option != _current_option.ptr();
  // One option is the shown one: the one shown before (the first, while
  // the list had not yet read its selected option) is current no more.
  if (changed && !is_multiple())
    if (element* before = _current_option.ptr(); before && list && inside(before, list))
      before->clear_state(&v, ui_state(STATE_CURRENT));
  _current_option = option;
  if (option && !is_multiple()) option->set_state(ui_state(STATE_CURRENT));
  v.refresh_area(e, gool::geom::rect_t<int>());
  v.add_to_update(e, UPDATE_RELAYOUT);
  return changed;
}

// --- answers ------------------------------------------------------------------------------------

bool dd_select_ctl::get_focus_delegate(element* e, tool::handle<element>& out) {
  out = nullptr;
  if (e && e->has_state(ui_state(STATE_OWNS_POPUP))) out = _popup_list.ptr();
  return true;
}

bool dd_select_ctl::get_state(view& v, element* e, ui_state& bits) {
  if (!_popup_list.ptr() || !e) return false;
  if (e->has_state(ui_state(STATE_OWNS_POPUP)))
    bits = ui_state((uint64_t(bits) | STATE_EXPANDED) & ~STATE_COLLAPSED);
  else
    bits = ui_state((uint64_t(bits) | STATE_COLLAPSED) & ~STATE_EXPANDED);
  return true;
}

bool dd_select_ctl::get_value_text(view& v, element* e, tool::ustring& out) {
  if (!_caption) return false;
  out = _caption->get_text();
  return true;
}

bool dd_select_ctl::is_editable(const element* e) const {
  return _caption && _caption->find_behavior(tool::make_slice("edit")) != nullptr;
}

bool dd_select_ctl::is_empty(element* e, bool& empty) {
  if (is_editable(e) && _caption) {
    empty = true;
    for (ctl* b = _caption->behaviors.ptr(); b; b = b->next.ptr())
      if (b->is_empty(_caption, empty)) break;
    return true;
  }
  empty = !_current_option;
  return true;
}

element* dd_select_ctl::get_content_root(element* e) { return _popup_list.ptr() ? _popup_list.ptr() : e; }
element* dd_select_ctl::get_mutation_target(element* e) { return _popup_list.ptr() ? _popup_list.ptr() : e; }

bool dd_select_ctl::get_value(view& v, element* e, tool::value& out) {
  if (is_editable(e) && _caption) return v.get_element_value(_caption, out, 0);
  if (_current_option) {
    out = select_ctl::option_value(v, _value_parser, _current_option);
    return true;
  }
  if (element* list = _popup_list.ptr()) return v.get_element_value(list, out, 0);
  return true;
}

bool dd_select_ctl::set_value(view& v, element* e, const tool::value& val) {
  element* list = _popup_list.ptr();
  if (!list) return true;
  v.set_element_value(list, val, 0);
  update_caption(v, e);
  if (is_editable(e) && !_current_option && _caption) v.set_element_value(_caption, val, 0);
  return true;
}

namespace {

// The advance of a text in a font, one glyph after another (an option's
// width as a line of its own would have it, but for kerning); a character
// the font lacks counts as a digit zero.
float text_advance(gool::font* f, tool::slice<char16_t> text) {
  float w = 0;
  for (uint32_t i = 0; i < text.length; ++i) {
    uint32_t cp = text[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.length && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
    float a = 0;
    const uint16_t g = f->glyph_index(cp);
    if (!g || !f->glyph_advance(g, a)) a = f->zero_advance();
    w += a;
  }
  return w;
}

}  // namespace

int dd_select_ctl::widest_option_width(view& v, element* list) {
  // The list is not laid out while it is closed, so the options' texts are
  // measured in their fonts, each with its option's padding and border:
  // the same width whether the list has been open or not.
  int widest = 0;
  for (element* o = select_ctl::walk_next(list, nullptr); o; o = select_ctl::walk_next(list, o)) {
    if (!is_option_element(o)) continue;
    gool::font* f = v.get_font(o->used_style(&v));
    if (!f) continue;
    const tool::ustring text = o->get_text();
    const int w = int(std::ceil(text_advance(f, tool::trim(text.chars())))) + o->padding_border_width(&v);
    widest = tool::max(widest, w);
  }
  return widest;
}

int dd_select_ctl::base_intrinsic_width(view& v, element* e) {
  element* list = _popup_list.ptr();
  int width = widest_option_width(v, list) + list->padding_border_width(&v);
  width += _button->padding_border_width(&v) + _button->width_px(&v);
  return width;
}

bool dd_select_ctl::get_intrinsic_width(view& v, element* e, int& out) {
  if (!_caption || !_button || !_popup_list.ptr()) return true;
  int width = base_intrinsic_width(v, e);
  // The larger of the caption's two side insets.
  width += (_caption->padding_border_width(&v) + 1) / 2;
  const int own = 0;
  out = width > own ? width : own;
  return true;
}

// --- the popup ------------------------------------------------------------------------------------

bool dd_select_ctl::is_popup_shown(view& v, element* e) const {
  element* list = _popup_list.ptr();
  return list && ((e && e->has_state(ui_state(STATE_OWNS_POPUP))) || list->has_state(ui_state(STATE_POPUP)));
}

void dd_select_ctl::make_list_current(view& v, element* option) {
  element* list = _popup_list.ptr();
  if (!list || !option || !inside(option, list)) return;
  if (auto* sel = dynamic_cast<select_ctl*>(list->find_behavior(tool::make_slice("select"))))
    sel->set_current(v, list, option, 0, true);
}

void dd_select_ctl::show_popup(view& v, element* e, bool focus_list) {
  element* list = _popup_list.ptr();
  if (!list) return;
  if (list->has_state(ui_state(STATE_POPUP))) {
    hide_popup(v, e, true);
    return;
  }
  _dismissed = false;
  e->set_state(&v, ui_state(STATE_EXPANDED));
  popup_request rq;
  rq.placement = LIST_PLACEMENT;
  const tool::handle<element> hold(list);
  v.show_popup(list, e, rq);
  _option_at_open = _current_option;
  _chosen_option = _current_option;
  if (_current_option) {
    exec_command(&v, list, _current_option, tool::ustring(u"set-current"), tool::value());
    // The list opens at its chosen option, which stands at its top (or as
    // near as the list's end allows): set-current scrolls only when the
    // option changes, and a list opened again may have been scrolled away.
    const tool::handle<element> chosen(_current_option.ptr());
    if (chosen && inside(chosen, list)) list->scroll_to_view(&v, chosen, 0, 1, false);
  }
  if (focus_list) v.set_focus_element(list, 0, false);
}

void dd_select_ctl::hide_popup(view& v, element* e, bool refocus) {
  element* list = _popup_list.ptr();
  if (!list || !list->has_state(ui_state(STATE_POPUP))) return;
  v.update_popup_of(list, false);
  if (refocus) v.set_focus_element(is_editable(e) && _caption ? _caption.ptr() : e, 0, false);
}

void dd_select_ctl::post_input_event(view& v, element* e, element* source, int reason) {
  v.post_event(event_behavior(source, e, EVENT_VALUE_CHANGED, reason), true);
}

bool dd_select_ctl::is_toggle_target(view& v, element* e, element* target) {
  return inside(target, _button) || inside(target, _caption);
}

// --- events -------------------------------------------------------------------------------------

bool dd_select_ctl::on_behavior_event(view& v, element* e, event_behavior& evt) {
  element* list = _popup_list.ptr();
  element* target = evt.target.ptr();
  switch (evt.cmd()) {
    case EVENT_BUTTON_PRESS:
      if (!is_toggle_target(v, e, target)) return false;
      v.post_event(event_behavior(e, e, EVENT_DROPDOWN_OPEN_REQUEST, 0), true);
      return true;
    case EVENT_POPUP_READY:
      if (list && target == list && _caption) list->scroll_to_view(&v, _caption, 0, 2, false);
      return false;
    case EVENT_POPUP_DISMISSED:
    case EVENT_POPUP_DISMISSED | HANDLED:
      // the view names the popup as the target, its anchor as the source
      if (!list || target != list) return false;
      _dismissed = true;
      _dismissed_at = uint32_t(v.get_ticks());
      e->set_state(&v, ui_state(STATE_COLLAPSED));
      if (_chosen_option && _chosen_option != _option_at_open) post_input_event(v, e, _chosen_option, evt.reason);
      return false;
    case EVENT_CONTENT_CHANGE:
      if (list && inside(target, list)) {
        e->drop_layout(&v);
        v.add_to_update(e, update_kind(4));
      } else if (target == e) {
        attach(v, e);
        v.add_to_update(e, UPDATE_RELAYOUT);
      }
      return false;
    case EVENT_ACTIVATION_REQUEST:
      if (target != e) return false;
      if (is_popup_shown(v, e))
        hide_popup(v, e, true);
      else
        v.post_event(event_behavior(e, e, EVENT_DROPDOWN_OPEN_REQUEST, 0), true);
      return true;
    case EVENT_DROPDOWN_OPEN_REQUEST:
      if (target != e || is_popup_shown(v, e)) return false;
      if (_dismissed && uint32_t(uint32_t(v.get_ticks()) - _dismissed_at) <= REOPEN_GUARD_MS) return false;
      show_popup(v, e, true);
      return true;
    case SINKING | EVENT_OPTION_CHANGE: {
      if (!list || target != list) return false;
      update_caption(v, e);
      _chosen_option = evt.get_source();
      if (!is_popup_shown(v, e)) post_input_event(v, e, _chosen_option, evt.reason);
      v.post_event(event_behavior(evt.get_source(), e, EVENT_CURRENT_STATE_CHANGE, 0), true);
      return true;
    }
    case SINKING | EVENT_DROPDOWN_LIST_INPUT:
      if (!list || target != list) return false;
      update_caption(v, e);
      post_input_event(v, e, list, evt.reason);
      return true;
    case SINKING | EVENT_CHANGE:
      if (!is_editable(e) || !_caption || target != _caption) return false;
      _current_option = nullptr;
      _chosen_option = nullptr;
      if (list) {
        tool::value text;
        v.get_element_value(_caption, text, 0);
        v.set_element_value(list, text, 0);
      }
      post_input_event(v, e, _caption, evt.reason);
      return true;
    default: return false;
  }
}

bool dd_select_ctl::on_command(view& v, element* e, event_command& evt) {
  if (evt.command != u"set-current" || evt.cmd() != (COMMAND_EXEC | HANDLED)) return false;
  update_caption(v, e);
  return true;
}

bool dd_select_ctl::on_key(view& v, element* e, event_key& evt) {
  element* list = _popup_list.ptr();
  if (!_caption || !_button || !list) return false;
  const tool::handle<element> hold(list);
  const bool open = list->has_state(ui_state(STATE_POPUP));
  // The keys that open the closed list: Down with a modifier (Alt+Down) and
  // F4; Space and Enter too unless the caption is a field to type in. They
  // are taken on the way down, before the list (whose current option is
  // the key's target) moves with them.
  const bool plain = without_modifiers(evt);
  const bool opens = (evt.key_code == KEY_ARROW_DOWN && !plain) ||
                     (plain && (evt.key_code == KEY_F4 ||
                                (!is_editable(e) && (evt.key_code == KEY_SPACE || evt.key_code == KEY_ENTER))));
  if (evt.cmd() == (SINKING | KEY_DOWN)) {
    if (evt.key_code == KEY_TAB) hide_popup(v, e, true);
    if (open || !opens) return false;
    show_popup(v, e, true);
    return true;
  }
  if (evt.cmd() == KEY_DOWN) {
    if (!open && opens) {
      show_popup(v, e, true);
      return true;
    }
    if (!open) {
      switch (evt.key_code) {
        case KEY_ARROW_DOWN:
        case KEY_ARROW_UP:
        case KEY_PAGE_UP:
        case KEY_PAGE_DOWN:
        case KEY_HOME:
        case KEY_END:
          if (!without_modifiers(evt)) return false;
          return list->on_key(&v, evt);
        default: return false;
      }
    }
    if (evt.key_code == KEY_ENTER && without_modifiers(evt)) {
      hide_popup(v, e, true);
      return true;
    }
    if (evt.key_code == KEY_ESCAPE && without_modifiers(evt)) {
      // The option shown at opening comes back, unless a script took it
      // out of the list meanwhile.
      if (_option_at_open && inside(_option_at_open, list) && list->find_behavior(tool::make_slice("select"))) {
        if (auto* sel = dynamic_cast<select_ctl*>(list->find_behavior(tool::make_slice("select"))))
          sel->set_current(v, list, _option_at_open, 0, true);
        update_caption(v, e);
      }
      _chosen_option = nullptr;
      hide_popup(v, e, true);
      return true;
    }
    return list->on_key(&v, evt);
  }
  if (evt.cmd() == KEY_CHAR) {
    if (open || !without_modifiers(evt)) return false;
    if (!list->on_key(&v, evt)) return false;
    update_caption(v, e);
    return true;
  }
  return false;
}

bool dd_select_ctl::on_mouse(view& v, element* e, event_mouse& evt) {
  element* list = _popup_list.ptr();
  if (!list) return false;
  if (evt.cmd() == (SINKING | MOUSE_DOWN) && is_popup_shown(v, e)) {
    if (inside(evt.target, list)) {
      // The open list of a multiple drop-down is a set of choices: a press
      // anywhere on an option checks or unchecks it, as one on its mark
      // does in a list of its own.
      if (is_multiple()) {
        element* item = evt.target.ptr();
        while (item && item != list && !is_option_element(item)) item = item->parent_element();
        if (item && item != list) evt.icon_element = item;
      }
      return false;
    }
    hide_popup(v, e, true);
    return true;
  }
  // A press on the drop-down's own box (beside a caption narrower than the
  // box) opens it as a press on the caption does; an editable one leaves the
  // press to its caption's editor.
  if (evt.cmd() == MOUSE_DOWN && evt.target.ptr() == e && evt.is_first_button_only() && !is_editable(e) &&
      !is_popup_shown(v, e)) {
    v.post_event(event_behavior(e, e, EVENT_DROPDOWN_OPEN_REQUEST, 0), true);
    return true;
  }
  if (evt.event_code() == MOUSE_UP && !evt.is_sinking() && is_popup_shown(v, e)) {
    element* pressed = v.pressed_element.ptr();
    if (!inside(pressed, list) || !inside(evt.target, list)) return false;
    // The item of a release: the option under the pointer.
    element* item = evt.icon_element ? evt.icon_element : evt.target.ptr();
    while (item && item != list && !is_option_element(item)) item = item->parent_element();
    if (!(is_multiple() && item && item != list && is_option_element(item))) hide_popup(v, e, true);
    return true;
  }
  return false;
}

bool dd_select_ctl::on_focus(view& v, element* e, event_focus& evt) {
  if (!_caption || !_button) return false;
  const uint32_t code = evt.cmd();
  if (code == (SINKING | FOCUS_OUT)) {
    if (!inside(evt.related.ptr(), e)) hide_popup(v, e, false);
    return false;
  }
  if (code != FOCUS_IN && code != FOCUS_OUT) return false;
  if (v.get_focus_element() == _caption.ptr()) {
    if (code == FOCUS_IN) {
      uint64_t bits = STATE_FOCUS;
      if (evt.cause == 2 || evt.cause == 3) bits |= STATE_TAB_FOCUS;
      e->set_state(ui_state(bits));
    } else {
      e->clear_state(ui_state(STATE_FOCUS | STATE_TAB_FOCUS));
    }
  } else {
    _caption->reset_style();
    _caption->set_state(ui_state(STATE_CURRENT));
    _caption->used_style(&v);
  }
  v.refresh_area(e, gool::geom::rect_t<int>());
  return true;
}

bool dd_select_ctl::call_method(view& v, element* e, const char* name, const tool::value* argv, int argc,
                                tool::value& result) {
  if (!name || tool::make_slice(name) != tool::make_slice("showPopup")) return false;
  if (argc == 0)
    show_popup(v, e, true);
  else if (argc == 1 && argv && argv[0].is_bool() && argv[0].get_bool())
    show_popup(v, e, true);
  else if (argc == 1 && argv && argv[0].is_bool())
    hide_popup(v, e, false);
  else
    return false;
  return true;
}

// --- the multiple form ----------------------------------------------------------------------------

void dd_multi_select_ctl::create_extra_parts(view& v, element* e) {
  _counter = new_part(tag::T_VAR, false);
  e->insert_child(2, _counter, &v);
}

bool dd_multi_select_ctl::is_toggle_target(view& v, element* e, element* target) {
  return dd_select_ctl::is_toggle_target(v, e, target) || inside(target, _counter);
}

bool dd_multi_select_ctl::update_caption(view& v, element* e) {
  const bool changed = dd_select_ctl::update_caption(v, e);
  if (!_counter) return changed;
  int checked = 0;
  if (element* list = _popup_list.ptr())
    for (element* o = select_ctl::walk_next(list, nullptr); o; o = select_ctl::walk_next(list, o))
      if (is_option_element(o) && (uint64_t(o->get_state()) & STATE_CHECKED)) ++checked;
  tool::ustring text(u" ");
  if (checked > 1) {
    char16_t buf[24];
    tool::snwprintf(buf, 24, u"+%d", checked - 1);
    text = tool::ustring(buf);
  }
  bool taken = false;
  for (ctl* b = _counter->behaviors.ptr(); b && !taken; b = b->next.ptr())
    taken = b->set_text(v, _counter, text.chars());
  if (!taken) _counter->set_text_content(&v, text.chars());
  return changed;
}

bool dd_multi_select_ctl::get_value(view& v, element* e, tool::value& out) {
  if (element* list = _popup_list.ptr()) return v.get_element_value(list, out, 0);
  return dd_select_ctl::get_value(v, e, out);
}

bool dd_multi_select_ctl::get_intrinsic_width(view& v, element* e, int& out) {
  if (!_counter) return dd_select_ctl::get_intrinsic_width(v, e, out);
  if (!_caption || !_button || !_popup_list.ptr()) return true;
  int width = base_intrinsic_width(v, e) + (_caption->padding_border_width(&v) + 1) / 2;
  _counter->ensure_layout(&v);
  width += _counter->max_content_width(&v) + _counter->padding_border_width(&v);
  out = width;
  return true;
}

// --- the script passport ----------------------------------------------------------------------

namespace {

template <class F> int32_t run_member(vom_asset_t* a, tool::value& out, F&& member) {
  return run_passport_member<dd_select_ctl>(a, out, static_cast<F&&>(member));
}

// The attached element and its view; false for a detached control or an
// element outside any view.
bool placed(dd_select_ctl& d, view*& v) {
  v = d._owner ? d._owner->get_view() : nullptr;
  return v != nullptr;
}

int32_t pp_show_popup(vom_asset_t* a, uint32_t argc, const dv_value* argv, dv_value* result) {
  const bool focus = !(argc > 0 && argv && passport_values(argv)[0].is_bool()) || passport_values(argv)[0].get_bool();
  return run_member(a, passport_value(result), [&](dd_select_ctl& d, tool::value& r) {
    view* v = nullptr;
    if (!placed(d, v)) {
      r = tool::value(false);
      return;
    }
    const tool::handle<element> hold(d._owner);
    d.show_popup(*v, d._owner, focus);
    r = tool::value(true);
  });
}

int32_t pp_hide_popup(vom_asset_t* a, uint32_t, const dv_value*, dv_value* result) {
  return run_member(a, passport_value(result), [&](dd_select_ctl& d, tool::value& r) {
    view* v = nullptr;
    if (!placed(d, v)) {
      r = tool::value(false);
      return;
    }
    const tool::handle<element> hold(d._owner);
    d.hide_popup(*v, d._owner, false);
    r = tool::value(true);
  });
}

int32_t pp_options(vom_asset_t* a, dv_value* out) {
  return run_member(a, passport_value(out),
                    [](dd_select_ctl& d, tool::value& r) { r = element_value(d._popup_list.ptr()); });
}

}  // namespace

const dravin::om::passport* dd_select_ctl::asset_get_passport() {
  static vom_method_def_t methods[2];
  static vom_property_def_t properties[1];
  static dravin::om::passport p{};
  // Filled once: windows on several threads ask at once.
  static const bool built = [] {
    using dravin::om::atom_of;
    methods[0] = {nullptr, atom_of("showPopup"), 1, &pp_show_popup};
    methods[1] = {nullptr, atom_of("hidePopup"), 0, &pp_hide_popup};
    properties[0] = passport_accessor("options", &pp_options, nullptr);
    p.name = atom_of("select");
    p.methods = methods;
    p.n_methods = 2;
    p.properties = properties;
    p.n_properties = 1;
    return true;
  }();
  (void)built;
  return &p;
}

}  // namespace html::behavior
