/*
 * Puts two plain objects on the global object: "navigator", with fixed and system-supplied values,
 * and "CSS", whose functions test conditions, read computed styles and build style sets from
 * script text. Each object is described by a static member table, and define_object turns a table
 * into an object and publishes it. The CSS functions work on the calling context's document:
 * without one, css_supports answers false and css_set null.
 */
#include "engine/xdomjs/globals/xnavigator.h"

#include "engine/html/css/html_style_bag.h"
#include "engine/html/css/html_style_parser.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/resources/html_pump.h"
#include "engine/tool/tl_locale.h"
#include "engine/tool/tl_sysinfo.h"
#include "engine/xdomjs/element/xstyle.h"
#include "engine/xdomjs/xasset.h"
#include "engine/xdomjs/xclass.h"
#include "engine/xdomjs/xcontext.h"
#include "engine/xdomjs/xconv.h"
#include "engine/xdomjs/xjs_errors.h"

namespace dvjs {

namespace {

JSValue get_true(JSContext*, JSValueConst) { return JS_TRUE; }
JSValue get_null(JSContext*, JSValueConst) { return JS_NULL; }

// Answers the language alone, such as "en". The country is fetched too but not used, unlike in
// default_locale, which joins both.
JSValue get_language(JSContext* ctx, JSValueConst) {
  tool::ustring lang, country;
  tool::get_language(lang, country, true);
  return to_js<tool::ustring>(ctx, lang);
}

JSValue get_user_agent(JSContext* ctx, JSValueConst) { return to_js<tool::string>(ctx, html::user_agent()); }

// Text conversion can throw, so the assignment is made inside the try and a failed conversion
// leaves the current user agent as it was.
JSValue set_user_agent(JSContext* ctx, JSValueConst, JSValueConst v) {
  try {
    html::set_user_agent(from_js<tool::string>(ctx, v));
    return JS_UNDEFINED;
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

// Spelled out because QuickJS's own getter macro makes entries that are configurable only. The
// enumerable flag lets these members show up when a script lists the object's keys.
#define NAV_GETSET(name, g, s)                                                                                   \
  {                                                                                                              \
    JS_DEF_ENTRY_(name, JS_PROP_CONFIGURABLE | JS_PROP_WRITABLE | JS_PROP_ENUMERABLE, JS_DEF_CGETSET, 0), .u = { \
      .getset = {{.getter = g}, {.setter = s}}                                                                   \
    }                                                                                                            \
  }

// The table is a static inside the function because the platform name comes from a call, made once
// on first use. It must stay alive after the return, since QuickJS may keep pointers to entries
// for properties it creates lazily.
const JSCFunctionListEntry* navigator_members(int& count) {
  static const JSCFunctionListEntry list[] = {
      NAV_GETSET("cookieEnabled", get_true, nullptr),
      NAV_GETSET("credentials", get_null, nullptr),
      NAV_GETSET("geolocation", get_null, nullptr),
      NAV_GETSET("language", get_language, nullptr),
      NAV_GETSET("userAgent", get_user_agent, set_user_agent),
      JS_PROP_STRING_DEF("platform", tool::get_platform_name(), JS_PROP_CONFIGURABLE),
      JS_PROP_STRING_DEF("vendor", "Dravin.JS", JS_PROP_CONFIGURABLE),
  };
  count = int(sizeof list / sizeof *list);
  return list;
}

JSValue css_supports(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  try {
    xcontext c(ctx);
    // With two arguments the pair becomes a condition: "display" and "block" give
    // "(display:block)". With one, or an empty second, the first is taken as a complete condition.
    tool::ustring first = argc > 0 ? from_js<tool::ustring>(ctx, argv[0]) : tool::ustring();
    const tool::ustring second = argc > 1 ? from_js<tool::ustring>(ctx, argv[1]) : tool::ustring();
    const tool::ustring condition =
        second.length() ? tool::ustring::format(u"(%s:%s)", first.c_str(), second.c_str()) : first;
    html::document* d = c.get_document();
    // The parser needs a document, so without one every condition counts as unsupported.
    if (!d || !condition.length()) return JS_FALSE;
    html::style_parser p(tool::string(), condition.chars(), d);
    bool brace = false;
    // the condition's evaluator throws its runtime errors; they mean "not supported"
    try {
      return JS_NewBool(ctx, p.supports_condition(brace));
    } catch (...) {
      return JS_FALSE;
    }
  } catch (om::error& e) {
    // Errors from converting the arguments do reach the script, unlike those of the evaluation
    // above.
    return e.raise(ctx);
  }
}

// The name under which the joined body is parsed; the set is taken back
// out of a bag of its own, so the document's sets never see it.
constexpr char16_t scratch_set_name[] = u"script-set";

// Serves as a template tag: argv[0] is the array of literal pieces and the remaining arguments are
// the values between them. It joins them to a body, parses that as a named set in a temporary bag
// and answers the set found there, or null if the parse left none.
JSValue css_set(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  try {
    xcontext c(ctx);
    if (argc < 1 || JS_IsArray(ctx, argv[0]) <= 0) throw om::type_error("Array expected");
    hvalue len(JS_GetPropertyStr(ctx, argv[0], "length"));
    const int n = from_js<int>(ctx, len.value());
    tool::ustring body;
    for (int i = 0; i < n; ++i) {
      hvalue piece(JS_GetPropertyUint32(ctx, argv[0], uint32_t(i)));
      body += from_js<tool::ustring>(ctx, piece.value());
      // Value i + 1 follows piece i. Pieces "width:" and ";" with the value 5 give "width:5;". The
      // last piece has no value after it, and values beyond the pieces are ignored.
      if (i + 1 < argc) body += from_js<tool::ustring>(ctx, argv[i + 1]);
    }
    html::document* d = c.get_document();
    if (!d) return JS_NULL;
    tool::string file;
    // Level 1 names the script that called this native function, as level 0 would be the function
    // itself. The name tells the parser where the text came from. The atom and the C string are
    // separate references and each needs its own release.
    JSAtom a = JS_GetScriptOrModuleName(ctx, 1);
    if (a != JS_ATOM_NULL) {
      if (const char* s = JS_AtomToCString(ctx, a)) {
        file = tool::string(s);
        JS_FreeCString(ctx, s);
      }
      JS_FreeAtom(ctx, a);
    }
    const tool::ustring text =
        tool::ustring(u"@set ") + tool::ustring(scratch_set_name) + tool::ustring(u" {") + body + tool::ustring(u"\n}");
    tool::handle<html::style_bag> scratch = new html::style_bag(&d->get_style_bag(), 0);
    // Falls back to the document's URL when the calling script has no name.
    html::style_parser p(tool::string(), text.chars(), d, file.length() ? file : d->get_url().src, 1);
    p.parse(tool::slice<char16_t>(), false, scratch);
    // The handle keeps the set while its asset is wrapped for the script.
    tool::handle<html::style_bag> set = scratch->find_set(tool::string(scratch_set_name));
    if (!set) return JS_NULL;
    return asset_to_js(ctx, set->as_asset());
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

const JSCFunctionListEntry* css_members(int& count) {
  static const JSCFunctionListEntry list[] = {
      JS_CFUNC_DEF("supports", 2, css_supports),
      JS_CFUNC_DEF("getComputedStyle", 2, get_computed_style_function),
      JS_CFUNC_DEF("set", 2, css_set),
  };
  count = int(sizeof list / sizeof *list);
  return list;
}

// The object is made configurable only, so scripts cannot overwrite it by assignment and it is not
// listed among the global's keys. The definition takes over the reference to obj. If the object
// cannot be made, the global stays unchanged.
void define_object(JSContext* ctx, const char* name, const JSCFunctionListEntry* list, int count) {
  JSValue obj = JS_NewObject(ctx);
  if (JS_IsException(obj)) return;
  JS_SetPropertyFunctionList(ctx, obj, list, count);
  hvalue global(JS_GetGlobalObject(ctx));
  JS_DefinePropertyValueStr(ctx, global.value(), name, obj, JS_PROP_CONFIGURABLE);
}

}  // namespace

void register_navigator(JSContext* ctx) {
  int n = 0;
  const JSCFunctionListEntry* list = navigator_members(n);
  define_object(ctx, "navigator", list, n);
}

// Like register_navigator, but with no value computed at table creation: the entries are functions
// that find their document at each call.
void register_css_object(JSContext* ctx) {
  int n = 0;
  const JSCFunctionListEntry* list = css_members(n);
  define_object(ctx, "CSS", list, n);
}

}  // namespace dvjs
