// A document's own font faces. The faces an @font-face rule installs belong
// to the document whose sheet declared them: its families resolve first
// for that document, and no other document (another window's, a frame's,
// the page around a frame) ever sees them, whatever family names it asks
// for.
//
// How: a declared family is registered with the graphics application
// under a scoped name - the document's scope, a tag of U+FDD0, sixteen
// random hexadecimal digits and U+FDD1 made on its first @font-face, then
// the family as written - and the document's font-family lists name the
// scoped name in place of each family it declared. Everything that takes
// a family list (resolving, fonts and their cache, fallback) then sees the
// document's faces under names no other document's lists can hold; a
// family the document did not declare stays as written, so installed
// families and generic names resolve as before. What scripts and the
// style getters show has the scope taken out again (shown_families).
//
// Lifetime: the document keeps its scope, its declared families and the
// application that holds their bytes (html_document.h); the document's
// end removes its families from the application, so their bytes leave
// the process-wide bound. A copy of a document (printing) shares the
// scope and leaves the removal to the original.
//
// Costs: declaring is a scan of the document's declared families; a list
// is rewritten only for a document that declared any, one pass over it.
// Threads: the document's, as its style resolution.
#pragma once

#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"

namespace html {

class document;

// Declares the family as the document's own and answers the name its
// faces are registered under; the family as written without a document.
tool::ustring declare_font_family(document* d, const tool::ustring& family);
// The list with the scoped name in place of each family the document
// declared; every other family (and every family without a document) as
// written.
tool::ustring document_font_families(const document* d, const tool::ustring& list);
// The list as its author wrote it: every scoped name back to its family.
tool::ustring shown_font_families(tool::slice<char16_t> list);

}  // namespace html
