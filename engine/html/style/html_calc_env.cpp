// The scope of calc() expressions: names, attributes, states and calls of
// one element, and the evaluation with its guard against self-reference.
#include "engine/html/style/html_calc_env.h"

#include "engine/html/base/html_debug.h"
#include "engine/html/base/html_mul_div.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_ui_state.h"
#include "engine/html/style/html_element_context.h"
#include "engine/html/style/html_length.h"
#include "engine/tool/eval/tl_eval_vm.h"
#include "engine/tool/tl_ustring.h"

namespace html {

namespace cssx {

namespace {

element_services* installed_services = nullptr;

element_services& services() {
  static element_services none;
  return installed_services ? *installed_services : none;
}

// The pairs (element, expression) under evaluation, innermost last.
struct guard_entry {
  const element* e;
  const tool::eval::conduit* expression;
};
tool::array<guard_entry>& under_evaluation() {
  static tool::array<guard_entry> pairs;
  return pairs;
}

// The states of the high word that an expression may test.
constexpr ui_state testable_high_bits = ui_state(0x07C0000Fu) << 32;

bool any_of(ui_state state, ui_state mask) {
  const ui_state usable = (mask & 0xFFFFFFFFull) | (mask & testable_high_bits);
  return (state & usable) != 0;
}

tool::value length_ppx(double px) { return tool::value::make_length(px, uint32_t(unit_type::ppx)); }

}  // namespace

element_services* set_element_services(element_services* s) {
  element_services* old = installed_services;
  installed_services = s;
  return old;
}

calc_env::calc_env(view* v, element* e, bool horizontal, int base)
    : view_(v), element_(e), horizontal_(horizontal), base_(base) {}

calc_env::~calc_env() = default;

bool calc_env::get_constant(tool::slice<char16_t> name, tool::value& out) {
  document* d = element_ ? element_->get_document() : nullptr;
  if (!d) return false;
  if (d->get_style_bag().get_const(out, name) && out.is_defined()) return true;
  return d->lookup_media_var(tool::string(tool::ustring(name)), out);
}

bool calc_env::get_variable(tool::slice<char16_t> name, tool::value& out) {
  if (!element_) return false;
  element_context ctx(view_, element_, element_->c_style);
  return element_->get_var(ctx, gool::symbol_of(tool::string(tool::ustring(name))), out, element_->c_style);
}

bool calc_env::get_attribute(tool::slice<char16_t> name, tool::value& out) {
  out.clear();
  if (!element_) return true;
  const symbol_v attr(gool::symbol_of(tool::string(tool::ustring(name))).val());
  if (!element_->attributes.exists(attr)) return true;
  const tool::ustring text = element_->attributes.get(attr);
  // A whole number, with or without a unit; anything else by its text.
  out = tool::parse_number(text.chars(), true);
  if (out.is_defined()) return true;
  if (text == u"true")
    out = tool::value(true);
  else if (text == u"false")
    out = tool::value(false);
  else if (text == u"null")
    out = tool::value::make_null();
  else
    out = tool::value(text);
  return true;
}

bool calc_env::get_state(tool::slice<char16_t> name, tool::value& out) {
  if (!element_) return true;
  const tool::ustring n(name);
  if (n == u"value") {
    tool::value v;
    if (services().value_of(view_, element_, v)) out = v;
    return true;
  }
  if (n == u"index") {
    if (element* p = element_->parent_element()) p->number_children();
    out = tool::value(int(element_->numbered_element_index()) + 1);
    return true;
  }
  ui_state mask = 0;
  if (!ui_state_by_name(tool::string(n), mask)) return false;
  out = tool::value(any_of(element_->state, mask));
  return true;
}

bool calc_env::call(tool::slice<char16_t> name, int argc, const tool::value* argv, tool::value& out) {
  if (!element_) return true;
  const tool::ustring n(name);
  int px = 0;
  if (n == u"width" || n == u"height") {
    // The factor: the first argument after the receiver when the call
    // passed one; a percentage or a float, anything else counts as 1.
    double factor = 1.0;
    if (argc > 0) {
      const tool::value& f = argv[0];
      if (f.is_length() && length_v(f).unit == unit_type::pr)
        factor = double(length_v(f).num()) / 100000.0;
      else if (f.type() == tool::value::t_float)
        factor = f.get_double();
    }
    if (services().declared_size(view_, element_, n == u"width", px)) out = length_ppx(float(px) * float(factor));
    return true;
  }
  const struct {
    const char16_t* name;
    bool horizontal, max;
  } content[] = {{u"min-content-width", true, false},
                 {u"max-content-width", true, true},
                 {u"min-content-height", false, false},
                 {u"intrinsic-height", false, false},
                 {u"max-content-height", false, true}};
  for (const auto& c : content)
    if (n == c.name) {
      if (services().content_size(view_, element_, c.horizontal, c.max, px)) out = tool::value(px);
      return true;
    }
  if (n == u"text-width") return true;
  const struct {
    const char16_t* name;
    bool foreground, horizontal;
  } images[] = {{u"foreground-image-width", true, true},
                {u"foreground-image-height", true, false},
                {u"background-image-width", false, true},
                {u"background-image-height", false, false}};
  for (const auto& i : images)
    if (n == i.name) {
      out.clear();
      if (services().image_size(view_, element_, i.foreground, i.horizontal, px)) out = length_ppx(px);
      return true;
    }
  // Any other name is a method call. A name with units beyond one byte
  // cannot be one: it would be cut into another name.
  char buffer[64];
  uint32_t len = 0;
  for (; int(len) < n.length() && len < 63; ++len) {
    const char16_t c = n.chars()[len];
    if (c > 0x7F) return false;
    buffer[len] = char(c);
  }
  buffer[len] = 0;
  if (!view_) return false;
  return services().call_method(view_, element_, buffer, argc, argv, out);
}

bool calc_env::length_to_pixels(const tool::value& length, int& pixels) {
  if (!length.is_length()) return false;
  const length_v l(length);
  pixel_evaluator f = get_pixel_evaluator();
  if (!f) return false;
  pixels = round_to_int(f(view_, element_, l, base_, horizontal_));
  return true;
}

}  // namespace cssx

tool::value eval_expression(element* e, view* v, tool::eval::conduit* expression, bool horizontal, int base) {
  if (!e || !expression) return tool::value();
  document* d = e->get_document();
  if (!d || !v) return tool::value();
  tool::array<cssx::guard_entry>& guard = cssx::under_evaluation();
  for (const cssx::guard_entry& g : guard)
    if (g.e == e && g.expression == expression) return tool::value();  // depends on itself
  guard.push(cssx::guard_entry{e, expression});
  tool::value result;
  {
    cssx::calc_env env(v, e, horizontal, base);
    try {
      tool::eval::vm machine(expression, &env, &env);
      machine.run();
      result = machine.acc;
      if (result.is_length()) {
        int px = 0;
        if (env.length_to_pixels(result, px)) result = tool::value::make_length(px, uint32_t(unit_type::ppx));
      } else if (result.is_int() || result.type() == tool::value::t_bool) {
        result = tool::value(result.to_int());
      } else if (result.type() == tool::value::t_float) {
        result = tool::value(int(tool::truncate_to_int32(result.get_double())));
      }
      // Anything else (undefined, null, text) is no number of pixels and
      // stays as it is, for the converter to refuse.
    } catch (const tool::eval::eval_runtime_error& err) {
      // The machine counts lines from one past the line the text began on.
      debug_printf(DEBUG_EXPRESSIONS, 2, "%s at (%s(%d))\n", tool::string(err.message).c_str(), err.url.c_str(),
                   err.line > 1 ? err.line - 1 : err.line);
      result = tool::value(0);
    }
  }
  guard.pop(1);
  return result;
}

}  // namespace html
