/*
 * Turns parsed style values, selector rules and property lists into compact text that tests can
 * compare as strings, and captures what the engine reports while it parses and applies them.
 * Everything rests on dump() for one value, which calls itself for array items and for function
 * and map parameters; the list, rule and setter text is built from it. The two capturing classes
 * put themselves in a global hook for their lifetime and restore the previous holder on
 * destruction, so nested ones must end in reverse order. declare_inline() goes the other way, from
 * declaration text to assignments on a style.
 */
#include "tests/support/css_fixture.h"

#include <cstdio>

#include "engine/gool/gool_names.h"
#include "engine/html/base/html_names.h"
#include "engine/html/css/html_enum_value.h"
#include "engine/html/css/html_style_parser.h"
#include "engine/html/style/html_style_property.h"
#include "engine/tool/tl_debug_output.h"
#include "engine/tool/tl_ustring.h"

namespace dravin_test {

// Copies by length, not up to a terminator, so a zero character inside the text survives. The
// converted string needs its name because the pointer from c_str() must stay valid until the copy
// is made.
std::string u8(tool::slice<char16_t> s) {
  const tool::string n = tool::to_utf8(s);
  return std::string(n.c_str(), size_t(n.length()));
}

namespace {

// Six significant digits hide the rounding noise of computed values: 0.1 + 0.2 prints as 0.3 and
// 1.0 as 1, while 1234567 prints as 1.23457e+06. Expected strings must be written in that form.
std::string number(double d) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6g", d);
  return buf;
}

std::string s8(const tool::string& s) { return std::string(s.c_str(), size_t(s.length())); }

// The units of a string value tell what kind of text it is, and each kind gets its own wrapper, so
// equal text of different kinds never compares equal by accident. Units without a case here are
// appended as a number: abc with units 9 gives "abc"u9.
std::string string_value(const tool::value& v) {
  const std::string t = u8(v.get_string());
  switch (v.units()) {
    case 0: return "\"" + t + "\"";
    case 3: return "url(" + t + ")";
    case 4: return "sel(" + t + ")";
    case 5: return "lib(" + t + ")";
    case 6: return "path(" + t + ")";
    case 7: return "icon(" + t + ")";
    case 0xFFFF: return t;
    default: return "\"" + t + "\"u" + std::to_string(v.units());
  }
}

// An undefined key marks a positional parameter, printed as its value alone; a named one prints
// key=value. The key goes through dump() as well, so a key that is a plain string appears in
// quotes: "a"=1, 2.
std::string params(const tool::function_value* f) {
  std::string out;
  for (int i = 0; i < f->params.size(); ++i) {
    if (i) out += ", ";
    if (f->params.key(i).is_defined()) out += dump(f->params.key(i)) + "=";
    out += dump(f->params.value(i));
  }
  return out;
}

}  // namespace

// Units are printed wherever they change the meaning of a value, since two values may share type
// and data and differ only there. Types without a case fall through to kindN, so a new value type
// yields readable text rather than a failure.
std::string dump(const tool::value& v) {
  switch (v.type()) {
    case tool::value::t_undefined: return "undefined";
    case tool::value::t_null:
      // Keywords such as none and auto are null values told apart by their units; the angle
      // brackets keep them distinct from strings of the same spelling.
      switch (v.units()) {
        case html::none_units: return "<none>";
        case html::inherit_units: return "<inherit>";
        case html::auto_units: return "<auto>";
        case html::cancel_units: return "<cancel>";
        default: return "null";
      }
    case tool::value::t_bool: return v._data ? "true" : "false";
    case tool::value::t_int: return std::to_string(v._i()) + (v.units() ? "u" + std::to_string(v.units()) : "");
    case tool::value::t_float: return number(v._d());
    case tool::value::t_string: return string_value(v);
    case tool::value::t_length:
      if (v.units() == tool::value::named) return "<" + u8(tool::length_to_string(v)) + ">";
      return u8(tool::length_to_string(v));
    // The units follow the bracket even when they are zero, so the integers 1 and 2 in a plain
    // array give [1 2]0. declare_inline() relies on the same number to recognise a list of items.
    case tool::value::t_array: {
      std::string out = "[";
      const tool::array<tool::value>& items = v.get_array()->elements;
      for (int i = 0; i < items.size(); ++i) out += (i ? " " : "") + dump(items[i]);
      return out + "]" + std::to_string(v.units());
    }
    case tool::value::t_map: return "{" + params(v.get_map()) + "}";
    case tool::value::t_function: return u8(v.get_function()->name) + "(" + params(v.get_function()) + ")";
    // The contents of an object are not printed, so two different ones dump alike and a comparison
    // cannot tell them apart.
    case tool::value::t_object: return "calc";
    case tool::value::t_duration: return number(v._d()) + "s";
    case tool::value::t_angle: return number(v._d()) + "rad";
    case tool::value::t_color: {
      const gool::color_v c = gool::color_v::from_word(v._data);
      // Colors of this kind carry a payload instead of channels, so they are named before the
      // conversion to argb. The others print red, green, blue, then alpha: opaque red is
      // #ff0000ff.
      if (c.kind() == 1) return c.payload() == 1 ? "inherit-color" : "color-" + std::to_string(c.payload());
      const gool::argb a = c.to_argb();
      char buf[16];
      std::snprintf(buf, sizeof buf, "#%02x%02x%02x%02x", a.r, a.g, a.b, a.a);
      return buf;
    }
    case tool::value::t_enum:
      return "enum(" + u8(tool::make_slice(v.get_enum_def()->name)) + ":" + std::to_string(v.get_enum()) + ")";
    default: return "kind" + std::to_string(v.type());
  }
}

std::string dump(tool::slice<tool::value> list) {
  std::string out;
  for (uint32_t i = 0; i < list.length; ++i) out += (i ? " " : "") + dump(list[i]);
  return out;
}

namespace {

// Prints one compound selector without following its own previous link; dump_chain() walks that. A
// part at its default value prints nothing, so a tag of 0 leaves no mark while -1 prints the star.
std::string compound(const html::style_def* d) {
  std::string out;
  if (d->tag == -1)
    out += "*";
  else if (d->tag > 0)
    out += s8(html::tag::symbol_name(html::tag_id(d->tag)));
  if (d->id.length()) out += "#" + u8(d->id);
  for (const html::attribute_condition& c : d->conditions) {
    out += "[" + s8(gool::symbol_name(gool::symbol(c.attribute)));
    // A zero operator means the attribute is only tested for presence: [href] against [href=x].
    if (c.op) out += std::string(1, char(c.op)) + u8(c.value);
    out += "]";
  }
  if (d->required_state) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "{%llx}", (unsigned long long)d->required_state);
    out += buf;
  }
  // Either number alone is enough to print both: step 0 with offset 3 gives nth(0,3).
  if (d->nth_child_step || d->nth_child_offset)
    out += "nth(" + std::to_string(d->nth_child_step) + "," + std::to_string(d->nth_child_offset) + ")";
  if (d->nth_last_child_step || d->nth_last_child_offset)
    out += "nth-last(" + std::to_string(d->nth_last_child_step) + "," + std::to_string(d->nth_last_child_offset) + ")";
  if (d->only_child) out += ":only-child";
  if (d->first_of_type) out += ":first-of-type";
  if (d->last_of_type) out += ":last-of-type";
  if (d->only_of_type) out += ":only-of-type";
  if (d->child_of_type_tag) out += "has-child(" + s8(html::tag::symbol_name(html::tag_id(d->child_of_type_tag))) + ")";
  if (d->children_of_type_tag) out += "has(" + s8(html::tag::symbol_name(html::tag_id(d->children_of_type_tag))) + ")";
  if (d->needs_bound_attributes) out += ":bound";
  if (d->lang.length()) out += "lang(" + u8(d->lang) + ")";
  if (d->theme.length()) out += "theme(" + u8(d->theme) + ")";
  if (d->pseudo_element.is_defined()) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "::%x", unsigned(d->pseudo_element._v));
    out += buf;
  }
  if (!d->marks.is_empty()) {
    out += "mark(";
    const tool::array<tool::string> names = html::span_class_names(d->marks);
    for (int i = 0; i < names.size(); ++i) out += (i ? " " : "") + s8(names[i]);
    out += ")";
  }
  if (d->negation) {
    out += "not(";
    bool first = true;
    // Inside a negation the previous links join alternatives, not ancestors, so they are separated
    // by a bar and come out starting from the one the rule points to.
    for (const html::style_def* n = d->negation.ptr(); n; n = n->previous.ptr()) {
      out += (first ? "" : "|") + compound(n);
      first = false;
    }
    out += ")";
  }
  return out;
}

}  // namespace

// A rule points at its rightmost compound and links leftwards, so each link is inserted at the
// front to read in source order.
std::string dump_chain(const html::style_def* rule) {
  std::vector<const html::style_def*> chain;
  for (const html::style_def* d = rule; d; d = d->previous.ptr()) chain.insert(chain.begin(), d);
  std::string out;
  for (size_t i = 0; i < chain.size(); ++i) {
    const html::style_def* d = chain[i];
    out += compound(d);
    // Combinators are stored on the left compound of a pair and are printed after it, so the last
    // compound ends the loop before its own are looked at. With child_combinators of 1 on ul, the
    // text is "ul > li"; with no combinator set, a single space remains.
    if (i + 1 == chain.size()) break;
    if (d->sibling_combinator == 1)
      out += " +";
    else if (d->sibling_combinator == 2)
      out += " ~";
    for (int k = 0; k < d->child_combinators; ++k) out += " >";
    out += " ";
  }
  return out;
}

// Normal entries come first, then important ones marked with "!", then variables and attributes,
// whatever order the source mixed them in. The separator depends on the text so far, so empty
// groups leave no stray semicolons.
std::string dump_list(const html::style_prop_list* list) {
  std::string out;
  auto entry = [&out](const html::prop_entry& e, const char* mark) {
    if (!out.empty()) out += "; ";
    out += mark + s8(html::css_prop_name(e.id)) + ": " + dump(e.value);
  };
  for (const html::prop_entry& e : list->normal) entry(e, "");
  for (const html::prop_entry& e : list->important) entry(e, "!");
  for (int i = 0; i < list->variables.size(); ++i) {
    if (!out.empty()) out += "; ";
    out += "--" + s8(list->variables.key(i)) + ": " + dump(list->variables.value(i));
  }
  for (int i = 0; i < list->attributes.size(); ++i) {
    if (!out.empty()) out += "; ";
    out += "attr(" + s8(list->attributes.key(i)) + "): " + dump(list->attributes.value(i));
  }
  return out;
}

// The order and its key are part of the text, so a comparison also fails when a rule moves in the
// cascade. Only the presence of a media condition is shown.
std::string dump_rule(const html::style_def* rule) {
  std::string out = dump_chain(rule) + " {";
  if (rule->properties) out += dump_list(rule->properties);
  out += "} @" + std::to_string(rule->order) + " \"" + s8(rule->order_key) + "\"";
  if (rule->condition) out += " media";
  return out;
}

// --- debug capture ----------------------------------------------------------------------------------

namespace {
// The param is the vector that debug_capture registered. One trailing newline is dropped, so a
// message compares equal with or without it.
void collect(void* param, uint32_t channel, uint32_t level, const char16_t* text, uint32_t length) {
  auto* lines = static_cast<std::vector<std::string>*>(param);
  std::string t = u8(tool::slice<char16_t>(text, length));
  if (!t.empty() && t.back() == '\n') t.pop_back();
  lines->push_back(std::to_string(channel) + " " + std::to_string(level) + " " + t);
}
}  // namespace

// The previous sink is read before it is replaced, or it would be lost. The address of lines is
// handed to the global hook, so the object must stay in place while it captures.
debug_capture::debug_capture() {
  previous_ = tool::get_debug_output(&previous_param_);
  tool::set_debug_output(&lines, &collect);
}

debug_capture::~debug_capture() { tool::set_debug_output(previous_param_, previous_); }

// --- recording setter ----------------------------------------------------------------------------------

recording_setter::recording_setter() { previous_ = html::set_property_setter(this); }

recording_setter::~recording_setter() { html::set_property_setter(previous_); }

// Records the call and writes nothing to the style itself; returning true reports the property as
// accepted. The values print separated by spaces, without the brackets of an array.
bool recording_setter::set_property(html::element_context*, html::style*, int id, tool::slice<tool::value> values,
                                    html::style_bag* origin) {
  calls.push_back(s8(html::css_prop_name(id)) + ": " + dump(values) + (origin ? " @bag" : ""));
  return true;
}

void recording_setter::set_named_value(html::style*, html::named_map map, gool::symbol name, const tool::value& v) {
  calls.push_back(std::string(map == html::NAMED_ATTRIBUTES ? "attr " : "var ") + s8(gool::symbol_name(name)) + " = " +
                  dump(v));
}

// Assigns the normal declarations in order; important ones and variables in the text are parsed
// but not assigned here. The result is that of the last assignment, and true when there was none.
bool declare_inline(html::document* doc, html::element* e, html::style& s, const std::string& text) {
  tool::handle<html::style_prop_list> list = new html::style_prop_list;
  const tool::ustring t(tool::string(text.c_str()));
  html::parse_inline_style(doc, list, t.chars());
  html::element_context ctx(nullptr, doc, e, &s);
  bool result = true;
  for (const html::prop_entry& d : list->normal) {
    const tool::value& v = d.value;
    // a declaration of several items is stored as a plain array of them
    const tool::slice<tool::value> items = v.is_array() && v.units() == 0
                                               ? tool::slice<tool::value>(v.get_array()->elements)
                                               : tool::slice<tool::value>(v);
    result = html::assign_style_property(ctx, s, d.id, items, nullptr);
  }
  return result;
}

}  // namespace dravin_test
