// Property lists: what one rule set, one "style" attribute, one tag's
// intrinsic style or one element's run-time style declares.
//
//   html::style_prop_bag   the abstract interface the cascade applies (rules,
//                          property lists and computed styles answer it)
//   html::style_prop_list  an append-only list of declarations by property
//                          id, normal and "!important" apart, with attribute
//                          declarations ("attr(name): v"), variables
//                          ("--name: v") and the style-set names; the body of
//                          a style-sheet rule
//   html::style_prop_map   at most one entry per property, with the change
//                          level of the properties set; the run-time style
//                          scripts change
//   html::css_content      the record of an element's generated content
//
// Declared values end at the property setter: applying a list hands each
// declaration, in order, to html::set_style_property, which stores it into
// the computed style (html_style_setter.h).
#pragma once

#include <cstdint>

#include "engine/html/css/html_css_keywords.h"
#include "engine/html/css/html_enum_value.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_hash.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_tvalue.h"
#include "engine/tool/tl_value.h"

namespace html {

class style;
class style_bag;
class element_context;
class mark_set;
class element;
class node;

class style_prop_bag : public tool::resource {
  TOOL_CLASS_ID("html::style_prop_bag", tool::resource)

 public:
  style_prop_bag() = default;
  ~style_prop_bag() override = default;

  // Applies the declarations to a style: the important ones when
  // `important` is set (answering whether there were any), else the normal
  // ones. `arg` is ignored by property lists.
  virtual bool apply(element_context* ctx, style* s, void* arg, bool important) = 0;
  // Writes the variables into the style.
  virtual void apply_variables(style* s) = 0;
  // A rule applies itself only when it carries every mark of `marks`.
  virtual bool apply_marked(element_context* ctx, style* s, const mark_set& marks) { return false; }
  // The last "style-set" / "style-set-base" name declared; `out` is left as
  // it was when none was.
  virtual void style_set_name(tool::string& out) = 0;
  virtual void style_set_base_name(tool::string& out) = 0;
  // The "content-isolate" flag when declared.
  virtual void content_isolate(tool::int_v& out) = 0;
  // The "appearance" code when declared.
  virtual bool appearance(int& out) = 0;
  virtual bool has_important() { return false; }
  // A slot for a bag kind of its own; no bag class answers true.
  virtual bool is_special_bag() { return false; }
  virtual bool is_prop_list() { return false; }
  virtual bool is_prop_map() { return false; }
  virtual bool is_style() { return false; }
  virtual bool is_rule() { return false; }
  virtual void to_value(tool::value& out) = 0;
};

// One declaration: the property id (its place in the CSS property
// registry) and its value.
struct prop_entry {
  int32_t id;
  tool::value value;
};

class style_prop_list : public style_prop_bag {
  TOOL_CLASS_ID("html::style_prop_list", style_prop_bag)

 public:
  style_prop_list() = default;
  ~style_prop_list() override = default;

  // Important declarations with `important` (true when there are any);
  // otherwise the attribute declarations, then the normal declarations with
  // the list's bag (false). Each declaration goes to the property setter
  // with its value's items: the items of the array a multi-value
  // declaration was stored as, else the one value.
  bool apply(element_context* ctx, style* s, void* arg, bool important) override;
  void apply_variables(style* s) override;
  void style_set_name(tool::string& out) override;
  void style_set_base_name(tool::string& out) override;
  void content_isolate(tool::int_v& out) override;
  bool appearance(int& out) override;
  bool has_important() override { return important.size() > 0; }
  // Nothing declared: no declaration, attribute declaration or variable,
  // no style-set name, isolation or appearance.
  bool is_empty() const {
    return !normal.size() && !important.size() && !attributes.size() && !variables.size() && !set_name.length() &&
           !set_base_name.length() && !isolate.is_defined() && !appearance_code.is_defined();
  }
  bool is_prop_list() override { return true; }
  // {"type": "default-style" (a map: "runtime-style"), "properties": {name:
  // value}}; important declarations wrapped in a function "!important".
  void to_value(tool::value& out) override;
  // The normal declarations as CSS text: "name: value;" for each in order,
  // the value in its printed form, nothing between the items. Appends to
  // `out` and answers it.
  tool::ustring& css_text(tool::ustring& out) const;

  // Appends a declaration; "style-set", "style-set-base", "content-isolate"
  // and "appearance" also update their fields. True.
  virtual bool set(int id, const tool::value& v, bool is_important);
  // One value is set as it is; several (or none) as one array value (units
  // 0) of all of them. True.
  virtual bool set_values(int id, tool::slice<tool::value> values, bool is_important);

  // An attribute declaration (replaces an earlier one of the name).
  void set_attribute(const tool::string& name, const tool::value& v);
  // A variable; stored only when it differs from the current value (a
  // missing name counts as undefined). Answers whether it stored.
  bool set_variable(const tool::string& name, const tool::value& v);

  // The values set through this list, in order.
  tool::array<prop_entry> normal;
  tool::array<prop_entry> important;
  tool::dictionary<tool::string, tool::value, 11> attributes;
  tool::dictionary<tool::string, tool::value, 11> variables;
  // The bag the list was declared in (its constants and definitions apply);
  // null outside style sheets. Weak: the bag holds its rules, and they
  // their lists.
  tool::weak_handle<style_bag> bag;
  tool::string set_name;
  tool::string set_base_name;
  tool::int_v isolate;
  enum_v<kw::appearance> appearance_code;

 protected:
  void export_properties(tool::value& out, const char* type) const;
};

class style_prop_map : public style_prop_list {
  TOOL_CLASS_ID("html::style_prop_map", style_prop_list)

 public:
  style_prop_map() = default;
  ~style_prop_map() override = default;

  bool is_prop_map() override { return true; }
  void to_value(tool::value& out) override;

  // One entry per property, always among the normal declarations. Object
  // proxies in the value are resolved first. The same value again answers
  // false; a different one replaces the entry; an undefined value removes
  // it (true) or, without one, answers false. Raises the change level.
  bool set(int id, const tool::value& v, bool is_important) override;

  // The normal declarations as text, in order, each "name: value;" (the
  // registry's name and the value's text form) with nothing between; the
  // important ones are not written.
  tool::ustring to_text() const;

  // The largest change level of the properties set (0, 2, 4 or 5).
  int change_level = 0;
  // Held by more than one element (html_shared_declarations.h): changed
  // only through a copy.
  bool shared = false;
};

// The element's generated content: its pseudo-elements, made when the
// style asks for them.
class css_content : public tool::resource {
 public:
  css_content() = default;
  ~css_content() override;  // html_element.cpp, where elements are complete
  tool::handle<element> before;
  tool::handle<element> after;
  tool::handle<element> marker;
  tool::handle<element> shade;
  // The text node the "content" property makes.
  tool::handle<node> generated;
};

}  // namespace html
