/*
 * Sets up a parsed page behind a window so that tests can call the C table with real handles, and
 * takes it down again. The receivers end each call's text with "|", which markup_of relies on.
 */
#include "tests/support/api_fixture.h"

#include "engine/html/css/html_selector_query.h"
#include "engine/tool/shandles/tl_safe_handles.h"
#include "engine/tool/tl_ustring.h"
#include "tests/support/markup_support.h"

namespace dravin_test {

// The function-local static runs sh::init on the first call only; later pages share the table.
void ensure_handle_table() {
  static const bool made = sh::init();
  (void)made;
}

api_page::api_page(const std::string& markup, const std::string& url) : api(api_get_table()) {
  ensure_handle_table();
  v = new test_view();
  d = parse(markup, v, url);
  v->set_doc(d);
  w = reinterpret_cast<DV_HWINDOW>(v->attach_window());
}

api_page::~api_page() {
  // The window goes while the view still has its document; the handles v and d are released after
  // this body.
  v->destroy_window();
  v->set_doc(nullptr);
}

DV_HELEMENT api_page::root() { return html::handle_of(d); }

DV_HELEMENT api_page::find(const char* selector) {
  const tool::ustring sel = tool::utf8_to_ustring(tool::make_slice(selector));
  html::element* e = html::find_first(nullptr, d, sel.chars(), false, true);
  return html::handle_of(e);
}

html::element* api_page::element(DV_HELEMENT h) {
  html::node* n = sh::shandle<html::node>::resolve(h);
  // A handle may name a node that is no element, so the kind is checked before the cast.
  return n && n->is_element() ? static_cast<html::element*>(n) : nullptr;
}

void narrow_into(const char* chars, uint32_t count, void* param) {
  auto* s = static_cast<std::string*>(param);
  s->append(chars, count);
  s->append("|");
}

void bytes_into(const uint8_t* bytes, uint32_t count, void* param) {
  narrow_into(reinterpret_cast<const char*>(bytes), count, param);
}

void wide_into(const dv_wchar* chars, uint32_t count, void* param) {
  auto* s = static_cast<std::u16string*>(param);
  s->append(chars, count);
  s->append(u"|");
}

std::string utf8(const std::u16string& s) {
  // Building from c_str() ends the result at the first NUL character.
  return tool::to_utf8(tool::slice<char16_t>(s.data(), uint32_t(s.size()))).c_str();
}

std::string markup_of(api_page& p, DV_HELEMENT e, bool outer) {
  std::string html;
  p.api->api_get_element_html(e, outer ? 1 : 0, bytes_into, &html);
  // Drops the one "|" of a single receiver call: "<b>x</b>|" becomes "<b>x</b>".
  return html.empty() ? html : html.substr(0, html.size() - 1);
}

}  // namespace dravin_test
