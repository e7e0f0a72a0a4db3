/*
 * Turns the fields of two styles into text and lists those whose texts differ, so that a test can
 * state a change of style as one string. The overload of text is picked by the field's type, and
 * "-" stands for an unset value. What is compared is the text, not the value: several overloads
 * tell only that something is set, and two values that print alike count as unchanged.
 */
#include "tests/support/style_fields.h"

#include <cstdio>
#include <vector>

#include "engine/gool/gool_color_text.h"
#include "engine/html/base/html_names.h"
#include "engine/html/style/html_gradient.h"
#include "engine/html/style/html_shadow_values.h"
#include "tests/support/css_fixture.h"

namespace dravin_test {

namespace {

std::string text(const html::length_v& l) { return l.is_undefined() ? "-" : u8(l.to_string()); }
// N is the value type's mark for unset and S its mark for inherit. N is tested first, and S only
// where it differs from N: a type that uses one mark for both has no separate inherit, and its
// mark prints as "-".
template <class T, T D, T N, T S> std::string text(const tool::t_value<T, D, N, S>& v) {
  if (v._v == N) return "-";
  if (N != S && v._v == S) return "inherit";
  char buf[32];
  // %g keeps six significant digits, so 0.1f widened to double still prints as 0.1, and floats
  // that differ only beyond those digits give the same text.
  if constexpr (std::is_floating_point_v<T>)
    std::snprintf(buf, sizeof buf, "%g", double(v._v));
  else
    std::snprintf(buf, sizeof buf, "%lld", (long long)v._v);
  return buf;
}
std::string text(const gool::color_v& c) {
  if (c.is_undefined()) return "-";
  // This pair of kind and payload is the inherit mark and not a color, so it has to be caught
  // before color_to_string.
  if (c.kind() == 1 && c.payload() == 1) return "inherit";
  if (c.is_current()) return "currentcolor";
  return u8(gool::color_to_string(c));
}
std::string text(const tool::ustring& s) { return s.length() ? u8(s) : "-"; }
std::string text(const tool::string& s) { return s.length() ? std::string(s.c_str()) : "-"; }
std::string text(const tool::value& v) { return v.is_undefined() ? "-" : dump(v); }
std::string text(const html::image_ref& r) { return r.is_empty() ? "-" : "image"; }
std::string text(const html::flow_v& f) {
  return text(f.code) + (f.params ? "+" + dump(html::function_value_of(f.params.ptr())) : "");
}
// Each aspect as name, its parameters in brackets, "@" and its module.
std::string text(const html::handler_list_v& l) {
  if (!l.items) return "-";
  std::string out;
  for (const html::handler_list::item& it : l.items->items) {
    if (!out.empty()) out += " ";
    out += text(it.name);
    if (!it.params.is_undefined()) out += "[" + dump(it.params) + "]";
    if (it.url.length()) out += "@" + text(it.url);
  }
  return out;
}
std::string text(const html::int_pair& p) { return text(p.first) + "," + text(p.second); }
std::string text(const html::image_transformation& t) {
  return (t.filter ? u8(t.filter->chain_text()) : "-") + (t.word ? " ~" : "");
}
std::string text(const html::ease::ease_function& e) { return e.is_null() ? "-" : "ease"; }
std::string text(const tool::handle<html::shadow_def>& h) { return h ? dump(html::shadow_to_value(h)) : "-"; }
std::string text(const tool::handle<html::gradient>& h) { return h ? "gradient" + std::to_string(h->type()) : "-"; }
std::string text(const tool::handle<html::filter_list>& h) {
  return h ? "filters" + std::to_string(h->items.size()) : "-";
}
std::string text(const tool::handle<gool::path_image>& h) {
  return h ? "path(" + std::string(h->text.c_str()) + ")" : "-";
}
// Each transition as property name, duration and delay in ms; then the
// longhand members as declared.
std::string text(const tool::handle<html::transition_def>& h) {
  if (!h) return "-";
  // An explicit none is one shared instance, recognized by its address; a null handle, which means
  // not declared, has already answered "-".
  if (h.ptr() == html::transition_def::none_instance()) return "none";
  std::string out;
  auto put = [&out](const std::string& part) { out += (out.empty() ? "" : " ") + part; };
  for (int i = 0; i < h->items.size(); ++i) {
    const html::transition_item& it = h->items.value(i);
    put(std::string(html::css_prop_name(it.property).c_str()) + ":" + std::to_string(it.duration) + "+" +
        std::to_string(it.delay));
  }
  if (h->delay.is_defined()) put("delay " + dump(h->delay));
  if (h->duration.is_defined()) put("duration " + dump(h->duration));
  if (h->property.is_defined()) put("property " + dump(h->property));
  if (h->timing_function.is_defined()) put("timing " + dump(h->timing_function));
  return out;
}
std::string text(const tool::handle<html::animated_effect>& h) {
  return h ? "effect" + std::to_string(h->effect) + ":" + std::to_string(h->duration) : "-";
}
// The steps' texts, "none" for an empty list.
std::string text(const tool::handle<html::transforms>& h) {
  if (!h) return "-";
  // An empty list is a declared value and prints differently from a null handle, so going from
  // unset to none shows as a change.
  if (!h->items.size()) return "none";
  std::string out;
  for (const tool::handle<html::transform_t>& t : h->items) {
    tool::ustring step;
    out += (out.empty() ? "" : " ") + u8(t->to_string(step));
  }
  return out;
}
// The fallback for handles without an overload of their own: a non-template overload for a given
// type wins over it. Replacing one object by another leaves the text at "set" and so goes
// unreported.
template <class T> std::string text(const tool::handle<T>& h) { return h ? "set" : "-"; }
template <class T> std::string text(const tool::weak_handle<T>& h) { return h.ptr() ? "set" : "-"; }
// The calls inside depend on T, and the element types live in other namespaces, so only overloads
// declared above this point are found for them. An overload for a new element type has to go
// above.
template <class T> std::string text(const html::sides<T>& s) {
  return text(s[0]) + " " + text(s[1]) + " " + text(s[2]) + " " + text(s[3]);
}
std::string text(const html::corner_radii& r) {
  std::string out;
  for (int i = 0; i < 8; ++i) out += (i ? " " : "") + text(r[i]);
  return out;
}
std::string text(const html::image_layer& l) {
  return "{" + text(l.image) + " repeat " + text(l.repeat) + " at " + text(l.attachment) + " pos " + text(l.position) +
         " size " + text(l.width) + " " + text(l.height) + " clip " + text(l.clip) + " frame " + text(l.frame) +
         (l.transformation.filter || l.transformation.word ? " " + text(l.transformation) : "") + "}";
}

}  // namespace

// Gives "name=text" for each field that changed, joined by "; " in the order of the field lists,
// or an empty string. Only the new text is shown, so a field that became unset reads "name=-".
std::string changed_fields(const html::style& before, const html::style& after) {
  std::string out;
  auto add = [&out](const char* name, const std::string& a, const std::string& b) {
    if (a == b) return;
    if (!out.empty()) out += "; ";
    out += std::string(name) + "=" + b;
  };
  // Through the parts: the record's own members hide some field names.
  const html::char_style &bc = before, &ac = after;
  const html::para_style &bp = before, &ap = after;
  const html::rect_style &br = before, &ar = after;
// The field lists call this with a type and a name; the name serves both as label and as member. A
// field added to a list is therefore compared without a change here, provided that some overload
// of text takes its type.
#define DRAVIN_CHAR_FIELD(type, name) add(#name, text(bc.name), text(ac.name));
#define DRAVIN_PARA_FIELD(type, name) add(#name, text(bp.name), text(ap.name));
#define DRAVIN_RECT_FIELD(type, name) add(#name, text(br.name), text(ar.name));
  HTML_CHAR_STYLE_FIELDS(DRAVIN_CHAR_FIELD)
  HTML_PARA_STYLE_FIELDS(DRAVIN_PARA_FIELD)
  HTML_RECT_STYLE_FIELDS(DRAVIN_RECT_FIELD)
  add("aspect", text(before.aspect), text(after.aspect));
  // These members are added by hand and read from the style itself, not through the references to
  // its parts.
  add("transitions", text(before.transitions), text(after.transitions));
  add("transition_effect", text(before.transition_effect), text(after.transition_effect));
  add("transforms", text(before.transforms), text(after.transforms));
#undef DRAVIN_CHAR_FIELD
#undef DRAVIN_PARA_FIELD
#undef DRAVIN_RECT_FIELD
  return out;
}

}  // namespace dravin_test
