// Where declared values end: the property setter that stores a declaration
// into a computed style, and the computed style's maps of declared
// attribute values and variables.
//
// The property lists hand every declaration they apply to
// html::set_style_property. The engine's own setter
// (html::engine_property_setter, html_style_property.h) serves unless
// another is installed (tests install a recording one).
#pragma once

#include "engine/gool/gool_names.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_value.h"

namespace html {

class style;
class style_bag;
class element_context;

// The name-keyed maps of a computed style.
enum named_map : int {
  NAMED_ATTRIBUTES = 0,  // "attr(name): value" declarations, read by attr()
  NAMED_VARIABLES = 1,   // "--name: value" declarations, read by var()
};

class property_setter {
 public:
  virtual ~property_setter() = default;
  // Stores one declaration (its value items) into the style; `origin` is
  // the bag whose constants and definitions apply, or null.
  virtual bool set_property(element_context* ctx, style* s, int id, tool::slice<tool::value> values,
                            style_bag* origin) = 0;
  // Stores a value under a name symbol in one of the style's maps.
  virtual void set_named_value(style* s, named_map map, gool::symbol name, const tool::value& v) = 0;
};

// Installs the setter (null goes back to the engine's); answers the one it
// replaces (null for the engine's).
property_setter* set_property_setter(property_setter* p);
property_setter* get_property_setter();

bool set_style_property(element_context* ctx, style* s, int id, tool::slice<tool::value> values, style_bag* origin);
void set_style_named_value(style* s, named_map map, gool::symbol name, const tool::value& v);

}  // namespace html
