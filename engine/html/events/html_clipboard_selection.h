// Copying a document selection: the plain text and the "HTML Format"
// payload of what a selection covers, and their placing on the clipboard
// together.
//
// A selection here is the range between its anchor and its caret, in
// document order; its container is the element that owns the selection (an
// editor), else the element holding the range's start. The markup of a
// range is written with the container as context: the elements that
// enclose the range inside the container are reopened around it and the
// covered part is marked for the payload (html_range_writers.h). A
// selection that covers nothing gives empty text and no payload.
//
// What is copied follows the selection's kind (selection_ctx::update_kind,
// which these functions ask and which therefore also refreshes the
// elements' "selected" marks): a block of table cells copies as a table of
// those cells, one row per run of cells of one row, and as the text of each
// cell in turn, with the cells' document as the source; a text range or an
// element selected as a unit copies as the range; a bare caret or a
// selection hidden by a drop position gives no payload (the text is still
// that of the range between the ends).
//
// Preconditions: the tree does not change while a function runs. Costs:
// one walk of the range per call (put_selection walks it twice, once for
// the text and once for the markup). UI thread only: put_selection opens
// the clipboard.
#pragma once

#include <cstdint>

#include "engine/tool/tl_array.h"

namespace html {
class view;
class selection_ctx;
struct bookmark;
}  // namespace html

namespace html::clipboard {

// The payload of the selection, with the URL of the container's document
// as its source; `out` is emptied first and stays empty when the selection
// covers nothing (or the payload would be too long to describe).
void html_of_selection(view* v, selection_ctx* sel, tool::array<uint8_t>& out);
// The payload of the range from `start` to `end` (either order), with the
// start's document as context and source; empty for an invalid bookmark.
void html_of_range(view* v, const bookmark& start, const bookmark& end, tool::array<uint8_t>& out);
// The visible text of the selection (html_range_writers.h), CRLF line
// breaks; empty when it covers nothing. `out` is replaced.
void text_of_selection(view* v, selection_ctx* sel, tool::array<char16_t>& out);
// Empties the clipboard and places the selection's text (even when empty)
// and, when it has one, its payload.
void put_selection(view* v, selection_ctx* sel);

}  // namespace html::clipboard
