// The stock styles document: made from the built-in master sheet on first
// use, replaced or extended through the engine interface, released at
// shutdown.
#include "engine/html/style/html_master_styles.h"

#include "engine/gool/gool_resources.h"
#include "engine/html/base/html_names.h"
#include "engine/html/css/html_style_parser.h"
#include "engine/html/dom/html_document.h"
#include "engine/tool/tl_ustring.h"
#include "engine/tool/tl_util.h"

namespace html {

const char16_t* const master_sheet_resource = u"styles/master.css";

namespace {

class builtin_media_vars : public media_var_provider {
 public:
  builtin_media_vars() {
    vars[tool::ustring(u"tooltip-animation-supported")] = tool::value(true);
    vars[tool::ustring(u"dropdown-animation-supported")] = tool::value(true);
    vars[tool::ustring(u"menu-animation-supported")] = tool::value(true);
    vars[tool::ustring(u"window-shape")] = tool::value(tool::ustring(u"rectangular"));
  }
  media_var_table& get_media_vars() override { return vars; }
  media_var_table vars;
};

// The stock document keeps its bag on the heap: the thread's master-bag
// slot holds that bag by handle, beyond the document if need be.
class stock_document : public document {
 public:
  explicit stock_document(const tool::string& url) : document(url, tag::T_HTML), bag(new doc_style_bag(0)) {}
  doc_style_bag& get_style_bag() override { return *bag; }
  tool::handle<doc_style_bag> bag;
};

// What every thread's master sheet is made of, under the engine-wide lock:
// the built-in sheet (unless a sheet given through the engine interface
// replaced it), then the texts given or appended since, in order. Each
// change makes a new generation.
struct master_recipe {
  bool builtin = true;
  tool::array<tool::array<uint8_t>> texts;
  uint32_t generation = 1;
};
master_recipe& recipe() {
  static master_recipe* const r = new master_recipe();  // kept for the process's life
  return *r;
}

// A thread's stock document (the master bag's rules, pools and caches are
// written while documents are styled: each thread that styles documents
// has its own) and the recipe's generation it was made from. Released when
// the thread ends.
struct thread_stock {
  tool::handle<document> doc;
  uint32_t generation = 0;
  ~thread_stock() { install(tool::handle<document>()); }
  static void install(const tool::handle<document>& d);
};
thread_local thread_stock stock;

void thread_stock::install(const tool::handle<document>& d) {
  set_master_style_bag(d ? &d->get_style_bag() : nullptr);
  stock.doc = d;
  document::set_stock_styles_doc(d.ptr());
}

// What the bag holds when there is no master sheet at all.
style_bag& empty_bag() {
  thread_local tool::handle<style_bag> b = new style_bag;
  return *b;
}

// Parses UTF-8 text into a document's bag (sorted at the end of the parse).
void parse_into(document* d, tool::slice<uint8_t> utf8, const tool::string& url) {
  const tool::ustring text = tool::from_utf8(utf8);
  style_parser p(tool::string(" "), text.chars(), d, url, 1);
  p.parse(tool::slice<char16_t>(), false, nullptr);
}

tool::handle<document> new_stock_document(const tool::string& url, bool with_media) {
  tool::handle<document> d = new stock_document(url);
  if (with_media) d->media_vars = default_media_vars();
  return d;
}

// The calling thread's stock document, made afresh from the recipe when a
// change made a new generation since; null when there is no sheet at all.
document* current_stock_document() {
  bool builtin = true;
  tool::array<tool::array<uint8_t>> texts;
  uint32_t generation = 0;
  {
    tool::mutex_guard guard(&tool::global_mutex());
    const master_recipe& r = recipe();
    if (stock.generation == r.generation) return stock.doc;
    builtin = r.builtin;
    texts = r.texts;
    generation = r.generation;
  }
  tool::handle<document> made;
  const tool::slice<uint8_t> bytes = builtin ? gool::builtin_resource(master_sheet_resource) : tool::slice<uint8_t>();
  if (bytes.length) {
    made = new_stock_document(tool::string("dravin:") + tool::string(tool::ustring(master_sheet_resource)), true);
    parse_into(made, bytes, made->get_url().src);
  }
  const tool::string url("dravin:master.css");
  for (const tool::array<uint8_t>& text : texts) {
    // The replacing text (or the first appended one, without a built-in
    // sheet) starts the document.
    if (!made) made = new_stock_document(url, builtin);
    parse_into(made, text, url);
  }
  thread_stock::install(made);
  stock.generation = generation;
  return made;
}

}  // namespace

media_var_provider* default_media_vars() {
  static builtin_media_vars vars;
  return &vars;
}

style_bag* stock_style_bag() {
  document* d = current_stock_document();
  return d ? &d->get_style_bag() : &empty_bag();
}

void set_master_css(tool::slice<uint8_t> utf8, bool append) {
  tool::mutex_guard guard(&tool::global_mutex());
  master_recipe& r = recipe();
  if (!append) {
    r.builtin = false;
    r.texts.clear();
  }
  r.texts.push(tool::array<uint8_t>(utf8));
  ++r.generation;
}

void purge_stock_style_pools() {
  style_bag* bag = stock.doc ? &stock.doc->get_style_bag() : nullptr;
  if (!bag) return;
  tool::array<style_bag*> pending;
  pending.push(bag);
  // The sets nest as the sheet wrote them; the guard bounds a bag that
  // would hold itself.
  for (int guard = 0; pending.size() && guard < 100000; ++guard) {
    style_bag* b = pending.pop();
    b->pool.purge();
    for (const tool::handle<style_bag>& set : b->sets.values())
      if (set) pending.push(set.ptr());
  }
}

void release_stock_styles() {
  {
    tool::mutex_guard guard(&tool::global_mutex());
    // Back to the built-in sheet; the other threads build theirs again
    // when they next ask.
    master_recipe& r = recipe();
    r.builtin = true;
    r.texts.clear();
    ++r.generation;
  }
  stock.generation = 0;
  thread_stock::install(tool::handle<document>());
}

}  // namespace html
