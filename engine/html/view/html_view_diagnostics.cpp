// The view's diagnostics: the ring of the newest messages kept in debug
// mode, and the output chain (a primary sink, else the secondary sink or
// the process debug output) with the traces of element chains.
#include "engine/html/view/html_view.h"

#include "engine/html/base/html_debug.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/view/html_element_highlighter.h"

namespace html {

// --- debug ring --------------------------------------------------------------------------------

void debug_ring::push(uint32_t subsystem, uint32_t severity, tool::slice<char16_t> text) {
  if (!cap) return;
  debug_message& m = items[write];
  m.subsystem = subsystem;
  m.severity = severity;
  m.text = tool::ustring(text);
  write = (write + 1) % cap;
  if (count < cap)
    ++count;
  else
    read = (read + 1) % cap;
}

// --- debug output --------------------------------------------------------------------------------

void view::output_utf8(uint32_t subsystem, uint32_t severity, tool::slice<char> text) {
  const tool::ustring wide(text);
  output(subsystem, severity, wide.chars());
}

void view::output(uint32_t subsystem, uint32_t severity, tool::slice<char16_t> text) {
  if (primary_debug_sink) {
    const tool::handle<view_debug_output> sink = primary_debug_sink;
    sink->output(subsystem, severity, text);
    return;
  }
  default_output(subsystem, severity, text);
  if (is_debug_mode()) message_ring.push(subsystem, severity, text);
}

void view::set_debug_output(view_debug_output* sink) {
  primary_debug_sink = sink;
  if (!sink) return;
  const tool::handle<view_debug_output> held(sink);
  // the ring is emptied first: what the sink writes while it is handed
  // the old messages is not handed to it again
  tool::array<debug_message> waiting;
  for (int i = 0; i < message_ring.size(); ++i) waiting.push(message_ring.at(i));
  message_ring.clear();
  for (const debug_message& m : waiting) held->output(m.subsystem, m.severity, m.text.chars());
}

bool view::highlight_element(element* e) {
  if (!highlighter) highlighter = make_highlighter();
  const tool::handle<element_highlighter> h = highlighter;
  if (const tool::handle<element> marked = h->target.ptr()) {
    refresh(marked, false);
    if (!marked->detach_behavior(this, h)) h->target = nullptr;
  }
  if (!e || e->get_view() != this) return false;
  e->append_behavior(this, h);
  refresh(e, false);
  return true;
}

element* view::highlighted_element() const { return highlighter ? highlighter->target.ptr() : nullptr; }

void view::default_output(uint32_t subsystem, uint32_t severity, tool::slice<char16_t> text) {
  if (secondary_debug_sink) {
    const tool::handle<view_debug_output> sink = secondary_debug_sink;
    sink->output(subsystem, severity, text);
  } else {
    tool::debug_output(subsystem, severity, text.start, text.length);
  }
}

void view::trace_element_chain(const char* caption, element* e) {
  debug_printf(DEBUG_MARKUP, 2, "%s\n", caption ? caption : "");
  bool first = true;
  for (element* p = e; p; p = p->parent_element()) {
    debug_printf(DEBUG_MARKUP, 2, "\t%s<%s", first ? "" : "in ", p->node_name().c_str());
    const tool::ustring id = p->get_id_attr();
    if (id.length()) debug_printf(DEBUG_MARKUP, 2, "#%S", id.c_str());
    const tool::ustring cls = p->get_class_attr();
    if (cls.length()) debug_printf(DEBUG_MARKUP, 2, ".%S", cls.c_str());
    debug_printf(DEBUG_MARKUP, 2, ">");
    first = false;
    if (p->is_document()) break;
  }
}

}  // namespace html
