// Property lists and run-time property maps.
#include "engine/html/css/html_style_prop_list.h"

#include "engine/gool/gool_names.h"
#include "engine/html/base/html_names.h"
#include "engine/html/css/html_style_bag.h"
#include "engine/html/style/html_style_setter.h"
#include "engine/tool/tl_ustring.h"

namespace html {

namespace {

// The items a declaration hands the property setter. A declaration of
// several values was stored as one array of units 0; any other value, an
// array of another role included (a slash pair, a comma group), is one item.
tool::slice<tool::value> items_of(const tool::value& v) {
  if (v.is_array() && v.units() == 0) return v.get_array()->elements;
  return tool::slice<tool::value>(v);
}

void apply_entries(const tool::array<prop_entry>& entries, element_context* ctx, style* s, style_bag* bag) {
  // The entries are read by index: a setter may not change the list, but a
  // copy of the array would hide nothing either.
  for (int i = 0; i < entries.size(); ++i) {
    const prop_entry& e = entries[i];
    set_style_property(ctx, s, e.id, items_of(e.value), bag);
  }
}

tool::value property_key(int id) { return tool::value(css_prop_name(id), 0); }

}  // namespace

// --- applying ------------------------------------------------------------------------------------

bool style_prop_list::apply(element_context* ctx, style* s, void* arg, bool is_important) {
  // The important pass ends here: attribute declarations belong to the normal pass, and important
  // entries reach the setter with a null bag instead of the list's own. The answer tells the
  // caller whether that pass had anything to apply.
  if (is_important) {
    apply_entries(important, ctx, s, nullptr);
    return important.size() > 0;
  }
  for (int i = 0; i < attributes.size(); ++i)
    set_style_named_value(s, NAMED_ATTRIBUTES, gool::symbol_of(attributes.key(i)), attributes.value(i));
  apply_entries(normal, ctx, s, bag.ptr());
  return false;
}

void style_prop_list::apply_variables(style* s) {
  for (int i = 0; i < variables.size(); ++i)
    set_style_named_value(s, NAMED_VARIABLES, gool::symbol_of(variables.key(i)), variables.value(i));
}

void style_prop_list::style_set_name(tool::string& out) {
  // A name is stored as text, so one declared with an empty text counts as not declared here and
  // `out` keeps what it held.
  if (set_name.length()) out = set_name;
}

void style_prop_list::style_set_base_name(tool::string& out) {
  if (set_base_name.length()) out = set_base_name;
}

void style_prop_list::content_isolate(tool::int_v& out) {
  if (isolate.is_defined()) out = isolate;
}

bool style_prop_list::appearance(int& out) {
  if (appearance_code.is_undefined()) return false;
  out = appearance_code._v;
  return true;
}

// --- setting -------------------------------------------------------------------------------------

bool style_prop_list::set(int id, const tool::value& v, bool is_important) {
  (is_important ? important : normal).push(prop_entry{id, v});
  // The fields below follow the last call whatever its importance, so the getters above answer
  // without searching the two arrays.
  switch (id) {
    case CSS_STYLE_SET: set_name = tool::string(v.to_string()); break;
    case CSS_STYLE_SET_BASE: set_base_name = tool::string(v.to_string()); break;
    case CSS_CONTENT_ISOLATE: {
      // Code 1 stores 1 and everything else stores 0, so once the property was declared `isolate`
      // is defined and content_isolate() reports it, even when the answer is 0.
      const enum_v<kw::content_isolate> code(v);
      isolate = code._v == 1 ? 1 : 0;
      break;
    }
    case CSS_APPEARANCE: appearance_code = enum_v<kw::appearance>(v); break;
    default: break;
  }
  return true;
}

bool style_prop_list::set_values(int id, tool::slice<tool::value> values, bool is_important) {
  // Three values become one entry that items_of() later spreads into three items again; no values
  // become an empty array, and values[0] is not read. Both paths end in the virtual set(), so a
  // style_prop_map keeps its one entry per property here too.
  if (values.length == 1) return set(id, values[0], is_important);
  return set(id, tool::value::make_array(values, 0), is_important);
}

void style_prop_list::set_attribute(const tool::string& name, const tool::value& v) { attributes[name] = v; }

bool style_prop_list::set_variable(const tool::string& name, const tool::value& v) {
  // `current` stays undefined when the name is missing, so storing an undefined value under a new
  // name answers false and adds no key. Storing undefined over an existing value does count as a
  // change, and the key stays.
  tool::value current;
  variables.find(name, current);
  if (current == v) return false;
  variables[name] = v;
  return true;
}

tool::ustring style_prop_map::to_text() const {
  tool::ustring out;
  for (const prop_entry& e : normal) {
    out += tool::ustring(css_prop_name(e.id));
    out += tool::ustring(u": ");
    out += e.value.to_string();
    out += u';';
  }
  return out;
}

bool style_prop_map::set(int id, const tool::value& given, bool is_important) {
  tool::value v = given;
  // Proxies are resolved on the copy before the comparison below, so that the test for a change
  // and the stored entry both work on the resolved value.
  v.resolve_proxies();
  const int at = normal.get_index([id](const prop_entry& e) { return e.id == id; });
  if (at >= 0) {
    if (normal[at].value == v) return false;
    // The old entry goes and the new one is appended at the end, so changing a property also moves
    // it: with a: 1; b: 2, setting a to 3 gives b: 2; a: 3. Entries are applied in this order.
    normal.remove(at, 1);
    if (v.is_undefined()) return true;
  } else if (v.is_undefined()) {
    return false;
  }
  // The level is a running maximum: properties of levels 2, 5 and 0 set in turn leave 5. Calls
  // that returned above, for an equal or an undefined value, do not touch it.
  const int level = css_prop_level(id);
  if (level > change_level) change_level = level;
  // `is_important` is dropped on purpose of the lookup above, which searches `normal` alone; an
  // entry put among the important ones would escape the one-per-property rule and to_text().
  return style_prop_list::set(id, v, false);
}

// --- export --------------------------------------------------------------------------------------

void style_prop_list::export_properties(tool::value& out, const char* type) const {
  tool::value props = tool::value::make_map();
  // The map is keyed by property name while the list may hold a property several times, so the
  // last entry of a name stands. Important entries are written after the normal ones and replace
  // them in the export.
  for (const prop_entry& e : normal) props.set_item(property_key(e.id), e.value);
  for (const prop_entry& e : important) {
    tool::value wrapped = tool::value::make_function(tool::ustring(u"!important"));
    wrapped.set_item(tool::value(), e.value);
    props.set_item(property_key(e.id), wrapped);
  }
  out = tool::value::make_map();
  out.set_item(tool::value(tool::ustring(u"type"), 0), tool::value(tool::string(type), 0));
  out.set_item(tool::value(tool::ustring(u"properties"), 0), props);
}

void style_prop_list::to_value(tool::value& out) { export_properties(out, "default-style"); }

tool::ustring& style_prop_list::css_text(tool::ustring& out) const {
  for (const prop_entry& e : normal) {
    const tool::string name = css_prop_name(e.id);
    out = out + tool::utf8_to_ustring(name.chars()) + tool::make_slice(u": ") + e.value.to_string() +
          tool::make_slice(u";");
  }
  return out;
}

void style_prop_map::to_value(tool::value& out) { export_properties(out, "runtime-style"); }

}  // namespace html
