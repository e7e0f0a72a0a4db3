/*
 * Keeps one date and shows it on the current one of four page views. attach runs build, which
 * makes the views, picks the page, the zone and the date, and measures the element; the other
 * methods rely on that having happened. Key, mouse and script steps go to the current view, and
 * the control's own view_parent methods turn notices and page requests into posted events. A page
 * request comes back through on_behavior_event, which changes mode and redraws with switch_view.
 * The mode and current fields must name the same page, so they are changed together.
 */
#include "engine/html/behaviors/calendar/html_ctl_calendar.h"

#include <stdexcept>

#include "engine/html/base/html_names.h"
#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_element_edits.h"
#include "engine/html/events/html_events.h"
#include "engine/html/layout/html_layout_pass.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_ustring.h"

namespace html::behavior {

extern tool::handle<ctl_factory> the_calendar_factory;

namespace {

// Reasons handed to the views with a change. The value 0 matters outside this control: date_ctl
// closes its popup on a calendar change with reason 0 and leaves it open on the others.
enum : int { BY_CLICK = 0, BY_KEY = 1, BY_OTHER = 2, NO_NOTICE = -1 };

}  // namespace

tool::string calendar_ctl::get_behavior_name() const {
  return the_calendar_factory ? the_calendar_factory->name() : tool::string("calendar");
}

bool calendar_ctl::is_focusable(const element* e) const { return !e->attributes.exists(symbol_v(ATTR_DISABLED)); }

bool calendar_ctl::attach(view& v, element* e) {
  element_ = e;
  clear_children(e, &v);
  build(v, e);
  return true;
}

// Runs at attach and again on a language change. On the second run current still holds a view of
// the old set, so it is pointed at the new view of the same mode, and the "mode" attribute is not
// read again.
void calendar_ctl::build(view& v, element* e) {
  views[MODE_DAYS] = new day_view(this);
  views[MODE_MONTHS] = new month_view(this);
  views[MODE_YEARS] = new year_view(this);
  views[MODE_CENTURY] = new century_view(this);
  if (current)
    current = views[mode];
  else
    parse_mode(e->attributes.get(symbol_v(gool::symbol("mode"))).chars());
  pressed = false;
  // A calendar inside a popup takes its time zone from the element that holds the popup, so it
  // agrees with the field it serves.
  element* source = e;
  if (element* p = e->parent_element(); p && p->tag.val() == tag::T_POPUP && p->parent_element())
    source = p->parent_element();
  zone = time_zone_of(v, source);
  date = calendar_date(zone);
  read_value_attribute(e, date);
  if (date.is_empty()) date.set_today();
  current->rebuild(v, e, date);
  const calendar_date shown = date;
  current->select(v, e, shown, NO_NOTICE);
  // The width comes first because the height depends on it: the content is laid out at that width,
  // the pass ends with its scope, and then the height is measured.
  width = e->min_content_width(&v);
  {
    const layout_pass pass(&v);
    e->layout_width(&v, width);
  }
  height = e->min_content_height(&v);
}

void calendar_ctl::read_value_attribute(element* e, calendar_date& d) {
  d.parse(e->attributes.get(symbol_v(ATTR_VALUE)).chars());
}

// The order of the names must match mode_t, since the index found is stored as the mode. The views
// must exist already, or current would become null.
bool calendar_ctl::parse_mode(tool::slice<char16_t> text) {
  static const char16_t* names[] = {u"days", u"months", u"years", u"century"};
  for (int i = 0; i < 4; ++i)
    if (text == tool::make_slice(names[i])) {
      mode = i;
      current = views[i];
      return true;
    }
  mode = MODE_DAYS;
  current = views[MODE_DAYS];
  return false;
}

const char* calendar_ctl::mode_name() const {
  switch (mode) {
    case MODE_MONTHS: return "months";
    case MODE_YEARS: return "years";
    case MODE_CENTURY: return "century";
    default: return "days";
  }
}

bool calendar_ctl::set_mode(view& v, element* e, tool::slice<char16_t> text) {
  if (!parse_mode(text)) return false;
  switch_view(v, e);
  return true;
}

// Draws the page that mode names, so mode is set before the call. The date itself does not change
// and NO_NOTICE marks the selection as no user change.
void calendar_ctl::switch_view(view& v, element* e) {
  current = views[mode];
  const calendar_date d = date;
  current->rebuild(v, e, d);
  current->select(v, e, d, NO_NOTICE);
}

bool calendar_ctl::set_date(view& v, element* e, const calendar_date& d) {
  date = d;
  const calendar_date shown = d;
  current->update(v, e, shown);
  current->select(v, e, shown, NO_NOTICE);
  e->drop_layout_tree(&v, false);
  return true;
}

bool calendar_ctl::get_value(view& v, element* e, tool::value& out) {
  out = tool::value::make_date(date.to_date_time().time(), tool::date_time::DT_HAS_DATE | tool::date_time::DT_UTC);
  return true;
}

// Every input ends in set_date: values that are neither a date nor a string, undefined included,
// show today.
bool calendar_ctl::set_value(view& v, element* e, const tool::value& val) {
  calendar_date d(zone);
  if (val.type() == tool::value::t_date) {
    // a date beyond the calendar's years shows today, as a text that
    // names no day does
    d.from_date_time(val.get_date(), zone);
    if (!d.is_valid()) d.set_today();
  } else if (val.is_string()) {
    if (!d.parse(val.get_string().chars())) d.set_today();
  } else
    d.set_today();
  return set_date(v, e, d);
}

// Unlike set_value, text that does not parse leaves the date and the page as they were.
bool calendar_ctl::set_text(view& v, element* e, tool::slice<char16_t> text) {
  calendar_date d(zone);
  if (!d.parse(text)) return false;
  return set_date(v, e, d);
}

void calendar_ctl::on_lang_change(view& v, element* e) {
  // build reads the date from the "value" attribute again, so the picked date is saved first and
  // put back afterwards.
  const calendar_date kept = date;
  clear_children(e, nullptr);
  build(v, e);
  set_date(v, e, kept);
  v.add_to_update(e, UPDATE_RELAYOUT);
}

void calendar_ctl::post(view& v, element* e, uint32_t code, int reason) {
  v.post_event(event_behavior(e, e, code, reason), false);
}

bool calendar_ctl::notify_state_change(view& v, element* e, int reason) {
  post(v, e, EVENT_STATE_CHANGE, reason);
  return true;
}

bool calendar_ctl::repaint(view& v, element* e) {
  v.refresh_area(e, gool::geom::rect_t<int>());
  return true;
}

// The number of levels travels as the event's reason, with 0 kept for zooming in;
// on_behavior_event makes the switch.
void calendar_ctl::zoom_out(view& v, element* e, int levels) { post(v, e, EVENT_CALENDAR_PAGE_REQUEST, levels); }
void calendar_ctl::zoom_in(view& v, element* e) { post(v, e, EVENT_CALENDAR_PAGE_REQUEST, 0); }

bool calendar_ctl::notify_change(view& v, element* e, int reason) {
  post(v, e, EVENT_VALUE_CHANGED, reason);
  return true;
}

// Climbs from e and stops before root. The caption counts as a cell, which lets on_mouse tell the
// wheel over it from the wheel over the grid.
element* calendar_ctl::cell_of(element* root, element* e) {
  for (element* x = e; x && x != root; x = x->parent_element()) {
    const int t = x->tag.val();
    if (t == tag::T_TD || t == tag::T_TH || t == tag::T_CAPTION) return x;
  }
  return nullptr;
}

bool calendar_ctl::on_behavior_event(view& v, element* e, event_behavior& evt) {
  if (evt.cmd() != EVENT_CALENDAR_PAGE_REQUEST) return false;
  // Both ways are clamped to the four pages: from years (2) a reason of 2 gives 4, cut to century
  // (3), and zooming in from days stays on days.
  if (evt.reason != 0)
    mode = std::min(int(MODE_CENTURY), mode + int(evt.reason));
  else
    mode = std::max(int(MODE_DAYS), mode - 1);
  switch_view(v, e);
  notify_state_change(v, e, 0);
  return true;
}

bool calendar_ctl::on_key(view& v, element* e, event_key& evt) {
  if (evt.cmd() != KEY_DOWN || !current) return false;
  // The handle keeps the view alive for the whole call, even if current is replaced meanwhile.
  const tool::handle<time_view> cv = current;
  const bool shift = (evt.get_flags() & KEY_STATE_SHIFT) != 0;
  switch (evt.key_code) {
    case KEY_ENTER:
    case KEY_NUMPAD_ENTER:
      // The day page is the finest, so Enter has nothing to open there and is left unhandled.
      if (mode == MODE_DAYS) return false;
      zoom_in(v, e);
      return true;
    case KEY_ARROW_RIGHT: cv->step(v, e, 1, BY_KEY); return true;
    case KEY_ARROW_LEFT: cv->step(v, e, -1, BY_KEY); return true;
    // A row is as many cells as the view has columns: with 7 columns Down moves the date 7 cells
    // ahead and Up 7 back.
    case KEY_ARROW_DOWN: cv->step(v, e, cv->columns(), BY_KEY); return true;
    case KEY_ARROW_UP: cv->step(v, e, -cv->columns(), BY_KEY); return true;
    case KEY_PAGE_UP:
    case KEY_PAGE_DOWN: {
      const int dir = evt.key_code == KEY_PAGE_UP ? -1 : 1;
      if (shift)
        cv->page_far(v, e, dir, BY_KEY);
      else
        cv->page(v, e, dir, BY_KEY);
      return true;
    }
    case KEY_HOME: cv->go_first(v, e, BY_KEY); return true;
    case KEY_END: cv->go_last(v, e, BY_KEY); return true;
    default: return false;
  }
}

bool calendar_ctl::on_mouse(view& v, element* e, event_mouse& evt) {
  if (!current) return false;
  const tool::handle<time_view> cv = current;
  element* target = evt.target.ptr();
  element* cell = cell_of(e, target);
  const bool main_down = evt.get_button() == 1;
  switch (evt.cmd()) {
    case MOUSE_DOWN:
      v.set_focus_element(e, FOCUS_BY_CLICK, false);
      // A press also falls through to the move case, so the cell under it is tracked at once,
      // before any drag. Tracking passes NO_NOTICE; the click on release carries the reason.
      pressed = true;
      [[fallthrough]];
    case MOUSE_MOVE:
      if (cell && main_down && pressed) return cv->on_track(v, e, cell, NO_NOTICE);
      return false;
    case MOUSE_UP:
      // A release whose press began elsewhere is ignored; a double click needs no earlier press.
      if (!pressed) return false;
      [[fallthrough]];
    case MOUSE_DOUBLE_CLICK: {
      if (!main_down) return false;
      pressed = false;
      // The today field lies outside the cells. It reports BY_OTHER, not a click on a day.
      if (has_class(target, "today") && !cell) {
        calendar_date today(zone);
        today.set_today();
        cv->update(v, e, today);
        cv->select(v, e, today, BY_OTHER);
        return true;
      }
      if (cell) return cv->on_click(v, e, cell, evt, BY_CLICK);
      return false;
    }
    case MOUSE_WHEEL: {
      if (!cell) return false;
      const int step = int(evt.get_wheel_delta());
      if (cell->tag.val() == tag::T_CAPTION) {
        if (has_class(target, "month"))
          cv->page(v, e, step, BY_OTHER);
        else
          cv->page_far(v, e, step, BY_OTHER);
      } else {
        // Only the sign of the delta counts here: -1 and -3 both move one row ahead.
        cv->step(v, e, evt.get_wheel_delta() < 0 ? cv->columns() : -cv->columns(), BY_OTHER);
      }
      return true;
    }
    default: return false;
  }
}

bool calendar_ctl::step_up(view& v, element* e, int n) {
  if (!e || !e->get_view() || !current) return false;
  const tool::handle<time_view> cv = current;
  cv->step(v, e, n, BY_OTHER);
  return true;
}

// --- the script passport ----------------------------------------------------------------------

namespace {

template <class F> int32_t run_member(vom_asset_t* a, tool::value& out, F&& member) {
  return run_passport_member<calendar_ctl>(a, out, static_cast<F&&>(member));
}

// When the argument is absent or undefined, missing is the step: 1 for stepUp, -1 for stepDown. An
// element with no view yields false.
int32_t step_member(vom_asset_t* a, uint32_t argc, const dv_value* argv, dv_value* result, int missing) {
  const int n =
      argc > 0 && argv && passport_values(argv)[0].is_defined() ? passport_values(argv)[0].get_int(missing) : missing;
  return run_member(a, passport_value(result), [&](calendar_ctl& c, tool::value& r) {
    element* e = c.element_;
    view* v = e ? e->get_view() : nullptr;
    r = tool::value(v != nullptr && c.step_up(*v, e, n));
  });
}

int32_t pp_step_up(vom_asset_t* a, uint32_t argc, const dv_value* argv, dv_value* result) {
  return step_member(a, argc, argv, result, 1);
}

int32_t pp_step_down(vom_asset_t* a, uint32_t argc, const dv_value* argv, dv_value* result) {
  return step_member(a, argc, argv, result, -1);
}

int32_t pp_get_mode(vom_asset_t* a, dv_value* out) {
  return run_member(a, passport_value(out), [](calendar_ctl& c, tool::value& r) { r = tool::value(c.mode_name()); });
}

int32_t pp_set_mode(vom_asset_t* a, dv_value* val) {
  const tool::value given = *reinterpret_cast<const tool::value*>(val);
  calendar_ctl* c = behavior_of_asset<calendar_ctl>(a);
  if (!c) return 0;
  // Keeps the control alive while set_mode rebuilds the page. With no view there is nothing to
  // draw, so only the mode is recorded.
  const tool::handle<ctl> hold(c);
  element* e = c->element_;
  view* v = e ? e->get_view() : nullptr;
  const tool::ustring text = given.to_string();
  if (!v) {
    c->parse_mode(text.chars());
    return 0;
  }
  return c->set_mode(*v, e, text.chars()) ? 1 : 0;
}

}  // namespace

// The passport points into the static arrays, so these must outlive the call, and the two counts
// must follow their sizes. A local static's initializer runs once; other threads wait for it to
// finish.
const dravin::om::passport* calendar_ctl::asset_get_passport() {
  static vom_method_def_t methods[2];
  static vom_property_def_t properties[1];
  static dravin::om::passport p{};
  // Filled once: windows on several threads ask at once.
  static const bool built = [] {
    using dravin::om::atom_of;
    methods[0] = {nullptr, atom_of("stepUp"), 1, &pp_step_up};
    methods[1] = {nullptr, atom_of("stepDown"), 1, &pp_step_down};
    properties[0] = passport_accessor("mode", &pp_get_mode, &pp_set_mode);
    p.name = atom_of("calendar");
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
