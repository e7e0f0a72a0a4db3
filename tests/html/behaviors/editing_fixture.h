// Test support for the editing core: a document shown by the test view, an
// editing context over one of its elements and an undo history over it.
//
// The context's caret walk is a stand-in for the editor's: every offset of
// a text is a caret position, one that is one unit for editing (an image, a
// BR) has its two sides; the character moves step one UTF-16 unit through
// the texts of the root in document order, crossing from the end of one
// text to the start of the next.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/behaviors/editing/html_edit_ops.h"
#include "engine/html/behaviors/editing/html_editing_ctx.h"
#include "engine/html/behaviors/editing/html_pending_spans.h"
#include "engine/html/behaviors/editing/html_undo_action.h"
#include "engine/html/behaviors/editing/html_undo_stack.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/events/html_events.h"
#include "tests/support/markup_support.h"
#include "tests/support/test_view.h"

namespace dravin_test {

class walk_ctx : public html::behavior::editing_ctx {
 public:
  html::element* root() override { return root_el.ptr(); }
  bool set_selection(html::view* v, const html::bookmark& c, const html::bookmark& a) override {
    caret_at = c;
    anchor_at = a.valid() && a != c ? a : c;
    ++selections;
    return true;
  }
  bool move_caret(html::view* v, html::bookmark& bm, int kind) override;
  bool is_caret_position(html::view* v, const html::bookmark& bm) override;
  html::bookmark caret() override { return caret_at; }
  html::bookmark anchor() override { return anchor_at; }
  void nodes_inserted(html::node* n, int index, int count) override { inserted.push_back({n, index, count}); }
  void nodes_removed(html::node* n, int index, int count) override { removed.push_back({n, index, count}); }

  struct told {
    html::node* n;
    int index, count;
  };
  tool::handle<html::element> root_el;
  html::bookmark caret_at, anchor_at;
  int selections = 0;
  std::vector<told> inserted, removed;
};

// A position of a table row: the element with the id, its child `child`
// at `pos` (a text offset), or with child -1 the element itself at child
// index `pos`.
struct place {
  const char* id;
  int child, pos;
  bool after = false;
};

class editing_fixture : public ::testing::Test {
 public:
  // The position of a place; empty when no element has the id.
  html::bookmark at(const place& p) {
    html::element* e = el(p.id);
    if (!e) return html::bookmark();
    if (p.child < 0) return html::bookmark(e, p.pos, p.after);
    return html::bookmark(e->children[p.child], p.pos, p.after);
  }
  // Loads the markup into a body; the editing root is the element with id
  // "r" when there is one, else the body.
  void load(const std::string& markup);
  void TearDown() override {
    if (doc) doc->set_view(nullptr);
  }
  // Styles and lays the document out (800 pixels wide), as the table
  // queries need.
  void lay_out() {
    doc->ensure_subtree_styles(v);
    doc->set_height(v, doc->set_width(v, 800));
  }
  html::element* el(const char* id) { return doc->find_by_id(tool::ustring(id)); }
  html::text* text_in(const char* id, int child = 0) { return static_cast<html::text*>(el(id)->children[child].ptr()); }
  // The root's inner markup.
  std::string content() { return inner_markup(ctx.root_el); }
  // The (code, reason) of the behavior events posted since the last call.
  std::vector<std::pair<int, int>> take_events();
  // Types as the editor does: the selection replaced by the text, folded
  // into the top action's insertion when it continues it.
  bool type(const char16_t* chars);
  // Backspace (Delete with `forward`) at the caret, as the editor's keys.
  bool erase(bool forward);
  // Runs a step in a new action named `name`, committing it.
  bool step(const char16_t* name, const html::behavior::undo_stack::step& body) {
    return stack.transact(v, tool::make_slice(name), body);
  }

  tool::handle<test_view> v = new test_view;
  tool::handle<html::document> doc;
  walk_ctx ctx;
  html::behavior::pending_spans pending;
  html::behavior::undo_stack stack{nullptr, ctx};
};

}  // namespace dravin_test
