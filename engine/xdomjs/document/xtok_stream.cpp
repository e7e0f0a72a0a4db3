/*
 * Hands out the text of a subtree one unit at a time, asking read_chunk for the next text node
 * whenever the current one is used up, and remembers that node so that positions can be given
 * within it.
 */
#include "engine/xdomjs/document/xtok_stream.h"

#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_text.h"

namespace dvjs {

xtok_stream::xtok_stream(const tool::ustring& name) : tool::instream<char16_t>(name), rest(nullptr, 0) {}

char16_t xtok_stream::get_char() {
  if (rest.length) {
    const tool::slice<char16_t> t = terminator.chars();
    // The length test comes first so that the compared slice stays inside the unread text.
    // Returning before `rest` moves is what leaves the terminator for the tokenizer below.
    if (t.length && rest.length >= t.length && tool::slice<char16_t>(rest.start, t.length) == t) return 0xFFFF;
    const char16_t c = *rest.start;
    ++rest.start;
    --rest.length;
    if (c == u'\n') ++line;
    return c;
  }
  // the end of the text stands after the last character of the last node
  end_index = chunk.size();
  chunk.clear();
  if (!at_end && read_chunk(chunk, node)) {
    rest = tool::slice<char16_t>(chunk.head(), uint32_t(chunk.size()));
    ++line;
    return u'\n';
  }
  rest = tool::slice<char16_t>(nullptr, 0);
  at_end = true;
  return 0;
}

element_xtok_stream::element_xtok_stream(html::node* element) : xtok_stream(tool::ustring()), walker(element) {}

bool element_xtok_stream::read_chunk(tool::array<char16_t>& chars, html::node*& out) {
  tool::handle<html::node> n;
  while (walker.step(n)) {
    if (!n->is_text()) continue;
    html::text* t = static_cast<html::text*>(n.ptr());
    chars = t->chars;
    out = t;
    if (t->marks.size()) {
      if (html::element* block = t->nearest_text_block()) {
        t->marks.clear();
        block->drop_layout(block->get_view());
      }
    }
    return true;
  }
  return false;
}

}  // namespace dvjs
