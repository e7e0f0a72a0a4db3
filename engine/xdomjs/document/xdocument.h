// The `Document` script class: the scripts' view of an html::document, with
// the members that reach its body, head, global scope, images and ids, and
// the factories that make nodes, documents and ranges for scripts.
//
// A document has one script object, kept in its held script value like any
// node's (xnode.h); the object holds one reference on the document. The
// prototype inherits from Element's, so every element and node member works
// on documents too.
//
// Receivers: an object of the `Document` class carrying a document, or an
// element-bearing object (an Element.State, a node list ...) whose element
// is a document. The `Document` prototype itself stands for a blank
// "about:blank" document of the calling script context, made on first use
// and let go when the context closes, so no script value it comes to hold
// outlives the context. Anything else, null and undefined included (a
// member reached through `call`), is refused with "Document was deleted".
//
// Nodes the factories make are handed to the calling context's holder of
// detached nodes (xcontext::hold_detached), which keeps them, owned by the
// context's document, until a script inserts them elsewhere.
#pragma once

#include "engine/html/dom/html_document.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/xdomjs/xconv.h"

namespace dvjs {

class xcontext;

struct document_ref {
  html::document* d = nullptr;
  html::document* operator->() const { return d; }
  operator html::document*() const { return d; }
};
template <> document_ref from_js<document_ref>(JSContext*, JSValueConst);

// The document behind a script value by the receiver rule above; null when
// there is none.
html::document* document_of(JSContext* ctx, JSValueConst v);

// A new blank document: the empty or "about:blank" URL, an HTML root.
tool::handle<html::document> new_blank_document(const char* url);

// Registers `Document` in the context; Element must be registered first.
void register_document_class(JSContext* ctx);

}  // namespace dvjs
