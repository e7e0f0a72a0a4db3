// The tree builder: grows DOM nodes from the events of the markup reader,
// in the forgiving manner the engine's documents need. It closes what the
// markup leaves open where the content model asks for it (a block or a new
// paragraph closes an open paragraph, a list item the previous one, a
// definition term or description the previous one, an option holding its
// text or an option group the previous one, a ruby base, text or
// parenthesis the previous one inside a ruby, a heading an open heading, a
// link or a button an open one, a table part an open cell, caption or
// column group of its table; a cell, caption or table bounds these walks),
// repairs tables that lack their row group, row or table element, moves
// stray text and the elements table structure cannot hold out of it (they
// stand before the table, and what follows goes into them until the
// table's markup goes on), re-opens inline elements that an end tag closed
// implicitly, repairs misnested formatting (the end tag of a formatting
// element with a block opened inside it moves the block out to stand after
// it, a copy of the formatting element around the block's content: "<b><p>x
// </b>y" gives "<b></b><p><b>x</b>y</p>"), makes an empty paragraph of a
// paragraph end tag with no paragraph open, splits very long texts, honours
// <meta> charset declarations and aliases, and expands <include> elements
// by loading the named document into the character stream. Each
// content-model repair writes a diagnostic.
//
// Markup nested deeper than max_nesting_depth levels is flattened: a
// deeper start tag closes the deepest open element first, so the tree's
// walks (attach, emit, styles, release) stay within the stack. Inline
// elements that wait to be re-opened are bounded the same way, so that no
// markup makes the tree grow faster than its length.
//
// Entry points:
//   - parse_document: a whole text into a document; an <html> (or, for an
//     SVG document, <svg>) start tag before any content gives the document
//     element its attributes;
//   - document_parse: the same parse a slice at a time, for a caller that
//     lets its thread run between the slices;
//   - insert_markup: a text into or around an existing element, in one of
//     six modes;
//   - is_svg_markup: whether the first markup of a text is SVG.
// Every SVG is bounded while it is read (html_svg_read_bound.h): an <svg>
// element from its start tag to its end, an SVG document as a whole, and
// markup inserted into an SVG as one reading of it; what lies past the
// bound is read past (the rest of an <svg> element up to its end tag, the
// rest of the input otherwise) and never built.
// Without a view the builder still builds the tree but loads no includes
// and runs no completion steps (style sheets, script lines, template
// content).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "engine/html/dom/html_bookmark.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/markup/html_istream.h"
#include "engine/html/view/html_view_types.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_tvalue.h"

namespace html {

class document;
class view;

inline constexpr int max_nesting_depth = 512;
// At most this many inline elements that an end tag closed implicitly wait
// to be re-opened; beyond it the ones that waited longest are dropped.
inline constexpr int max_reopened_inline = 16;

struct parse_result {
  // An explicit <html> or <svg> root start tag was seen.
  bool has_root = false;
  // The document itself with a root tag, else a copy of its child list.
  tool::array<tool::handle<node>> nodes;
};

// The insertion modes of insert_markup: insert_mode (html_view_types.h,
// where the view's callers name them).

// How far one slice of a document_parse reads: on to the end of the
// first markup event (a start tag with its attributes, an end tag, a text,
// a comment) that reaches `until_offset` bytes into the document's own
// input (istream::document_offset), or that ends past `deadline`, which is
// looked at every 64 events. The defaults read to the end.
struct parse_slice {
  uint32_t until_offset = UINT32_MAX;
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
};

// The parse of one document read a slice at a time: between two slices
// the reader, the builder and the stream keep their whole state (the open
// elements, the inline elements waiting to re-open, the table being
// repaired, the SVG bound, the decoder a charset declaration chose), so
// that the tree a parse read in any slices builds is the one
// parse_document builds of the same input; a slice never stops inside an
// event, and the raw text of a SCRIPT or STYLE is one event.
//
// Between slices the caller may run anything, scripts included: the parse
// holds the document and the elements it builds into (a script that takes
// them out of the tree takes the rest of the reading with them), and
// reads the input, which must outlive the parse, where it stopped. The
// view, when given, must outlive the parse too; the completion steps of
// parse_document (the view's refresh and its "parsed" notice) are the
// caller's. Misuse: a step after the input ended reads nothing and
// answers true.
class document_parse {
 public:
  document_parse(view* v, istream& input, document* d, uint32_t svg_max_elements = UINT32_MAX);
  ~document_parse();
  document_parse(const document_parse&) = delete;
  document_parse& operator=(const document_parse&) = delete;

  // Reads one slice; true once the whole input is read.
  bool step(const parse_slice& slice);
  // The result (the whole input read, or as far as it was): the two
  // bookmarks, when both are given, receive the positions of the fragment
  // markers as parse_document's do.
  parse_result finish(bookmark* fragment_start = nullptr, bookmark* fragment_end = nullptr);

 private:
  struct state;
  std::unique_ptr<state> s;
};

// Parses a whole text into the document. The two bookmarks, when both are
// given, receive the positions of the fragment markers U+0086 and U+0087.
// An SVG document keeps at most `svg_max_elements` elements below its root
// (html_svg_read_bound.h).
parse_result parse_document(view* v, istream& input, document* d, bookmark* fragment_start = nullptr,
                            bookmark* fragment_end = nullptr, uint32_t svg_max_elements = UINT32_MAX);
// Parses a text into or around `e` as the mode says; afterwards `e` names
// the element the mode gives (the first or last inserted element, the
// neighbour of a replaced one). False, after a report, for a mode outside
// 0-5 or an element that the mode needs a parent of and that has none.
bool insert_markup(view* v, istream& input, document* d, tool::handle<element>& e, int mode,
                   tool::int_v index = tool::int_v());
// Whether the text's first markup is an <svg> start tag or an SVG DOCTYPE;
// the stream is rewound.
bool is_svg_markup(istream& input);

}  // namespace html
