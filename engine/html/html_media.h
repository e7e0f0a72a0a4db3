// Media conditions of documents: the text of a "media" attribute compiled
// as a list of expressions of the expression language and evaluated with
// the media variables that the document and its view keep ("width > 600",
// "screen, print").
#pragma once

#include <cstdint>

#include "engine/tool/eval/tl_conduit.h"
#include "engine/tool/tl_slice.h"

namespace html {

class document;

// Whether the condition holds for the document: an empty text holds; a
// text that does not compile is reported ("error parsing media section at
// (url(line))") and does not hold; a text the compiler leaves a rest of, or
// a document without a view, holds without evaluation; otherwise the
// evaluation decides. `line` is the text's line in the document.
bool media_condition_holds(document* d, tool::slice<char16_t> text, int32_t line);

// Runs the compiled expressions of a conduit with the document's media
// variables (its own, then its view's) as names and stores the truth of
// the list's value in the conduit's result; false, and a false result, when
// the evaluation fails.
bool evaluate_media(document* d, tool::eval::conduit* c);

} // namespace html
