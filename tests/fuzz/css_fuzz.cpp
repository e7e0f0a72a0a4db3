// Fuzz target of the CSS reader: the input, read as UTF-8 (or UTF-16 when
// it starts with a byte-order mark), is parsed as a style sheet (also under
// the media text of its first line), as an inline style, as a selector list
// and as one value. Every outcome must be rules, values and diagnostics.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/html/base/html_names.h"
#include "engine/html/css/html_css_values.h"
#include "engine/html/css/html_style_parser.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/tool/tl_assert.h"
#include "engine/tool/tl_debug_output.h"
#include "engine/tool/tl_ustring.h"
#include "tests/support/fuzz_checks.h"
#include "tests/support/fuzz_text.h"

namespace {

void setup() {
  // The only checks hostile text may trip are the documented "false"
  // reports (a name the registries cannot take, a constant list beyond its
  // bound, the span-class vocabulary full).
  dravin_test::fuzz_checks();
  html::names_and_styles_init(true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (setup(), true);
  (void)ready;
  const tool::ustring text = dravin_test::fuzz_text(data, size);
  const tool::slice<char16_t> all = text.chars();

  tool::handle<html::document> doc =
      new html::document(tool::string("file:///fuzz/index.htm"), html::tag_id(html::tag::T_HTML));
  html::parse_style_sheet_text(tool::string(), all, doc, tool::string("file:///fuzz/a.css"), tool::slice<char16_t>());
  const int newline = all.index_of(u'\n');
  if (newline > 0) {
    html::parse_style_sheet_text(tool::string("z"), all(newline + 1, int(all.length)), doc,
                                 tool::string("file:///fuzz/b.css"), all(0, newline));
  }

  tool::handle<html::style_prop_list> inline_style = new html::style_prop_list;
  html::parse_inline_style(doc, inline_style, all);

  html::selector_source s(all, tool::string("fuzz"), 1);
  tool::array<tool::handle<html::style_def>> selectors;
  html::parse_selector_list(nullptr, s, selectors);

  tool::value v;
  html::value_from_text(doc, all, v);
  doc->release_context(nullptr);
  return 0;
}
