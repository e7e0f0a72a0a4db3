// The script class URL: a parsed URL, read through its parts. A document
// context's global "location" is a URL over a copy of the document's URL
// as it was when the context was made.
//
// `new URL(text, base)` resolves the text against the base when one is
// given; the parts read as the browser-style properties: "href" (the
// composed URL), "protocol" (the scheme with ":"), "host" (with a port
// that is not the scheme's default), "hostname", "port" (empty for the
// default), "pathname", "search" ("?" and the query, empty without one),
// "hash" ("#" and the anchor, empty without one), "origin"; toString()
// gives "href". The properties are read-only.
#pragma once

#include "engine/jsengine/dvjs_engine.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_url.h"

namespace dvjs {

class xurl : public tool::resource {
 public:
  explicit xurl(const tool::url& u) : value(u) {}
  tool::url value;
};

// Registers URL in the context (global constructor "URL", replaceable).
void init_url_class(JSContext* ctx);

// A new URL object holding one reference to the native URL; the exception
// marker when the class is not registered in the context.
JSValue url_object(JSContext* ctx, xurl* u);

} // namespace dvjs
