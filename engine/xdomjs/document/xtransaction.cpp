/*
 * Runs a script callback against an editor's content and keeps its edits as one undoable step, or
 * takes them back. run_transaction opens a transact_ctx, passes it to the callback as a script
 * object, and commits on a truthy result; a falsy result or an exception rolls back. Script calls
 * enter through the tm_ functions, where run unpacks the arguments and holds the object for the
 * call. The methods check nodes and offsets against the editing root, then record into the shared
 * action. Many also store a position in last_position, which scripts read as lastPosition.
 */
#include "engine/xdomjs/document/xtransaction.h"

#include <mutex>
#include <stdexcept>
#include <utility>

#include "engine/html/behaviors/editing/html_block_format.h"
#include "engine/html/behaviors/editing/html_delete_chars.h"
#include "engine/html/behaviors/editing/html_edit_ops.h"
#include "engine/html/behaviors/editing/html_paste_html.h"
#include "engine/html/behaviors/editing/html_remove_range.h"
#include "engine/html/behaviors/editing/html_undo_action.h"
#include "engine/html/behaviors/editors/html_ctl_richtext.h"
#include "engine/html/behaviors/editors/html_script_transaction.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/events/html_edit_commands.h"
#include "engine/html/view/html_view.h"
#include "engine/xdomjs/xasset.h"
#include "engine/xdomjs/xjs_errors.h"
#include "engine/xdomjs/xproxy.h"

namespace html::behavior {

namespace {

tool::value text_value(const char* s) { return tool::value(tool::utf8_to_ustring(tool::make_slice(s))); }

// The class check comes before the cast, so a script value around some other resource gives null.
// The pointer is borrowed: a caller whose edit may detach the node takes a handle of its own.
html::node* node_of(const tool::value& v) {
  tool::resource* r = v.type() == tool::value::t_resource ? v.get_resource() : nullptr;
  return r && r->is_of_type(html::node::class_id()) ? static_cast<html::node*>(r) : nullptr;
}

// The largest offset a position in the node may have: the length of a text, the child count of an
// element. Other kinds give -1, so position_of refuses even offset 0 there.
int node_size(const html::node* n) {
  if (n->is_text()) return static_cast<const html::text*>(n)->length();
  return n->is_element() ? static_cast<const html::element*>(n)->children.size() : -1;
}

// A position for scripts: [node, offset], or undefined.
tool::value position_value(const bookmark& b) {
  if (!b.valid()) return tool::value();
  // linear_pos folds the after-flag into the offset: the caret behind the last unit of "abc" is
  // held as 2 with the flag set and reaches the script as 3, a number position_of takes back.
  tool::value items[2] = {dvjs::resource_value(b.node.ptr(), 0), tool::value(b.linear_pos())};
  return tool::value::make_array(tool::slice<tool::value>(items, 2));
}

// One invalid end makes the whole answer undefined, so a script never gets an array with half a
// range.
tool::value extent_value(const bookmark& s, const bookmark& e) {
  if (!s.valid() || !e.valid()) return tool::value();
  tool::value items[4] = {dvjs::resource_value(s.node.ptr(), 0), tool::value(s.linear_pos()),
                          dvjs::resource_value(e.node.ptr(), 0), tool::value(e.linear_pos())};
  return tool::value::make_array(tool::slice<tool::value>(items, 4));
}

// An undefined argument counts as empty text. For set_text that means clearing the node; for an
// attribute or tag name it means refusal, as those methods demand a length above zero.
tool::ustring wide_text(const tool::value& v) { return v.is_undefined() ? tool::ustring() : v.to_string(); }
tool::string narrow_text(const tool::value& v) { return tool::to_utf8(wide_text(v).chars()); }

// A node that is free to go into the document: placed nowhere or only in a
// fragment (where made nodes wait), and no document or fragment itself,
// whose insertion would move other nodes than the one recorded.
bool is_free_node(const html::node* n) {
  if (!n || n->is_document() || n->is_fragment_root()) return false;
  const html::element* p = n->parent_element();
  return !p || p->is_fragment_root();
}

// A rich-text behavior wins wherever it stands in the chain, so the walk goes on past a plain-text
// one and only remembers the first. A chain of plain-text then rich-text gives the rich-text
// editor; null means no editor at all.
richtext_ctl* editor_of(html::element* e) {
  richtext_ctl* plain = nullptr;
  for (ctl* b = e ? e->behaviors.ptr() : nullptr; b; b = b->next.ptr()) {
    if (b->get_ctl_type() == CTL_RICHTEXT) return dynamic_cast<richtext_ctl*>(b);
    if (b->get_ctl_type() == CTL_PLAINTEXT && !plain) plain = dynamic_cast<richtext_ctl*>(b);
  }
  return plain;
}

// The new chain of `inner` (newest first) put on top of `outer`'s.
void join_records(action& outer, action& inner) {
  // The oldest inner record is the link point. With no inner records there is nothing to link and
  // outer stays as it is.
  atomic_action* oldest = inner.atomic_actions.ptr();
  if (!oldest) return;
  while (oldest->next) oldest = oldest->next.ptr();
  // Linking comes before outer's head is replaced, or outer's records would be lost. With inner C,
  // B and outer A the result is C, B, A, still newest first.
  oldest->next = outer.atomic_actions;
  outer.atomic_actions = inner.atomic_actions;
  inner.atomic_actions = nullptr;
}

}  // namespace

// Each early return leaves action null, so the object exists but is_open answers false and the
// methods do nothing.
transact_ctx::transact_ctx(html::element* e, tool::slice<char16_t> name) : element(e) {
  view = e ? e->get_view() : nullptr;
  if (!view) return;
  editor = editor_of(e);
  if (!editor) return;
  // The action open until now is kept and replaced, so edits made meanwhile record into this one.
  // end() puts it back, which makes nested transactions work as a stack: the inner one has to end
  // before the outer one.
  outer_ = editor->history.open_action;
  action = new range_action(editor->history.context(), name);
  editor->history.open_action = action;
  // Taken once, before a method can hide the caret; commit uses it to decide whether to show the
  // caret again.
  caret_was_shown = editor->caret_state.is_defined() && editor->caret_state.val() != 0;
}

transact_ctx::~transact_ctx() = default;

bool transact_ctx::is_open() const { return action && editor && view; }

// Closes the transaction for good: with action, editor and view gone, is_open stays false and a
// second commit or rollback returns at once. Commit and rollback copy what they still need before
// calling this.
void transact_ctx::end() {
  // Has to run while editor is still held, since the history is reached through it.
  if (editor) editor->history.open_action = outer_;
  outer_ = nullptr;
  action = nullptr;
  // An ended transaction holds nothing of the document: a script keeping
  // the object keeps no view alive through it.
  view = nullptr;
  element = nullptr;
  editor = nullptr;
  last_position = bookmark();
}

void transact_ctx::commit() {
  if (!is_open()) return;
  // Local handles keep the action, editor and view alive after end() has dropped the members,
  // which may have been the last references.
  const tool::handle<html::behavior::action> done = action, outer = outer_;
  const tool::handle<richtext_ctl> ed = editor;
  const tool::handle<html::view> v = view;
  // Ending first means the history no longer has this action as its open one when the finished
  // step is handed over below.
  end();
  // A nested transaction makes no history step of its own: its records move into the outer action
  // and are undone with it. Only the outermost one commits to the history and updates the view.
  if (outer) {
    join_records(*outer, *done);
  } else {
    ed->history.commit_action(v, done);
    v->update(false);
  }
  if (caret_was_shown) ed->show_caret(*v, true);
}

void transact_ctx::rollback() {
  if (!is_open()) return;
  const tool::handle<html::behavior::action> done = action;
  const tool::handle<richtext_ctl> ed = editor;
  const tool::handle<html::view> v = view;
  // The outer action is open again before the undo runs, and the transaction already counts as
  // ended should the undo throw.
  end();
  // Nothing was recorded, so there is no change to take back.
  if (done->is_empty()) return;
  try {
    done->undo(v, ed->history.context());
  } catch (const edit_failure&) {
    // The document is in no state the history knows.
    ed->history.clear();
    // With the steps gone, the serial noted at the last save is no longer a guide, so it gets the
    // modified_always value instead.
    ed->history.saved_serial = undo_stack::modified_always;
  }
}

// The root is settled first through root_allowed; other nodes must lie below it. Without an
// editor, as after end(), the answer is null.
html::node* transact_ctx::node_in_root(const tool::value& v, bool root_allowed) const {
  html::node* n = node_of(v);
  html::element* root = editor ? editor->root() : nullptr;
  if (!n || !root) return nullptr;
  if (n == root) return root_allowed ? n : nullptr;
  return n->is_descendant_of(root, false) ? n : nullptr;
}

html::element* transact_ctx::element_in_root(const tool::value& v, bool root_allowed) const {
  html::node* n = node_in_root(v, root_allowed);
  return n && n->is_element() ? static_cast<html::element*>(n) : nullptr;
}

// For the text "abc", offset 1 gives unit 1 without the flag, 3 gives unit 2 with the after-flag,
// and -1 or 4 is refused. An empty text accepts only 0. An element with two children accepts 0 to
// 2, where 2 is behind the last child and needs no flag.
bookmark transact_ctx::position_of(const tool::value& n, const tool::value& offset) const {
  html::node* at = node_in_root(n, true);
  const tool::int_v off = offset.is_number() ? passport_integer(offset) : tool::int_v();
  if (!at || !off.is_defined()) return bookmark();
  const int size = node_size(at);
  if (off.val() < 0 || off.val() > size) return bookmark();
  // The end of a text is the caret after its last unit.
  if (at->is_text() && size > 0 && off.val() == size) return bookmark(at, size - 1, true);
  return bookmark(at, off.val(), false);
}

// Reads four entries of args and needs an open transaction, as editor is used unchecked. The ends
// come back in the order the script gave, so callers swap them when e lies before s. The
// boundaries are compared only once both ends are valid.
bool transact_ctx::range_of(const tool::value* args, bookmark& s, bookmark& e) const {
  s = position_of(args[0], args[1]);
  e = position_of(args[2], args[3]);
  editing_ctx& ctx = editor->history.context();
  return s.valid() && e.valid() && ctx.boundary_at(view, s) == ctx.boundary_at(view, e);
}

// May run several times in a transaction; caret_was_shown is left alone, so commit still knows the
// state at the start.
void transact_ctx::hide_caret() {
  if (editor && view) editor->show_caret(*view, false);
}

// --- the methods ----------------------------------------------------------------------------

tool::value transact_ctx::remove_attribute(const tool::value& el, const tool::value& name) {
  if (!is_open()) return tool::value();
  html::element* e = element_in_root(el, true);
  const tool::string n = narrow_text(name);
  // An empty name is refused before a symbol is made from it.
  if (!e || !n.length()) return tool::value(false);
  return tool::value(
      ops::remove_attribute(view, editor->history.context(), *action, e, symbol_v(gool::symbol_of(n).id())));
}

tool::value transact_ctx::set_attribute(const tool::value& el, const tool::value& name, const tool::value& value) {
  if (!is_open()) return tool::value();
  html::element* e = element_in_root(el, true);
  const tool::string n = narrow_text(name);
  if (!e || !n.length()) return tool::value(false);
  return tool::value(ops::set_attribute(view, editor->history.context(), *action, e, symbol_v(gool::symbol_of(n).id()),
                                        wide_text(value)));
}

tool::value transact_ctx::set_tag(const tool::value& el, const tool::value& tag) {
  if (!is_open()) return tool::value();
  html::element* e = element_in_root(el, false);
  const tool::string n = narrow_text(tag);
  if (!e || !n.length()) return tool::value(false);
  return tool::value(ops::change_tag(view, editor->history.context(), *action, e, tag::symbol_of(n, true)));
}

tool::value transact_ctx::set_text(const tool::value& n, const tool::value& text) {
  if (!is_open()) return tool::value();
  html::node* at = node_in_root(n, true);
  if (!at) return text_value("invalid node");
  // Comes after the node check, so a refused call leaves a running composition alone, and before
  // the edit, so that the composition does not meet changed text.
  editor->cancel_composition(view);
  editing_ctx& ctx = editor->history.context();
  const tool::ustring chars = wide_text(text);
  // A text node keeps its identity and only its characters are replaced, so a script's reference
  // to it stays good.
  if (at->is_text()) {
    ops::replace_text(view, ctx, *action, static_cast<html::text*>(at), chars.chars());
    return tool::value(true);
  }
  if (!at->is_element()) return tool::value(false);
  html::element* e = static_cast<html::element*>(at);
  // The children go first, then at most one new text node comes in at index 0. Empty text adds no
  // node and leaves the element without children.
  if (e->children.size()) ops::delete_nodes(view, ctx, *action, e, 0, e->children.size());
  if (chars.length()) {
    const tool::handle<html::text> t = new html::text(chars.chars());
    ops::insert_node(view, ctx, *action, e, 0, t);
  }
  return tool::value(true);
}

tool::value transact_ctx::set_inner_html(const tool::value& el, const tool::value& markup) {
  if (!is_open()) return tool::value();
  html::element* e = element_in_root(el, true);
  if (!e) return text_value("invalid insertion position");
  hide_caret();
  if (e->children.size()) ops::delete_nodes(view, editor->history.context(), *action, e, 0, e->children.size());
  // insert_html overwrites last_position with its own result. The old value is put back, so this
  // method reports the new position only through its return value.
  const bookmark kept = last_position;
  const tool::value r = insert_html(el, tool::value(0), markup);
  last_position = kept;
  return r;
}

tool::value transact_ctx::insert_html(const tool::value& n, const tool::value& offset, const tool::value& markup) {
  if (!is_open()) return tool::value();
  // Stored before the check on purpose of the next line: a refused position also leaves
  // last_position invalid, so lastPosition then reads undefined. insert_text, insert_node and
  // split work the same way.
  last_position = position_of(n, offset);
  if (!last_position.valid()) return text_value("invalid insertion position");
  hide_caret();
  // The fragment goes where the script says: a selection of the user's
  // behind that place is no part of the insertion and stays.
  editor->history.context().set_selection(view, last_position, bookmark());
  // The slice passed below points into this string, so it has to live until the insertion returns.
  const tool::string bytes = narrow_text(markup);
  bookmark at = last_position;
  const bool done = behavior::insert_html(
      view, editor->history, *action,
      tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(bytes.c_str()), bytes.length()), at, nullptr);
  // The insertion moves its copy of the position; that copy counts only on success. A failure
  // makes both the answer and lastPosition undefined.
  last_position = done ? at : bookmark();
  return position_value(last_position);
}

tool::value transact_ctx::insert_text(const tool::value& n, const tool::value& offset, const tool::value& text) {
  if (!is_open()) return tool::value();
  last_position = position_of(n, offset);
  if (!last_position.valid()) return text_value("invalid insertion position");
  editor->cancel_composition(view);
  const tool::ustring chars = wide_text(text);
  // Empty text is no failure: nothing is recorded and the script gets its own position back.
  if (!chars.length()) return position_value(last_position);
  bookmark at = last_position;
  last_position = ops::insert_text(view, editor->history.context(), *action, at, chars.chars()) ? at : bookmark();
  return position_value(last_position);
}

tool::value transact_ctx::insert_node(const tool::value& n, const tool::value& offset, const tool::value& what) {
  if (!is_open()) return tool::value();
  last_position = position_of(n, offset);
  html::node* added = node_of(what);
  // A node inserted into its own subtree, or one that still has a place
  // elsewhere, would leave the tree or the records broken.
  if (!last_position.valid() || !is_free_node(added) || last_position.node->is_descendant_of(added, true))
    return text_value("invalid insert position");
  if (last_position.node->is_element())
    ops::insert_node(view, editor->history.context(), *action, static_cast<html::element*>(last_position.node.ptr()),
                     last_position.linear_pos(), added);
  // The position is not moved past the new node: inserting at child offset 1 answers offset 1,
  // which now lies just before that node.
  return position_value(last_position);
}

tool::value transact_ctx::delete_selection() {
  if (!is_open()) return tool::value();
  const bookmark caret = editor->caret(), anchor = editor->anchor();
  // Without a real selection nothing is removed and the caret itself is the answer, undefined if
  // it is not valid.
  if (!caret.valid() || !anchor.valid() || caret == anchor) {
    last_position = caret;
  } else {
    last_position = behavior::delete_range_in_action(view, editor->history, *action, caret, anchor, editor->is_rich());
  }
  return position_value(last_position);
}

tool::value transact_ctx::delete_range(const tool::value* args) {
  if (!is_open()) return tool::value();
  bookmark s, e;
  // Unlike the insert methods, a refused range leaves last_position as it was, since the ends are
  // read into locals.
  if (!range_of(args, s, e)) return text_value("invalid range");
  editing_ctx& ctx = editor->history.context();
  hide_caret();
  if (s == e) {
    last_position = s;
  } else {
    // Scripts may give the ends in either order; the removal gets them in document order. Equal
    // ends never come here and record nothing.
    if (e < s) std::swap(s, e);
    last_position = remove_range(view, ctx, *action, s, e, true);
  }
  return position_value(last_position);
}

tool::value transact_ctx::delete_node(const tool::value& n) {
  if (!is_open()) return tool::value();
  html::node* at = node_in_root(n, false);
  if (!at) return text_value("invalid node");
  hide_caret();
  // The removal can detach the node and drop the tree's reference to it. Without this handle the
  // parent and root checks below could read a freed node.
  const tool::handle<html::node> hold(at);
  editing_ctx& ctx = editor->history.context();
  last_position = remove_range(view, ctx, *action, at->start_position(view), at->end_position(view), true);
  // Removing the content keeps the node that held it (an emptied block, a
  // text that was its block's only child): the node itself goes too.
  if (at->parent_element() && at->is_descendant_of(editor->root(), false))
    last_position = ops::delete_node(view, ctx, *action, at);
  return tool::value(true);
}

tool::value transact_ctx::collapse_selection() {
  if (!is_open()) return tool::value();
  // Edits and records nothing: the editor's caret becomes last_position and is answered to the
  // script.
  last_position = editor->caret();
  hide_caret();
  return position_value(last_position);
}

tool::value transact_ctx::split(const tool::value& n, const tool::value& offset, const tool::value& limit) {
  if (!is_open()) return tool::value();
  last_position = position_of(n, offset);
  // The limit may be the root, but must be a true ancestor of the position's node. A position
  // directly in the limit is refused, as no element lies between to be split.
  html::element* up_to = element_in_root(limit, true);
  if (!last_position.valid() || !up_to || !last_position.node->is_descendant_of(up_to, false))
    return text_value("invalid split position");
  ops::split_up_to(view, editor->history.context(), *action, last_position, up_to, false, nullptr, nullptr,
                   last_position.after);
  // The split moves last_position up as it goes. Splitting a p inside the limit must end with a
  // position in the limit itself, between the two halves; one in another node means the split did
  // not get that far.
  if (!last_position.valid() || last_position.node.ptr() != up_to) return text_value("split failure");
  return position_value(last_position);
}

tool::value transact_ctx::wrap(const tool::value* args) {
  if (!is_open()) return tool::value();
  bookmark s, e;
  if (!range_of(args, s, e)) return text_value("invalid range");
  editing_ctx& ctx = editor->history.context();
  // The fifth argument is the wrapper, behind the four of the range. It has to be an element
  // without a place in the document, so wrapping never pulls a node out of somewhere else.
  html::node* w = node_of(args[4]);
  if (!is_free_node(w) || !w->is_element()) return text_value("wrap failure");
  if (e < s) std::swap(s, e);
  const tool::handle<html::node> hold(w);
  if (!wrap_range_in_element(view, ctx, *action, s, e, static_cast<html::element*>(w)))
    return text_value("wrap failure");
  // The ends are answered in document order, even when the script passed them reversed.
  return extent_value(s, e);
}

tool::value transact_ctx::unwrap(const tool::value& el) {
  if (!is_open()) return tool::value();
  html::element* e = element_in_root(el, false);
  if (!e) return text_value("invalid node");
  // The pair holds the two ends reported by the unwrapping and goes straight to the script;
  // last_position is not touched.
  const std::pair<bookmark, bookmark> r = ops::unwrap_element(view, editor->history.context(), *action, e);
  return extent_value(r.first, r.second);
}

tool::value transact_ctx::exec_command(const tool::value& command, const tool::value& param) {
  if (!is_open()) return tool::value();
  if (!command.is_string()) return tool::value(false);
  // The action is not passed along. The command's edits join this transaction because the
  // constructor made its action the history's open one.
  return tool::value(html::exec_command(view, element, element, command.get_string(), param));
}

tool::value transact_ctx::last_position_value() const {
  return is_open() ? position_value(last_position) : tool::value();
}

// --- the passport ---------------------------------------------------------------------------

namespace {

transact_ctx* transaction_of(vom_asset_t* a) {
  // The isa pointer names the asset's class, so it is compared before the cast. An asset of
  // another class gives null and run then answers 0.
  if (!a || a->isa != &dravin::om::asset<transact_ctx>::asset_class) return nullptr;
  return static_cast<transact_ctx*>(dravin::om::asset<transact_ctx>::from_asset(a));
}

// Runs a method over the asset's transaction, held for the call; a run-time
// error's message becomes the result. Editing checks pass on to the caller.
template <class F> int32_t run(vom_asset_t* a, uint32_t argc, const dv_value* argv, dv_value* result, F&& f) {
  transact_ctx* t = transaction_of(a);
  if (!t) return 0;
  tool::value args[5];
  // All five slots are filled whatever argc is, so the methods index args without looking at a
  // count. Five is what wrap needs; a method with more parameters needs a larger array and loop.
  for (uint32_t i = 0; i < 5; ++i) args[i] = passport_argument(argc, argv, i);
  // A script run during the call may drop its last reference to the transaction. This count keeps
  // the object alive, and the guard gives it back on exceptions too.
  t->asset_add_ref();
  struct release {
    transact_ctx* t;
    ~release() { t->asset_release(); }
  } held{t};
  tool::value& out = passport_value(result);
  try {
    out = f(*t, args);
  } catch (const std::runtime_error& err) {
    out = text_value(err.what());
  }
  // 1 means the call was handled, also when an error text became the result; 0 is left for an
  // asset that is no transaction.
  return 1;
}

// Gives each method a plain function with the signature the passport table wants. The body is an
// expression that sees the transaction as t and the unpacked arguments as args.
#define TRANSACTION_METHOD(fn, body)                                                                  \
  int32_t fn(vom_asset_t* a, uint32_t argc, const dv_value* argv, dv_value* result) {                 \
    return run(a, argc, argv, result, [](transact_ctx& t, const tool::value* args) { return body; }); \
  }

TRANSACTION_METHOD(tm_remove_attribute, t.remove_attribute(args[0], args[1]))
TRANSACTION_METHOD(tm_set_attribute, t.set_attribute(args[0], args[1], args[2]))
TRANSACTION_METHOD(tm_set_tag, t.set_tag(args[0], args[1]))
TRANSACTION_METHOD(tm_set_text, t.set_text(args[0], args[1]))
TRANSACTION_METHOD(tm_set_inner_html, t.set_inner_html(args[0], args[1]))
TRANSACTION_METHOD(tm_insert_html, t.insert_html(args[0], args[1], args[2]))
TRANSACTION_METHOD(tm_insert_text, t.insert_text(args[0], args[1], args[2]))
TRANSACTION_METHOD(tm_insert_node, t.insert_node(args[0], args[1], args[2]))
TRANSACTION_METHOD(tm_delete_selection, t.delete_selection())
TRANSACTION_METHOD(tm_delete_range, t.delete_range(args))
TRANSACTION_METHOD(tm_delete_node, t.delete_node(args[0]))
TRANSACTION_METHOD(tm_collapse_selection, t.collapse_selection())
TRANSACTION_METHOD(tm_split, t.split(args[0], args[1], args[2]))
TRANSACTION_METHOD(tm_wrap, t.wrap(args))
TRANSACTION_METHOD(tm_unwrap, t.unwrap(args[0]))
TRANSACTION_METHOD(tm_exec_command, t.exec_command(args[0], args[1]))

#undef TRANSACTION_METHOD

int32_t tm_last_position(vom_asset_t* a, dv_value* out) {
  return run(a, 0, nullptr, out, [](transact_ctx& t, const tool::value*) { return t.last_position_value(); });
}

// The transaction-running mark on the editor's element, put back as it was.
struct running_mark {
  html::element* e;
  // Only the one bit is kept, so other layout bits changed meanwhile survive the restore. Nested
  // marks work out: the inner one saw the bit set and leaves it set, the outer one saw it clear
  // and clears it.
  uint32_t was;
  explicit running_mark(html::element* el) : e(el), was(el->flags.layout_bits & LF_CHANGE_NOTICES_SUPPRESSED) {
    e->flags.layout_bits |= LF_CHANGE_NOTICES_SUPPRESSED;
  }
  ~running_mark() { e->flags.layout_bits = (e->flags.layout_bits & ~LF_CHANGE_NOTICES_SUPPRESSED) | was; }
};

tool::value run_transaction(html::view& v, richtext_ctl& editor, const tool::value& callback,
                            tool::slice<char16_t> name) {
  tool::object_proxy* p = callback.get_object_proxy();
  auto* fn = p && p->is_of_type(dvjs::object_proxy::class_id()) ? static_cast<dvjs::object_proxy*>(p) : nullptr;
  JSContext* ctx = fn ? fn->context() : nullptr;
  html::element* e = editor.element_.ptr();
  // Anything but a script function on a live element answers undefined before a transaction is
  // opened.
  if (!ctx || !e || !JS_IsFunction(ctx, fn->object())) return tool::value();
  // Declared before the mark, so it is released after it: the mark's destructor still writes to
  // the element, which the callback may have removed.
  const tool::handle<html::element> hold(e);
  const running_mark mark(e);
  transact_ctx* t = new transact_ctx(e, name);
  t->asset_add_ref();
  struct release {
    transact_ctx* t;
    ~release() { t->asset_release(); }
  } held{t};
  dvjs::hvalue arg(dvjs::asset_to_js(ctx, t->as_asset()));
  // The transaction is already open here, so it is rolled back before the throw; otherwise its
  // action would stay the history's open one.
  if (JS_IsException(arg.value())) {
    t->rollback();
    throw dvjs::om::js_error(std::move(arg));
  }
  JSValue raw = arg.value();
  dvjs::hvalue r(JS_Call(ctx, fn->object(), JS_UNDEFINED, 1, &raw));
  if (JS_IsException(r.value())) {
    // The caller hears the callback's own exception, after its changes
    // were taken back.
    t->rollback();
    throw dvjs::om::js_error(std::move(r));
  }
  // JS_ToBool gives -1 on an exception, which counts as false here. A callback that returns
  // nothing yields undefined and is therefore rolled back; it has to return a truthy value to keep
  // its changes.
  const bool ok = JS_ToBool(ctx, r.value()) > 0;
  if (ok)
    t->commit();
  else
    t->rollback();
  return tool::value(ok);
}

}  // namespace

const dravin::om::passport* transact_ctx::asset_get_passport() {
  // Static storage, because callers get a pointer to the passport and it points on into the two
  // arrays. call_once fills them a single time.
  static dravin::om::passport p{};
  static vom_method_def_t methods[16];
  static vom_property_def_t properties[1];
  static std::once_flag built;
  std::call_once(built, [] {
    using dravin::om::atom_of;
    // The count 16 stands in four places that must agree: the methods array, this table, the
    // copying loop and n_methods. Commit and rollback are not offered to scripts, so only
    // run_transaction decides the outcome.
    const struct {
      const char* name;
      uint32_t params;
      int32_t (*fn)(vom_asset_t*, uint32_t, const dv_value*, dv_value*);
    } table[16] = {
        {"removeAttribute", 2, &tm_remove_attribute},
        {"setAttribute", 3, &tm_set_attribute},
        {"setTag", 2, &tm_set_tag},
        {"setText", 2, &tm_set_text},
        {"setInnerHTML", 2, &tm_set_inner_html},
        {"insertHTML", 3, &tm_insert_html},
        {"insertText", 3, &tm_insert_text},
        {"insertNode", 3, &tm_insert_node},
        {"deleteSelection", 0, &tm_delete_selection},
        {"deleteRange", 4, &tm_delete_range},
        {"deleteNode", 1, &tm_delete_node},
        {"collapseSelection", 0, &tm_collapse_selection},
        {"split", 3, &tm_split},
        {"wrap", 5, &tm_wrap},
        {"unwrap", 1, &tm_unwrap},
        {"execCommand", 2, &tm_exec_command},
    };
    for (int i = 0; i < 16; ++i) methods[i] = {nullptr, atom_of(table[i].name), table[i].params, table[i].fn};
    // The null third argument leaves lastPosition without a setter.
    properties[0] = passport_accessor("lastPosition", &tm_last_position, nullptr);
    p.name = atom_of("Transaction");
    p.methods = methods;
    p.n_methods = 16;
    p.properties = properties;
    p.n_properties = 1;
  });
  return &p;
}

// run_transaction is local to this file, so this slot is the way for the editor's side to reach
// it.
void install_transaction_runner() { transaction_slot() = &run_transaction; }

}  // namespace html::behavior
