// The shape the rich-text editor's editing operations expect of the
// document it keeps as the first element child of its element, brought
// about after new content markup was parsed into it: the document's
// children are one HEAD and one BODY (besides comments and white space);
// the head-only elements ("style,link,meta,title,base") found elsewhere
// move into HEAD with the white space that followed each; everything else
// moves into BODY; adjacent texts are merged; and loose inline content of
// the body among its blocks is wrapped into TEXT blocks
// (html_wrap_text_runs.h).
//
// Loading content is no edit: nothing is recorded and nothing is told;
// HEAD and BODY are made when missing. Costs one walk of the document.
// UI thread only.
#pragma once

namespace html {

class element;
class view;

namespace behavior {

// False when the element's first element child is no document, or when
// the document was in shape already (its body's content is still wrapped);
// true when it was restructured.
bool normalize_document(view* v, element* e);

}  // namespace behavior
}  // namespace html
