// Test support for the markup tests: parsing a text into a document, the
// markup a node writes, a one-line dump of a tree that also shows what the
// markup hides, and a recorder of the diagnostics the engine writes.
#pragma once

#include <string>
#include <vector>

#include "engine/html/dom/html_document.h"
#include "engine/html/markup/html_tree_builder.h"
#include "engine/tool/tl_debug_output.h"

namespace dravin_test {

// Collects what goes to the host's debug output while it is in scope, one
// string per call (UTF-8), and silences it.
class diagnostics {
 public:
  diagnostics();
  ~diagnostics();
  diagnostics(const diagnostics&) = delete;
  diagnostics& operator=(const diagnostics&) = delete;

  std::vector<std::string> lines;
  // The lines joined, each ending as written.
  std::string text() const;

 private:
  void* previous_param_;
  tool::debug_output_func previous_;
};

// A new document of the URL (an HTML document, or an SVG one).
tool::handle<html::document> new_document(const std::string& url = "file:///test.htm", bool svg = false);
// Parses UTF-8 (or any) bytes into a document.
html::parse_result parse_into(html::document* d, const std::string& bytes, html::view* v = nullptr);
tool::handle<html::document> parse(const std::string& bytes, html::view* v = nullptr,
                                   const std::string& url = "file:///test.htm");

// The node's outer markup, as UTF-8.
std::string outer_markup(const html::node* n);
// The element's inner markup.
std::string inner_markup(const html::element* e);

// A dump of the subtree: elements as <tag a="v">...</tag> (an engine-made
// element's tag followed by "*"), texts in quotation marks, comments as
// <!--...-->. Nothing is escaped.
std::string dump(const html::node* n);
// The dump of an element's children.
std::string dump_children(const html::element* e);

}  // namespace dravin_test
