// URL: construction, parts, setters, statics, the "@url" module.
#include "engine/xdomjs/modules/xurl.h"

#include <cstring>

#include "engine/tool/tl_mime.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/modules/xmodule_gate.h"
#include "engine/xdomjs/uv/sys_module.h"
#include "engine/xdomjs/xclass.h"
#include "engine/xdomjs/xconv.h"
#include "engine/xdomjs/xjs_errors.h"

namespace dvjs {

namespace {

// Zero until init_url_class passes its address to register_class. from_value tests for zero first,
// so a member reached before that ends in the TypeError instead of a lookup with an unset class.
JSClassID url_class_id = 0;

// The native URL of a member's `this`: a URL object's, or a temporary one
// parsed from a string.
tool::handle<xurl> from_value(JSContext* ctx, JSValueConst v) {
  if (JS_IsString(v)) {
    // Each call on a string parses it afresh. A setter called this way changes only the temporary
    // xurl, which goes away with its handle; the string itself stays as it was.
    const tool::string text = from_js<tool::string>(ctx, v);
    return tool::handle<xurl>(new xurl(tool::url(text.chars())));
  }
  // JS_GetOpaque answers null for a value of another class, so undefined, numbers and plain
  // objects all reach the throw. The handle returned below takes its own reference, which keeps
  // the native URL alive for the whole call even if script drops the object.
  auto* u = url_class_id ? static_cast<xurl*>(JS_GetOpaque(v, url_class_id)) : nullptr;
  if (!u) throw om::type_error("URL was deleted");
  return tool::handle<xurl>(u);
}

JSValue text(JSContext* ctx, const tool::string& s) { return JS_NewStringLen(ctx, s.c_str(), s.length()); }

// When default_port is 0 no port is shown, whatever port holds.
bool shows_port(const tool::url& u) { return u.default_port != 0 && u.port != u.default_port; }

// The parser keeps an anchor that follows a query inside the query.
int anchor_in_query(const tool::url& u) {
  const char* q = u.query.c_str();
  const char* hash = strchr(q, '#');
  // For "a=1#top" the result is 3. A '#' as the first character gives 0, so callers must test for
  // a negative result, not for zero.
  return hash ? int(hash - q) : -1;
}
tool::string query_of(const tool::url& u) {
  const int at = anchor_in_query(u);
  return at < 0 ? u.query : tool::string(u.query.c_str(), uint32_t(at));
}
// An anchor inside the query wins over the anchor field. For the query "a=1#top" the '#' is at 3,
// so the text starts at offset 4 and is 7 - 3 - 1 = 3 characters long: "top".
tool::string anchor_of(const tool::url& u) {
  const int at = anchor_in_query(u);
  if (at < 0) return u.anchor;
  return tool::string(u.query.c_str() + at + 1, uint32_t(u.query.length() - uint32_t(at) - 1));
}
// Splits an anchor kept in the query out into its own field, so that each
// setter changes one part only.
void separate_anchor(tool::url& u) {
  const int at = anchor_in_query(u);
  if (at < 0) return;
  // The anchor is copied out before the query is cut. The other way round, anchor_of would find no
  // '#' any more and answer the old anchor field.
  u.anchor = anchor_of(u);
  u.query = query_of(u);
}

// The values travel as the magic number of the property entries into get_part and set_part. Both
// switches end in a default (search when reading, protocol when writing), so a new part needs its
// own case or it is taken for one of those.
enum part {
  tag,
  host,
  hostname,
  href,
  origin,
  hash,
  password,
  pathname,
  filename,
  dir,
  extension,
  port,
  protocol,
  search
};

// The shared getter: it resolves `this`, lets the URL bring itself up to date, then picks the part
// by number. An om::error is turned into a script exception here, because a C++ exception must not
// unwind through the engine that called in.
JSValue get_part(JSContext* ctx, JSValueConst self, int which) {
  try {
    tool::handle<xurl> h = from_value(ctx, self);
    h->refresh();
    const tool::url& u = h->value;
    switch (which) {
      case tag: return text(ctx, u.compose());
      // With hostname "example.com" and default port 80, port 8080 gives "example.com:8080" and
      // port 80 gives "example.com".
      case host: return text(ctx, shows_port(u) ? u.hostname + tool::string::format(":%d", u.port) : u.hostname);
      case hostname: return text(ctx, u.hostname);
      case href: return text(ctx, u.src);
      case origin: return text(ctx, u.origin());
      case hash: {
        const tool::string a = anchor_of(u);
        return text(ctx, a.length() ? tool::string("#") + a : tool::string());
      }
      case password: return text(ctx, u.password);
      case pathname:
        if (!u.path.length()) return text(ctx, tool::string());
        // A path "a/b" is answered as "/a/b". The test above keeps an empty path empty instead of
        // turning it into "/".
        return text(ctx, u.path.chars().starts_with(tool::make_slice("/")) ? u.path : tool::string("/") + u.path);
      case filename: return text(ctx, u.filename());
      case dir: return text(ctx, u.dir());
      case extension: return text(ctx, u.extension());
      // The number is given even where host leaves it out as the default.
      case port: return JS_NewInt32(ctx, u.port);
      case protocol: return text(ctx, u.protocol.length() ? u.protocol + tool::string(":") : tool::string());
      default: {
        const tool::string q = query_of(u);
        return text(ctx, q.length() ? tool::string("?") + q : tool::string());
      }
    }
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

JSValue set_part(JSContext* ctx, JSValueConst self, JSValueConst v, int which) {
  try {
    // The value is converted before anything else, so a failed conversion leaves the URL
    // untouched.
    tool::string value = from_js<tool::string>(ctx, v);
    tool::handle<xurl> h = from_value(ctx, self);
    h->refresh();
    tool::url& u = h->value;
    // With the query "a=1#top" still in one piece, a new search would wipe out the anchor, and a
    // new hash would land in the anchor field while anchor_of went on answering "top" from the
    // query.
    separate_anchor(u);
    {
      // The getters add these marks back, so they are not stored: "#top" and "top" both store
      // "top", and "https:" stores "https". One mark at most goes, so "##a" keeps "#a". The slice
      // points into value and must not be used once value is replaced, hence the block around it.
      tool::slice<char> s = value.chars();
      if (which == hash && s.length && s[0] == '#') s = s(1u);
      if (which == search && s.length && s[0] == '?') s = s(1u);
      if (which == pathname && s.length && s[0] == '/') s = s(1u);
      if (which == protocol && s.ends_with(':')) --s.length;
      value = tool::string(s);
    }
    switch (which) {
      case hash: u.anchor = value; break;
      case search: u.query = value; break;
      // "a/b" and "/a/b" both store "/a/b"; "" and "/" both store an empty path.
      case pathname: u.path = value.length() ? tool::string("/") + value : tool::string(); break;
      default: u.protocol = value; break;
    }
    // The new anchor is already stored when the hook runs, so an override can act on it. False
    // means a script exception is pending, and JS_EXCEPTION passes it on.
    if (which == hash && !h->hash_changed(ctx)) return JS_EXCEPTION;
    return JS_UNDEFINED;
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

JSValue js_to_string(JSContext* ctx, JSValueConst self, int, JSValueConst*) { return get_part(ctx, self, tag); }

JSValue js_guess_mime_type(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
  try {
    tool::handle<xurl> h = from_value(ctx, self);
    const tool::string ext = h->value.extension();
    if (!ext.length()) return JS_NewString(ctx, "");
    const tool::slice<char> m = tool::mime_type_of_extension(ext.chars());
    // only the exact row counts: "JPG" is not "jpg"
    bool exact = m.length > 0;
    if (exact) {
      // The extension is compared with its own lower-case copy, not with the table's row, so one
      // capital letter is enough for the empty answer.
      tool::string lower = ext;
      lower.to_lower();
      exact = lower == ext;
    }
    return exact ? JS_NewStringLen(ctx, m.start, m.length) : JS_NewString(ctx, "");
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

JSValue js_construct(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
  try {
    tool::string written = argc > 0 ? from_js<tool::string>(ctx, argv[0]) : tool::string();
    const tool::string base = argc > 1 ? from_js<tool::string>(ctx, argv[1]) : tool::string();
    // The text is joined to the base before the parse, so the invalid test below judges the joined
    // URL. An empty base counts as none.
    if (base.length()) written = tool::combine_url(base.chars(), written.chars());
    const tool::url parsed(written.chars());
    // a network URL the URL standard fails is no URL
    if (parsed.invalid) throw om::type_error(tool::string::format("Invalid URL: %s", written.c_str()).c_str());
    JSValue obj = construct_object(ctx, new_target, url_class_id);
    if (JS_IsException(obj)) return obj;
    xurl* u = new xurl(parsed);
    // This reference belongs to the script object and is given back in url_finalizer. No handle
    // holds the new xurl here, so this is its only owner.
    u->add_ref();
    JS_SetOpaque(obj, u);
    return obj;
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

JSValue js_from_path(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  try {
    const tool::ustring path = argc > 0 ? from_js<tool::ustring>(ctx, argv[0]) : tool::ustring();
    return text(ctx, tool::url::path_to_url(path.chars()));
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

JSValue js_to_path(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  try {
    const tool::string t = argc > 0 ? from_js<tool::string>(ctx, argv[0]) : tool::string();
    return to_js<tool::ustring>(ctx, tool::url::file_url_to_path(t.chars()));
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

void url_finalizer(JSRuntime*, JSValue obj) {
  // An object can be collected before a native URL was attached to it, so the pointer may be null.
  if (auto* u = static_cast<xurl*>(JS_GetOpaque(obj, url_class_id))) u->release();
}

// A read-only part: without a setter, an assignment from strict-mode script throws a TypeError.
// The second argument is the enum value that reaches get_part as `which`.
#define URL_GET(name, which)                                                                                        \
  {                                                                                                                 \
    JS_DEF_ENTRY_(name, JS_PROP_CONFIGURABLE | JS_PROP_WRITABLE | JS_PROP_ENUMERABLE, JS_DEF_CGETSET_MAGIC, which), \
        .u = {                                                                                                      \
          .getset = {{.getter_magic = get_part}, {.setter_magic = nullptr}}                                         \
        }                                                                                                           \
  }
#define URL_GETSET(name, which)                                                                                     \
  {                                                                                                                 \
    JS_DEF_ENTRY_(name, JS_PROP_CONFIGURABLE | JS_PROP_WRITABLE | JS_PROP_ENUMERABLE, JS_DEF_CGETSET_MAGIC, which), \
        .u = {                                                                                                      \
          .getset = {{.getter_magic = get_part}, {.setter_magic = set_part}}                                        \
        }                                                                                                           \
  }

const JSCFunctionListEntry url_proto[] = {
    URL_GET("[Symbol.toStringTag]", tag),
    JS_CFUNC_DEF("toString", 0, js_to_string),
    URL_GET("host", host),
    URL_GET("hostname", hostname),
    URL_GET("href", href),
    URL_GET("origin", origin),
    URL_GETSET("hash", hash),
    URL_GET("password", password),
    URL_GETSET("pathname", pathname),
    URL_GET("filename", filename),
    URL_GET("dir", dir),
    URL_GET("extension", extension),
    URL_GET("port", port),
    URL_GETSET("protocol", protocol),
    URL_GETSET("search", search),
    JS_CFUNC_DEF("guessMimeType", 0, js_guess_mime_type),
};

const JSCFunctionListEntry url_statics[] = {
    JS_CFUNC_DEF("fromPath", 1, js_from_path),
    JS_CFUNC_DEF("toPath", 1, js_to_path),
};

// --- "@url" ----------------------------------------------------------------------------------

JSValue module_url_class(JSContext* ctx, JSValueConst) {
  // URL is looked up on the global object at the time of the call, so what comes back is whatever
  // the global holds then. The hvalue gives back the reference to the global object.
  hvalue global(JS_GetGlobalObject(ctx));
  return JS_GetPropertyStr(ctx, global.value(), "URL");
}

JSValue js_parse(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  try {
    const tool::ustring t = argc > 0 ? from_js<tool::ustring>(ctx, argv[0]) : tool::ustring();
    for (int i = 1; i < argc && i < 3; ++i) (void)JS_ToBool(ctx, argv[i]);  // taken and ignored
    const tool::url parsed(tool::to_utf8(t).chars());
    if (parsed.invalid) throw om::type_error(tool::string::format("Invalid URL: %s", parsed.src.c_str()).c_str());
    // The handle holds one reference and url_object adds another for the script object. When the
    // handle goes, the script object is left as owner, or the xurl is freed if no object could be
    // made.
    tool::handle<xurl> u(new xurl(parsed));
    return url_object(ctx, u);
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

JSValue js_file_url_to_path(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  try {
    // A missing argument becomes undefined, which is no string and holds no native URL, so
    // from_value throws the TypeError.
    JSValueConst v = argc > 0 ? argv[0] : JS_UNDEFINED;
    if (JS_IsString(v)) {
      const tool::string t = from_js<tool::string>(ctx, v);
      return to_js<tool::ustring>(ctx, tool::url::file_url_to_path(t.chars()));
    }
    tool::handle<xurl> u = from_value(ctx, v);
    return to_js<tool::ustring>(ctx, tool::url::file_url_to_path(u->value.src.chars()));
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

JSValue js_path_to_file_url(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  try {
    const tool::ustring path = argc > 0 ? from_js<tool::ustring>(ctx, argv[0]) : tool::ustring();
    tool::handle<xurl> u(new xurl(tool::url(tool::url::path_to_url(path.chars()).chars())));
    return url_object(ctx, u);
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

// "URL" must stay the first entry: init_url_module exports it separately and hands on the list
// from the second entry.
const JSCFunctionListEntry url_module_list[] = {
    JS_CGETSET_DEF("URL", module_url_class, nullptr),
    JS_CFUNC_DEF("parse", 3, js_parse),
    JS_CFUNC_DEF("fileURLToPath", 1, js_file_url_to_path),
    JS_CFUNC_DEF("pathToFileURL", 1, js_path_to_file_url),
};
constexpr int url_module_count = int(sizeof url_module_list / sizeof *url_module_list);

int init_url_module(JSContext* ctx, JSModuleDef* m) {
  JSValue cls = module_url_class(ctx, JS_UNDEFINED);
  // URL is exported as a value, not as the getter its list entry describes. JS_SetModuleExport
  // takes over the reference in cls, so it is not freed here. The remaining 4 - 1 = 3 functions
  // follow from the list.
  if (JS_IsException(cls) || JS_SetModuleExport(ctx, m, "URL", cls) < 0) return -1;
  return JS_SetModuleExportList(ctx, m, url_module_list + 1, url_module_count - 1);
}

}  // namespace

void init_url_class(JSContext* ctx) {
  static const JSClassDef def = {"URL", url_finalizer, nullptr, nullptr, nullptr};
  class_spec spec{&url_class_id, &def};
  spec.proto_funcs = url_proto;
  spec.proto_count = int(sizeof url_proto / sizeof *url_proto);
  spec.static_funcs = url_statics;
  spec.static_count = int(sizeof url_statics / sizeof *url_statics);
  spec.ctor = &js_construct;
  spec.ctor_length = 2;
  spec.flags = publish_fixed;
  // The value register_class returns is not needed here, so its reference is dropped at once.
  JS_FreeValue(ctx, register_class(ctx, spec));
}

JSValue url_object(JSContext* ctx, xurl* u) {
  JSValue obj = new_class_object(ctx, url_class_id, "URL");
  if (JS_IsException(obj)) return obj;
  // The reference is taken only once the object exists; taken earlier, it would leak on the
  // failure return above.
  u->add_ref();
  JS_SetOpaque(obj, u);
  return obj;
}

namespace url_module {

const JSCFunctionListEntry* functions(int& count) {
  count = url_module_count;
  return url_module_list;
}

JSModuleDef* register_module(JSContext* ctx) {
  return register_gated_module(ctx, "@url", url_module_list, url_module_count, false, &init_url_module);
}

void register_slot(JSContext* ctx) { register_module(ctx); }

}  // namespace url_module

}  // namespace dvjs

extern "C" int js_path_from_value(JSContext* ctx, JSValueConst v, char* out, size_t capacity) {
  // Every failure code is folded into -1, so a C caller has two results to tell apart.
  return dvjs::script_path_from_value(ctx, v, out, capacity) == 0 ? 0 : -1;
}
