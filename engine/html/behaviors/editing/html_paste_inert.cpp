#include "engine/html/behaviors/editing/html_paste_inert.h"

#include <vector>

#include "engine/gool/gool_names.h"
#include "engine/html/base/html_names.h"
#include "engine/html/css/html_style_parser.h"
#include "engine/html/css/html_style_prop_list.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/tool/tl_ustring.h"

namespace html {
namespace behavior {

namespace {

// What becomes of an element a paste carries.
enum class pasted_fate { kept, dropped, unwrapped };

// By tag id; a tag added at run time by name ("embed", "applet", or a
// script under another namespace). Frames, frame sets, objects, their
// parameters, embeds and applets go and their content stays in their
// place: the parser holds no content of its own for the void ones, so what
// it put in them is the markup that followed, and an object's content is
// the fallback a reader sees in place of the object. Scripts, sheets,
// inline frames (whose content is text no reader sees), includes and
// script components go with their content.
pasted_fate fate_of(const element* e) {
  switch (e->tag.val()) {
    case tag::T_SCRIPT:
    case tag::T_STYLE:
    case tag::T_LINK:
    case tag::T_IFRAME:
    case tag::T_INCLUDE:
    case tag::T_REACTOR:
    case tag::T_COMPONENT: return pasted_fate::dropped;
    case tag::T_FRAME:
    case tag::T_FRAMESET:
    case tag::T_OBJECT:
    case tag::T_PARAM: return pasted_fate::unwrapped;
    default: break;
  }
  if (e->tag.val() < tag::start_up_count) return pasted_fate::kept;
  const tool::string name = tag::symbol_name(e->tag);
  if (name == tool::string("script")) return pasted_fate::dropped;
  if (name == tool::string("embed") || name == tool::string("applet")) return pasted_fate::unwrapped;
  return pasted_fate::kept;
}

// The element goes; its children take its place, in order.
void unwrap(element* e) {
  element* parent = e->parent_element();
  const tool::array<tool::handle<node>> kids = e->children.copy();
  for (const tool::handle<node>& k : kids) k->detach(true, nullptr);
  if (parent && kids.size())
    parent->insert_children(e->index() + 1, tool::slice<tool::handle<node>>(kids.head(), uint32_t(kids.size())),
                            nullptr);
  e->detach(true, nullptr);
}

bool is_handler_attribute(const tool::string& name) {
  return name.length() > 2 && (name[0] == 'o' || name[0] == 'O') && (name[1] == 'n' || name[1] == 'N');
}

constexpr int code_properties[] = {CSS_BEHAVIOR,  CSS_PROTOTYPE,      CSS_ASPECT,
                                   CSS_STYLE_SET, CSS_STYLE_SET_BASE, CSS_CONTEXT_MENU};

char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

bool contains_nocase(tool::slice<char16_t> text, const char* word) {
  const size_t n = std::char_traits<char>::length(word);
  for (size_t i = 0; i + n <= text.length; ++i) {
    size_t k = 0;
    while (k < n && lower(text.start[i + k]) == char16_t(word[k])) ++k;
    if (k == n) return true;
  }
  return false;
}

// Whether the declarations may name a property that attaches code: an
// escape may spell any name, so a backslash is parsed too.
bool may_attach_code(tool::slice<char16_t> text) {
  for (char16_t c : text)
    if (c == u'\\') return true;
  for (const char* name : {"behavior", "prototype", "aspect", "style-set", "context-menu"})
    if (contains_nocase(text, name)) return true;
  return false;
}

void append_declaration(tool::ustring& out, const prop_entry& e, bool important) {
  out = out + tool::utf8_to_ustring(css_prop_name(e.id).chars()) + tool::make_slice(u": ") + e.value.to_string() +
        (important ? tool::make_slice(u" !important;") : tool::make_slice(u";"));
}

// The "style" attribute without the declarations that attach code; left
// as it is when it has none.
void make_style_inert(document* d, element* e) {
  const tool::ustring* text = e->attributes.value_of(symbol_v(ATTR_STYLE));
  if (!text || !may_attach_code(text->chars())) return;
  style_prop_list list;
  parse_inline_style(d, &list, text->chars());
  bool found = false;
  for (const tool::array<prop_entry>* entries : {&list.normal, &list.important})
    for (const prop_entry& p : *entries) found = found || pasted_style_attaches_code(p.id);
  if (!found) return;
  tool::ustring kept;
  for (const prop_entry& p : list.normal)
    if (!pasted_style_attaches_code(p.id)) append_declaration(kept, p, false);
  for (const prop_entry& p : list.important)
    if (!pasted_style_attaches_code(p.id)) append_declaration(kept, p, true);
  if (kept.length())
    e->attributes.set(symbol_v(ATTR_STYLE), kept);
  else
    e->attributes.remove(symbol_v(ATTR_STYLE));
}

}  // namespace

bool pasted_style_attaches_code(int property_id) {
  for (int id : code_properties)
    if (property_id == id) return true;
  if (property_id < css_prop_start_up_count) return false;
  // A name the registry did not know was added as it was written: one that
  // differs from a property's only in case is taken for it.
  tool::string name;
  for (char c : css_prop_name(property_id).chars()) name += c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
  for (int id : code_properties)
    if (name == css_prop_name(id)) return true;
  return false;
}

void make_paste_inert(element* root) {
  document* d = root->is_document() ? static_cast<document*>(root) : root->get_document();
  // Every element is visited before anything is dropped: a dropped element
  // takes its subtree along, held here until the walk is over.
  std::vector<tool::handle<element>> elements;
  std::vector<element*> pending{root};
  while (!pending.empty()) {
    element* e = pending.back();
    pending.pop_back();
    if (e != root) elements.push_back(e);
    for (int i = e->children.size() - 1; i >= 0; --i)
      if (e->children[i]->is_element()) pending.push_back(static_cast<element*>(e->children[i].ptr()));
  }
  for (const tool::handle<element>& e : elements) {
    const pasted_fate fate = fate_of(e);
    if (fate == pasted_fate::dropped) {
      e->detach(true, nullptr);
      continue;
    }
    if (fate == pasted_fate::unwrapped) {
      unwrap(e);
      continue;
    }
    for (int i = e->attributes.size() - 1; i >= 0; --i) {
      int sym = 0;
      tool::ustring value;
      e->attributes.pair_at(i, sym, value);
      if (is_handler_attribute(gool::symbol_name(gool::symbol(sym)))) e->attributes.remove(symbol_v(sym));
    }
    make_style_inert(d, e);
  }
}

}  // namespace behavior
}  // namespace html
