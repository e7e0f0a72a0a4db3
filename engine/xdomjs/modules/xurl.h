// The script class URL and the module "@url".
//
// A URL object holds one reference to a parsed URL (`xurl`). A network URL
// (http, https, ws, wss, ftp) is parsed as the WHATWG URL standard parses
// it (tl_url.h): the constructor and "@url".parse throw a TypeError
// "Invalid URL" for one the standard fails, and its "href" is the
// standard's serialization. Its parts read as properties: "href" (the
// text it was parsed from, or that serialization, which the setters leave
// alone), "protocol" (the scheme with ":"), "host" (with a port that
// is not the scheme's default), "hostname", "port" (a number), "pathname"
// (with one leading "/"), "search" ("?" and the query), "hash" ("#" and the
// anchor), "origin", "password", "filename", "dir", "extension" (without
// "."), toString() and [Symbol.toStringTag] (the composed text) and
// guessMimeType() (from the extension's exact row, else empty). hash,
// pathname, protocol and search have setters that change that one part
// (a document's `location` also navigates to the new hash, xlocation.h).
// A member called on anything but a URL object or a string: TypeError "URL
// was deleted". Statics: URL.fromPath(path) gives the "file://" text,
// URL.toPath(text) the local path. A document context's global "location"
// is a URL over the document's URL as it was when the context was made,
// whose hash follows the document's fragment (xlocation.h).
//
// "@url" exports URL (the global constructor), parse(text), fileURLToPath
// (a string or URL) and pathToFileURL(path) (a URL object); no default
// export; gated as xmodule_gate.h says, the global URL staying for all.
#pragma once

#include <cstddef>

#include "engine/jsengine/dvjs_engine.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_url.h"

namespace dvjs {

class xurl : public tool::resource {
 public:
  explicit xurl(const tool::url& u) : value(u) {}
  // Before a member reads or changes a part: a URL that stands for another
  // object's brings `value` up to date here (a plain URL has nothing to do).
  virtual void refresh() {}
  // After the "hash" setter changed `value`'s anchor (a plain URL does
  // nothing more); a script exception is left pending with false.
  virtual bool hash_changed(JSContext* ctx) { return true; }
  tool::url value;
};

// Registers URL in the context (global constructor "URL", configurable).
void init_url_class(JSContext* ctx);

// A new URL object holding one reference to the native URL; the exception
// marker when the class is not registered in the context.
JSValue url_object(JSContext* ctx, xurl* u);

namespace url_module {
const JSCFunctionListEntry* functions(int& count);
JSModuleDef* register_module(JSContext* ctx);
void register_slot(JSContext* ctx);
}  // namespace url_module

}  // namespace dvjs

// A path from a script string holding a path or a "file://"/"home://" URL,
// as UTF-8 with its zero in `out`: 0; -1, with `out` untouched, for a value
// that is not a string and for a path that would not fit whole (a cut path
// would name another file).
extern "C" int js_path_from_value(JSContext* ctx, JSValueConst v, char* out, size_t capacity);
