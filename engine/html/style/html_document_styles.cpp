// How a document takes in style sheets: STYLE and LINK elements met while
// markup is built, sheets loaded by URL for named style sets, sheets that
// arrive later, the language filter, and which attribute changes need a
// restyle.
//
// An inline sheet is known by the document URL, "#" and its line, and by
// the element's sequential id, so that two STYLE elements on one line (a
// minified page) are two sheets; an external one by its resolved URL. A
// sheet already in the bag is not taken twice.
#include <vector>

#include "engine/gool/gool_names.h"
#include "engine/html/base/html_debug.h"
#include "engine/html/css/html_sheet_encoding.h"
#include "engine/html/css/html_style_parser.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element_extras.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/resources/html_request.h"
#include "engine/html/resources/html_url.h"
#include "engine/html/style/html_first_style_wait.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_ustring.h"

namespace html {

tool::string sequential_id_text(int32_t counter) {
  // Five digits of 64 values each: every counter a document can reach.
  char text[5];
  uint32_t n = counter < 0 ? 0u : uint32_t(counter);
  for (int i = 4; i >= 0; --i) {
    text[i] = char(0x30 + (n & 63));
    n >>= 6;
  }
  return tool::string(text, 5u);
}

bool document::has_style_sheet(const html::style_bag& bag, const tool::string& url) {
  for (const html::style_bag::sheet& s : bag.sheets)
    if (s.url == url) return true;
  return false;
}

html::style_bag* document::find_style_set(const tool::string& name) {
  if (name == "none") return nullptr;
  if (tool::handle<html::style_bag> set = styles.find_set(name)) return set;
  html::style_bag* master = master_style_bag();
  return master ? master->find_set(name).ptr() : nullptr;
}

void document::process_style_element(element* e) {
  if (is_synthetic_root() || !styles_enabled) return;
  if (e->query_behaviors()) {
    // No content of its own: the sheet its URL names, unless disabled.
    const int url_attr = e->tag.val() == tag::T_STYLE ? ATTR_SRC : e->tag.val() == tag::T_LINK ? ATTR_HREF : 0;
    if (url_attr && e->attributes.get(symbol_v(url_attr)).length() && !e->attributes.exists(symbol_v(ATTR_DISABLED)))
      add_style_sheet(e, tool::slice<char16_t>());
    return;
  }
  // Only a first child that is text is the sheet's text.
  node* first = e->first_child();
  if (first && first->is_text() && !first->is_comment()) add_style_sheet(e, static_cast<html::text*>(first)->chars);
}

namespace {

// Whether a "forlang" list (pieces split at ";" and ",") names the language.
bool forlang_takes(const tool::ustring& forlang, const tool::ustring& lang) {
  tool::slice<char16_t> rest = forlang.chars();
  while (rest.length) {
    uint32_t n = 0;
    while (n < rest.length && rest[n] != ';' && rest[n] != ',') ++n;
    const tool::slice<char16_t> piece = tool::trim(rest(0, int(n)));
    if (tool::equal_ignore_case(piece, lang.chars())) return true;
    rest.prune(n < rest.length ? n + 1 : n, 0);
  }
  return false;
}

// Parses a sheet's text into the document's bag and records it.
void take_sheet(document* d, const tool::string& order_key, tool::slice<char16_t> text, const tool::string& base_url,
                const tool::string& sheet_key, int32_t line, tool::slice<char16_t> media) {
  catch_up_document_styles(d);
  style_parser p(order_key, text, d, base_url, line);
  p.parse(media, false, nullptr);
  d->styles.sheets.push(style_bag::sheet{sheet_key, tool::handle<tool::resource>()});
}

}  // namespace

bool document::add_style_sheet(element* e, tool::slice<char16_t> text) {
  html::view* v = get_view();
  if (!v || !styles_enabled) return false;
  tool::string id(sequential_id_of(e));
  if (!id.length()) {
    ++style_counter;
    id = sequential_id_text(style_counter);
    add_sequential_id(e, id);
  }
  const tool::int_v given_line = line_no_of(e);
  int32_t line = given_line.is_defined() ? given_line.val() : 1;
  const tool::string doc_url = get_url().src;
  const int url_attr = e->tag.val() == tag::T_LINK ? ATTR_HREF : ATTR_SRC;
  tool::string url = resolve_url(tool::to_utf8(e->attributes.get(symbol_v(url_attr))).chars(), doc_url.chars());

  const tool::ustring forlang = e->attributes.get(symbol_v(ATTR_FORLANG));
  const tool::ustring lang = e->get_lang();
  if (forlang.length() && lang.length() && !forlang_takes(forlang, lang)) {
    debug_printf(2, 1, "style declaration skipped, language %S mismatch %S at (%s(%d))\n", lang.c_str(),
                 forlang.c_str(), doc_url.c_str(), line);
    return true;
  }
  const tool::ustring media = e->attributes.get(symbol_v(ATTR_MEDIA));

  if (!url.length()) {
    const tool::string base = tool::string::format("%s#%d", doc_url.c_str(), line);
    const tool::string key = base + tool::make_slice(" ") + id;
    if (has_style_sheet(styles, key)) return false;
    take_sheet(this, id, text, base, key, line, media.chars());
  } else {
    if (has_style_sheet(styles, url)) return false;
    tool::handle<html::request> rq = new html::request(url, REQUEST_STYLE);
    rq->sequential_id = id;
    rq->doc = this;
    rq->dst = this;
    if (!load_now(rq, v, false) || !rq->data.size()) return false;
    const tool::string charset = tool::to_utf8(e->attributes.get(gool::symbol_of("charset")));
    const tool::ustring loaded = decode_style_sheet(rq->data, charset.chars());
    take_sheet(this, id, loaded.chars(), url, url, 1, media.chars());
  }
  v->refresh(this, true);
  return true;
}

bool document::load_style_sheet(const tool::string& url) {
  html::view* v = get_view();
  if (!v || !styles_enabled) return false;
  if (has_style_sheet(styles, url)) return false;
  tool::handle<html::request> rq = new html::request(url, REQUEST_STYLE);
  rq->sequential_id = tool::string("z");
  rq->doc = this;
  rq->dst = this;
  if (!load_now(rq, v, false) || !rq->data.size()) return false;
  const tool::ustring text = decode_style_sheet(rq->data);
  take_sheet(this, rq->sequential_id, text.chars(), url, url, 1, tool::slice<char16_t>());
  return true;
}

void document::on_style_arrived(html::view* v, html::request* rq) {
  // a sheet cut short by its document's close is no sheet
  if (!rq->data.size() || rq->ended_by_abort()) return;
  const tool::ustring text = decode_style_sheet(rq->data);
  take_sheet(this, rq->sequential_id, text.chars(), rq->url, rq->url, 1, tool::slice<char16_t>());
  drop_layout(v);
  reset_styles_deep();
  prepare_drawing(v);
}

namespace {

// Presentational attributes: the first list restyles the subtree, the
// second the element (unless a sheet's dependency reaches further).
struct presentational_lists {
  tool::array<int> subtree, self;
  presentational_lists() {
    for (const char* n :
         {"class",       "style",     "src",       "lang",        "vspace",  "hspace", "border",  "cellpadding",
          "cellspacing", "fixedrows", "fixedcols", "fixedlayout", "align",   "valign", "novalue", "placeholder",
          "nowrap",      "dir",       "expanded",  "collapsed",   "visible", "hidden", "theme"})
      subtree.push(gool::symbol_of(n).val());
    for (const char* n : {"id",
                          "background",
                          "bgcolor",
                          "bordercolor",
                          "color",
                          "fill",
                          "fill-opacity",
                          "fill-rule",
                          "stroke",
                          "stroke-width",
                          "stroke-linecap",
                          "stroke-linejoin",
                          "stroke-miterlimit",
                          "stroke-dasharray",
                          "stroke-dashoffset",
                          "stroke-opacity",
                          "stop-color",
                          "stop-opacity",
                          "gradienttransform",
                          "transform"})
      self.push(gool::symbol_of(n).val());
    for (const tool::array<int>* list : {&subtree, &self})
      for (int symbol : *list) {
        if (symbol < 0) continue;
        if (size_t(symbol) >= either.size()) either.resize(size_t(symbol) + 1, false);
        either[size_t(symbol)] = true;
      }
  }
  // Both lists by symbol: every attribute change asks whether its name is
  // on either, which a search of the lists made a cost of each change.
  std::vector<bool> either;
  bool holds(int symbol) const { return symbol >= 0 && size_t(symbol) < either.size() && either[size_t(symbol)]; }
};

const presentational_lists& presentational() {
  static const presentational_lists lists;
  return lists;
}

}  // namespace

bool element::is_presentational_attribute(symbol_v name) {
  const int symbol = name.val();
  if (symbol == ATTR_CLASS || symbol == ATTR_ID) return false;
  return presentational().holds(symbol);
}

bool element::classify_attribute_change(symbol_v name, bool& restyle_descendants) {
  const presentational_lists& lists = presentational();
  restyle_descendants = false;
  bool result = false;
  const int symbol = name.val();
  if (document* d = get_document()) {
    bool reach = false;
    html::style_bag* master = master_style_bag();
    if (d->styles.attribute_dependency(symbol, reach) || (master && master->attribute_dependency(symbol, reach))) {
      restyle_descendants = reach;
      result = true;
    }
  }
  if (lists.subtree.get_index(symbol) >= 0) {
    restyle_descendants = true;
    return true;
  }
  if (lists.self.get_index(symbol) >= 0) return true;
  // Otherwise the first behavior that knows the attribute decides.
  for (ctl* b = behaviors; b && !result; b = b->next) {
    bool affects = false;
    if (b->style_depends_on(this, gool::symbol(symbol), affects)) {
      result = affects;
      break;
    }
  }
  return result;
}

}  // namespace html
