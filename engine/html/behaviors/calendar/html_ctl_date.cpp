/*
 * Runs the date and time input fields, each a masked caption with buttons, and registers them
 * together with the calendar. A field builds its children, sends the caption a mask in the order
 * of the element's language, and from then on exchanges arrays of parts with it in that same
 * order. The last date or time read or written is kept as a record, from which get_value makes an
 * instant in the field's zone. The date field also opens a calendar in a popup and copies the
 * picked day back. The zone is set before any value is parsed, and the date mask is made before
 * the caption is read or written.
 */
#include "engine/html/behaviors/calendar/html_ctl_date.h"

#include <string>

#include "engine/html/base/html_debug.h"
#include "engine/html/base/html_names.h"
#include "engine/html/behaviors/calendar/html_ctl_calendar.h"
#include "engine/html/behaviors/editors/html_ctl_masked_edit.h"
#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/css/html_selector_query.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_element_edits.h"
#include "engine/html/events/html_events.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_datetime_locale.h"
#include "engine/tool/tl_ustring.h"

namespace html::behavior {

// Shared with the calendar control, which asks it for its behavior name and falls back to a
// literal while it is null.
tool::handle<ctl_factory> the_calendar_factory;

namespace {

tool::handle<ctl_factory> the_date_factory;
tool::handle<ctl_factory> the_time_factory;

// One factory class serves all three controls; the element passed to create has no part in the
// choice.
template <class T> class factory_of : public ctl_factory {
 public:
  explicit factory_of(const char* name) : ctl_factory(name) {}
  ctl* create(element*) override { return new T; }
};

// Undefined values are left out instead of stored, so a caller can pass one to mean that the key
// is absent.
tool::value map_of(std::initializer_list<std::pair<const char*, tool::value>> items) {
  tool::value m = tool::value::make_map();
  for (const auto& [key, val] : items)
    if (val.is_defined()) m.set_item(tool::value(key), val);
  return m;
}

// An undefined lo or hi gives a group without that bound. A false leading_zero likewise leaves its
// key out.
tool::value int_group(const char* cls, tool::value lo, tool::value hi, int width, bool leading_zero) {
  return map_of({{"class", tool::value(cls)},
                 {"type", tool::value("integer")},
                 {"min", lo},
                 {"max", hi},
                 {"width", tool::value(width)},
                 {"leading-zero", leading_zero ? tool::value(true) : tool::value()}});
}

// In a mask a plain string is fixed text between groups, while a map describes a group.
tool::value literal(char16_t c) { return tool::value(tool::slice<char16_t>(&c, 1)); }

tool::array<tool::value> list(std::initializer_list<tool::value> items) {
  tool::array<tool::value> out;
  for (const tool::value& v : items) out.push(v);
  return out;
}

tool::value array_of(tool::array<tool::value> items) {
  return tool::value::make_array(tool::slice<tool::value>(items));
}

// Marks the caption and buttons a control made or adopted.
void mark_generated(element* e) { e->state |= uint64_t(STATE_DATE_PART); }

// The caption's mask method, through the view's behavior-method call.
void send_mask(view& v, element* caption, const tool::value& mask) {
  tool::value ignored;
  v.call_behavior_method(caption, "mask", &mask, 1, ignored);
}

// Looks at direct children only and returns the first match, or null. The element itself must not
// be null.
element* child_with_tag(element* e, int tag) {
  for (int i = 0, n = e->element_count(); i < n; ++i)
    if (element* c = e->child_element(i); c && c->tag.val() == tag) return c;
  return nullptr;
}

// Whether x is e or inside it, a popup counting as inside the element it
// belongs to.
bool is_within(element* x, element* e) {
  // The step limit ends the walk even if owner and parent links should ever form a loop.
  for (int guard = 0; x && guard < 10000; ++guard) {
    if (x == e) return true;
    // The owner goes before the parent, so from inside a popup the walk goes on at the element
    // that opened it.
    element* owner = x->popup_owner();
    x = owner ? owner : x->parent_element();
  }
  return false;
}

// Anything but a number reads as 0 with defined false, so an empty group can be told from a typed
// 0.
int item_int(const tool::value& a, int i, bool& defined) {
  const tool::value item = array_like_item(a, i);
  defined = item.is_number();
  return defined ? item.get_int(0) : 0;
}

void post(view& v, element* e, uint32_t code, int reason) { v.post_event(event_behavior(e, e, code, reason), false); }

}  // namespace

// --- the locale -------------------------------------------------------------------------------

field_locale field_locale::of(element* e) {
  field_locale l;
  const tool::ustring lang = e ? e->get_lang() : tool::ustring();
  // Order 0 is month, day, year; 1 is day, month, year; 2 is year, month, day. The masks and the
  // arrays exchanged with the caption follow it.
  tool::locale_date_order(lang.chars(), l.date_order, l.separator);
  int clock = 1, marker = 0;
  tool::locale_time_format(lang.chars(), clock, marker, l.am, l.pm);
  // A clock of 1 means 24 hours. On a 12-hour clock a marker position of 1 puts the designator
  // before the hour and 0 puts it last.
  l.clock_24 = clock == 1;
  l.marker_position = marker;
  return l;
}

// --- the time record --------------------------------------------------------------------------

void time_of_day::set_now() {
  tool::date_time now = tool::date_time::now(true);
  // The fields hold the wall clock of the record's zone, so zone must be set before this is
  // called.
  now.to_zone(zone);
  hour = now.hours();
  minute = now.minutes();
  second = now.seconds();
}

// Takes over the zone as well, so a later set_now on the same record uses it too.
void time_of_day::from_date_time(const tool::date_time& dt, int64_t zone_offset) {
  zone = zone_offset;
  tool::date_time t(dt);
  t.to_zone(zone_offset);
  hour = t.hours();
  minute = t.minutes();
  second = t.seconds();
}

// Reads "now" or hours and minutes with optional seconds: "9:05" gives 9, 5 and 0. Any failure,
// empty text included, puts the current time in the record and returns false, so callers that want
// an empty field must test first. Ranges are not checked here; write_caption asks is_valid.
bool time_of_day::parse(tool::slice<char> text) {
  if (!text.length) {
    set_now();
    return false;
  }
  if (text == tool::make_slice("now")) {
    set_now();
    return true;
  }
  int parts[3] = {0, 0, 0};
  const int n = scan_ints(text, ':', parts, 3);
  if (n < 2) {
    set_now();
    return false;
  }
  hour = parts[0];
  minute = parts[1];
  second = n == 3 ? parts[2] : 0;
  return true;
}

bool time_of_day::parse(tool::slice<char16_t> text) {
  // The narrow string must be a named local, because the slice only points into it while the other
  // parse runs.
  const tool::string narrow = tool::to_utf8(text);
  return parse(tool::slice<char>(narrow.c_str(), uint32_t(narrow.length())));
}

// --- the date input ---------------------------------------------------------------------------

tool::string date_ctl::get_behavior_name() const {
  return the_date_factory ? the_date_factory->name() : tool::string("date");
}

tool::value date_ctl::make_mask(view& v, element* e) {
  const field_locale l = field_locale::of(e);
  // Remembered for read_caption, write_caption and step_date, which must use the order of the mask
  // the caption has. A new mask therefore has to come through here.
  date_order = l.date_order;
  const tool::value day = int_group("day", tool::value(1), tool::value(31), 2, true);
  const tool::value month = int_group("month", tool::value(1), tool::value(12), 2, true);
  // The year is the one group without bounds, so its map has no "min" or "max".
  const tool::value year = int_group("year", tool::value(), tool::value(), 4, true);
  const tool::value sep = literal(l.separator);
  tool::array<tool::value> items;
  // With order 2 and a separator of '-', the items are year, '-', month, '-', day.
  switch (l.date_order) {
    case 0: items = list({month, sep, day, sep, year}); break;
    case 2: items = list({year, sep, month, sep, day}); break;
    default: items = list({day, sep, month, sep, year}); break;
  }
  return array_of(items);
}

element* date_ctl::caption(element* e) const { return e ? child_with_tag(e, tag::T_CAPTION) : nullptr; }
element* date_ctl::button(element* e) const { return e ? child_with_tag(e, tag::T_BUTTON) : nullptr; }

void date_ctl::build_content(view& v, element* e) {
  // Markup that brings its own caption and button is adopted, in either order, since both are
  // looked up by tag. Any other content is replaced.
  if (e->element_count() == 2) {
    element* a = e->child_element(0);
    element* b = e->child_element(1);
    const int captions = (a->tag.val() == tag::T_CAPTION) + (b->tag.val() == tag::T_CAPTION);
    const int buttons = (a->tag.val() == tag::T_BUTTON) + (b->tag.val() == tag::T_BUTTON);
    if (captions == 1 && buttons >= 1) {
      element* cap = caption(e);
      mark_generated(cap);
      mark_generated(button(e));
      cap->get_style(&v);
      send_mask(v, cap, make_mask(v, e));
      return;
    }
  }
  clear_children(e, &v);
  tool::handle<element> cap = create_element(tag_id(tag::T_CAPTION));
  e->append_child(cap, &v);
  mark_generated(cap);
  cap->get_style(&v);
  send_mask(v, cap, make_mask(v, e));
  // marked once attached: attaching clears the state of a fresh element
  // a button of the element's own, not one of the engine's wrappers: its
  // marks are pseudo-elements, which wrappers never get
  tool::handle<element> b = new element(tag_id(tag::T_BUTTON));
  e->append_child(b, &v);
  mark_generated(b);
  cap->get_style(&v);
  v.refresh(e, true);
}

bool date_ctl::read_caption(view& v, element* e, calendar_date& out) {
  element* cap = caption(e);
  if (!cap) return false;
  tool::value a;
  v.get_element_value(cap, a, 0);
  // The caption's value holds just the three groups; the separators are not part of it.
  if (array_like_count(a) != 3) return false;
  int at_year, at_month, at_day;
  switch (date_order) {
    case 0: at_month = 0, at_day = 1, at_year = 2; break;
    case 1: at_day = 0, at_month = 1, at_year = 2; break;
    case 2: at_year = 0, at_month = 1, at_day = 2; break;
    default: return false;
  }
  // The parts in the order the caption shows them; an undefined one ends
  // the reading with the parts before it written.
  int* slots[3];
  // Each slot is the field shown at that position. With order 0, the array 2, 30, 2024 fills
  // month, day and year.
  slots[at_year] = &out.year;
  slots[at_month] = &out.month;
  slots[at_day] = &out.day;
  for (int i = 0; i < 3; ++i) {
    bool defined = false;
    const int n = item_int(a, i, defined);
    // On this path date keeps its old value while out holds the parts read so far, so callers that
    // want a half-typed date stored assign it themselves.
    if (!defined) return false;
    *slots[i] = n;
  }
  // Stored before the check: three numbers that form no day, such as February 30, are kept in date
  // although the result is false.
  date = out;
  return out.is_valid();
}

void date_ctl::write_caption(view& v, element* e, const calendar_date& d) {
  element* cap = caption(e);
  if (!cap) return;
  // Kept even when d is no valid day; in that case the caption is emptied and the field marked
  // invalid.
  date = d;
  if (d.is_valid()) {
    tool::array<tool::value> parts;
    // The parts must go out in the order of the mask, the reverse of what read_caption does.
    switch (date_order) {
      case 0: parts = list({tool::value(d.month), tool::value(d.day), tool::value(d.year)}); break;
      case 1: parts = list({tool::value(d.day), tool::value(d.month), tool::value(d.year)}); break;
      case 2: parts = list({tool::value(d.year), tool::value(d.month), tool::value(d.day)}); break;
      default: TOOL_ASSERT(false); return;
    }
    e->state = ui_state(uint64_t(e->state) & ~STATE_INVALID);
    v.set_element_value(cap, array_of(parts), 0);
  } else {
    e->state |= STATE_INVALID;
    v.set_element_value(cap, tool::value(), 0);
  }
}

// The keyboard focus belongs to the field or its calendar, not to the caption. The caption is only
// made to look and act focused: its state bit is changed, its style refreshed and a focus event
// handed straight to it.
void date_ctl::focus_caption(view& v, element* e, bool got, uint32_t cause) {
  element* cap = caption(e);
  if (!cap) return;
  if (got)
    cap->state |= STATE_CURRENT;
  else
    cap->state = ui_state(uint64_t(cap->state) & ~STATE_CURRENT);
  cap->drop_layout(&v);
  v.refresh(cap, true);
  event_focus evt(cap, nullptr, got ? FOCUS_IN : FOCUS_OUT, cause, true);
  cap->on_focus(&v, evt);
}

bool date_ctl::date_from_attribute(element* e, calendar_date& d) {
  // The pointer form tells a missing attribute from an empty one. Both a missing one and text that
  // does not parse return false.
  const tool::ustring* text = e->attributes.value_of(symbol_v(ATTR_VALUE));
  if (!text) return false;
  return d.parse(text->chars());
}

tool::value date_ctl::value_of(const calendar_date& d) const {
  // A record that is no day of the calendar (February 30, month 13, a year
  // past the calendar's) has no instant: composing it would carry or fail.
  if (!d.is_valid()) return tool::value();
  return tool::value::make_date(calendar_date::to_date_time(d.year, d.month, d.day, zone).time(),
                                tool::date_time::DT_UTC);
}

bool date_ctl::attach(view& v, element* e) {
  element_ = e;
  zone = time_zone_of(v, e);
  date = calendar_date(zone);
  date_at_popup = calendar_date(zone);
  ctl::attach(v, e);
  build_content(v, e);
  // The field starts as invalid, and so it stays when the attribute gives no date.
  e->state |= STATE_INVALID;
  if (date_from_attribute(e, date)) set_date(v, e, date);
  return true;
}

bool date_ctl::get_value(view& v, element* e, tool::value& out) {
  out = value_of(date);
  return true;
}

bool date_ctl::set_value(view& v, element* e, const tool::value& val) {
  // The zone is read again here, so a change since attach is taken into account before the value
  // is converted.
  zone = time_zone_of(v, e);
  calendar_date d(zone);
  // A value that is neither a date nor a string leaves the fresh record as it is. Text that does
  // not parse is only logged, unless it is empty, and the record still goes to set_date.
  if (val.type() == tool::value::t_date)
    d.from_date_time(val.get_date(), zone);
  else if (val.is_string() && !d.parse(val.get_string().chars()) && val.get_string().length())
    debug_printf(DEBUG_MARKUP, 2, "input date: \"%s\" is no day of years %d to %d, months 1 to 12\n",
                 tool::to_utf8(val.get_string()).c_str(), tool::date_time::min_year, tool::date_time::max_year);
  set_date(v, e, d);
  return true;
}

bool date_ctl::call_method(view& v, element* e, const char* name, const tool::value* argv, int argc,
                           tool::value& result) {
  // A std::string must not be built from a null pointer, so a null name becomes an empty one and
  // goes on to the base class.
  const std::string n(name ? name : "");
  if (argc == 0 && (n == "now" || n == "today")) {
    calendar_date d(zone);
    d.set_today();
    set_date(v, e, d);
    return true;
  }
  if (argc == 0 && n == "showPopup") {
    show_popup(v, e);
    return true;
  }
  return ctl::call_method(v, e, name, argv, argc, result);
}

void date_ctl::on_lang_change(view& v, element* e) {
  // The new language can change the order of the parts, so the date is kept as a record and
  // written again under the new mask: March 14 goes from 3, 14 to 14, 3.
  const calendar_date kept = date;
  clear_children(e, nullptr);
  build_content(v, e);
  write_caption(v, e, kept);
  v.add_to_update(e, UPDATE_RELAYOUT);
}

// Steps one part of the date in evt.data and leaves the new array there for the sender. The reason
// packs two numbers: the low 16 bits are the position of the group, the high 16 a signed step. So
// 0xFFFF0001 is group 1, step -1. Steps of 1 and -1 move by one, 2 and -2 go to the upper and
// lower end.
bool date_ctl::step_date(view& v, element* e, event_behavior& evt) {
  int at_day = 0, at_month = 1, at_year = 2;
  if (date_order == 0) at_month = 0, at_day = 1;
  if (date_order == 2) at_year = 0, at_day = 2;
  tool::value a = evt.data;
  bool has_day, has_month, has_year;
  int day = item_int(a, at_day, has_day);
  int month = item_int(a, at_month, has_month);
  int year = item_int(a, at_year, has_year);
  if (!has_day) day = 1;
  if (!has_month) month = 1;
  if (!has_year) year = tool::date_time::now(true).year();
  const tool::date_time dt(year, month, day);
  const int group = evt.reason & 0xFFFF;
  const int step = int16_t(uint32_t(evt.reason) >> 16);
  tool::array<tool::value> items;
  // The copy starts from the items as they came, so groups that are not stepped keep their value,
  // or stay empty.
  for (int i = 0; i < 3; ++i) items.push(array_like_item(a, i));
  if (group == at_year) {
    int y = dt.year();
    switch (step) {
      // The year stops at 0 and 9999 instead of wrapping round.
      case 1: y = std::min(9999, y + 1); break;
      case 2: y = 9999; break;
      case -2: y = 0; break;
      case -1: y = std::max(0, y - 1); break;
      default: break;
    }
    items[at_year] = tool::value(y);
  } else if (group == at_month) {
    int m = dt.month();
    switch (step) {
      // An empty month steps up to 12 and down to 1; it does not start from the default filled in
      // above.
      case 1: m = has_month ? m + 1 : 12; break;
      case 2: m = 12; break;
      case -2: m = 1; break;
      case -1: m = has_month ? m - 1 : 1; break;
      default: break;
    }
    // Carried as the date carries it; only the month is written back.
    tool::date_time moved(dt);
    moved.set_month(unsigned(m));
    items[at_month] = tool::value(moved.month());
  } else if (group == at_day) {
    int d = dt.day();
    // The upper end depends on the month and year shown: an empty day in February 2024 steps up to
    // 29. With an empty month January's 31 days count.
    const int days = tool::date_time::days_in_month(dt.year(), dt.month());
    switch (step) {
      case 1: d = has_day ? d + 1 : days; break;
      case 2: d = days; break;
      case -2: d = 1; break;
      case -1: d = has_day ? d - 1 : 1; break;
      default: break;
    }
    tool::date_time moved(dt);
    moved.set_day(d);
    // Just the day is written back, so month and year stay as shown even when the step leaves the
    // month.
    items[at_day] = tool::value(moved.day());
  }
  evt.data = array_of(items);
  post(v, e, EVENT_VALUE_CHANGED, 1);
  return true;
}

bool date_ctl::on_behavior_event(view& v, element* e, event_behavior& evt) {
  element* popup = get_popup(v, e, false);
  element* cap = caption(e);
  const uint32_t code = evt.cmd();
  if (code == EVENT_EDIT_CHANGED && cap && evt.target.ptr() == cap) {
    if (date.is_empty()) {
      date.year = date.month = date.day = 0;
    }
    // Reading into a fresh record makes sure that a group just emptied does not keep its old
    // number.
    calendar_date d(zone);
    read_caption(v, e, d);
    date = d;
    // The state is touched only when validity changes, so ordinary typing does not set or clear it
    // again on each key.
    if (d.is_valid() && e->has_state(STATE_INVALID))
      e->clear_state(&v, STATE_INVALID);
    else if (!d.is_valid() && !e->has_state(STATE_INVALID))
      e->set_state(&v, STATE_INVALID);
    post(v, e, EVENT_VALUE_CHANGED, 1);
    return true;
  }
  if (code == EVENT_STEP_REQUEST && cap && evt.target.ptr() == cap) return step_date(v, e, evt);
  // Caught while the event is still sinking, on its way down to the calendar, so that the field
  // can put itself in as the target.
  if (code == (SINKING | EVENT_CHANGE) && popup && evt.target.ptr() == popup->first_element_child()) {
    element* cal = evt.target.ptr();
    // Keeps the calendar alive while the date is taken and the popup is asked to close.
    const tool::handle<element> hold(cal);
    evt.target = e;
    // A read-only field keeps its own date, whatever is picked in the calendar.
    if (!is_readonly(e)) take_calendar_date(v, cal);
    // A click on a day ends the choice: the popup closes and focus returns to the field. Changes
    // by key or wheel leave it open for further steps.
    if (evt.reason == 0) {
      v.post_event(event_behavior(popup, popup, EVENT_POPUP_CLOSE, 0), false);
      v.set_focus_element(e, FOCUS_BY_PROGRAM, false);
      focus_caption(v, e, true, FOCUS_BY_PROGRAM);
    }
    post(v, e, EVENT_VALUE_CHANGED, 0);
    evt.code_word |= DEFAULT_PREVENTED;
    return true;
  }
  return false;
}

bool date_ctl::on_command(view& v, element* e, event_command& evt) {
  element* cap = caption(e);
  return cap && cap->on_command(&v, evt);
}

bool date_ctl::on_focus(view& v, element* e, event_focus& evt) {
  // The HANDLED bit is masked off, so the caption follows focus changes that something else has
  // already dealt with.
  const uint32_t code = evt.cmd() & ~uint32_t(HANDLED);
  if (code == FOCUS_IN) {
    focus_caption(v, e, true, evt.cause);
    return true;
  }
  if (code == FOCUS_OUT) {
    // The element the focus goes to: the event's related element.
    element* to = evt.get_related_target();
    // Focus moving into the field's own popup must not close it, and is_within counts the popup as
    // inside. With no related element the popup is closed.
    if (!to || !is_within(to, e)) hide_popup(v, e);
    focus_caption(v, e, false, evt.cause);
    return true;
  }
  return false;
}

bool date_ctl::on_key(view& v, element* e, event_key& evt) {
  element* cal = calendar_element(v, e);
  const bool down = evt.cmd() == KEY_DOWN;
  if (cal) {
    // Both keys close the popup and keep the date as it stands. Only Enter counts as used up; Tab
    // returns false so that it can still move the focus.
    if (down && (evt.key_code == KEY_ENTER || evt.key_code == KEY_TAB)) {
      hide_popup(v, e);
      focus_caption(v, e, true, FOCUS_BY_PROGRAM);
      v.set_focus_element(e, FOCUS_BY_KEY_FORWARD, false);
      return evt.key_code == KEY_ENTER;
    }
    if (down && evt.key_code == KEY_ESCAPE) {
      hide_popup(v, e);
      // Escape takes back every step made in the calendar by restoring the date saved when the
      // popup was opened.
      set_date(v, e, date_at_popup);
      focus_caption(v, e, true, FOCUS_BY_PROGRAM);
      return true;
    }
    return cal->on_key(&v, evt);
  }
  // With the popup closed, Enter or Ctrl+Down opens it. A plain Down goes to the caption below.
  if (down && evt.key_code == KEY_ENTER) {
    show_popup(v, e);
    return true;
  }
  if (down && evt.key_code == KEY_ARROW_DOWN && (evt.get_flags() & KEY_STATE_CONTROL)) {
    show_popup(v, e);
    return true;
  }
  element* cap = caption(e);
  if (!cap || !cap->on_key(&v, evt)) return false;
  calendar_date d(zone);
  // The result is not needed: a half-typed date is stored as well, so date matches what the
  // caption shows after each key.
  read_caption(v, e, d);
  date = d;
  return true;
}

bool date_ctl::on_mouse(view& v, element* e, event_mouse& evt) {
  const uint32_t code = evt.cmd() & ~uint32_t(HANDLED);
  element* target = evt.target.ptr();
  element* b = button(e);
  // The button's descendants count as the button. While the field owns an open popup, a press here
  // does not open it again.
  if ((code == MOUSE_DOWN || code == MOUSE_DOUBLE_CLICK) && b && target && target->is_inside(b, true) &&
      !e->has_state(STATE_OWNS_POPUP)) {
    show_popup(v, e);
    // The calendar keeps the focus the popup gave it: keys go to it at
    // once, not to the button the press was on.
    v.mouse_down_keeps_focus = true;
    return true;
  }
  // Taken in the sinking phase: the field gets the focus first, and the false result lets the
  // press go on to the caption.
  if (code == (MOUSE_DOWN | SINKING) && target && target == caption(e)) {
    v.set_focus_element(e, FOCUS_BY_CLICK, false);
    focus_caption(v, e, true, FOCUS_BY_CLICK);
  }
  return false;
}

// --- the popup --------------------------------------------------------------------------------

element* date_ctl::get_popup(view& v, element* e, bool create) {
  // The popup is made once, as a child of the field, and found by tag from then on until the
  // children are cleared.
  if (element* p = child_with_tag(e, tag::T_POPUP)) {
    TOOL_ASSERT(p->first_element_child());
    return p;
  }
  if (!create) return nullptr;
  calendar_date d(zone);
  // A year of 0 marks that the caption gave no valid date; the calendar then gets no "value"
  // attribute and starts on today.
  if (!read_caption(v, e, d)) d.year = 0;
  tool::handle<element> popup = create_element(tag_id(tag::T_POPUP));
  tool::handle<element> widget = create_element(tag_id(tag::T_WIDGET));
  widget->attributes.set(symbol_v(ATTR_TYPE), tool::ustring(u"calendar"));
  widget->attributes.set(tool::make_slice("popup"), tool::slice<char16_t>());
  if (d.year != 0) widget->attributes.set(symbol_v(ATTR_VALUE), tool::utf8_to_ustring(d.to_text().chars()));
  // The calendar goes in before the popup joins the field, so no popup without a first child is
  // ever found there.
  popup->append_child(widget, nullptr);
  e->append_child(popup, &v);
  return popup;
}

element* date_ctl::calendar_element(view& v, element* e) {
  element* p = get_popup(v, e, false);
  // Null unless the popup is on screen, which on_key uses to decide where keys go.
  if (!p || !p->has_state(STATE_POPUP)) return nullptr;
  return p->first_element_child();
}

void date_ctl::show_popup(view& v, element* e) {
  element* popup = get_popup(v, e, true);
  // Saved before the calendar can change anything, for Escape to restore. A fresh record keeps
  // parts of an earlier opening out of it.
  date_at_popup = calendar_date(zone);
  read_caption(v, e, date_at_popup);
  focus_caption(v, e, false, FOCUS_BY_PROGRAM);
  if (popup->has_state(STATE_POPUP)) return;
  popup_request rq;
  rq.mode = POPUP_MODE_POPUP;
  rq.mode_flag = 3;
  rq.placement = POPUP_PLACE_DEFAULT;
  v.show_popup(popup, e, rq);
  element* cal = popup->first_element_child();
  if (!cal) return;
  // A popup used before may still show an older date, so the calendar is brought up to the
  // caption's. With no valid date it is left as it is.
  if (date_at_popup.is_valid()) v.set_element_value(cal, value_of(date_at_popup), 0);
  v.set_focus_element(cal, FOCUS_BY_PROGRAM, false);
}

bool date_ctl::hide_popup(view& v, element* e) {
  element* popup = get_popup(v, e, false);
  if (!popup || !popup->has_state(STATE_POPUP)) return false;
  return v.update_popup_of(popup, false);
}

void date_ctl::take_calendar_date(view& v, element* cal) {
  // The date comes from the "value" attribute of the current cell, not from the calendar's own
  // value. If no cell is current, for instance after paging to a day the month lacks, the field
  // keeps its date.
  if (element* cell = find_first(&v, cal, tool::make_slice(u"td:current"), false, false))
    set_date_text(v, element_, cell->attributes.get(symbol_v(ATTR_VALUE)).chars());
}

void date_ctl::set_date_text(view& v, element* e, tool::slice<char16_t> text) {
  calendar_date d(zone);
  d.parse(text);
  set_date(v, e, d);
}

// --- the time input ---------------------------------------------------------------------------

tool::string time_ctl::get_behavior_name() const {
  return the_time_factory ? the_time_factory->name() : tool::string("time");
}

// The attribute's presence decides, not its text. It changes the number of parts, so the mask and
// both array conversions have to ask it alike.
bool time_ctl::no_seconds(element* e) { return e && e->attributes.exists(symbol_v(gool::symbol("no-seconds"))); }

tool::value time_ctl::make_mask(view& v, element* e) {
  const field_locale l = field_locale::of(e);
  const bool seconds = !no_seconds(e);
  // The hour runs from 0 to 23, or from 1 to 12 with a designator, and unlike minutes and seconds
  // it has no leading zero.
  const tool::value hour = l.clock_24 ? int_group("hour", tool::value(0), tool::value(23), 2, false)
                                      : int_group("hour", tool::value(1), tool::value(12), 2, false);
  const tool::value minute = int_group("minute", tool::value(0), tool::value(59), 2, true);
  const tool::value second = int_group("second", tool::value(0), tool::value(59), 2, true);
  tool::array<tool::value> designators = list({tool::value(l.am), tool::value(l.pm)});
  const tool::value ampm =
      map_of({{"class", tool::value("ampm")}, {"type", tool::value("enum")}, {"items", array_of(designators)}});
  tool::array<tool::value> items;
  // Gives "PM 3:05:09" when the marker comes first and "3:05:09 PM" otherwise; a 24-hour clock has
  // no designator at all.
  const bool marker_first = !l.clock_24 && l.marker_position == 1;
  if (marker_first) items = list({ampm, literal(u' ')});
  items.push(hour);
  items.push(literal(u':'));
  items.push(minute);
  if (seconds) {
    items.push(literal(u':'));
    items.push(second);
  }
  if (!l.clock_24 && !marker_first) {
    items.push(literal(u' '));
    items.push(ampm);
  }
  return array_of(items);
}

element* time_ctl::caption(element* e) const { return e ? child_with_tag(e, tag::T_CAPTION) : nullptr; }

// The buttons are told apart by position alone: the caption is child 0, plus is 1 and minus is 2.
// The assertion also yields its condition, so a wrong child ends in null.
element* time_ctl::plus_button(element* e) const {
  element* b = e ? e->child_element(1) : nullptr;
  if (!TOOL_ASSERT(b && b->tag.val() == tag::T_BUTTON)) return nullptr;
  return b;
}

element* time_ctl::minus_button(element* e) const {
  element* b = e ? e->child_element(2) : nullptr;
  if (!TOOL_ASSERT(b && b->tag.val() == tag::T_BUTTON)) return nullptr;
  return b;
}

void time_ctl::build_content(view& v, element* e) {
  // Content already in the caption, button, button order is kept untouched.
  if (e->element_count() == 3 && e->child_element(0)->tag.val() == tag::T_CAPTION &&
      e->child_element(1)->tag.val() == tag::T_BUTTON && e->child_element(2)->tag.val() == tag::T_BUTTON)
    return;
  clear_children(e, &v);
  tool::handle<element> cap = create_element(tag_id(tag::T_CAPTION));
  e->append_child(cap, &v);
  mark_generated(cap);
  cap->get_style(&v);
  send_mask(v, cap, make_mask(v, e));
  // The order of the two classes fixes the child positions that plus_button and minus_button count
  // on.
  for (const char16_t* cls : {u"plus", u"minus"}) {
    // a button of the element's own, not one of the engine's wrappers: its
    // marks are pseudo-elements, which wrappers never get
    tool::handle<element> b = new element(tag_id(tag::T_BUTTON));
    b->attributes.set(symbol_v(ATTR_CLASS), tool::ustring(cls));
    e->append_child(b, &v);
    mark_generated(b);
  }
}

// The array has one item for each group of the mask, in the same order and without the fixed text.
tool::value time_ctl::to_array(element* e, const time_of_day& t) {
  const field_locale l = field_locale::of(e);
  const bool seconds = !no_seconds(e);
  tool::array<tool::value> items;
  if (l.clock_24) {
    items = list({tool::value(t.hour), tool::value(t.minute)});
    if (seconds) items.push(tool::value(t.second));
    return array_of(items);
  }
  // Hours 0 and 12 both show as 12, and 13 shows as 1. The designator tells them apart: 0 is 12
  // AM, 12 is 12 PM.
  const int hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
  const tool::value designator(t.hour > 11 ? l.pm : l.am);
  if (l.marker_position != 0 && l.marker_position != 1) return tool::value();
  if (l.marker_position == 1) items.push(designator);
  items.push(tool::value(hour12));
  items.push(tool::value(t.minute));
  if (seconds) items.push(tool::value(t.second));
  if (l.marker_position == 0) items.push(designator);
  return array_of(items);
}

// The reverse of to_array. Any mismatch in count or type returns the fresh record and leaves the
// position outputs alone, so a caller can preset them to detect failure.
time_of_day time_ctl::from_array(element* e, const tool::value& a, int* hour_at, int* minute_at, int* second_at) {
  time_of_day r(0);
  const field_locale l = field_locale::of(e);
  const bool seconds = !no_seconds(e);
  const int count = array_like_count(a);
  int first = 0;
  int designator_at = -1;
  if (l.clock_24) {
    if (count != (seconds ? 3 : 2)) return r;
  } else {
    // A 12-hour array has one item more than a 24-hour one, for the designator.
    if (count != (seconds ? 4 : 3)) return r;
    if (l.marker_position == 1) {
      designator_at = 0;
      first = 1;
    } else if (l.marker_position == 0) {
      designator_at = count - 1;
    } else {
      return r;
    }
  }
  // ds starts as true because the seconds are not read at all when the field has none.
  bool dh, dm, ds = true;
  const int h = item_int(a, first, dh);
  const int m = item_int(a, first + 1, dm);
  const int s = seconds ? item_int(a, first + 2, ds) : 0;
  if (!dh || !dm || !ds) return r;
  int hour = h;
  if (designator_at >= 0) {
    const tool::value d = array_like_item(a, designator_at);
    if (!d.is_string()) return r;
    // 12 counts as 0 before the PM half is added: 12 AM gives 0, 12 PM gives 12 and 3 PM gives 15.
    // Any string other than the PM text counts as AM.
    if (hour == 12) hour = 0;
    if (d.get_string() == l.pm) hour += 12;
  }
  r.hour = hour;
  r.minute = m;
  r.second = s;
  if (hour_at) *hour_at = first;
  if (minute_at) *minute_at = first + 1;
  // Set even when the field has no seconds, where this position may be the designator's; step_time
  // therefore checks no_seconds again.
  if (second_at) *second_at = first + 2;
  return r;
}

bool time_ctl::read_caption(view& v, element* e, time_of_day& out) {
  element* cap = caption(e);
  if (!cap) return false;
  tool::value a;
  v.get_element_value(cap, a, 0);
  // A negative count means that the value is no array, and out is then left alone. Otherwise out
  // is replaced, even by a time that is not valid.
  if (array_like_count(a) < 0) return false;
  out = from_array(e, a);
  return out.is_valid();
}

void time_ctl::write_caption(view& v, element* e, const time_of_day& t) {
  element* cap = caption(e);
  if (!cap) return;
  // The record is kept even if it is not valid; the caption is then emptied.
  time = t;
  v.set_element_value(cap, t.is_valid() ? to_array(e, t) : tool::value(), 0);
}

void time_ctl::focus_caption(view& v, element* e, bool got, uint32_t cause) {
  element* cap = caption(e);
  if (!cap) return;
  if (got)
    cap->state |= STATE_CURRENT;
  else
    cap->state = ui_state(uint64_t(cap->state) & ~STATE_CURRENT);
  // Done before the caption hears of the focus, so that the group is already chosen by then.
  if (got) select_default_group(v, e);
  event_focus evt(e, nullptr, got ? FOCUS_IN : FOCUS_OUT, cause, true);
  cap->on_focus(&v, evt);
}

void time_ctl::select_default_group(view& v, element* e) {
  const tool::ustring name = e->attributes.get(symbol_v(gool::symbol("default-group")));
  // A group that is already current wins over the default, so returning focus does not move the
  // user's place.
  if (!name.length() || find_first(&v, e, tool::make_slice(u"span:current"), false, false)) return;
  // Matches the start of the class: a default group of "hour" looks for span[class^='hour'].
  const tool::ustring sel = tool::ustring(u"span[class^='") + name + tool::ustring(u"']");
  element* span = find_first(&v, e, sel.chars(), false, false);
  if (!span || !span->parent_element()) return;
  const tool::value index(span->element_index());
  tool::value ignored;
  v.call_behavior_method(span->parent_element(), "selectGroup", &index, 1, ignored);
}

void time_ctl::set_time(view& v, element* e, const time_of_day& t) {
  write_caption(v, e, t);
  // write_caption returns before storing anything when there is no caption, so the time is stored
  // here as well.
  time = t;
  v.refresh_area(e, gool::geom::rect_t<int>());
  e->drop_layout(&v);
  v.refresh(e, true);
  v.refresh_area(e, gool::geom::rect_t<int>());
}

void time_ctl::time_from_attribute(element* e, time_of_day& t) {
  const tool::ustring text = e->attributes.get(symbol_v(ATTR_VALUE));
  if (!text.length()) return;
  view* v = e->get_view();
  // With no view the text is still parsed into t, but nothing is drawn. A missing or empty
  // attribute has already returned with t unchanged.
  if (t.parse(text.chars()) && v) write_caption(*v, e, t);
}

bool time_ctl::attach(view& v, element* e) {
  element_ = e;
  zone = time_zone_of(v, e);
  time = time_of_day(zone);
  ctl::attach(v, e);
  build_content(v, e);
  const tool::ustring text = e->attributes.get(symbol_v(ATTR_VALUE));
  // The length is tested first because parse turns empty text into the current time, and a field
  // without a value should start empty.
  if (text.length() && time.parse(text.chars())) write_caption(v, e, time);
  v.add_to_update(e, UPDATE_RESIZE);
  return true;
}

bool time_ctl::get_value(view& v, element* e, tool::value& out) {
  if (time.is_empty()) {
    out = tool::value();
    return true;
  }
  // The seconds flag is left out for a field without seconds, so the value does not claim a
  // precision the user never saw.
  const uint32_t units =
      tool::date_time::DT_HAS_TIME | tool::date_time::DT_UTC | (no_seconds(e) ? 0 : tool::date_time::DT_HAS_SECONDS);
  tool::date_time now = tool::date_time::now(true);
  now.to_zone(zone);
  // A time alone is no instant, so today's date in the field's zone is added and the whole moved
  // back to UTC: 09:30 in a zone two hours ahead becomes 07:30.
  tool::date_time at(now.year(), now.month(), now.day(), time.hour, time.minute, time.second);
  at.to_zone_negated(zone);
  out = tool::value::make_date(at.time(), units);
  return true;
}

bool time_ctl::set_value(view& v, element* e, const tool::value& val) {
  // Stays as made for a value that is neither a date nor a string. Text that does not parse shows
  // the current time, since parse falls back to it.
  time_of_day t(0);
  if (val.type() == tool::value::t_date)
    t.from_date_time(val.get_date(), zone);
  else if (val.is_string())
    t.parse(val.get_string().chars());
  set_time(v, e, t);
  return true;
}

bool time_ctl::call_method(view& v, element* e, const char* name, const tool::value* argv, int argc,
                           tool::value& result) {
  if (argc == 0 && name && std::string(name) == "now") {
    time_of_day t(time_zone_of(v, e));
    t.set_now();
    set_time(v, e, t);
    return true;
  }
  return ctl::call_method(v, e, name, argv, argc, result);
}

void time_ctl::on_lang_change(view& v, element* e) {
  // The new language can switch between 12 and 24 hours. The record holds the plain hour, so 15:05
  // comes back as 3:05 PM.
  const time_of_day kept = time;
  clear_children(e, nullptr);
  build_content(v, e);
  write_caption(v, e, kept);
  v.add_to_update(e, UPDATE_RELAYOUT);
}

void time_ctl::on_caption_change(view& v, element* e, int reason) {
  element* cap = caption(e);
  tool::value a;
  if (cap) v.get_element_value(cap, a, 0);
  // An incomplete array stores the fresh record from from_array; a value that is no array leaves
  // the time alone.
  if (array_like_count(a) >= 0) time = from_array(e, a);
  // Posted with the field as its target, so on_behavior_event, which looks for the caption as
  // target, does not take it for another edit.
  post(v, e, EVENT_EDIT_CHANGED, reason);
}

bool time_ctl::step_time(view& v, element* e, event_behavior& evt) {
  int at_hour = -1, at_minute = -1, at_second = -1;
  const time_of_day t = from_array(e, evt.data, &at_hour, &at_minute, &at_second);
  // The day is arbitrary, as only hours, minutes and seconds are read back.
  tool::date_time dt(2000, 1, 1, t.hour, t.minute, t.second);
  const int group = evt.reason & 0xFFFF;
  const int step = int16_t(uint32_t(evt.reason) >> 16);
  // Works on the 24-hour value whatever the clock shows: stepping up from 11 AM gives 12, which
  // to_array writes as 12 PM.
  auto apply = [&](int current, int top, bool (tool::date_time::*set)(int)) {
    switch (step) {
      case 1: (dt.*set)(current + 1); break;
      case 2: (dt.*set)(top); break;
      case -2: (dt.*set)(0); break;
      case -1: (dt.*set)(current - 1); break;
      default: break;
    }
  };
  // The positions are still -1 when from_array could not read the array, and then the step is
  // refused.
  if (at_hour >= 0 && group == at_hour)
    apply(t.hour, 23, &tool::date_time::set_hours);
  else if (at_minute >= 0 && group == at_minute)
    apply(t.minute, 59, &tool::date_time::set_minutes);
  else if (at_second >= 0 && group == at_second && !no_seconds(e))
    apply(t.second, 59, &tool::date_time::set_seconds);
  else
    return false;
  time_of_day r(t.zone);
  // All three parts are read back, so a carry made by the setter also shows in the other groups,
  // unlike in step_date.
  r.hour = dt.hours();
  r.minute = dt.minutes();
  r.second = dt.seconds();
  evt.data = to_array(e, r);
  return true;
}

bool time_ctl::on_behavior_event(view& v, element* e, event_behavior& evt) {
  element* cap = caption(e);
  const uint32_t code = evt.cmd();
  if (code == (EVENT_EDIT_CHANGED | SINKING) && cap && evt.target.ptr() == cap) {
    on_caption_change(v, e, evt.reason);
    return true;
  }
  if (code == EVENT_STEP_REQUEST && cap && evt.target.ptr() == cap) return step_time(v, e, evt);
  if (code == EVENT_BUTTON_PRESS && cap && e->element_count() == 3) {
    element* target = evt.target.ptr();
    const bool minus = target == e->child_element(2), plus = target == e->child_element(1);
    if (!minus && !plus) return false;
    element* b = minus ? minus_button(e) : plus_button(e);
    if (!b) return false;
    // The buttons act as arrow keys on the caption, plus as Up and minus as Down, so a button and
    // its key take the same path.
    event_key key(cap, KEY_DOWN, minus ? KEY_ARROW_DOWN : KEY_ARROW_UP, 0);
    return cap->on_key(&v, key);
  }
  return false;
}

bool time_ctl::on_command(view& v, element* e, event_command& evt) {
  element* cap = caption(e);
  return cap && cap->on_command(&v, evt);
}

bool time_ctl::on_focus(view& v, element* e, event_focus& evt) {
  const uint32_t code = evt.cmd() & ~uint32_t(HANDLED);
  if (code != FOCUS_IN && code != FOCUS_OUT) return false;
  focus_caption(v, e, code == FOCUS_IN, evt.cause);
  return true;
}

bool time_ctl::on_key(view& v, element* e, event_key& evt) {
  element* cap = caption(e);
  if (!cap) return false;
  cap->on_key(&v, evt);
  time_of_day t(time_zone_of(v, e));
  // Read into a fresh record after the caption has had the key, so time never mixes new parts with
  // old ones.
  read_caption(v, e, t);
  v.refresh_area(e, gool::geom::rect_t<int>());
  e->refresh(&v);
  time = t;
  v.refresh_area(e, gool::geom::rect_t<int>());
  return false;
}

bool time_ctl::on_mouse(view& v, element* e, event_mouse& evt) {
  const uint32_t code = evt.cmd() & ~uint32_t(HANDLED);
  if (code != MOUSE_DOWN && code != MOUSE_DOUBLE_CLICK) return false;
  element* target = evt.target.ptr();
  if (!target || !target->is_inside(e, true)) return false;
  // A press anywhere in the field, buttons included, gives it the focus; only one on the caption
  // itself is reported as handled.
  v.set_focus_element(e, FOCUS_BY_CLICK, false);
  if (target == caption(e)) {
    focus_caption(v, e, true, FOCUS_BY_CLICK);
    return true;
  }
  return false;
}

// --- registration -----------------------------------------------------------------------------

void init_date_behaviors() {
  // The handles are filled before they are added, so each control can report its factory's name
  // from the moment it can be created.
  the_calendar_factory = new factory_of<calendar_ctl>("calendar");
  the_date_factory = new factory_of<date_ctl>("date");
  the_time_factory = new factory_of<time_ctl>("time");
  ctl_factory::add(the_calendar_factory);
  ctl_factory::add(the_date_factory);
  ctl_factory::add(the_time_factory);
}

}  // namespace html::behavior
