// The atomic actions that change the node structure, tags and attributes
// of a document (see html_atomic_action.h for what every atomic action
// holds to). Each is recorded by the operation of html_edit_ops.h of the
// same name, which also makes the change; none checks its input, because
// each is replayed only in the document state it was made in, where every
// index it keeps exists.
//
// Identity: undo and redo put back the very node objects they took away
// (the removed node, the wrapper, the unwrapped element and its children),
// so handles that scripts and other records keep stay good.
#pragma once

#include "engine/html/base/html_names.h"
#include "engine/html/behaviors/editing/html_atomic_action.h"
#include "engine/html/behaviors/editing/html_edit_events.h"
#include "engine/html/dom/html_attributes.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_tvalue.h"

namespace html {

class element;
class node;

namespace behavior {

using node_list = tool::array<tool::handle<node>>;

class insert_node : public atomic_action {
 public:
  void undo(view* v, editing_ctx& ctx) override;
  void redo(view* v, editing_ctx& ctx) override;

  tool::handle<html::element> parent;
  int index = 0;
  tool::handle<html::node> node;
};

class insert_nodes : public atomic_action {
 public:
  void undo(view* v, editing_ctx& ctx) override;
  void redo(view* v, editing_ctx& ctx) override;
  int payload_bytes() const override { return nodes.size() * int(sizeof(void*)); }

  tool::handle<html::element> parent;
  int index = 0;
  node_list nodes;
};

// A removed node; when two texts were joined where it stood, the offset
// of the join and the text that was absorbed, so that undo splits them
// again into the very same two nodes.
class delete_node : public atomic_action {
 public:
  void undo(view* v, editing_ctx& ctx) override;
  void redo(view* v, editing_ctx& ctx) override;

  tool::handle<html::node> node;
  tool::handle<html::element> parent;
  int index = 0;
  tool::int_v join_position;
  tool::handle<html::node> joined;
};

class delete_nodes_range : public atomic_action {
 public:
  void undo(view* v, editing_ctx& ctx) override;
  void redo(view* v, editing_ctx& ctx) override;
  int payload_bytes() const override { return nodes.size() * int(sizeof(void*)); }

  tool::handle<html::element> parent;
  node_list nodes;
  int first = 0;
  int end = 0;
};

// A split that happened: `node` is the left part, `right` the part made;
// redo splits into that same part again.
class split_node : public atomic_action {
 public:
  void undo(view* v, editing_ctx& ctx) override;
  void redo(view* v, editing_ctx& ctx) override;

  int position = 0;
  tool::handle<html::node> node;
  tool::handle<html::node> right;
};

class wrap_nodes : public atomic_action {
 public:
  void undo(view* v, editing_ctx& ctx) override;
  void redo(view* v, editing_ctx& ctx) override;

  int first = 0;
  int end = 0;
  tool::handle<html::element> parent;
  tool::handle<html::element> wrapper;
};

class unwrap_element : public atomic_action {
 public:
  void undo(view* v, editing_ctx& ctx) override;
  void redo(view* v, editing_ctx& ctx) override;
  int payload_bytes() const override { return children.size() * int(sizeof(void*)); }

  int index = 0;
  tool::handle<html::element> parent;
  tool::handle<html::element> element;
  node_list children;
};

// A tag change; each replay posts one "content-change" for the element.
class morph_element : public atomic_action {
 public:
  void undo(view* v, editing_ctx& ctx) override { apply(v, old_tag); }
  void redo(view* v, editing_ctx& ctx) override { apply(v, new_tag); }

  tool::handle<html::element> element;
  tag_id old_tag;
  tag_id new_tag;

 private:
  void apply(view* v, tag_id t);
};

class change_attr : public atomic_action {
 public:
  void undo(view* v, editing_ctx& ctx) override { apply(v, had_old_value, old_value); }
  void redo(view* v, editing_ctx& ctx) override { apply(v, has_new_value, new_value); }

  tool::handle<html::element> element;
  symbol_v name;
  tool::ustring new_value;
  tool::ustring old_value;
  bool has_new_value = false;
  bool had_old_value = false;

 private:
  void apply(view* v, bool present, const tool::ustring& value);
};

class attributes_changed : public atomic_action {
 public:
  void undo(view* v, editing_ctx& ctx) override { apply(v, before); }
  void redo(view* v, editing_ctx& ctx) override { apply(v, after); }

  tool::handle<html::element> element;
  attribute_bag before;
  attribute_bag after;

 private:
  void apply(view* v, const attribute_bag& list);
};

}  // namespace behavior
}  // namespace html
