// Behavior parameters: an attribute of the element, or a custom value of
// its used style that may point back to an attribute of the element or of
// its parent.
#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/style/html_element_context.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_value.h"

namespace html {

namespace {

// Redirections followed before a parameter counts as absent: style values
// may point at each other ("a: attr(b)" where b's style says attr(a)).
constexpr int MAX_REDIRECTIONS = 8;

enum class param_form { text, integer, number };

bool is_pseudo(const element* e) {
  const int t = e->tag.val();
  return t == tag::T_BEFORE || t == tag::T_AFTER || t == tag::T_MARKER;
}

element* owner_of_pseudo(element* e) { return e && is_pseudo(e) ? e->layout_parent() : e; }

// The attribute's text as a value of the form: text as it is, numbers only
// when the whole text reads as one.
bool attribute_value(const element* e, symbol_v attr, param_form form, tool::value& out) {
  if (!e->attributes.exists(attr)) return false;
  const tool::ustring text = e->attributes.get(attr);
  if (form == param_form::text) {
    out = tool::value(text);
    return true;
  }
  const tool::value n = tool::parse_number(tool::trim(text.chars()), false);
  if (!n.is_number()) return false;
  out = n;
  return true;
}

bool lookup(element* e, tool::slice<char> name, param_form form, tool::value& out, int depth) {
  if (!e || depth > MAX_REDIRECTIONS) return false;
  const tool::string key(name);
  const gool::symbol sym = gool::symbol_of(key);
  if (attribute_value(e, symbol_v(sym.id()), form, out)) return true;
  element_context ctx(e->get_view(), e, nullptr);
  tool::value val;
  if (!e->get_var(ctx, sym, val, nullptr) || val.is_undefined()) return false;
  if (val.is_function()) {
    const tool::function_value* f = val.get_function();
    const bool attr = f->name == u"attr";
    const bool parent_attr = f->name == u"parent-attr";
    if ((attr || parent_attr) && f->params.size() == 1 && f->params.value(0).is_string()) {
      const tool::string target(f->params.value(0).get_string());
      element* at = attr ? owner_of_pseudo(e) : owner_of_pseudo(e->parent_element());
      return lookup(at, target.chars(), form, out, depth + 1);
    }
  }
  out = val;
  return true;
}

}  // namespace

bool element::get_attr_or_style(tool::slice<char> name, tool::ustring& out) {
  tool::value v;
  if (!lookup(this, name, param_form::text, v, 0)) return false;
  out = v.to_string();
  return true;
}

bool element::get_attr_or_style(tool::slice<char> name, int& out) {
  tool::value v;
  if (!lookup(this, name, param_form::integer, v, 0)) return false;
  if (v.is_string()) v = tool::parse_number(tool::trim(v.get_string().chars()), false);
  if (!v.is_number()) return false;
  out = tool::truncate_to_int32(v.get_double());
  return true;
}

bool element::get_attr_or_style(tool::slice<char> name, double& out) {
  double own = 0;
  if (get_attr_number(name, own)) {
    out = own;
    return true;
  }
  tool::value v;
  if (!lookup(this, name, param_form::number, v, 0)) return false;
  if (v.is_string()) v = tool::parse_number(tool::trim(v.get_string().chars()), false);
  if (!v.is_number()) return false;
  out = v.get_double();
  return true;
}

bool element::get_attr_number(tool::slice<char> name, double& out) const {
  tool::value v;
  if (!attribute_value(this, symbol_v(gool::symbol_of(tool::string(name)).id()), param_form::number, v)) return false;
  out = v.get_double();
  return true;
}

bool element::has_disabled_attr() const { return attributes.exists(symbol_v(ATTR_DISABLED)); }

}  // namespace html
