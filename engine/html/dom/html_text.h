// html::text: the node that holds the characters between elements, and
// html::comment, a text node reclassified as a markup comment.
//
// A text node's characters are UTF-16 code units; positions address them
// one unit at a time: (t, i, before) stands before unit i, (t, i, after)
// after it. A text never has children.
//
// Editing may record, per character, where it came from (a node and a
// position), and text marking the span classes it carries (a mark set):
// each record array is empty until its first entry is set and then kept at
// the length of the text.
//
// A comment keeps its text (without "<!--" and "-->") but is never visible,
// measured or significant, and adds nothing to its element's text.
#pragma once

#include <cstdint>

#include "engine/html/css/html_style_def.h"
#include "engine/html/dom/html_node.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"

namespace html {

// Where a character came from.
struct char_origin {
  tool::handle<html::node> node;
  int32_t pos = 0;
  bool operator==(const char_origin& o) const { return node.ptr() == o.node.ptr() && pos == o.pos; }
  bool is_empty() const { return node.is_null(); }
};

class text : public node {
  TOOL_CLASS_ID("text", node)

 public:
  explicit text(tool::slice<char16_t> chars);
  ~text() override;
  // A text made in one allocation with its characters when they are at
  // most inline_units (what markup makes most: short runs between tags):
  // the characters' block sits after the node, held by the node itself
  // for its life, so that it is never freed on its own; a text that grows
  // past it takes a block of its own as any array does. Costs one
  // allocation instead of two. Misuse: the block must not be moved out of
  // `chars` into an array that outlives the node (chars are copied, never
  // moved, out of a text).
  static tool::handle<text> make(tool::slice<char16_t> chars);
  static constexpr uint32_t inline_units = 64;
  // Texts from make and from new are both freed unsized (make's
  // allocation is larger than the class); new is declared beside the
  // delete so that the two are a pair.
  static void* operator new(size_t size) { return ::operator new(size); }
  static void* operator new(size_t, void* at) noexcept { return at; }
  static void operator delete(void* p) { ::operator delete(p); }

  int node_type() const override { return NODE_TEXT; }
  tool::string node_name() const override { return tool::string("#text"); }
  tool::ustring node_value() const override { return get_text(); }
  void set_node_value(tool::slice<char16_t> t, view* v) override { set_text(t, v); }
  tool::string to_string() const override { return tool::string("Text"); }
  bool is_text() const override { return true; }
  // Collapsible white space only (a no-break space makes text significant).
  bool is_insignificant() const override;
  bool is_visible() const override { return true; }
  bool is_collapsed() const override { return false; }

  tool::ustring get_text() const override { return tool::ustring(tool::slice<char16_t>(chars)); }
  void set_text(tool::slice<char16_t> t, view* v) override;
  // Replaces the characters: false, nothing changed and nothing queued,
  // when they are the same; otherwise the parent is laid out again with a
  // view (unless its open batch of edits takes the change).
  bool replace_characters(tool::slice<char16_t> t, view* v);
  void append_text(tool::array<char16_t>& out, bool as_shown) const override { out.push(chars); }
  int length() const { return chars.size(); }

  // Sizes the origins to the text, then stores one at i when it differs:
  // true when stored; false for i outside the text or an equal origin.
  bool set_char_origin(int32_t i, const char_origin& origin);
  // The origin at i, or an empty one.
  char_origin char_origin_at(int32_t i) const;
  // The origin standing for the characters [start, end): that of the
  // first one inside the text that has an origin, else an empty one (so
  // an edit over a range maps back to where its first known character
  // came from).
  char_origin origin_of_range(int32_t start, int32_t end) const;
  bool set_char_marks(int32_t at, const mark_set& m) override;
  mark_set char_marks(int32_t at) const override;
  bool char_has_mark(int32_t at, tool::slice<char> name) const override;

  // With a parent, and with `force` or 0 < at < L: moves the characters
  // from `at` on into a new text inserted right after this one, and answers
  // it; otherwise null.
  tool::handle<node> split_at(view* v, int32_t at, bool force) override;
  // Joins the next sibling, which must be a text, into this text, marks
  // and origins with it; the sibling leaves its parent, which the view
  // updates. Answers the former number of characters.
  int merge_with_next(view* v) override;
  tool::handle<node> clone() const override;

  bookmark first_position() const override;
  bookmark last_position() const override;
  // At the start (end) when the linear position is 0 or less (the length
  // or more); the bookmark must be one of this text.
  bool is_start_position(const bookmark& bm) const override;
  bool is_end_position(const bookmark& bm) const override;
  // The position clamped into the text; an after-position moves forward
  // one code point (a surrogate pair is one) and becomes a before-position.
  void normalize_position(bookmark& bm) const override;
  void clamp_position(bookmark& bm) const override;
  // Forward from (i, before) reads unit i and stands at (i, after); from
  // there it goes to (i + 1, before); from (L, before) it leaves to after
  // the text. Backward mirrors it.
  bool advance_position(bookmark& bm, char16_t& out) const override;
  bool retreat_position(bookmark& bm, char16_t& out) const override;
  // Left and right are the text block's moves; forward and backward step
  // code points to the text block's next caret stop, leaving the text at
  // its ends.
  bool move_position(view* v, bookmark& bm, int direction, tool::array<char16_t>* out_text) override;
  // Both: the text block's caret-stop test (an empty text: its one
  // position).
  bool is_boundary_position(view* v, const bookmark& bm) const override;
  bool is_edge_position(view* v, const bookmark& bm) const override { return is_boundary_position(v, bm); }
  bool is_caret_position(view* v, const bookmark& bm) const override { return is_boundary_position(v, bm); }
  bool is_caret_stop_boundary(view* v, const bookmark& bm) const override { return is_boundary_position(v, bm); }
  char16_t char_at_position(const bookmark& bm) const override;

  // The text, escaped as the stream says; with marks that fall into it, one
  // character at a time with the callbacks in between.
  void emit(ostream& os, const emit_marks* marks) const override;

  // "<prefix> text(<characters>)[<index>] in" on the debugger's channel,
  // then the parent's own line when there is a parent.
  void debug_print(const char* prefix) const override;

  tool::array<char16_t> chars;
  tool::array<char_origin> char_origins;
  tool::array<mark_set> marks;

 private:
  // Over the block make placed at `room`.
  text(tool::slice<char16_t> chars, void* room);
};

class comment : public text {
  TOOL_CLASS_ID("html::comment", text)

 public:
  explicit comment(tool::slice<char16_t> chars);
  ~comment() override;

  int node_type() const override { return NODE_COMMENT; }
  tool::string node_name() const override { return tool::string("#comment"); }
  tool::string to_string() const override { return tool::string("Comment"); }
  bool is_text() const override { return false; }
  bool is_insignificant() const override { return true; }
  bool is_comment() const override { return true; }
  bool is_visible() const override { return false; }
  bool is_collapsed() const override { return true; }
  gool::geom::rect_t<int> content_box(view* v) const override { return gool::geom::rect_t<int>(); }
  // A comment is no content of its element.
  void append_text(tool::array<char16_t>& out, bool as_shown) const override {}
  tool::handle<node> clone() const override;
  void debug_print(const char* prefix) const override;
  // "<!--", the text escaped, "-->".
  void emit(ostream& os, const emit_marks* marks) const override;
};

}  // namespace html
