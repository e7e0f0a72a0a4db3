// Behavior parameters: an attribute of the element, or a declaration of its
// resolved style that may point back to an attribute of the element or of
// its parent.
#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/style/html_element_context.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_value.h"

#include <type_traits>

namespace html {

namespace {

// Forwarding steps followed before a declaration stands for itself: style
// values may point at each other ("a: attr(b)" where b's style says
// attr(a)), or at themselves on an element without the attribute.
constexpr int MAX_FORWARDING_DEPTH = 16;

bool is_pseudo(const element* e) {
  const int t = e->tag.val();
  return t == tag::T_BEFORE || t == tag::T_AFTER || t == tag::T_MARKER;
}

// The element a forwarding call reads from: a pseudo-element's owner, any
// other element itself; null for a pseudo-element without one.
element* forwarding_base(element* e) { return is_pseudo(e) ? e->layout_parent() : e; }

// How each result type takes the attribute's text and a declared value.
// `text` answers false when the attribute counts as absent (the lookup
// goes on with the style); `declared` false when the value gives no
// result of the type.
template <class T> struct setting_reader;

template <> struct setting_reader<tool::ustring> {
  static bool text(const tool::ustring& t, tool::ustring& out) {
    out = t;
    return true;
  }
  // A string's text; a forwarding call that found nothing is no text. A
  // declared number or length reads as it prints, as the text readers of
  // the controls (filters, labels, targets) have always taken it.
  static bool declared(const tool::value& v, tool::ustring& out) {
    out = v.is_function() ? tool::ustring() : v.to_string();
    return true;
  }
};

template <> struct setting_reader<tool::value> {
  static bool text(const tool::ustring& t, tool::value& out) {
    tool::value v = tool::value_from_string(t.chars());
    if (v.is_undefined()) return false;
    out = v;
    return true;
  }
  static bool declared(const tool::value& v, tool::value& out) {
    out = v;
    return true;
  }
};

template <> struct setting_reader<tool::byte_v> {
  static bool text(const tool::ustring& t, tool::byte_v& out) {
    const tool::value v = tool::value_from_string(t.chars());
    if (v.is_undefined()) return false;
    return declared(v, out);
  }
  static bool declared(const tool::value& v, tool::byte_v& out) {
    out = v.is_bool() ? tool::byte_v(v.to_bool() ? 1u : 0u) : tool::byte_v();
    return true;
  }
};

// The number forms: an attribute counts only when its whole text reads as
// a number; a declared string is read as one.
tool::value as_number(const tool::value& v) {
  return v.is_string() ? tool::parse_number(tool::trim(v.get_string().chars()), false) : v;
}

template <class N> struct number_reader {
  static bool text(const tool::ustring& t, N& out) {
    return declared(tool::parse_number(tool::trim(t.chars()), false), out);
  }
  static bool declared(const tool::value& v, N& out) {
    const tool::value n = as_number(v);
    if (!n.is_number()) return false;
    if constexpr (std::is_same_v<N, int>)
      out = tool::truncate_to_int32(n.get_double());
    else
      out = n.get_double();
    return true;
  }
};
template <> struct setting_reader<int> : number_reader<int> {};
template <> struct setting_reader<double> : number_reader<double> {};

// The style's declaration of the name: the resolved style's own, else a
// style variable of that name as the element sees it.
bool declaration_of(element* e, gool::symbol sym, tool::value& out) {
  if (const style* s = e->ensure_style(); s && s->find_custom_property(sym, out) && out.is_defined()) return true;
  element_context ctx(e->get_view(), e, nullptr);
  return e->get_var(ctx, sym, out, nullptr) && out.is_defined();
}

// The name a forwarding call names: its one string argument.
bool forwarded_name(const tool::function_value* f, tool::string& out) {
  if (f->params.size() != 1 || !f->params.value(0).is_string()) return false;
  out = tool::string(f->params.value(0).get_string());
  return true;
}

template <class T> bool lookup(element* e, const tool::string& name, T& out, int depth) {
  const gool::symbol sym = gool::symbol_of(name);
  if (const tool::ustring* text = e->attributes.value_of(symbol_v(sym.id())))
    if (setting_reader<T>::text(*text, out)) return true;
  tool::value declared;
  if (!declaration_of(e, sym, declared)) return false;
  if (declared.is_function() && depth < MAX_FORWARDING_DEPTH) {
    const tool::function_value* f = declared.get_function();
    tool::string target_name;
    element* target = nullptr;
    if (f->name == u"attr") {
      target = forwarding_base(e);
    } else if (f->name == u"parent-attr") {
      element* base = e->layout_parent() ? forwarding_base(e) : nullptr;
      target = base ? base->parent_element() : nullptr;
    }
    if (target && forwarded_name(f, target_name) && lookup(target, target_name, out, depth + 1)) return true;
  }
  return setting_reader<T>::declared(declared, out);
}

}  // namespace

template <class T> bool element::get_attr_or_style(tool::slice<char> name, T& out) {
  return lookup(this, tool::string(name), out, 0);
}
template bool element::get_attr_or_style<tool::ustring>(tool::slice<char>, tool::ustring&);
template bool element::get_attr_or_style<tool::value>(tool::slice<char>, tool::value&);
template bool element::get_attr_or_style<tool::byte_v>(tool::slice<char>, tool::byte_v&);

bool element::get_attr_or_style(tool::slice<char> name, int& out) { return lookup(this, tool::string(name), out, 0); }

bool element::get_attr_or_style(tool::slice<char> name, double& out) {
  return lookup(this, tool::string(name), out, 0);
}

bool element::get_attr_float(tool::slice<char> name, float& out) {
  tool::value v;
  if (!lookup(this, tool::string(name), v, 0)) return false;
  out = v.is_function() ? 0.0f : float(v.get_double(0.0));
  return true;
}

bool element::get_attr_number(tool::slice<char> name, double& out) const {
  const tool::ustring* text = attributes.value_of(symbol_v(gool::symbol_of(tool::string(name)).id()));
  return text && setting_reader<double>::text(*text, out);
}

bool element::has_disabled_attr() const { return attributes.exists(symbol_v(ATTR_DISABLED)); }

}  // namespace html
