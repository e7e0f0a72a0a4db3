/*
 * Turns a value and a maximum into the share that style sheets draw. Attributes come in through
 * attach, which on_attribute_change runs again, and script values through set_value; both end in
 * set_progress, which clamps, compares with the pair last published and then writes the style
 * variable. The busy state is handled apart from the number, before set_progress is called.
 */
#include "engine/html/behaviors/forms/html_ctl_progress.h"

#include "engine/html/base/html_fraction_length.h"
#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/behaviors/lists/html_ctl_select.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/view/html_view.h"

namespace html::behavior {

namespace {

ctl_factory* progress_factory = nullptr;

// NaN is the one value that differs from itself.
bool is_nan(double x) { return x != x; }

// Only presence counts, so a max attribute with unreadable text still makes the bar determinate.
bool is_indeterminate(const element* e) {
  return !e->attributes.exists(symbol_v(ATTR_MAX)) && !e->attributes.exists(symbol_v(ATTR_VALUE));
}

void set_busy(view& v, element* e, bool busy) {
  if (busy)
    e->set_state(&v, ui_state(STATE_BUSY));
  else
    e->clear_state(&v, ui_state(STATE_BUSY));
}

}  // namespace

void init_progress_behavior() {
  progress_factory = new list_factory<progress_ctl>("progress");
  ctl_factory::add(progress_factory);
}

tool::string progress_ctl::get_behavior_name() const { return factory_name(progress_factory, "progress"); }

double progress_ctl::get_max(const element* e) {
  double max = 1;
  double read = 0;
  // The second name is tried only when max is absent; a max that is present but not a number
  // leaves the default of 1.
  if (e->get_attr_number(tool::make_slice("max"), read) ||
      (!e->attributes.exists(symbol_v(ATTR_MAX)) && e->get_attr_number(tool::make_slice("maxvalue"), read))) {
    if (!is_nan(read)) max = read;
  }
  return max < least_max ? least_max : max;
}

bool progress_ctl::attach(view& v, element* e) {
  if (!e) return false;
  if (is_indeterminate(e)) {
    set_busy(v, e, true);
    return true;
  }
  set_busy(v, e, false);
  double x = 0;
  e->get_attr_number(tool::make_slice("value"), x);
  set_progress(v, e, x);
  return true;
}

void progress_ctl::on_attribute_change(view& v, element* e, gool::symbol name) {
  if (e && (name.id() == ATTR_VALUE || name.id() == ATTR_MAX)) attach(v, e);
}

bool progress_ctl::set_value(view& v, element* e, const tool::value& val) {
  if (!e) return false;
  const bool indeterminate = val.is_undefined() || val.is_null();
  // The state is touched only when it really flips, so a run of plain numbers sets no state.
  if (indeterminate != e->has_state(ui_state(STATE_BUSY))) set_busy(v, e, indeterminate);
  set_progress(v, e, val.get_double(0));
  return true;
}

bool progress_ctl::get_value(view& v, element* e, tool::value& out) {
  out = tool::value(value);
  return true;
}

void progress_ctl::set_progress(view& v, element* e, double x) {
  const double max = get_max(e);
  // NaN needs its own test because each comparison with it is false, and it would pass both
  // clamps.
  if (is_nan(x) || x <= 0) x = 0;
  if (x >= max) x = max;
  // A new maximum with the same value still changes the share.
  if (x == value && max == value_max) return;
  value = x;
  value_max = max;
  static const gool::symbol percent("progress-percent");
  // A value of 30 against a maximum of 40 publishes 0.75.
  e->set_style_variable(&v, percent, make_fraction_length(x / max), false);
  v.refresh_area(e, gool::geom::rect_t<int>());
}

}  // namespace html::behavior
