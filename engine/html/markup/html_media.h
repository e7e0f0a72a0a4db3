// The media condition of markup: the "media" attribute of an INCLUDE
// element, compiled as a media condition (html_media_condition.h) and
// evaluated by the document's view.
#pragma once

#include <cstdint>

#include "engine/tool/tl_slice.h"

namespace html {

class document;

// Whether the condition holds for the document: an empty text holds; a
// text that does not compile is reported ("error parsing media section at
// (url(line))") and does not hold; a text the compiler does not read to
// its end, or a document without a view, holds without evaluation;
// otherwise the view's evaluation decides. `line` is the text's line in
// the document.
bool media_condition_holds(document* d, tool::slice<char16_t> text, int32_t line);

}  // namespace html
