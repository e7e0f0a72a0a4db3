// The defaults of behaviors that reach into the element.
#include "engine/html/dom/html_behavior.h"

#include <climits>

#include "engine/html/dom/html_element.h"

namespace html {

bool ctl::set_element_state(view& v, element* self, element* target, ui_state bits) {
  // A null target answers false, which leaves the request open to other behaviors.
  return target && target->set_state(&v, bits);
}

bool ctl::clear_element_state(view& v, element* self, element* target, ui_state bits) {
  return target && target->clear_state(&v, bits);
}

bool ctl::handle_method_call(view& v, element* e, method_params& params) {
  if (params.method == NAMED_METHOD_CALL && params.name) {
    tool::value scratch;
    // The scratch value gives call_method somewhere to write when the caller wants no result.
    if (call_method(v, e, params.name, params.argv, params.argc, params.result ? *params.result : scratch)) return true;
  }
  return on_method_call(v, e, params);
}

bool ctl::get_value_text(view& v, element* e, tool::ustring& out) {
  tool::value value;
  if (!get_value(v, e, value) || value.is_undefined()) return false;
  out = value.to_string();
  return true;
}

void ctl::on_attribute_change(view& v, element* e, gool::symbol name) {
  if (!e || name.id() != ATTR_VALUE) return;
  // A removed attribute reads as the empty string here, so removal sets the value to empty text
  // instead of leaving the old one.
  set_value(v, e, tool::value(e->attributes.get(symbol_v(ATTR_VALUE))));
}

// A null element is neither read-only nor disabled, so by these defaults is_editable answers true
// for it.
bool ctl::is_readonly(const element* e) const { return e && e->get_state().is_readonly(); }

bool ctl::is_disabled(const element* e) const { return e && e->get_state().is_disabled(); }

tool::ustring ctl::get_attr_string(element* e, tool::slice<char> name) {
  tool::ustring out;
  // A failed lookup answers a fresh string, so nothing it may have left in the output gets
  // through.
  if (!e || !e->get_attr_or_style(name, out)) return tool::ustring();
  return out;
}

int ctl::get_attr_int(element* e, tool::slice<char> name, int def) {
  int out = def;
  return e && e->get_attr_or_style(name, out) ? out : def;
}

double ctl::get_attr_float(element* e, tool::slice<char> name, double def) {
  double out = def;
  return e && e->get_attr_or_style(name, out) ? out : def;
}

tool::int_v passport_integer(const tool::value& v) {
  if (!v.is_number()) return tool::int_v();
  const double d = setting_number(v);
  // NaN must go first: it compares false with both bounds and would reach the int conversion,
  // which is undefined for it.
  if (d != d) return tool::int_v();
  if (d >= double(INT_MAX)) return tool::int_v(INT_MAX);
  // The two lowest ints are never answered: -3e9 becomes INT_MIN + 2. Between the bounds the
  // fraction is cut toward zero, so -2.9 gives -2.
  if (d <= double(INT_MIN + 2)) return tool::int_v(INT_MIN + 2);
  return tool::int_v(int(d));
}

vom_property_def_t passport_accessor(const char* name, int32_t (*get)(vom_asset_t*, dv_value*),
                                     int32_t (*set)(vom_asset_t*, dv_value*)) {
  // Zeroed first, so that members not assigned below do not hold stray data.
  vom_property_def_t p{};
  p.kind = VOM_PROP_ACCESSOR;
  p.name = dravin::om::atom_of(name);
  p.u.accessor.getter = get;
  p.u.accessor.setter = set;
  return p;
}

}  // namespace html
