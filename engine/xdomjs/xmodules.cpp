// The module normaliser and loader hooks, evaluation for native callers and
// calls of script functions by name.
#include "engine/xdomjs/xmodules.h"

#include <cstring>

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_debug_output.h"
#include "engine/tool/tl_json.h"
#include "engine/tool/tl_url.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/xcontext.h"
#include "engine/xdomjs/xconv.h"
#include "engine/xdomjs/xregistry.h"

namespace dvjs {

namespace {

// The length is compared first because a slice need not end in a zero byte, and memcmp must not
// read beyond it.
bool starts_with(tool::slice<char> s, const char* prefix) {
  const uint32_t n = uint32_t(strlen(prefix));
  return s.length >= n && memcmp(s.start, prefix, n) == 0;
}

bool contains(tool::slice<char> s, char c) { return memchr(s.start, c, s.length) != nullptr; }

// The entry file of a package: "main" when it is a string, else
// "index.js"; a text that is not JSON counts as having no "main".
tool::string package_entry(tool::slice<char> name, const tool::array<unsigned char>& bytes) {
  const tool::ustring text = tool::from_utf8(tool::slice<unsigned char>(bytes.head(), uint32_t(bytes.size())));
  tool::value manifest = tool::xjson::parse(text.chars(), false, [](tool::slice<char16_t>) {});
  tool::value main = manifest.is_map() ? manifest.get_item(tool::value(tool::ustring(u"main"))) : tool::value();
  // For package "lib", a "main" of "dist/a" gives "modules/lib/dist/a.js", and a missing "main"
  // gives "modules/lib/index.js". The path is relative; the caller resolves it against the
  // document.
  tool::string path = tool::string("modules/") + tool::string(name) + tool::string("/");
  if (main.is_string() && main.units() == 0)
    path = path + tool::to_utf8(main.get_string());
  else
    path = path + tool::string("index.js");
  tool::url u(path.chars());
  const tool::string ext = u.extension();
  // Any extension other than these two counts as part of the name: "core.min" becomes
  // "core.min.js".
  if (!(ext == "js" || ext == "mjs")) path = path + tool::string(".js");
  return path;
}

// "data" and "res" names are already complete and return unchanged, without a ".js" suffix. Others
// are resolved against the base: "./b" imported from "app/a.js" ends in "app/b.js", while
// "./b.mjs" keeps its extension.
tool::string resolve_url(tool::slice<char> name, tool::slice<char> base) {
  tool::url u(name);
  if (u.protocol == "data" || u.protocol == "res") return tool::string(name);
  u.resolve(tool::url(base));
  // The suffix is added to the path component before the URL is composed, not to the finished
  // text.
  if (u.extension().length() == 0) u.path = u.path + tool::string(".js");
  return u.compose();
}

}  // namespace

// The order of the steps decides the meaning of a name. Built-ins and aliases come first, so
// "path" is not searched for as a package. Aliases match whole names: "path/x" is not one and is
// treated as a package path.
tool::string resolve_module_name(xcontext& c, tool::slice<char> base, tool::slice<char> name) {
  if (starts_with(name, "@")) return tool::string(name);
  static const struct {
    const char* name;
    const char* module;
  } aliases[] = {{"path", "@path"}, {"node:path", "@path"}, {"process", "@process"}, {"node:process", "@process"},
                 {"url", "@url"},   {"node:url", "@url"}};
  for (const auto& a : aliases)
    if (tool::slice<char>(a.name, uint32_t(strlen(a.name))) == name) return tool::string(a.module);

  tool::string b(base);
  if (!contains(name, '.') && !contains(name, '/')) {
    tool::string resolved;
    // The context gets the first chance to place a bare name; the package folder is tried when it
    // declines.
    if (c.resolve_module_url(base, name, resolved)) return resolved;
    const tool::string doc = c.document_url();
    if (doc.length()) {
      tool::string rel = tool::string("modules/") + tool::string(name) + tool::string("/package.json");
      tool::url manifest(rel.chars());
      // The manifest is resolved against the document, not the importing module, so "lib" leads to
      // the same "modules/lib/package.json" from wherever it is imported.
      manifest.resolve(tool::url(doc.chars()));
      tool::array<unsigned char> bytes;
      // A manifest that cannot be loaded or is empty is no error here: control falls to the last
      // line, where "lib" becomes "lib.js" next to the importing module.
      if (c.load_module_file(manifest.compose().chars(), bytes) && bytes.size()) {
        tool::url entry(package_entry(name, bytes).chars());
        entry.resolve(tool::url(doc.chars()));
        return entry.compose();
      }
    }
  } else if (!starts_with(name, ".")) {
    // a package path inside a package resolves from the modules folder
    const char* marker = "/modules/";
    const tool::slice<char> bs = b.chars();
    // Cuts the base just after its first "/modules/" (9 characters): with base
    // "app/modules/a/src/x.js", the name "b/util" resolves to "app/modules/b/util.js". A base
    // without the marker stays whole. The bound is written as i + 9 because length - 9 would wrap
    // round for a shorter base.
    for (uint32_t i = 0; i + 9 <= bs.length; ++i) {
      if (memcmp(bs.start + i, marker, 9) == 0) {
        // Assigning b replaces the text that bs points into, so the loop must end here without
        // reading bs again.
        b = tool::string(tool::slice<char>(bs.start, i + 9));
        break;
      }
    }
  }
  return resolve_url(name, b.chars());
}

// The engine uses the returned text as the module's key and later passes it to module_loader, so
// both must agree on the form of a name.
char* module_normalize(JSContext* ctx, const char* base, const char* name, void*) {
  xcontext c(ctx);
  tool::string r;
  try {
    r = resolve_module_name(c, tool::slice<char>(base, uint32_t(strlen(base))),
                            tool::slice<char>(name, uint32_t(strlen(name))));
  } catch (...) {
    // nothing native may escape into the engine: the name stays as written
    r = tool::string(name);
  }
  // The copy is made with the engine's allocator because the engine frees the returned name
  // itself.
  return js_strndup(ctx, r.c_str(), size_t(r.length()));
}

JSModuleDef* module_loader(JSContext* ctx, const char* name, void*) {
  if (name[0] == '@') {
    // A built-in module the engine let go of after a failed import (a
    // refused "@sys" among them) is made again.
    if (JSModuleDef* m = remake_builtin_module(ctx, tool::slice<char>(name, uint32_t(strlen(name))))) return m;
    JS_ThrowReferenceError(ctx, "Unknown built-in module '%s'", name);
    return nullptr;
  }
  tool::debug_printf("loading %s\n", name);
  xcontext c(ctx);
  tool::array<unsigned char> bytes;
  // An empty file is treated like one that could not be loaded, and the import fails with the same
  // error.
  if (!c.load_module_file(tool::slice<char>(name, uint32_t(strlen(name))), bytes) || !bytes.size()) {
    JS_ThrowReferenceError(ctx, "Unknown module '%s'", name);
    return nullptr;
  }
  bytes.push(0);  // the compiler reads up to a zero byte
  // The zero byte is in the buffer but not in the length passed. The module is just compiled here;
  // the engine links and runs it later, once its imports are loaded too.
  JSValue m = JS_EvalWithLine(ctx, reinterpret_cast<const char*>(bytes.head()), size_t(bytes.size() - 1), name,
                              JS_EVAL_TYPE_MODULE | JS_EVAL_FLAG_COMPILE_ONLY, 1);
  if (JS_IsException(m)) {
    hvalue e(JS_GetException(ctx));
    c.report_exception(e);
    return nullptr;
  }
  // The engine's list of loaded modules keeps the definition alive, so the value's own reference
  // is dropped and the plain pointer stays valid for the engine.
  JSModuleDef* def = static_cast<JSModuleDef*>(JS_VALUE_GET_PTR(m));
  JS_FreeValue(ctx, m);
  return def;
}

hvalue eval(JSContext* ctx, tool::slice<char> text, tool::slice<char> file, int first_line) {
  // The check reads one byte past the slice, so the caller's buffer must really extend that far; a
  // slice cut from the middle of a longer text has to be copied first.
  TOOL_ASSERT(text.start[text.length] == '\0' && "eval buffer is not null-terminated");
  TOOL_ASSERT(file.start[file.length] == '\0' && "filename is not null-terminated");
  hvalue r(JS_EvalWithLine(ctx, text.start, text.length, file.start,
                           JS_EVAL_TYPE_GLOBAL | JS_EVAL_FLAG_BACKTRACE_BARRIER, first_line));
  // Jobs are scheduled whether or not the text threw, since it may have queued promise reactions
  // before it failed.
  xcontext(ctx).schedule_pending_jobs();
  return r;
}

// `type` selects global or module code and is combined with the barrier flag. When exec_exception
// is thrown, the script exception has not been taken from the context; the catcher has to fetch
// it.
hvalue eval_or_throw(JSContext* ctx, tool::slice<char> text, tool::slice<char> file, int type, int first_line) {
  TOOL_ASSERT(text.start[text.length] == '\0' && "eval buffer is not null-terminated");
  TOOL_ASSERT(file.start[file.length] == '\0' && "filename is not null-terminated");
  hvalue r(
      JS_EvalWithLine(ctx, text.start, text.length, file.start, type | JS_EVAL_FLAG_BACKTRACE_BARRIER, first_line));
  xcontext(ctx).schedule_pending_jobs();
  if (JS_IsException(r)) throw exec_exception();
  return r;
}

hvalue eval_this_or_throw(JSContext* ctx, JSValueConst self, tool::slice<char> text, tool::slice<char> file) {
  TOOL_ASSERT(text.start[text.length] == '\0' && "eval buffer is not null-terminated");
  TOOL_ASSERT(file.start[file.length] == '\0' && "filename is not null-terminated");
  hvalue r(JS_EvalThis(ctx, self, text.start, text.length, file.start,
                       JS_EVAL_TYPE_GLOBAL | JS_EVAL_FLAG_BACKTRACE_BARRIER));
  xcontext(ctx).schedule_pending_jobs();
  if (JS_IsException(r)) throw exec_exception();
  return r;
}

JSContext* document_context(html::document* d) {
  if (!d) return nullptr;
  // A document without a script context, or with one of another class, gives null from the cast,
  // so callers need a single null test.
  xcontext* c = dynamic_cast<xcontext*>(d->script_context.get());
  return c ? c->context : nullptr;
}

namespace {

// `threw` is read from the result before any conversion. Without `out` nobody would collect the
// exception, so it is taken and dropped here; otherwise it would stay pending in the context.
void put_result(JSContext* ctx, JSValueConst r, tool::value* out, bool* threw) {
  if (threw) *threw = JS_IsException(r);
  if (out)
    *out = from_js<tool::value>(ctx, r);
  else if (JS_IsException(r))
    JS_FreeValue(ctx, JS_GetException(ctx));
}

// Reads the identifier or dotted path from the global object; the function
// found, or undefined. No text is evaluated, so an outside name can only
// name a function, never run code of its own.
hvalue function_at(JSContext* ctx, tool::slice<char> name) {
  hvalue cur(JS_GetGlobalObject(ctx));
  uint32_t start = 0;
  // The loop runs one step past the last character so that the end of the name closes a part just
  // as a dot does: for "a.b", i = 1 reads "a" and i = 3 reads "b".
  for (uint32_t i = 0; i <= name.length; ++i) {
    if (i < name.length && name.start[i] != '.') continue;
    // An empty part ends the search, so "", ".a", "a." and "a..b" all give undefined, as does
    // reading a property of something that is not an object.
    if (i == start || !JS_IsObject(cur)) return hvalue(JS_UNDEFINED);
    tool::string part(tool::slice<char>(name.start + start, i - start));
    hvalue next(JS_GetPropertyStr(ctx, cur, part.c_str()));
    // A getter that throws makes the name unreachable; its exception is dropped so that it does
    // not surface in a later call.
    if (JS_IsException(next)) {
      JS_FreeValue(ctx, JS_GetException(ctx));
      return hvalue(JS_UNDEFINED);
    }
    cur = static_cast<hvalue&&>(next);
    start = i + 1;
  }
  // The value found may be of any type, so callers test it with JS_IsFunction before calling.
  return cur;
}

// Calls the function with the values converted to script values.
hvalue call_with_values(JSContext* ctx, JSValueConst fn, JSValueConst self, int argc, const tool::value* argv) {
  // `args` owns the converted values, while `raw` holds the same values unowned in the layout
  // JS_Call expects. JS_Call does not take over its arguments, so `args` must outlive the call.
  tool::array<hvalue> args;
  args.size(argc);
  tool::array<JSValue> raw;
  raw.size(argc);
  for (int i = 0; i < argc; ++i) {
    args[i] = hvalue(to_js<tool::value>(ctx, argv[i]));
    raw[i] = args[i];
  }
  return hvalue(JS_Call(ctx, fn, self, argc, raw.head()));
}

// The result is true even when the function threw: it says that a call took place. The failure
// itself is reported through `out` and `threw`.
bool call_with(JSContext* ctx, JSValueConst fn, JSValueConst self, int argc, const tool::value* argv, tool::value* out,
               bool* threw) {
  hvalue r = call_with_values(ctx, fn, self, argc, argv);
  xcontext(ctx).schedule_pending_jobs();
  put_result(ctx, r, out, threw);
  return true;
}

}  // namespace

bool eval_in_document(html::document* d, tool::slice<char> text, tool::value* out, bool* threw) {
  JSContext* ctx = document_context(d);
  if (!ctx) return false;
  // The copy supplies the closing zero byte that eval demands; the caller's slice need not have
  // one.
  tool::string t(text);
  hvalue r = eval(ctx, t.chars(), tool::slice<char>("<eval>", 6), 1);
  put_result(ctx, r, out, threw);
  return true;
}

bool call_document_function(html::document* d, tool::slice<char> name, int argc, const tool::value* argv,
                            tool::value* out, bool* threw) {
  JSContext* ctx = document_context(d);
  if (!ctx) return false;
  hvalue fn = function_at(ctx, name);
  // On this path `out` and `threw` are left untouched, so callers must test the return value
  // before reading them.
  if (!JS_IsFunction(ctx, fn)) return false;
  // The receiver is the global object even for a dotted name: calling "a.b" does not make `a` the
  // `this` value.
  hvalue global(JS_GetGlobalObject(ctx));
  return call_with(ctx, fn, global, argc, argv, out, threw);
}

bool eval_in_view(html::view* v, tool::slice<char> text, tool::value* out, bool* threw) {
  return v && eval_in_document(v->doc(), text, out, threw);
}

bool call_view_function(html::view* v, tool::slice<char> name, int argc, const tool::value* argv, tool::value* out,
                        bool* threw) {
  return v && call_document_function(v->doc(), name, argc, argv, out, threw);
}

// The name is a single property key, not a path: "a.b" writes a property with that very name,
// unlike the lookup in call_document_function.
bool set_view_variable(html::view* v, tool::slice<char> name, const tool::value& val) {
  JSContext* ctx = v ? document_context(v->doc()) : nullptr;
  if (!ctx || !name.length) return false;
  const tool::string n(name);
  hvalue global(JS_GetGlobalObject(ctx));
  // The call takes over the converted value, also on failure. A failed write has its exception
  // dropped and is reported as false.
  if (JS_SetPropertyStr(ctx, global, n.c_str(), to_js<tool::value>(ctx, val)) < 0) {
    JS_FreeValue(ctx, JS_GetException(ctx));
    return false;
  }
  return true;
}

bool get_view_variable(html::view* v, tool::slice<char> name, tool::value& out) {
  JSContext* ctx = v ? document_context(v->doc()) : nullptr;
  if (!ctx || !name.length) return false;
  const tool::string n(name);
  hvalue global(JS_GetGlobalObject(ctx));
  const JSAtom atom = JS_NewAtom(ctx, n.c_str());
  // Presence is asked separately from the value so that a variable holding undefined, which
  // succeeds, differs from a missing one, which returns false and leaves `out` unchanged.
  const int has = JS_HasProperty(ctx, global, atom);
  hvalue got(has > 0 ? JS_GetProperty(ctx, global, atom) : JS_UNDEFINED);
  JS_FreeAtom(ctx, atom);
  if (has < 0 || JS_IsException(got)) {
    JS_FreeValue(ctx, JS_GetException(ctx));
    return false;
  }
  if (has == 0) return false;
  out = from_js<tool::value>(ctx, got);
  return true;
}

bool call_element_method(html::element* e, tool::slice<char> name, int argc, const tool::value* argv,
                         tool::value* out) {
  if (!e) return false;
  JSContext* ctx = document_context(e->get_document());
  if (!ctx) return false;
  hvalue self(node_object(ctx, e));
  tool::string n(name);
  hvalue fn(JS_GetPropertyStr(ctx, self, n.c_str()));
  // A throwing getter counts as a missing method: the exception is cleared and the function test
  // below returns false.
  if (JS_IsException(fn)) JS_FreeValue(ctx, JS_GetException(ctx));
  if (!JS_IsFunction(ctx, fn)) return false;
  // No `threw` is passed, so the caller gets true for a method that threw and finds the error text
  // in `out`.
  return call_with(ctx, fn, self, argc, argv, out, nullptr);
}

namespace {

// Returns the whole xcontext rather than its engine context because the host calls also need its
// exception reporting and job scheduling.
xcontext* script_context_of(html::element* e) {
  html::document* d = e ? e->get_document() : nullptr;
  xcontext* c = d ? dynamic_cast<xcontext*>(d->script_context.get()) : nullptr;
  return c && c->context ? c : nullptr;
}

// The pending exception, taken and reported to the document.
host_script_result report_thrown(xcontext* c) {
  // Taking the exception clears it from the context, so this must be called once for each failure,
  // while the exception is still pending.
  hvalue e(JS_GetException(c->context));
  c->report_exception(e);
  return host_script_result::threw;
}

}  // namespace

host_script_result call_element_function(html::element* e, tool::slice<char> name, int argc, const tool::value* argv,
                                         tool::value* out, bool method) {
  xcontext* c = script_context_of(e);
  if (!c) return host_script_result::not_called;
  JSContext* ctx = c->context;
  hvalue self, fn;
  // The two ways differ in both lookup and receiver: a method name is one property key read from
  // the element's object, while a function name may be a dotted path from the global object.
  if (method) {
    self = hvalue(node_object(ctx, e));
    const tool::string n(name);
    fn = hvalue(JS_GetPropertyStr(ctx, self, n.c_str()));
    if (JS_IsException(fn)) JS_FreeValue(ctx, JS_GetException(ctx));
  } else {
    self = hvalue(JS_GetGlobalObject(ctx));
    fn = function_at(ctx, name);
  }
  if (!JS_IsFunction(ctx, fn)) return host_script_result::not_called;
  hvalue r = call_with_values(ctx, fn, self, argc, argv);
  const host_script_result res = JS_IsException(r) ? report_thrown(c) : host_script_result::done;
  // Unlike call_with, a throwing function leaves `out` untouched; its error goes to the document
  // instead.
  if (res == host_script_result::done && out) *out = from_js<tool::value>(ctx, r);
  // Reached after a throw as well, so jobs queued before the failure still get scheduled.
  c->schedule_pending_jobs();
  return res;
}

host_script_result eval_for_element(html::element* e, tool::slice<char> text, tool::value* out) {
  xcontext* c = script_context_of(e);
  if (!c) return host_script_result::not_called;
  JSContext* ctx = c->context;
  hvalue self(node_object(ctx, e));
  const tool::string source(text);
  try {
    // This call schedules the pending jobs itself, so neither way out of this function does it
    // again.
    hvalue r = eval_this_or_throw(ctx, self, source.chars(), tool::slice<char>("<eval>", 6));
    if (out) *out = from_js<tool::value>(ctx, r);
    return host_script_result::done;
  } catch (const exec_exception&) {
    // The C++ exception just signals the failure; the script exception is still pending in the
    // context, where report_thrown picks it up.
    return report_thrown(c);
  }
}

}  // namespace dvjs
