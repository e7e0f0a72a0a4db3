// Elements outside any rendered document: html::detached_element, an
// element that never lays itself out, draws or asks for updates (scripts
// build such elements before inserting them), and html::document_fragment,
// a detached element whose children are a free-standing list of nodes (a
// parsed markup fragment, a template's content, nodes collected to be
// inserted at once).
//
// A fragment has the reserved tag "_FRAGMENT" and is synthetic: it never
// renumbers its children lazily (its edits keep their indexes current), and
// appending it to an element moves its children there instead of itself.
// A template's content fragment hangs off the template element at index -2,
// outside its child list.
#pragma once

#include "engine/html/dom/html_element.h"

namespace html {

class detached_element : public element {
  TOOL_CLASS_ID("detached_element", element)

 public:
  explicit detached_element(tag_id t);

  void attach(element* p, int32_t at) override { node::attach(p, at); }
  bool append_child(node* n, view* v) override;
  bool insert_children(int32_t at, tool::slice<tool::handle<node>> nodes, view* v) override;
  void remove_child(node* child, bool clear_link, view* v) override;
  // Each child through remove_child, the last first.
  void remove_children(view* v) override;
  void request_update(view* v, update_kind kind) override {}
  style* find_shareable_style() const override { return nullptr; }
  int layout_type() const override { return 18; }

 protected:
  bool attach_self(element* p, int32_t at) override;
  tool::handle<element> shallow_clone(bool with_attributes) const override;
};

class document_fragment : public detached_element {
  TOOL_CLASS_ID("document_fragment", detached_element)

 public:
  document_fragment();
  ~document_fragment() override;

  int node_type() const override { return NODE_DOCUMENT_FRAGMENT; }
  tool::string to_string() const override { return tool::string("DocumentFragment"); }
  bool is_document_fragment() const override { return true; }
  bool is_fragment_root() const override { return true; }
  bool is_connected() const override { return false; }
  // Inserting a fragment inserts its children.
  bool passes_children() const override { return true; }
  // Hands the children to the caller, each unlinked (no parent, no owner,
  // index -1); the fragment is left empty.
  bool take_children(tool::array<tool::handle<node>>& out) override;

  // Not set by the tree itself; kept for its users.
  tool::weak_handle<element> linked_element;

 protected:
  tool::handle<element> shallow_clone(bool with_attributes) const override;
};

// Gives a closed TEMPLATE element its content: a new fragment that takes
// over the element's children and hangs off the element at index -2, held
// in a fragment holder of the element's extra data. Answers the fragment.
tool::handle<document_fragment> make_template_content(element* e);

}  // namespace html
