// Module resolution and loading, evaluation for native callers, and calls
// of script functions by name.
//
// Names that begin with "@" are built-in modules; "path", "process" and
// "url" (and their "node:" forms) are aliases of built-ins; a bare name
// (neither "." nor "/") is a package under the document's "modules/" folder,
// found through its "package.json"; anything else is a URL resolved against
// the importing module, with ".js" added when the file name has no
// extension. The engine keeps modules by their resolved name, so a module
// imported twice is evaluated once.
#pragma once

#include <cstdint>

#include "engine/jsengine/dvjs_engine.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_value.h"
#include "engine/xdomjs/xjs_handles.h"

namespace html {
class view;
class document;
class element;
}  // namespace html

namespace dvjs {

class xcontext;

// The engine's hooks (installed on every runtime by the holder).
char* module_normalize(JSContext* ctx, const char* base, const char* name, void* opaque);
JSModuleDef* module_loader(JSContext* ctx, const char* name, void* opaque);

// The resolved name of `name` imported from `base` (the normaliser's rules).
tool::string resolve_module_name(xcontext& c, tool::slice<char> base, tool::slice<char> name);

// Evaluates global code (`text` and `file` must be followed by a zero byte)
// as a backtrace barrier: the completion value or the exception marker with
// the exception pending.
hvalue eval(JSContext* ctx, tool::slice<char> text, tool::slice<char> file, int first_line);
// The same for either eval type; throws exec_exception when it failed.
hvalue eval_or_throw(JSContext* ctx, tool::slice<char> text, tool::slice<char> file, int type, int first_line);

// The script context of a document (its engine context), or null.
JSContext* document_context(html::document* d);

// Evaluates text in the document's context; the result (or the text of
// its exception) into `out` when given. False without a script context.
// `threw`, when given, says whether the text threw.
bool eval_in_document(html::document* d, tool::slice<char> text, tool::value* out, bool* threw = nullptr);
// Calls the function found at `name` - an identifier or a dotted path of
// property reads from the global object, never evaluated - with the global
// object as receiver. False when the document has no script context or the
// name does not lead to a function; true otherwise, also when the call
// threw (`out` then holds the error text and `threw`, when given, is set).
bool call_document_function(html::document* d, tool::slice<char> name, int argc, const tool::value* argv,
                            tool::value* out, bool* threw = nullptr);
// The same for the document a view shows; false without one.
bool eval_in_view(html::view* v, tool::slice<char> text, tool::value* out, bool* threw = nullptr);
bool call_view_function(html::view* v, tool::slice<char> name, int argc, const tool::value* argv, tool::value* out,
                        bool* threw = nullptr);
// The view's global variables: a property of the global object of the
// document's script context, written as the script value of `v`, and read
// back as an engine value. False without a document or script context;
// the read is false too when the global object has no such property.
bool set_view_variable(html::view* v, tool::slice<char> name, const tool::value& val);
bool get_view_variable(html::view* v, tool::slice<char> name, tool::value& out);
// Calls the element's method `name` with the element's script object as
// receiver.
bool call_element_method(html::element* e, tool::slice<char> name, int argc, const tool::value* argv, tool::value* out);

// How a host's script work on an element ended.
enum class host_script_result {
  done,        // ran; its value went into `out` when one was given
  not_called,  // no script context, or the name reached no function
  threw,       // the script threw: the exception went to the document's error output
};
// Calls a function for a host, in the script context of the element's
// document: with `method`, the element's own method `name` with the
// element's script object as receiver; otherwise the function a dotted path
// of identifiers reaches property by property from the global object (never
// evaluated, so a name can only name a function), with the global object as
// receiver. Pending jobs are scheduled afterwards.
host_script_result call_element_function(html::element* e, tool::slice<char> name, int argc, const tool::value* argv,
                                         tool::value* out, bool method);
// Evaluates UTF-8 text for a host as global code of the element's document
// with the element's script object as `this`, as a backtrace barrier under
// the file name "<eval>"; an exception is reported to the document's error
// output. Pending jobs are scheduled afterwards.
host_script_result eval_for_element(html::element* e, tool::slice<char> text, tool::value* out);
// Evaluates global code with a `this` value (`text` and `file` followed by
// a zero byte) as a backtrace barrier; throws exec_exception when it threw,
// the exception left pending.
hvalue eval_this_or_throw(JSContext* ctx, JSValueConst self, tool::slice<char> text, tool::slice<char> file);

}  // namespace dvjs
