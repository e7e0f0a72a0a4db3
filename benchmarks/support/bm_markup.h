// Markup text made into a document of a view, for the benchmarks that
// generate their documents.
#pragma once

#include <string>

#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/markup/html_istream.h"
#include "engine/html/markup/html_tree_builder.h"

namespace dravin_bench {

inline tool::handle<html::document> parse_markup(html::view* v, const std::string& text, const char* url) {
  tool::handle<html::document> d = new html::document(tool::string(url), html::tag_id(html::tag::T_HTML));
  d->set_view(v);
  html::istream in(
      tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(text.data()), uint32_t(text.size())),
      tool::ustring(tool::string(url)));
  html::parse_document(v, in, d);
  return d;
}

}  // namespace dravin_bench
