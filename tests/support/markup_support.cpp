/*
 * Turns markup bytes into a document and a tree back into text, and captures debug output while a
 * diagnostics object lives. The parse helper chains the two steps below it: new_document sets up
 * names and styles and builds the document, then parse_into feeds it the bytes through an input
 * stream. The markup writers use the engine's own emitter, while the dumps walk the tree here, so
 * they can show marks the emitter leaves out. The debug output hook is shared by the whole
 * process.
 */
#include "tests/support/markup_support.h"

#include "engine/gool/gool_names.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/markup/html_emit.h"
#include "engine/html/markup/html_istream.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/tool/tl_ustring.h"

namespace dravin_test {

namespace {

// The hook's param is the diagnostics object that registered itself, so the cast holds only for
// that registration.
void record(void* param, uint32_t, uint32_t, const char16_t* text, uint32_t length) {
  static_cast<diagnostics*>(param)->lines.push_back(tool::to_utf8(tool::slice<char16_t>(text, length)).c_str());
}

std::string utf8(tool::slice<char16_t> s) { return tool::to_utf8(s).c_str(); }

void dump_into(const html::node* n, std::string& out) {
  if (n->is_comment()) {
    out += "<!--" + utf8(static_cast<const html::text*>(n)->get_text().chars()) + "-->";
    return;
  }
  if (n->is_text()) {
    out += "\"" + utf8(static_cast<const html::text*>(n)->get_text().chars()) + "\"";
    return;
  }
  // A node that is neither comment, text nor element adds nothing to the dump.
  if (!n->is_element()) return;
  const html::element* e = static_cast<const html::element*>(n);
  const std::string name = html::tag::symbol_name(e->tag).c_str();
  out += "<" + name;
  if (e->has_state(html::STATE_SYNTHETIC) || e->is_synthetic()) out += "*";
  for (const html::attribute_bag::item& a : e->attributes.items)
    out += " " + std::string(gool::symbol_name(a.name.val()).c_str()) + "=\"" + utf8(a.value.chars()) + "\"";
  out += ">";
  for (const tool::handle<html::node>& c : e->children) dump_into(c, out);
  out += "</" + name + ">";
}

}  // namespace

diagnostics::diagnostics() {
  // The former hook is saved before it is replaced and put back by the destructor, so nested
  // recorders must end in reverse order of their creation.
  previous_ = tool::get_debug_output(&previous_param_);
  tool::set_debug_output(this, record);
}

diagnostics::~diagnostics() { tool::set_debug_output(previous_param_, previous_); }

std::string diagnostics::text() const {
  std::string s;
  for (const std::string& l : lines) s += l;
  return s;
}

tool::handle<html::document> new_document(const std::string& url, bool svg) {
  html::names_and_styles_init(true);
  if (svg) return tool::handle<html::document>(new html::svg_document(tool::string(url.c_str())));
  return tool::handle<html::document>(new html::document(tool::string(url.c_str()), html::tag_id(html::tag::T_HTML)));
}

html::parse_result parse_into(html::document* d, const std::string& bytes, html::view* v) {
  html::istream in(
      tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(bytes.data()), uint32_t(bytes.size())),
      tool::ustring(d->get_url().src));
  return html::parse_document(v, in, d);
}

tool::handle<html::document> parse(const std::string& bytes, html::view* v, const std::string& url) {
  tool::handle<html::document> d = new_document(url);
  // The view is attached before parsing, so the document already has it while its tree is built.
  // The parse result is dropped here; a test that needs it calls new_document and parse_into
  // itself.
  if (v) d->set_view(v);
  parse_into(d, bytes, v);
  return d;
}

std::string outer_markup(const html::node* n) {
  html::ostream_8 os;
  n->emit(os, nullptr);
  return std::string(reinterpret_cast<const char*>(os.bytes.head()), size_t(os.bytes.size()));
}

std::string inner_markup(const html::element* e) {
  html::ostream_8 os;
  e->emit_content(os, nullptr);
  return std::string(reinterpret_cast<const char*>(os.bytes.head()), size_t(os.bytes.size()));
}

std::string dump(const html::node* n) {
  std::string out;
  dump_into(n, out);
  return out;
}

std::string dump_children(const html::element* e) {
  std::string out;
  for (const tool::handle<html::node>& c : e->children) dump_into(c, out);
  return out;
}

}  // namespace dravin_test
