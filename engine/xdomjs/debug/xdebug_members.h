// The natives behind the members of "@debug" (xdebug.h), one group per
// file: handlers and breakpoints (xdebug_module.cpp), value descriptions
// (xdebug_values.cpp) and element inspection (xdebug_inspect.cpp). Each is
// wrapped by the module's function list; a missing argument arrives as the
// empty value of its type.
#pragma once

#include <cstdint>

#include "engine/jsengine/dvjs_engine.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_ustring.h"
#include "engine/tool/tl_value.h"
#include "engine/xdomjs/xjs_handles.h"

namespace html {
class element;
class node;
}  // namespace html

namespace dvjs {

class xcontext;

namespace debug_module {

// --- handlers and breakpoints ------------------------------------------------------------------
// Accepts anything and keeps nothing: undefined.
void set_unhandled_exception_handler(xcontext& c, hvalue handler);
// The handler it replaces (undefined at the first call).
hvalue set_console_output_handler(xcontext& c, hvalue handler);
bool set_resource_arrival_handler(xcontext& c, hvalue handler);
bool set_breakpoint_handler(xcontext& c, hvalue handler, tool::string peer_file);
// An array of {filename, lineno} records; anything else removes every
// breakpoint. "int expected" for a "lineno" that is no integer, the old list
// staying in force.
bool set_breakpoints(xcontext& c, JSValue list);

// --- value descriptions -------------------------------------------------------------------------
JSValue sublimated_value_member(xcontext& c, hvalue v, bool expand);
// The descriptions of a described value's elements (an array) or own
// enumerable properties (an object); undefined for a reference no longer
// in the table or a value that is no object.
JSValue sublimated_value_elements(xcontext& c, int64_t reference);
tool::ustring object_kind(xcontext& c, hvalue v);
// "Array expected" for anything but an array.
JSValue sublimated_print(xcontext& c, JSValue list);
JSValue frame_variables(xcontext& c, int level);
JSValue call_stack_at(xcontext& c, int level);

// --- element inspection -------------------------------------------------------------------------
tool::ustring get_uid_of_element(xcontext& c, html::element* e);
// The first element of the view's document the UID selects, null for an
// empty UID, one that starts with "<" or a context without a view.
html::element* get_element_by_uid(xcontext& c, tool::ustring uid);
// A live ElementList over the element's element children; null for null.
JSValue element_nodes(xcontext& c, html::element* e);
tool::handle<html::node> node_parent(xcontext& c, html::node* n);
bool highlight_element(xcontext& c, html::element* e);
html::element* highlighted_element(xcontext& c);
// {appliedStyleRules, usedStyleProperties}; an empty record without an
// element or a view.
tool::value get_style_rules_of_element(xcontext& c, html::element* e);
// The container of the context's document (the hosting frame element, else
// the view) by all 64 bits of its address, as a big integer.
JSValue container_id(xcontext& c);

}  // namespace debug_module
}  // namespace dvjs
