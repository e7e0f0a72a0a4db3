#include "engine/html/style/html_css_vars.h"

#include "engine/gool/gool_names.h"
#include "engine/html/base/html_debug.h"
#include "engine/html/css/html_css_values.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/style/html_color_functions.h"
#include "engine/tool/tl_debug_output.h"

namespace html {

namespace {

using tool::value;

// The miss goes to the element's trace, which adds the element's line. A
// miss that a fallback stands in for is what the fallback was written for:
// it is one of the engine's traces, shown only where traces are (debug
// mode), so that standard error keeps to what a user should read.
void report_miss(element_context& ctx, const tool::string& name, bool fallback) {
  const tool::string text = tool::string::format("CSS, NOT FOUND: var(%s)?", name.c_str());
  element* e = ctx.get_element();
  if (fallback)
    debug_printf(tool::DEBUG_ENGINE, tool::DEBUG_INFO, "%s\n", e ? e->debug_text(text.c_str()).c_str() : text.c_str());
  else if (e)
    e->debug_trace(text.c_str());
  else
    debug_printf(DEBUG_STYLES, 1, "%s\n", text.c_str());
}

// Follows a chain of references from v: the first value that is no
// reference, or the fallback in force at a miss.
value follow_chain(element_context& ctx, value v) {
  tool::string name;
  value fallback;
  tool::array<tool::string> followed;
  while (parse_var_reference(v, name, fallback)) {
    bool repeat = followed.size() >= max_var_chain;
    for (const tool::string& n : followed) repeat = repeat || n == name;
    followed.push(name);
    element* e = ctx.get_element();
    value found;
    if (!repeat && e && e->get_var(ctx, gool::symbol_of(name), found, ctx.get_style())) {
      v = found;
      continue;
    }
    report_miss(ctx, name, fallback.is_defined());
    return fallback;
  }
  return v;
}

// The values one resolution has made so far.
struct expansion {
  int made = 0;
  bool passed() const { return made > max_var_expansion; }
};

value resolve(element_context& ctx, value v, int depth, expansion& count) {
  if (++count.made > max_var_expansion) return value();
  v = follow_chain(ctx, v);
  if (depth >= max_var_nesting) return v;
  if (v.is_array()) {
    const tool::array_value* a = v.get_array();
    value out = value::make_array(0);
    out._units = v.units();
    for (const value& item : a->elements) {
      out.get_array()->elements.push(resolve(ctx, item, depth + 1, count));
      if (count.passed()) return value();
    }
    return out;
  }
  if (!v.is_map() && !v.is_function()) return v;
  const tool::function_value* f = v.is_map() ? v.get_map() : v.get_function();
  if (!f) return v;
  tool::handle<tool::function_value> copy = new tool::function_value(f->params.size());
  copy->name = f->name;
  for (int i = 0; i < f->params.size(); ++i) {
    const value item = resolve(ctx, f->params.value(i), depth + 1, count);
    if (count.passed()) return value();
    if (f->params.key(i).is_undefined())
      copy->params.push(item);
    else
      copy->params[f->params.key(i)] = item;
  }
  if (v.is_map()) return value::make_map(copy);
  value out = value::make_function(f->name);
  out.get_function()->params = copy->params;
  if (out.is_variable_color()) return eval_color_function(ctx, out);
  if (out.is_function_call(tool::make_slice(u"length"))) return eval_length_function(ctx, out);
  return out;
}

}  // namespace

tool::value resolve_vars(element_context& ctx, tool::value v, const char* property, bool* passed) {
  expansion count;
  const value out = resolve(ctx, v, 0, count);
  if (passed) *passed = count.passed();
  if (!count.passed()) return out;
  const tool::string text = tool::string::format("CSS, var() expansion of %s passes %d values",
                                                 property ? property : "a value", max_var_expansion);
  if (element* e = ctx.get_element())
    e->debug_trace(text.c_str());
  else
    debug_printf(DEBUG_STYLES, 1, "%s\n", text.c_str());
  return value();
}

}  // namespace html
