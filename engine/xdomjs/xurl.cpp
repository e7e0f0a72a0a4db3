// URL: construction, parts and registration.
#include "engine/xdomjs/xurl.h"

#include <cstring>

#include "engine/tool/tl_string_t.h"
#include "engine/xdomjs/xclass.h"
#include "engine/xdomjs/xconv.h"
#include "engine/xdomjs/xjs_errors.h"

namespace dvjs {

namespace {

JSClassID url_class_id = 0;

// The pointer is borrowed from the script object and is good only while that object lives. On null
// a TypeError is already pending, so the caller just returns the exception marker.
const tool::url* url_of(JSContext* ctx, JSValueConst self) {
  auto* u = static_cast<xurl*>(JS_GetOpaque(self, url_class_id));
  if (!u) JS_ThrowTypeError(ctx, "URL expected");
  return u ? &u->value : nullptr;
}

JSValue text(JSContext* ctx, const tool::string& s) { return JS_NewStringLen(ctx, s.c_str(), s.length()); }

// Port 8080 with a default of 80 is shown, port 80 is not, and a port of 0 or less counts as none
// given.
bool shows_port(const tool::url& u) { return u.port > 0 && u.port != u.default_port; }

// The parser keeps an anchor that follows a query inside the query.
int anchor_in_query(const tool::url& u) {
  // For the query "a=1#top" the result is 3: query_of then keeps the first 3 characters, "a=1",
  // and anchor_of takes the 7 - 3 - 1 = 3 characters after the mark, "top".
  const char* q = u.query.c_str();
  const char* hash = strchr(q, '#');
  return hash ? int(hash - q) : -1;
}
tool::string query_of(const tool::url& u) {
  const int at = anchor_in_query(u);
  return at < 0 ? u.query : tool::string(u.query.c_str(), uint32_t(at));
}
tool::string anchor_of(const tool::url& u) {
  const int at = anchor_in_query(u);
  // Without a mark in the query, the anchor is where the parser normally puts it.
  if (at < 0) return u.anchor;
  return tool::string(u.query.c_str() + at + 1, uint32_t(u.query.length() - uint32_t(at) - 1));
}

// These values are the magic numbers in url_proto, which get_part receives as `which`. `origin`
// has no case of its own and is answered by the default branch.
enum part { href, protocol, host, hostname, port, pathname, search, hash, origin };

JSValue get_part(JSContext* ctx, JSValueConst self, int which) {
  const tool::url* u = url_of(ctx, self);
  if (!u) return JS_EXCEPTION;
  switch (which) {
    case href: return text(ctx, u->compose());
    case protocol: return text(ctx, u->protocol + tool::string(":"));
    case host:
      return text(ctx, shows_port(*u) ? u->hostname + tool::string::format(":%d", u->port) : u->hostname);
    case hostname: return text(ctx, u->hostname);
    case port: return text(ctx, shows_port(*u) ? tool::string::format("%d", u->port) : tool::string());
    case pathname: return text(ctx, u->path);
    case search: {
      const tool::string q = query_of(*u);
      return text(ctx, q.length() ? tool::string("?") + q : tool::string());
    }
    case hash: {
      const tool::string a = anchor_of(*u);
      return text(ctx, a.length() ? tool::string("#") + a : tool::string());
    }
    default: return text(ctx, u->origin());
  }
}

JSValue js_to_string(JSContext* ctx, JSValueConst self, int, JSValueConst*) { return get_part(ctx, self, href); }

JSValue js_construct(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
  if (argc < 1) return JS_ThrowTypeError(ctx, "URL needs a text");
  try {
    tool::string written = from_js<tool::string>(ctx, argv[0]);
    // An explicit undefined counts as no base, but null does not: it goes through the string
    // conversion like other values.
    if (argc > 1 && !JS_IsUndefined(argv[1])) {
      const tool::string base = from_js<tool::string>(ctx, argv[1]);
      written = tool::combine_url(base.chars(), written.chars());
    }
    // Made before the native URL, so that when this fails there is nothing to release.
    JSValue obj = construct_object(ctx, new_target, url_class_id);
    if (JS_IsException(obj)) return obj;
    xurl* u = new xurl(tool::url(written.chars()));
    // This is the script object's own reference; url_finalizer gives it back.
    u->add_ref();
    JS_SetOpaque(obj, u);
    return obj;
  } catch (om::error& e) {
    // A failed conversion arrives as a C++ exception, which must not travel through the engine's C
    // frames, so it becomes a script exception here.
    return e.raise(ctx);
  }
}

void url_finalizer(JSRuntime*, JSValue obj) {
  // The pointer is null when an object dies before its native URL was attached.
  if (auto* u = static_cast<xurl*>(JS_GetOpaque(obj, url_class_id))) u->release();
}

// The null setter is what makes each part read-only.
#define URL_PART(name, which) JS_CGETSET_MAGIC_DEF(name, get_part, nullptr, which)

const JSCFunctionListEntry url_proto[] = {
    URL_PART("href", href),         URL_PART("protocol", protocol), URL_PART("host", host),
    URL_PART("hostname", hostname), URL_PART("port", port),         URL_PART("pathname", pathname),
    URL_PART("search", search),     URL_PART("hash", hash),         URL_PART("origin", origin),
    JS_CFUNC_DEF("toString", 0, js_to_string),
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "URL", JS_PROP_CONFIGURABLE),
};

} // namespace

void init_url_class(JSContext* ctx) {
  static const JSClassDef def = {"URL", url_finalizer, nullptr, nullptr, nullptr};
  class_spec spec{&url_class_id, &def};
  spec.proto_funcs = url_proto;
  spec.proto_count = int(sizeof url_proto / sizeof *url_proto);
  spec.ctor = &js_construct;
  spec.ctor_length = 2;
  spec.flags = publish_replaceable;
  // The returned value is an owned reference that is not needed here.
  JS_FreeValue(ctx, register_class(ctx, spec));
}

JSValue url_object(JSContext* ctx, xurl* u) {
  JSValue obj = new_class_object(ctx, url_class_id, "URL");
  if (JS_IsException(obj)) return obj;
  // Taken only once the object exists, so a failure leaves the count unchanged. The caller keeps
  // its own reference in either case.
  u->add_ref();
  JS_SetOpaque(obj, u);
  return obj;
}

} // namespace dvjs
