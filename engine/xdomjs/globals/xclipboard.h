// The global object "Clipboard" of document contexts (the windowless
// context has none): read() gives the system clipboard's items as a
// null-prototype object keyed by kind ("text", "html", "link" {caption,
// url}, "json", "file" [paths], "image" an Image); readText() its text or
// undefined; write(object) replaces the clipboard with the object's items
// (names outside the kinds ignored); writeText(text); has(kind) (kind names
// exact). An "html" value that is an object must be an Element (its outer
// markup goes, with the document's URL): any other object raises "Element
// expected" and leaves the clipboard as it was. write and writeText answer
// false when the clipboard refused the items.
//
// A document the engine does not trust (html_trust.h) reaches the
// clipboard only while it holds the person's activation
// (html_user_activation.h: a key or a click it received, and the moment
// after); outside one, read() answers null, readText() undefined and the
// others false, touching nothing. Such a document never reaches file
// lists: read() leaves "file" out, has("file") is false, and a write()
// naming files answers false and leaves the clipboard as it was.
#pragma once

#include "engine/html/events/html_clipboard.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/tool/tl_handle.h"

namespace dvjs {
class xcontext;
}

namespace dvjs::clipboard {

// The data set a written object stands for (its own enumerable properties
// by kind; a value that is no object gives an empty set). Throws
// om::type_error for an "html" object that is no element.
tool::handle<html::clipboard::data> data_from_object(xcontext& c, JSValueConst v);

const JSCFunctionListEntry* functions(int& count);
void register_object(JSContext* ctx);

}  // namespace dvjs::clipboard
