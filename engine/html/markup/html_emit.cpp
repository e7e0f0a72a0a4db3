/*
 * Writes a node tree out as markup: an element writes its start tag, then its children
 * recursively, then its end tag, while texts and comments are the leaves. Tag and attribute
 * strings are built on first use and kept in tables on the stream, indexed by symbol number, so
 * later uses are a plain lookup. The stream's escape flag is set for the length of a tag, a
 * content or a comment and then put back. When marks are passed, they are told as the output
 * passes the start and end positions.
 */
#include "engine/html/markup/html_emit.h"

#include "engine/gool/gool_names.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_text.h"

namespace html {

namespace {

// Symbols past this are looked up on every use rather than remembered.
constexpr int memo_limit = 4096;

// The opening string lacks its closing bracket because attributes follow it. The model doubles as
// the filled flag: look-ups take a negative one to mean the entry is still to be built.
void fill_tag_markup(ostream::tag_markup& m, tag_id t) {
  const tool::string name = tag::symbol_name(t);
  m.open = tool::string("<");
  m.open += name.chars();
  m.close = tool::string("</");
  m.close += name.chars();
  m.close += '>';
  m.model = tag::parse_model_of(t);
}

// The result lies in the stream's table or in the caller's spare, so it must be used before
// another tag look-up can grow the table and while the spare lives. Growing for symbol 40 makes 41
// entries; the skipped ones stay unfilled until asked for.
__attribute__((noinline)) const ostream::tag_markup& look_up_tag(ostream& os, tag_id t, ostream::tag_markup& spare) {
  const int n = t.val();
  if (n < 0 || n >= memo_limit) {
    fill_tag_markup(spare, t);
    return spare;
  }
  if (n >= os.tags.size()) os.tags.size(n + 1);
  ostream::tag_markup& m = os.tags[n];
  if (m.model < 0) fill_tag_markup(m, t);
  return m;
}

// The tag's markup as the stream remembers it (`spare` holds it for a
// symbol that is not remembered). The names are written from where the
// stream keeps them, so that no string is copied (and its count touched)
// per element.
inline const ostream::tag_markup& tag_markup_of(ostream& os, tag_id t, ostream::tag_markup& spare) {
  // As unsigned, a negative symbol becomes a huge number, so one comparison sends both it and a
  // symbol past the table to the slow path.
  const uint32_t n = uint32_t(t.val());
  if (n < uint32_t(os.tags.size())) {
    const ostream::tag_markup& m = os.tags.head()[n];
    if (m.model >= 0) return m;
  }
  return look_up_tag(os, t, spare);
}

tool::string attribute_mark(int name) {
  tool::string mark(" ");
  mark += gool::symbol_name(name).chars();
  mark += tool::make_slice("=\"");
  return mark;
}

__attribute__((noinline)) void put_new_attribute_mark(ostream& os, int name, bool with_value) {
  // Declared out here so that the characters of a mark that is not remembered outlive the branch
  // and are still there when written.
  tool::string made;
  tool::slice<char> mark;
  if (name < 0 || name >= memo_limit) {
    made = attribute_mark(name);
    mark = made.chars();
  } else {
    if (name >= os.attribute_marks.size()) os.attribute_marks.size(name + 1);
    tool::string& held = os.attribute_marks[name];
    // An empty string means not built yet; a built mark has at least its leading space.
    if (!held.length()) held = attribute_mark(name);
    mark = held.chars();
  }
  // Without a value the last two characters, the equals sign and the quote, are cut off: the 11
  // characters built for disabled become 9, the space and the name.
  os.put_markup(with_value ? mark : mark(0, int(mark.length) - 2));
}

// The attribute's markup up to its value: ' name="'; without a value the
// name alone.
inline void put_attribute_mark(ostream& os, int name, bool with_value) {
  if (uint32_t(name) < uint32_t(os.attribute_marks.size())) {
    const tool::slice<char> mark = os.attribute_marks.head()[name].chars();
    if (mark.length) {
      os.put_markup(with_value ? mark : mark(0, int(mark.length) - 2));
      return;
    }
  }
  put_new_attribute_mark(os, name, with_value);
}

}  // namespace

void element::emit(ostream& os, const emit_marks* marks) const {
  if (marks) {
    const bookmark first = first_position();
    if (marks->start == first) marks->reached_start();
    if (marks->end == first) marks->reached_end();
  }
  // Synthetic elements leave no tags of their own; only their content appears.
  if (has_state(STATE_SYNTHETIC) || is_synthetic()) {
    emit_content(os, marks);
  } else if (emit_start_tag(os, marks)) {
    emit_content(os, marks);
    emit_end_tag(os, marks);
  }
  if (marks) {
    const bookmark last = last_position();
    if (marks->start == last) marks->reached_start();
    if (marks->end == last) marks->reached_end();
  }
}

bool element::emit_start_tag(ostream& os, const emit_marks*) const {
  ostream::tag_markup spare;
  const ostream::tag_markup& m = tag_markup_of(os, tag, spare);
  os.put_markup(m.open.chars());
  // Attribute values need escaping even when an enclosing raw-text element has switched it off for
  // its content.
  tool::auto_state<bool> escaping(os.escape, true);
  for (const attribute_bag::item& a : attributes.items) {
    const bool with_value = a.value.length() > 0;
    put_attribute_mark(os, a.name.val(), with_value);
    if (with_value) os.put_text(a.value.chars()).put_markup("\"");
  }
  if (m.model == tag::PARSE_EMPTY) {
    os.put_markup("/>");
    // False tells emit to write neither content nor an end tag.
    return false;
  }
  os.put_markup(">");
  return true;
}

void element::emit_end_tag(ostream& os, const emit_marks*) const {
  ostream::tag_markup spare;
  os.put_markup(tag_markup_of(os, tag, spare).close.chars());
}

void element::emit_content(ostream& os, const emit_marks* marks) const {
  ostream::tag_markup spare;
  // Raw-text content is written unescaped, since a parser takes such text literally and would not
  // turn character references back.
  tool::auto_state<bool> escaping(os.escape, tag_markup_of(os, tag, spare).model != tag::PARSE_RAW_TEXT);
  for (const tool::handle<node>& c : children) c->emit(os, marks);
}

void text::emit(ostream& os, const emit_marks* marks) const {
  const bool start_here = marks && marks->start.node.ptr() == this;
  const bool end_here = marks && marks->end.node.ptr() == this;
  if (!start_here && !end_here) {
    os.put_text(tool::slice<char16_t>(chars));
    return;
  }
  // One of the two flags is true here, so marks is not null. Characters now go out singly, so that
  // each mark is told exactly between two of them: in abcd, a start before index 1 and an end
  // after index 2 enclose bc.
  const int start_pos = marks->start.pos.val(), end_pos = marks->end.pos.val();
  for (int i = 0; i < chars.size(); ++i) {
    if (end_here && end_pos == i && !marks->end.after) marks->reached_end();
    if (start_here && start_pos == i && !marks->start.after) marks->reached_start();
    os.put_char(chars[i]);
    if (end_here && end_pos == i && marks->end.after) marks->reached_end();
    if (start_here && start_pos == i && marks->start.after) marks->reached_start();
  }
}

void comment::emit(ostream& os, const emit_marks*) const {
  tool::auto_state<bool> escaping(os.escape, true);
  os.put_markup("<!--").put_text(tool::slice<char16_t>(chars)).put_markup("-->");
}

}  // namespace html
