// The `Range` script class over dvjs::range, the native state of a range:
// two DOM positions. The range is shared by strong handles: whoever moves
// its ends (a tokenizer following its tokens) and the script objects over
// it see the same positions. Nothing keeps the start before the end or
// follows the document when it changes; only the mark members put the two
// in document order for their own walk.
//
// Offsets reported to scripts are caret positions: a position past the
// last item stands after the last one, so an end after the last of three
// characters reads 2.
//
// Receivers: the mark members and `nodes` of an object that carries no
// range (the prototype, another object, null) answer false, the empty array
// or the empty text; every other member refuses it with the TypeError
// "Range expected".
#pragma once

#include "engine/html/dom/html_bookmark.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/tool/tl_handle.h"

namespace html {
class node;
}

namespace dvjs {

class range : public tool::resource {
 public:
  html::bookmark start;
  html::bookmark end;
};

// A new Range object holding the range; null for none.
JSValue range_to_js(JSContext* ctx, const tool::handle<range>& r);
// The range of a Range object, else null.
range* range_of(JSValueConst v);

// The first and the last position inside a node: (n, 0, before), and
// (n, last child or character, after) - (n, 0, after) for an element
// without children, (n, 0, before) for a text without characters.
html::bookmark content_start(html::node* n);
html::bookmark content_end(html::node* n);

// Registers `Range` in the context.
void init_range(JSContext* ctx);

}  // namespace dvjs
