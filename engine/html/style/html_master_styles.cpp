// The stock styles document: made from the built-in master sheet on first
// use, replaced or extended through the engine interface, released at
// shutdown.
#include "engine/html/style/html_master_styles.h"

#include <atomic>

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

// The stock document keeps its bag on the heap: the process's master-bag
// registry holds that bag by handle, beyond the document if need be.
class stock_document : public document {
 public:
  explicit stock_document(const tool::string& url) : document(url, tag::T_HTML), bag(new doc_style_bag(0)) {}
  doc_style_bag& get_style_bag() override { return *bag; }
  tool::handle<doc_style_bag> bag;
};

// Kept for the process's life: the master-bag registry may let go of the
// document's bag at exit after this slot's destructor would have run.
tool::handle<document>& stock_doc() {
  static tool::handle<document>* const d = new tool::handle<document>();
  return *d;
}

// What the bag holds when there is no master sheet at all.
style_bag& empty_bag() {
  static tool::handle<style_bag> b = new style_bag;
  return *b;
}

// Parses UTF-8 text into a document's bag (sorted at the end of the parse).
void parse_into(document* d, tool::slice<uint8_t> utf8, const tool::string& url) {
  const tool::ustring text = tool::from_utf8(utf8);
  style_parser p(tool::string(" "), text.chars(), d, url, 1);
  p.parse(tool::slice<char16_t>(), false, nullptr);
}

// The stock document's bag once its sheet is parsed, read without the
// lock: the bag lives as long as its document stays installed, and a
// reader got no more from the lock than this pointer (it reads the bag
// after letting go). Null while a sheet is parsed into it and until the
// first document is made, when readers take the lock and wait.
std::atomic<style_bag*> parsed_bag{nullptr};

// Under the lock: lets readers take the stock bag without it.
void publish() {
  const tool::handle<document>& d = stock_doc();
  parsed_bag.store(d ? &d->get_style_bag() : nullptr, std::memory_order_release);
}

// Makes a document the stock one and its bag the process's master bag.
void install(const tool::handle<document>& d) {
  parsed_bag.store(nullptr, std::memory_order_release);
  set_master_style_bag(d ? &d->get_style_bag() : nullptr);
  stock_doc() = d;
  document::set_stock_styles_doc(d.ptr());
}

tool::handle<document> new_stock_document(const tool::string& url, bool with_media) {
  tool::handle<document> d = new stock_document(url);
  if (with_media) d->media_vars = default_media_vars();
  return d;
}

// Under the lock: the stock document, made from the built-in sheet when
// there is none.
document* ensure_stock_document() {
  tool::handle<document>& d = stock_doc();
  if (d) return d;
  const tool::slice<uint8_t> bytes = gool::builtin_resource(master_sheet_resource);
  if (!bytes.length) return nullptr;
  tool::handle<document> made =
      new_stock_document(tool::string("dravin:") + tool::string(tool::ustring(master_sheet_resource)), true);
  install(made);
  parse_into(made, bytes, made->get_url().src);
  publish();
  return made;
}

}  // namespace

media_var_provider* default_media_vars() {
  static builtin_media_vars vars;
  return &vars;
}

style_bag* stock_style_bag() {
  if (style_bag* bag = parsed_bag.load(std::memory_order_acquire)) return bag;
  tool::mutex_guard guard(&tool::global_mutex());
  document* d = ensure_stock_document();
  return d ? &d->get_style_bag() : &empty_bag();
}

void set_master_css(tool::slice<uint8_t> utf8, bool append) {
  tool::mutex_guard guard(&tool::global_mutex());
  const tool::string url("dravin:master.css");
  if (append) {
    document* stock_styles_doc = ensure_stock_document();
    if (!TOOL_ASSERT(stock_styles_doc)) {
      // No built-in sheet: the appended text starts one.
      install(new_stock_document(url, true));
      stock_styles_doc = stock_doc();
    }
    parsed_bag.store(nullptr, std::memory_order_release);
    parse_into(stock_styles_doc, utf8, url);
    publish();
    return;
  }
  tool::handle<document> d = new_stock_document(url, false);
  parse_into(d, utf8, url);
  install(d);
  publish();
}

void purge_stock_style_pools() {
  style_bag* bag = parsed_bag.load(std::memory_order_acquire);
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
  tool::mutex_guard guard(&tool::global_mutex());
  install(tool::handle<document>());
}

}  // namespace html
