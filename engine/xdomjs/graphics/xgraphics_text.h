// Text on the drawing context and the script classes Graphics.Text and
// Graphics.TextMetrics.
//
// A Text is a piece of text laid out by the engine's text layout (a hidden
// "TEXT" element of the script's document, so the document's style sheets
// decide its look); script-side lengths are CSS pixels, the layout's are
// device pixels, divided by the view's pixel ratio on the way out.
//
// measureText gives a TextMetrics in the context's drawing units (DIPs in a
// hook, the same at 96 dpi as device pixels): the text box placed at (0, 0)
// by textAlign and textBaseline. "auto", "start" and "justify" align to the
// start side of the element's direction, "end" to the end side.
//
// The context keeps its last 256 laid-out texts, keyed by text, font and
// element; the 257th distinct text replaces the oldest entry.
#pragma once

#include "engine/gool/gool_graphics.h"
#include "engine/gool/gool_text_layout.h"
#include "engine/xdomjs/xconv.h"

namespace dvjs {

class xcontext;
class xgraphics;

void init_text_class(JSContext* ctx, JSValueConst parent);
void init_text_metrics_class(JSContext* ctx, JSValueConst parent);

// The layout of a Text object; null for any other value.
gool::text_layout* text_layout_of(JSValueConst v);

// The box of a laid-out text placed at the point by the context's
// alignment and baseline: its top-left corner and size.
gool::rectf place_text(xgraphics* g, gool::text_layout* t, gool::pointf at);

}  // namespace dvjs
