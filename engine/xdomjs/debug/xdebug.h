// The built-in module "@debug": what a debugger front end written in script
// (the debug peer the window runs first in a debug-mode document) uses to
// stop and step through the document's scripts, to see the window's
// diagnostic output and the document's requests, to describe script values
// without keeping them, and to inspect the element tree.
//
// Every script context gets the module (document and application contexts
// alike); its twenty exports are one function list built once per process,
// and the module has no default export. Where the engine grants the
// context's document no script features at all (html::script_features_of
// answers 0, a document from the network), importing it fails with a
// TypeError that names the module, as "@sys" does: its members run script
// text with the page's rights and hand out every value of the page.
//
// The state the members work on lives in the script context
// (`dvjs::context`, xdoc_context.h): the three handlers, the breakpoint list
// and the stepping state, and the reference table of described values.
// Identities handed to scripts (value references, the container id) are
// 64-bit big integers.
//
// Everything runs on the UI thread that runs the context's scripts; the line
// hook runs inside the interpreter and the breakpoint handler runs to its
// end before the stopped code goes on.
#pragma once

#include <cstdint>

#include "engine/jsengine/dvjs_engine.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/xjs_handles.h"

namespace html {
class element;
}

namespace dvjs {

class xcontext;

// The values the breakpoint handler answers with: how the debugged code
// goes on. Any other number behaves as step_none.
enum debug_step_mode : int32_t {
  step_none = 0,  // to the next breakpoint or debugger statement
  step_into = 1,  // to the next line mark anywhere other than the stop
  step_out = 2,   // to the first line mark after the stopped function returned
  step_over = 3,  // to the next line mark at the stop's depth or above
};

namespace debug_module {

// The module's function list (built once, on first use, thread-safely) and
// its length; its order is the order of the exports.
const JSCFunctionListEntry* functions(int& count);

// Creates the native module "@debug" in the context and declares its
// exports; nothing more when the module cannot be made. Answers the module.
JSModuleDef* register_module(JSContext* ctx);
// The registration routine of the slot (xregistry.h).
void register_slot(JSContext* ctx);
// The module's initialiser: sets every export from the function list.
int init_module(JSContext* ctx, JSModuleDef* m);

// Describes a value (see the value descriptions in xdebug_values.cpp):
// simple values come back as they are, objects as a new record; `expand`
// adds the first level of elements or properties. A new reference.
JSValue sublimated_value(xcontext& c, JSValueConst v, bool expand);

// The UID of an element: the steps from the top of its parent chain down to
// it, separated by ">", each the tag name, then "#" and the id (escaped as a
// CSS identifier) when it has one, then [key='k'] (the key escaped as a CSS
// string) when it has a key, else :nth-child(n) unless it is a document.
// html::find_first reads it back as a selector.
tool::ustring element_uid(html::element* e);

}  // namespace debug_module

// The line hook the context installs on its engine context while a
// breakpoint handler is set: hands the line to the context's on_debug_line.
void debug_line_hook(JSContext* ctx, JSAtom file, int line, int pc, int forced);

}  // namespace dvjs
