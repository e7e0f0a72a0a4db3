#include "engine/html/html_emit.h"

#include "engine/gool/gool_names.h"
#include "engine/html/html_element.h"
#include "engine/html/html_text.h"

namespace html {

void element::emit(ostream& os, const emit_marks* marks) const {
  if (marks) {
    const bookmark first = first_position();
    if (marks->start == first) marks->reached_start();
    if (marks->end == first) marks->reached_end();
  }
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
  os.put_markup("<").put_markup(tag::symbol_name(tag).chars());
  tool::auto_state<bool> escaping(os.escape, true);
  for (const attribute_bag::item& a : attributes.items) {
    os.put_markup(" ").put_markup(gool::symbol_name(a.name.val()).chars());
    if (a.value.length()) os.put_markup("=\"").put_text(a.value.chars()).put_markup("\"");
  }
  if (tag::parse_model_of(tag) == tag::PARSE_EMPTY) {
    os.put_markup("/>");
    return false;
  }
  os.put_markup(">");
  return true;
}

void element::emit_end_tag(ostream& os, const emit_marks*) const {
  os.put_markup("</").put_markup(tag::symbol_name(tag).chars()).put_markup(">");
}

void element::emit_content(ostream& os, const emit_marks* marks) const {
  tool::auto_state<bool> escaping(os.escape, tag::parse_model_of(tag) != tag::PARSE_RAW_TEXT);
  for (const tool::handle<node>& c : children) c->emit(os, marks);
}

void text::emit(ostream& os, const emit_marks* marks) const {
  const bool start_here = marks && marks->start.node.ptr() == this;
  const bool end_here = marks && marks->end.node.ptr() == this;
  if (!start_here && !end_here) {
    os.put_text(tool::slice<char16_t>(chars));
    return;
  }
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

} // namespace html
