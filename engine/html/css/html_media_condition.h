// Media conditions: the compiled condition of a style-sheet section
// (@media, a sheet loaded with a media text) and its evaluation against a
// document's media variables.
//
// A condition is a tool::eval::conduit compiled from the media text as a
// list of alternatives (the first true one decides); its parent is the
// condition of the enclosing section, so a nested condition holds only when
// every enclosing one does. The result is cached in the conduit together
// with the document's media generation and computed again only when the
// generation changed.
#pragma once

#include "engine/tool/eval/tl_conduit.h"
#include "engine/tool/eval/tl_eval_errors.h"
#include "engine/tool/eval/tl_eval_names.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"

namespace html {

class document;

// Compiles a media text under `parent` (or none). Throws
// tool::eval::parse_error on a syntax error; `complete` tells whether the
// whole text was read.
tool::handle<tool::eval::conduit> compile_media_condition(tool::slice<char16_t> text, tool::eval::conduit* parent,
                                                          const tool::string& url, int line,
                                                          tool::eval::const_resolver* constants, bool& complete);
// Whether the condition (and every enclosing one) holds for the document's
// media variables; a null condition always holds. A condition whose
// evaluation fails does not hold.
bool evaluate_media_condition(tool::eval::conduit* c, document* d);

} // namespace html
