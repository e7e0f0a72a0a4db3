// html::behavior::transact_ctx: the script class "Transaction", through
// which the callback of an editor's `update` (html_script_transaction.h)
// changes the editor's content as one undoable step.
//
// Each method records through the editing toolkit (html_edit_ops.h) into
// the transaction's action, so commit puts every change on the history as
// one step and rollback takes them all back, restoring the selection of the
// start. Operations the editor runs as steps of its own (execCommand, the
// fragment insertion) join the open action.
//
// Arguments are checked before anything is recorded: nodes and elements
// lie inside the editing root (the root itself is no node to remove,
// unwrap or retag), offsets inside their node, the two ends of a range
// within one content boundary, and a node to insert or a wrapper has no
// place yet but in a fragment (and is no fragment). A refused call records nothing and answers its error text
// ("invalid node", "invalid insertion position", "invalid insert
// position", "invalid range", "invalid split position") or false; a
// failed split or wrap answers "split failure" or "wrap failure". Every
// call on a transaction that has ended answers undefined. Positions reach
// scripts as [node, offset], ranges as [start node, start offset, end
// node, end offset], the offset counting the after-flag as one.
//
// A transaction opened while another step of the editor is open records
// into an action of its own that joins the open one when committed; its
// rollback takes back its own changes only. The object lives while scripts
// hold it (its asset count); the running `update` holds it too. Once it
// ended it lets go of the view, the element and the editor. UI thread
// only.
#pragma once

#include "engine/html/base/html_asset.h"
#include "engine/html/dom/html_bookmark.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_ustring.h"
#include "engine/tool/tl_value.h"

namespace html {

class element;
class node;
class view;

namespace behavior {

class action;
class richtext_ctl;

class transact_ctx : public dravin::om::asset<transact_ctx> {
 public:
  // Opens the transaction on the element's editor (its rich-text editor,
  // else its plain-text one); nothing opens without a view or an editor.
  transact_ctx(html::element* e, tool::slice<char16_t> name);
  ~transact_ctx() override;
  transact_ctx(const transact_ctx&) = delete;
  transact_ctx& operator=(const transact_ctx&) = delete;

  const dravin::om::passport* asset_get_passport() override;

  bool is_open() const;
  void commit();
  void rollback();

  // The script methods; each answers undefined once the transaction ended.
  tool::value remove_attribute(const tool::value& el, const tool::value& name);
  tool::value set_attribute(const tool::value& el, const tool::value& name, const tool::value& value);
  tool::value set_tag(const tool::value& el, const tool::value& tag);
  tool::value set_text(const tool::value& n, const tool::value& text);
  tool::value set_inner_html(const tool::value& el, const tool::value& markup);
  tool::value insert_html(const tool::value& n, const tool::value& offset, const tool::value& markup);
  tool::value insert_text(const tool::value& n, const tool::value& offset, const tool::value& text);
  tool::value insert_node(const tool::value& n, const tool::value& offset, const tool::value& what);
  tool::value delete_selection();
  tool::value delete_range(const tool::value* args);
  tool::value delete_node(const tool::value& n);
  tool::value collapse_selection();
  tool::value split(const tool::value& n, const tool::value& offset, const tool::value& limit);
  tool::value wrap(const tool::value* args);
  tool::value unwrap(const tool::value& el);
  tool::value exec_command(const tool::value& command, const tool::value& param);
  tool::value last_position_value() const;

  tool::handle<html::view> view;
  tool::handle<html::element> element;
  tool::handle<richtext_ctl> editor;
  tool::handle<html::behavior::action> action;
  bookmark last_position;
  bool caret_was_shown = false;

 private:
  // The open action this one joins when committed (null at the top).
  tool::handle<html::behavior::action> outer_;
  // A node of the editing root (the root itself with `root_allowed`).
  html::node* node_in_root(const tool::value& v, bool root_allowed) const;
  html::element* element_in_root(const tool::value& v, bool root_allowed) const;
  // (node, offset, before) when the node lies in the root and the offset
  // inside it; an invalid position otherwise.
  bookmark position_of(const tool::value& n, const tool::value& offset) const;
  // The ends of a range given as (node, offset, node, offset): both valid
  // and within one content boundary.
  bool range_of(const tool::value* args, bookmark& s, bookmark& e) const;
  void hide_caret();
  void end();
};

// Installs the runner of script transactions (html_script_transaction.h).
void install_transaction_runner();

}  // namespace behavior
}  // namespace html
