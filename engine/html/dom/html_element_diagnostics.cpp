// The element's diagnostic lines: one line naming an element (tag, numbered
// index, id and class) for the debug output and the style trace, and the
// chain of its ancestors for a dump.
#include "engine/html/base/html_debug.h"
#include "engine/html/dom/html_element.h"
#include "engine/tool/tl_debug_output.h"

namespace html {

// --- diagnostics -------------------------------------------------------------------------------
tool::string element::debug_text(const char* prefix) const {
  tool::string line =
      tool::string::format("%s <%s[%d]", prefix ? prefix : "", node_name().c_str(), numbered_element_index());
  const tool::string id(attributes.get(ATTR_ID));
  if (id.length()) line += tool::string::format(" #%s", id.c_str()).chars();
  const tool::string cls(attributes.get(ATTR_CLASS));
  if (cls.length()) line += tool::string::format(" .%s", cls.c_str()).chars();
  line += tool::make_slice(">");
  return line;
}

void element::debug_print(const char* prefix) const { tool::debug_printf("%s\n", debug_text(prefix).c_str()); }

void element::debug_trace(const char* text) const { debug_printf(DEBUG_STYLES, 1, "%s\n", debug_text(text).c_str()); }

void element::dump(const char* prefix) const {
  if (prefix && *prefix) tool::debug_printf("\n%s %p", prefix, static_cast<const void*>(this));
  // The chain of ancestors below the document, from the top down.
  tool::array<const element*> chain;
  for (const element* e = this; e; e = e->parent_element()) {
    chain.push(e);
    const element* p = e->parent_element();
    if (!p || p->is_document()) break;
  }
  for (int i = chain.size() - 1; i >= 0; --i) {
    const element* e = chain[i];
    tool::debug_printf(" <%s", e->node_name().c_str());
    const tool::string id(e->attributes.get(ATTR_ID));
    if (id.length()) tool::debug_printf("#%s", id.c_str());
    const tool::string cls(e->attributes.get(ATTR_CLASS));
    if (cls.length()) tool::debug_printf(".%s", cls.c_str());
    tool::debug_printf(">");
  }
}

}  // namespace html
