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
#pragma once

#include "engine/jsengine/dvjs_engine.h"

namespace dvjs::clipboard {

const JSCFunctionListEntry* functions(int& count);
void register_object(JSContext* ctx);

}  // namespace dvjs::clipboard
