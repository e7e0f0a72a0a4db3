// html::tflow::text_analysis: the part of a paragraph's text analysis that
// every graphics back end shares. A back end builds one analyser for one
// paragraph and uses it to
//  1. walk a text block's content (collect_pieces) and hand every piece of
//     text, with its character marks and its node, to a piece receiver:
//     text-transform applied (to a copy), white space ignorable at node
//     boundaries dropped (blank text at the start of the content, also
//     when it opens inline elements there, after a line break, and
//     between two cells, rows or row groups of the line, elements not
//     shown passed over), inline elements descended into, one U+0000
//     standing for each atomic inline element, and one empty_inline_char
//     for each inline element with no content;
//  2. append each piece to the paragraph text, as the white-space of the
//     element holding the piece's text says: keeping white space
//     (split_preserving: a line feed ends a run, CR LF and a lone CR become
//     one line feed) or collapsing it (split_collapsing: a run of
//     collapsible spaces becomes one space, none at the paragraph's start
//     and none right after such a space of an earlier piece),
//     and report every run to a run receiver with its place in the
//     paragraph, its length, where it starts in its node's own text and its
//     mark; a change of mark always ends a run, and so does a collapsed
//     sequence of white space, while text whose spaces stand alone is one
//     run however many words it holds;
//  3. keep the paragraph's runs as a list linked in text order, which the
//     back end's analysis splits and annotates range by range
//     (set_current_run, split_current_run, fetch_next_run).
//
// Collapsible white space: a character below U+0100 other than U+00A0 for
// which tool::is_space holds. U+00A0 and the wide spaces are never
// collapsed nor trimmed.
//
// A run's source position is a position in its node's own text. Pieces of
// a transformed copy are measured inside the copy, which has the node's
// length and is never trimmed, so the same offset holds in the node.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/gool/gool_text_flow.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_slice.h"

namespace html {

class element;
class node;
class text;
class view;

namespace tflow {

using gool::tflow::text_mark;
struct text_piece;

// Receives a piece of content: its text, its marks (empty: none) and its
// node.
using piece_receiver = std::function<void(tool::slice<char16_t> text, tool::slice<text_mark> marks, node* n)>;
// Receives a run: its node, its first position in the paragraph, its
// length, the position of its first source character in the node's own
// text, and its mark.
using run_receiver =
    std::function<void(node* n, uint32_t start, uint32_t length, uint32_t node_offset, text_mark mark)>;

// Character classes of the capitalisation and the back ends' rules:
// 0 separators and controls, 1 letters and the rest below U+3000, 2 digits,
// 3 brackets and quote, 4 punctuation, 5 CR, 6 LF, 7 soft hyphen, 8 wide
// characters, 9 right-to-left scripts, 10 thin spaces, 11 U+00A0, 12 LRM,
// 13 RLM, 14 Hangul, 15 surrogates.
int char_class(char16_t c);
// Whether a character ends a word: one of class 0, 3, 4, 5 or 6, or white
// space (a no-break space as well).
bool ends_word(char16_t c);
// Upper-cases the first letter or digit of every word: the first one after
// a character that ends a word, and the first one of the text unless the
// text goes on a word whose letters the text before it began (`in_word`).
void capitalize(tool::writable_slice<char16_t> text, bool in_word = false);
// A backslash is the yen sign in Japanese text and the won sign in Korean.
char16_t map_backslash(char16_t c, tool::slice<char16_t> language);
// Collapsible white space (see above).
bool is_collapsible_space(char16_t c);
// The character an inline element with no content stands for in its
// paragraph (a zero-width joiner, which neither breaks a line nor parts
// the words around it), its run's node being the element; and whether a
// piece is that character of an element.
constexpr char16_t empty_inline_char = 0x200D;
// The character of the empty last part of an inline split around a block
// (a zero-width non-joiner), which takes only the element's end edges; the
// empty first part is an empty_inline_char, which takes only its start
// edges.
constexpr char16_t empty_inline_end_char = 0x200C;
bool is_empty_inline_piece(tool::slice<char16_t> piece, const node* n);

class text_analysis : public tool::resource {
 public:
  // A run of the paragraph and the index of the run that follows it in
  // text order (none_next after the last).
  struct linked_run {
    gool::tflow::text_run run;
    uint32_t next = none_next;
  };
  static constexpr uint32_t none_next = 0xFFFFFFFFu;

  text_analysis() = default;
  ~text_analysis() override = default;

  // --- collecting -----------------------------------------------------------------------
  // Walks the content nodes of the containing element c (see the header
  // comment) and hands each piece to `out`.
  void collect_pieces(view* v, element* c, tool::slice<tool::handle<node>> content, const piece_receiver& out);
  // The same for content that is (`paragraph_end`) or is not the end of
  // the paragraph: only the paragraph's last text loses its trailing
  // spaces. True when the content ends after a line break with nothing
  // taken since (the text that follows loses its leading spaces): a BR, or
  // a line feed that white-space preserves. `after_break` says the content
  // starts so (the break came before the element that holds it).
  // A text piece whose text-transform capitalizes upper-cases no letter
  // that goes on a word the content before it began.
  bool collect_pieces(view* v, element* c, tool::slice<tool::handle<node>> content, const piece_receiver& out,
                      bool paragraph_end, bool after_break = false);
  // Append a piece to the paragraph array p, keeping or collapsing white
  // space, and report the runs. An `out_of_flow` piece (a float's or an
  // absolutely placed box's character) parts no spaces: a space after it
  // collapses with one before it (a space at a line's start is the line
  // breaker's to drop).
  void split_preserving(node* d, tool::slice<char16_t> text, tool::slice<text_mark> marks, tool::array<char16_t>& p,
                        const run_receiver& out, tool::slice<char16_t> language);
  void split_collapsing(node* d, tool::slice<char16_t> text, tool::slice<text_mark> marks, tool::array<char16_t>& p,
                        const run_receiver& out, tool::slice<char16_t> language, bool out_of_flow = false);

  // Collects the content of c and appends every piece to the paragraph
  // array with the split c's white-space mode asks for, one run each
  // (append_run); then sizes `positions` to the paragraph and points
  // `text` at it.
  void collect_paragraph(view* v, element* c, tool::slice<tool::handle<node>> content, tool::slice<char16_t> language,
                         tool::array<char16_t>& paragraph);
  // The same for stretches of text nodes' own text whose white space is
  // kept (split_preserving, no marks): the stretch of a plain flow that an
  // in-place edit analyses again (html_text_flow.h, text_piece).
  void collect_stretches(tool::slice<text_piece> pieces, tool::slice<char16_t> language,
                         tool::array<char16_t>& paragraph);

  // --- the run list ---------------------------------------------------------------------
  // Appends a run linked after the run appended before it.
  gool::tflow::text_run& append_run(node* n, uint32_t start, uint32_t length, uint32_t node_offset, text_mark mark);
  // The current run becomes the run that covers p (reported, run 0, when
  // none does).
  void set_current_run(uint32_t p);
  // Splits the current run at p when p lies after its start; the part from
  // p becomes a new run (the last of the array) and the current one.
  void split_current_run(uint32_t p);
  // The run that covers the next part of a range of n positions from the
  // current run's start: split at the range's end when it ends inside the
  // run; n decreases by the run's length and the next run becomes current.
  gool::tflow::text_run& fetch_next_run(uint32_t& n);

  // --- fields ---------------------------------------------------------------------------
  tool::slice<char16_t> text;  // the paragraph text, set by the back end
  bool rtl = false;            // the paragraph runs right to left
  uint32_t current_run = 0;
  tool::array<linked_run> runs;
  // Per-position results (line breakpoints), sized by the back end.
  tool::array<gool::tflow::line_breakpoint> positions;

 private:
  // Notes whether the content collected so far ends inside a word, so
  // that capitalization goes on across inline elements ("T<span>his").
  void note_last(tool::slice<char16_t> piece);
  bool in_word = false;
  // While a piece handed out is a case-mapped copy of part of its text (a
  // text-transform), where that part starts in the text (else -1) and,
  // for the characters one character became, the source's length less
  // theirs: the delta of the one run they make (gool::tflow::text_run).
  int64_t copied_base = -1;
  int32_t copied_delta = 0;
  // The characters the piece t of node d starts at in d's own text.
  uint32_t piece_source_base(node* d, tool::slice<char16_t> t) const;
  // Hands out `copy`, the simple upper case of t's whole text, with each
  // character whose upper case is longer ("ß": "SS") written so.
  void hand_out_upper_case(html::text* t, tool::slice<char16_t> copy, const piece_receiver& out);
  // The pieces with characters handed out so far: an inline element whose
  // content adds none is empty.
  uint32_t pieces_taken = 0;
  // The floats and absolutely placed boxes handed out so far, which are
  // no content of their line.
  uint32_t out_of_flow_taken = 0;
  // Where the paragraph stood after the last empty inline element's
  // character, and whether a space (or the paragraph's start) stood
  // before it.
  uint32_t space_seen_at = 0;
  bool space_before_empty = false;
  // Where the paragraph stood after the last space that a collapsible
  // sequence became: only such a space takes the collapsible spaces after
  // it; a preserved space (of text whose white space is pre) keeps them.
  uint32_t collapsed_space_end = 0;
  bool ends_with_collapsed_space(const tool::array<char16_t>& p) const {
    return p.size() && p.last() == u' ' && uint32_t(p.size()) == collapsed_space_end;
  }
  // The node of the piece handed out last in the paragraph: what stands
  // before blank text that opens an inline element.
  node* last_out = nullptr;
  // The pieces of nothing but collapsible spaces handed out after content:
  // they stand in the line until its end trims them.
  uint32_t spaces_kept = 0;
  // Counts a piece of text handed out: in pieces_taken when it shows
  // content, else in spaces_kept when content came before it.
  void count_piece(tool::slice<char16_t> piece, bool collapse);
};

}  // namespace tflow
}  // namespace html
