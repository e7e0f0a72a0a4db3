#include "engine/html/behaviors/editing/html_paste_inert.h"

#include <vector>

#include "engine/gool/gool_names.h"
#include "engine/html/base/html_names.h"
#include "engine/html/css/html_css_values.h"
#include "engine/html/css/html_style_parser.h"
#include "engine/html/css/html_style_prop_list.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/resources/html_url.h"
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

char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

bool same_name(tool::slice<char> name, const char* word) {
  const size_t n = std::char_traits<char>::length(word);
  if (name.length != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (lower(char16_t(uint8_t(name.start[i]))) != char16_t(word[i])) return false;
  return true;
}

bool contains_nocase(tool::slice<char16_t> text, const char* word) {
  const size_t n = std::char_traits<char>::length(word);
  for (size_t i = 0; i + n <= text.length; ++i) {
    size_t k = 0;
    while (k < n && lower(text.start[i + k]) == char16_t(word[k])) ++k;
    if (k == n) return true;
  }
  return false;
}

// The attributes that name a resource an element loads: pictures and their
// candidates, posters, an object's data, a background, a frame's or an
// editor's content style, and a reference of an SVG element ("href" of a
// link is a link's, not a load).
bool names_resource(const element* e, const tool::string& name) {
  static const char* const names[] = {"src",    "srcset", "poster",        "data",      "background",
                                      "lowsrc", "dynsrc", "content-style", "xlink:href"};
  for (const char* n : names)
    if (same_name(name.chars(), n)) return true;
  return e->tag.val() != tag::T_A && same_name(name.chars(), "href");
}

// Whether every URL of the attribute may stay: a candidate list ("srcset")
// is URLs each followed by a descriptor, separated by commas. Tabs and line
// breaks, which readers of URLs skip (a base64 text holds line feeds), are
// skipped here too, so that they hide no scheme; any other control
// character drops the attribute.
bool resource_attribute_stays(const tool::string& name, const tool::ustring& value, const tool::string& base) {
  const bool candidates = same_name(name.chars(), "srcset");
  tool::array<char16_t> text;
  for (char16_t c : value.chars()) {
    if (c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f') {
      if (candidates) text.push(u' ');
      continue;
    }
    if (c < 0x20) return false;
    text.push(c);
  }
  tool::slice<char16_t> rest(text.head(), uint32_t(text.size()));
  if (!candidates) return pasted_resource_allowed(tool::to_utf8(rest).chars(), base.chars());
  while (rest.length) {
    tool::slice<char16_t> candidate = tool::trim(rest.chop(u','));
    if (!candidate.length) continue;
    const tool::slice<char16_t> url = candidate.chop(u' ');
    if (!pasted_resource_allowed(tool::to_utf8(url).chars(), base.chars())) return false;
  }
  return true;
}

bool is_handler_attribute(const tool::string& name) {
  return name.length() > 2 && (name[0] == 'o' || name[0] == 'O') && (name[1] == 'n' || name[1] == 'N');
}

constexpr int code_properties[] = {CSS_BEHAVIOR,  CSS_PROTOTYPE,      CSS_ASPECT,
                                   CSS_STYLE_SET, CSS_STYLE_SET_BASE, CSS_CONTEXT_MENU};

// Whether the declarations may name a property that attaches code or a
// resource: an escape may spell any name, so a backslash is parsed too.
bool may_need_parsing(tool::slice<char16_t> text) {
  for (char16_t c : text)
    if (c == u'\\') return true;
  for (const char* name : {"behavior", "prototype", "aspect", "style-set", "context-menu", "url"})
    if (contains_nocase(text, name)) return true;
  return false;
}

// The text of a "url(...)" written as a string or a function's argument,
// without its quotes; false when the text is none.
bool url_call_text(tool::slice<char16_t> text, tool::ustring& inner) {
  text = tool::trim(text);
  if (text.length < 5 || !contains_nocase(text(0, 4), "url(") || text[text.length - 1] != u')') return false;
  tool::slice<char16_t> in = tool::trim(text(4, int(text.length) - 1));
  if (in.length >= 2 && (in[0] == u'"' || in[0] == u'\'') && in[in.length - 1] == in[0]) in = in(1, int(in.length) - 1);
  inner = tool::ustring(in);
  return true;
}

// Whether a declaration's value names a resource a paste may not load:
// URL values (resolved against the base as they were read), "url()"
// calls and strings (resolved here), anywhere inside lists and functions.
bool names_refused_resource(const tool::value& v, const tool::string& base, int depth = 0) {
  if (depth > 32) return true;
  if (is_url_value(v)) return !pasted_resource_allowed(tool::to_utf8(v.get_string()).chars(), base.chars());
  if (v.is_string()) {
    tool::ustring inner;
    return url_call_text(v.get_string().chars(), inner) &&
           !pasted_resource_allowed(tool::to_utf8(inner).chars(), base.chars());
  }
  if (v.is_array()) {
    for (const tool::value& item : v.get_array()->elements)
      if (names_refused_resource(item, base, depth + 1)) return true;
    return false;
  }
  if (v.is_function() || v.is_map()) {
    const tool::function_value* f = v.is_function() ? v.get_function() : v.get_map();
    if (!f) return false;
    const bool url_call = f->name.length() == 3 && contains_nocase(f->name.chars(), "url");
    for (int i = 0; i < f->params.size(); ++i) {
      const tool::value& item = f->params.value(i);
      if (url_call && item.is_string() &&
          !pasted_resource_allowed(tool::to_utf8(item.get_string()).chars(), base.chars()))
        return true;
      if (names_refused_resource(item, base, depth + 1)) return true;
    }
  }
  return false;
}

// A declaration that stays: it attaches no code and loads nothing a paste
// may not load.
bool declaration_stays(const prop_entry& p, const tool::string& base) {
  return !pasted_style_attaches_code(p.id) && !names_refused_resource(p.value, base);
}

void append_declaration(tool::ustring& out, const prop_entry& e, bool important) {
  out = out + tool::utf8_to_ustring(css_prop_name(e.id).chars()) + tool::make_slice(u": ") + e.value.to_string() +
        (important ? tool::make_slice(u" !important;") : tool::make_slice(u";"));
}

// The "style" attribute without the declarations that attach code or name
// a refused resource; left as it is when it has none. URLs are read
// against the base, as the editor's document will read them.
void make_style_inert(document* d, element* e, const tool::string& base) {
  const tool::ustring* text = e->attributes.value_of(symbol_v(ATTR_STYLE));
  if (!text || !may_need_parsing(text->chars())) return;
  style_prop_list list;
  style_parser(tool::string(), text->chars(), d, base, 1).parse_declarations(&list);
  bool found = false;
  for (const tool::array<prop_entry>* entries : {&list.normal, &list.important})
    for (const prop_entry& p : *entries) found = found || !declaration_stays(p, base);
  if (!found) return;
  tool::ustring kept;
  for (const prop_entry& p : list.normal)
    if (declaration_stays(p, base)) append_declaration(kept, p, false);
  for (const prop_entry& p : list.important)
    if (declaration_stays(p, base)) append_declaration(kept, p, true);
  if (kept.length())
    e->attributes.set(symbol_v(ATTR_STYLE), kept);
  else
    e->attributes.remove(symbol_v(ATTR_STYLE));
}

}  // namespace

bool pasted_resource_allowed(tool::slice<char> reference, tool::slice<char> base) {
  const tool::slice<char> ref = tool::trim(reference);
  if (!ref.length) return true;
  if (ref[0] == '#') return true;
  const tool::string scheme = url_scheme(html::combine_url(base, ref).chars());
  return scheme == "http" || scheme == "https" || scheme == "data";
}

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

void make_paste_inert(element* root, const tool::string& base) {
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
      const tool::string name = gool::symbol_name(gool::symbol(sym));
      if (is_handler_attribute(name) || (names_resource(e, name) && !resource_attribute_stays(name, value, base)))
        e->attributes.remove(symbol_v(sym));
    }
    make_style_inert(d, e, base);
  }
}

}  // namespace behavior
}  // namespace html
