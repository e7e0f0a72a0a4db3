/*
 * Builds, edits, cuts and joins runs of UTF-16 units in the node tree, along with two optional
 * per-character record arrays, origins and marks. A record array is either empty or as long as the
 * text, so edits carry both along: replace_characters resizes them, split_at cuts them at the same
 * offset, and merge_with_next pads and joins them. Records are stored through store_at and read
 * through read_at, which answers an empty record where none exists. Replacing and joining may
 * queue a relayout of the parent, while splitting hands the view to insert_child.
 */
#include "engine/html/dom/html_text.h"

#include <cstring>
#include <new>

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_basic.h"
#include "engine/tool/tl_debug_output.h"

namespace html {

text::text(tool::slice<char16_t> c) : chars(c) {}

namespace {

using chars_block = tool::array<char16_t>::block;

// The node's offset of the block make places after it.
constexpr size_t inline_block_at = (sizeof(text) + 15) & ~size_t(15);

// A block over `room` holding the characters, counted once for the node's
// own hold (the array's hold comes on top), so that no release frees it.
chars_block* inline_block(void* room, tool::slice<char16_t> c) {
  chars_block* b = ::new (room) chars_block;
  b->ref_count = 1;
  b->size = c.length;
  b->allocated = c.length;
  // The characters start elements_offset bytes into the block, so `room` must offer that many
  // bytes plus two per character; make allocates exactly this behind the node.
  std::memcpy(static_cast<char*>(room) + tool::array<char16_t>::elements_offset, c.start, c.length * sizeof(char16_t));
  return b;
}

}  // namespace

text::text(tool::slice<char16_t> c, void* room) : chars(inline_block(room, c)) {}

tool::handle<text> text::make(tool::slice<char16_t> c) {
  // A text of 64 units still goes inline, one of 65 does not, and an empty text has no characters
  // to place.
  if (!c.length || c.length > inline_units) return new text(c);
  void* mem = ::operator new(inline_block_at + tool::array<char16_t>::elements_offset + c.length * sizeof(char16_t));
  return new (mem) text(c, static_cast<char*>(mem) + inline_block_at);
}

// The origins go first, then the characters, then the node part.
text::~text() = default;

bool text::is_insignificant() const {
  // An empty text never enters the loop and so counts as insignificant.
  for (char16_t c : chars)
    if (c == 0xA0 || !tool::is_space(c)) return false;
  return true;
}

void text::set_text(tool::slice<char16_t> t, view* v) { replace_characters(t, v); }

bool text::replace_characters(tool::slice<char16_t> t, view* v) {
  // The same characters change nothing and ask the view for nothing.
  if (tool::slice<char16_t>(chars) == t) return false;
  chars = t;
  document::note_tree_edit(this);
  // An array not in use stays empty; one in use must follow the new length, since split_at slices
  // it up to the full length of the text.
  if (char_origins.size()) char_origins.size(chars.size());
  if (marks.size()) marks.size(chars.size());
  // the parent lays its text out again, as for any change of its content
  element* p = parent_element();
  // When absorb_change answers false neither request is made, yet the characters have changed and
  // the answer is still true.
  if (v && p && v->absorb_change(p, CHANGE_CONTENT)) {
    v->add_to_update(p, UPDATE_RELAYOUT);
    v->note_children_changed(p, CHANGE_CONTENT);
  }
  return true;
}

namespace {

// A per-character record array: sized to the text on the first store; a
// store inside the text that changes the entry answers true.
template <class T> bool store_at(tool::array<T>& records, int length, int32_t at, const T& value) {
  // Sizing comes first so that any index below `length` can be read and written; an index equal to
  // `length` is refused.
  records.size(length);
  if (at < 0 || at >= length || records[at] == value) return false;
  records[at] = value;
  return true;
}

template <class T> T read_at(const tool::array<T>& records, int32_t at) {
  return at < 0 || at >= records.size() ? T() : records[at];
}

}  // namespace

bool text::set_char_origin(int32_t i, const char_origin& origin) {
  return store_at(char_origins, chars.size(), i, origin);
}

char_origin text::char_origin_at(int32_t i) const { return read_at(char_origins, i); }

char_origin text::origin_of_range(int32_t start, int32_t end) const {
  // Clamping to the array rather than the text makes an unrecorded text give an empty loop. With
  // origins only at 4 and 5, the range [2, 6) answers the one at 4.
  const int32_t from = tool::max(start, 0);
  const int32_t to = tool::min(end, int32_t(char_origins.size()));
  for (int32_t i = from; i < to; ++i)
    if (!char_origins[i].is_empty()) return char_origins[i];
  return char_origin();
}

bool text::set_char_marks(int32_t at, const mark_set& m) { return store_at(marks, chars.size(), at, m); }

mark_set text::char_marks(int32_t at) const { return read_at(marks, at); }

bool text::char_has_mark(int32_t at, tool::slice<char> name) const { return char_marks(at).contains_name(name); }

tool::handle<node> text::split_at(view* v, int32_t at, bool force) {
  element* p = parent_element();
  const int n = chars.size();
  if (!p || !(force || (at > 0 && at < n))) return tool::handle<node>();
  at = tool::limit(at, 0, n);
  // The tail copies its characters before this text is cut. Splitting "hello" at 2 leaves "he"
  // here and answers a text "llo"; with `force`, an `at` of 9 is limited to 5 and the tail is
  // empty.
  tool::handle<text> tail = new text(chars(at, n));
  if (char_origins.size()) {
    tail->char_origins = char_origins(at, n);
    char_origins.size(at);
  }
  if (marks.size()) {
    tail->marks = marks(at, n);
    marks.size(at);
  }
  chars.size(at);
  p->number_children();
  const int here = p->children.get_index(static_cast<node*>(this));
  p->insert_child(here + 1, tail, v);
  return tail.ptr();
}

int text::merge_with_next(view* v) {
  node* next = next_sibling();
  if (!next || !next->is_text()) refuse_merge("nn && nn->is_text()", __LINE__);
  // The handle keeps the sibling alive after remove_child takes it out of the parent.
  const tool::handle<text> t(static_cast<text*>(next));
  const int before = chars.size();
  // Records are joined before the characters, while chars.size() is still the old length. For
  // lengths 3 and 2 with origins only in the sibling, this side is padded to 3 empty entries and
  // then takes 2, giving 5. Pushing the characters first would pad to 5 and end at 7.
  if (char_origins.size() || t->char_origins.size()) {
    char_origins.size(chars.size());
    tool::array<char_origin> more = t->char_origins;
    more.size(t->chars.size());
    char_origins.push(more);
  }
  if (marks.size() || t->marks.size()) {
    marks.size(chars.size());
    tool::array<mark_set> more = t->marks;
    more.size(t->chars.size());
    marks.push(more);
  }
  chars.push(t->chars);
  if (element* p = parent_element()) {
    // The removal is given no view; the one relayout of the parent is queued on the next line.
    p->remove_child(t, true, nullptr);
    if (v) v->add_to_update(p, UPDATE_RELAYOUT);
  }
  return before;
}

tool::handle<node> text::clone() const { return new text(chars); }

bookmark text::first_position() const { return bookmark(const_cast<text*>(this), 0, false); }

bookmark text::last_position() const {
  // The end is written as "after the last unit", which an empty text does not have, so there the
  // first position serves for both.
  if (!chars.size()) return first_position();
  return bookmark(const_cast<text*>(this), chars.size() - 1, true);
}

bool text::is_start_position(const bookmark& bm) const {
  TOOL_ASSERT(bm.node.ptr() == this);
  return bm.linear_pos() <= 0;
}

bool text::is_end_position(const bookmark& bm) const {
  TOOL_ASSERT(bm.node.ptr() == this);
  return bm.linear_pos() >= length();
}

void text::normalize_position(bookmark& bm) const {
  const int n = chars.size();
  int pos = tool::limit(bm.pos.val(), 0, n);
  if (bm.after) {
    // Only a high surrogate followed by a low one counts as a pair. With a pair at units 2 and 3,
    // (2, after) becomes (4, before); after an ordinary unit 2 it becomes (3, before). The limit
    // to n keeps a position already at the end in place.
    const bool pair = pos + 1 < n && (chars[pos] & 0xFC00) == 0xD800 && (chars[pos + 1] & 0xFC00) == 0xDC00;
    pos = tool::min(n, pos + (pair ? 2 : 1));
  }
  bm.pos = pos;
  bm.after = false;
}

void text::debug_print(const char* prefix) const {
  // The temporary string lives until the end of the statement, so the pointer from c_str() stays
  // valid during the call.
  tool::debug_printf("%s text(%S)[%d] in", prefix ? prefix : "",
                     tool::ustring(chars.head(), uint32_t(chars.size())).c_str(), int(index()));
  if (element* p = parent_element()) p->debug_print("");
}

comment::comment(tool::slice<char16_t> c) : text(c) {}

comment::~comment() = default;

tool::handle<node> comment::clone() const { return new comment(chars); }

void comment::debug_print(const char* prefix) const {
  tool::debug_printf("%s {comment} in", prefix ? prefix : "");
  if (element* p = parent_element()) p->debug_print("");
}

}  // namespace html
