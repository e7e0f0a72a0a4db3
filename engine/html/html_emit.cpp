#include "engine/html/html_emit.h"

#include "engine/gool/gool_names.h"
#include "engine/html/html_element.h"
#include "engine/html/html_text.h"

namespace html {

namespace {

// Symbols past this are looked up on every use rather than remembered.
constexpr int memo_limit = 4096;

void remember_tag(ostream& os, tag_id t) {
  const int n = t.val();
  if (n < 0 || n >= memo_limit) return;
  if (n >= os.tag_models.size()) {
    os.tag_models.size(n + 1, -1);
    os.tag_names.size(n + 1);
  }
  if (os.tag_models[n] >= 0) return;
  os.tag_names[n] = tag::symbol_name(t);
  os.tag_models[n] = tag::parse_model_of(t);
}

// The names are written from where the stream keeps them, so that no
// string is copied (and its count touched) per element.
void put_tag_name(ostream& os, tag_id t) {
  remember_tag(os, t);
  const int n = t.val();
  if (n >= 0 && n < os.tag_models.size()) os.put_markup(os.tag_names[n].chars());
  else os.put_markup(tag::symbol_name(t).chars());
}

int parse_model_in(ostream& os, tag_id t) {
  remember_tag(os, t);
  const int n = t.val();
  return n >= 0 && n < os.tag_models.size() ? os.tag_models[n] : tag::parse_model_of(t);
}

void put_attribute_name(ostream& os, int name) {
  if (name < 0 || name >= memo_limit) {
    os.put_markup(gool::symbol_name(name).chars());
    return;
  }
  if (name >= os.attribute_names.size()) os.attribute_names.size(name + 1);
  tool::string& held = os.attribute_names[name];
  if (!held.length()) held = gool::symbol_name(name);
  os.put_markup(held.chars());
}

} // namespace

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
  os.put_markup("<");
  put_tag_name(os, tag);
  tool::auto_state<bool> escaping(os.escape, true);
  for (const attribute_bag::item& a : attributes.items) {
    os.put_markup(" ");
    put_attribute_name(os, a.name.val());
    if (a.value.length()) os.put_markup("=\"").put_text(a.value.chars()).put_markup("\"");
  }
  if (parse_model_in(os, tag) == tag::PARSE_EMPTY) {
    os.put_markup("/>");
    return false;
  }
  os.put_markup(">");
  return true;
}

void element::emit_end_tag(ostream& os, const emit_marks*) const {
  os.put_markup("</");
  put_tag_name(os, tag);
  os.put_markup(">");
}

void element::emit_content(ostream& os, const emit_marks* marks) const {
  tool::auto_state<bool> escaping(os.escape, parse_model_in(os, tag) != tag::PARSE_RAW_TEXT);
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
