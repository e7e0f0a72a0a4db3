// html::node: the root class of everything in a document tree - elements,
// text and comment nodes, documents and fragments.
//
// A node knows its place in the tree: its parent (the element whose child
// list holds it), its index in that list (kept as a slot number that the
// list turns into the index, html_child_list.h; -1 while it is in none; -2 for a
// node that hangs off an element without being one of its children, such
// as a template's content or a document's popup), and optionally an owner,
// a synthetic element that lays the node out in place of its parent. It
// carries a process-unique negative id, the script object that stands for
// it, and its registration in the safe-handle table through which the
// engine's API hands nodes out.
//
// Ownership: a parent's child list holds strong handles to the children; a
// child refers to its parent and owner only weakly, so releasing a
// subtree's root releases the subtree, and links to a dead element read
// null. A node belongs to at most one child list.
//
// Kinds: html::text (and its html::comment), html::element and its classes
// (html::detached_element, html::document_fragment, the layout classes and
// html::document). Operations answer the plain node's neutral value here
// and are overridden by the kinds.
//
// Threads: a tree belongs to the thread of the view that shows it. Only the
// reference count and the id counter change atomically.
#pragma once

#include <cstdint>

#include "engine/gool/gool_geom.h"
#include "engine/html/base/html_script.h"
#include "engine/html/dom/html_bookmark.h"
#include "engine/html/dom/html_parent_link.h"
#include "engine/html/resources/html_trust.h"
#include "engine/tool/shandles/tl_safe_handles.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"

namespace tool {
class memory_account;
}

namespace html {

class element;
class document;
class view;
class style;
class ostream;
struct emit_marks;
class mark_set;

// Node kinds as node_type answers them.
enum node_kind : int {
  NODE_PLAIN = 0,
  NODE_ELEMENT = 1,
  NODE_TEXT = 3,
  NODE_COMMENT = 8,
  NODE_DOCUMENT = 9,
  NODE_DOCUMENT_FRAGMENT = 11,
};

// The index of a node that hangs off an element without being one of its
// children (a template's content fragment, a document's out-of-flow roots,
// a synthetic element standing alone).
inline constexpr int32_t index_outside = -2;

// The source of node ids, 0 at start.
extern tool::atomic_counter node_id_counter;
// The id of a new node: the counter is first set to 1000 when it is 0 or
// negative; the id is the negative of the counter after an atomic
// increment, so the first ids of a process are -1001, -1002, ...
int32_t new_node_id();

class node : public tool::resource, public sh::shandle<node>, public script_expando_interface {
  TOOL_CLASS_ID("html::node", tool::resource)

 public:
  node();
  // Re-stamps the node's storage with a derived class in place: every
  // field (the reference count, the registration, the links, the script
  // object, the id) stays as it is.
  explicit node(tool::reclass_t);
  ~node() override;
  node(const node&) = delete;
  node& operator=(const node&) = delete;

  // --- lifetime ------------------------------------------------------------------------
  // The last reference went: a plain node deletes itself at once.
  void finalize() override;
  // A script context let go of its objects: forwards to release_context.
  void on_context_release(void* reason) override;
  // Releases the script object.
  virtual void release_context(void* reason);
  // The script object of the node in a context: false while the node has
  // none (void or undefined).
  bool get_expando(script_context* ctx, script_value& out) override;

  // --- identity -----------------------------------------------------------------------
  virtual int node_type() const { return NODE_PLAIN; }
  virtual tool::string node_name() const { return tool::string(); }
  virtual tool::ustring node_value() const { return tool::ustring(); }
  // Replaces a text's characters; every other node ignores the call.
  virtual void set_node_value(tool::slice<char16_t> text, view* v) {}
  // A one-line description for diagnostics.
  virtual tool::string to_string() const { return tool::string(); }
  bool is_same(const node* n) const { return n == this; }
  // The node of that id in this node's subtree (this node included), or
  // null; an element's pseudo-elements are met, not the nodes they hold.
  // A walk without recursion.
  virtual node* find_by_uid(int32_t id);

  // --- kinds ---------------------------------------------------------------------------
  // A slot for a node kind of its own; no node class answers true.
  virtual bool is_special() const { return false; }
  virtual bool is_text() const { return false; }
  virtual bool is_element() const { return false; }
  virtual bool is_document() const { return false; }
  // Nothing a child scan should see: white-space text, comments.
  virtual bool is_insignificant() const { return false; }
  virtual bool is_comment() const { return false; }
  virtual bool is_replaced() const { return false; }
  virtual bool is_br() const { return false; }
  virtual bool is_document_fragment() const { return false; }
  virtual bool is_fragment_root() const { return false; }
  virtual bool is_editable() const { return false; }
  virtual bool is_popup_capable() const { return is_visible(); }

  // --- style tests ---------------------------------------------------------------------
  virtual bool is_visible() const { return false; }
  virtual bool is_inline_box() const { return false; }
  virtual bool is_collapsed() const { return true; }
  virtual bool is_hidden() const { return false; }
  // The style the layout parent has for the view, or the null style.
  style* parent_style(view* v);

  // --- content -------------------------------------------------------------------------
  // The node's text (an element: the text of its subtree). Named get_text
  // because html::text cannot have a member named after its class.
  virtual tool::ustring get_text() const { return tool::ustring(); }
  // Replaces the node's text; a plain node has none (a caller's error).
  virtual void set_text(tool::slice<char16_t> text, view* v);
  // Appends the node's text (an element: the text of its subtree).
  virtual void append_text(tool::array<char16_t>& out, bool as_shown) const {}
  void append_text_run(tool::array<char16_t>& out, bool as_shown) const { append_text(out, as_shown); }
  virtual bool has_children() const { return false; }
  // The child list as a slice over the node's own list, not a copy: valid
  // while the list is unchanged; empty for nodes without one.
  virtual void get_children(tool::slice<tool::handle<node>>& out) const { out = tool::slice<tool::handle<node>>(); }
  // Whether inserting the node inserts its children in its place (a
  // fragment's), and the handing out of those children, unlinked.
  virtual bool passes_children() const { return false; }
  virtual bool take_children(tool::array<tool::handle<node>>& out) { return false; }
  virtual bool contains(const node* n) const { return false; }
  // A query that no node answers; callers that ask it get false.
  virtual bool query_a(int what) { return false; }

  // --- character marks -----------------------------------------------------------------
  // Only text keeps marks: one set of span-class codes per character.
  // Storing answers true when the index is inside the text and the set
  // differs from the one stored; reading outside the text answers the
  // empty set; the name test interns the name.
  virtual bool set_char_marks(int32_t at, const mark_set& marks);
  virtual mark_set char_marks(int32_t at) const;
  virtual bool char_has_mark(int32_t at, tool::slice<char> name) const;

  // --- geometry ------------------------------------------------------------------------
  // The rectangle the node covers in the text block that lays it out (in
  // that block's box coordinates): the union of the placed pieces of its
  // text between its start and end positions; empty when the node is not
  // shown or not laid out as text. Block containers answer their outline
  // rectangle in their own box coordinates.
  virtual gool::geom::rect_t<int> box_rect(view* v) const;
  // The bounding box of the node's content in view coordinates
  // (html_position_geometry.cpp): the range box from its start position to
  // its end position while its parent element is visible to the view, else
  // empty. Block containers answer their outline rectangle; comments are
  // always empty.
  virtual gool::geom::rect_t<int> content_box(view* v) const;

  // --- navigation ----------------------------------------------------------------------
  virtual node* first_child() const { return nullptr; }
  virtual node* last_child() const { return nullptr; }
  // The neighbours in the parent's child list (numbering it first); null
  // without a parent or at the ends.
  node* next_sibling() const;
  node* prev_sibling() const;
  // The document the node belongs to (a document answers itself), or null:
  // the first document up the parents. The answer is remembered on the
  // nodes walked until a tree edit that may change it (html_parent_link.h),
  // so asking again, or asking for a node appended since, takes a step.
  document* get_document() const;
  document* document_ptr() const { return get_document(); }
  // The document through the layout chain (owner before parent).
  document* owning_document() const;
  // The view that shows the node's document, or null (a document answers
  // its own view).
  virtual view* get_view() const;
  // The language and theme the node inherits: its parent's, or empty.
  virtual tool::ustring get_lang();
  virtual tool::ustring get_theme();

  // --- place in the parent ------------------------------------------------------------
  // The node's position in its parent's child list; -1 while it is in none,
  // index_outside while it hangs off an element outside the list.
  int32_t index() const;
  // Records the node's position in its parent's child list (a negative one
  // as it stands).
  void set_index(int32_t at);

  // --- tree editing --------------------------------------------------------------------
  // Links the node into a parent at an index (the caller has put it into
  // the parent's child list there); clears the owner.
  virtual void attach(element* p, int32_t at);
  virtual bool is_connected() const;
  // Leaves p: clears parent and owner and sets the index to -1 when p is
  // the parent; otherwise only clears the owner.
  virtual void remove_from(element* p);
  // Clears parent and owner, index -1; answers the node.
  node* unlink();
  virtual void drop_owner();
  void set_owner(element* o);
  // Takes the node out of its parent: false without a parent. The parent
  // link becomes null with clear_link, else the old parent's document, so a
  // removed node still knows its document.
  bool detach(bool clear_link, view* v);
  // A copy of the node (an element: deep, with attributes and state).
  virtual tool::handle<node> clone() const = 0;
  // Splits the node at a position (a character of a text, a child of an
  // element), inserting the part after it as a new node right after this
  // one, and answers the new node; null when nothing was split (a node of
  // another kind never splits).
  virtual tool::handle<node> split_at(view* v, int32_t at, bool force) { return tool::handle<node>(); }
  // Joins the next sibling into this node (a text into a text, an element
  // into an element of its tag) and answers the former number of
  // characters or children, where the joined content starts. A sibling of
  // the wrong kind writes an "ASSERTION:" line to the debugger's channel
  // and throws tool::exception with the failed expression, the tree
  // unchanged (refuse_merge); a node of another kind merges nothing (0).
  virtual int merge_with_next(view* v) { return 0; }

  // --- ancestors -----------------------------------------------------------------------
  // The parent element, or null.
  element* parent_element() const;
  // The owner when there is one, else the parent.
  element* layout_parent() const;
  // An element answers itself; other nodes their layout parent.
  virtual element* layout_element();
  // An element answers itself; other nodes their parent.
  virtual element* nearest_element();
  // Whether n is met walking up through parents, from this node itself when
  // include_self is set, else from its parent.
  bool is_descendant_of(const node* n, bool include_self) const;
  // The same walk through layout parents.
  bool is_inside(const node* n, bool include_self) const;
  // The first block container, collapsed element or element without a
  // parent walking up from the parent (from the layout parent with
  // `by_owner`); null when the walk ends first.
  element* nearest_block_container(bool by_owner) const;
  // The first block-level ancestor for the view (parent links), or the
  // topmost; null without a parent.
  element* nearest_block_level(view* v) const;
  // The first block-level ancestor by parent links (find_parent) or by
  // layout parents (find_owner); null when none is.
  element* find_parent(view* v) const;
  element* find_owner(view* v) const;

  // --- positions -----------------------------------------------------------------------
  // (parent, index, after) of the node itself.
  bookmark this_position(bool after) const;
  virtual bookmark first_position() const = 0;
  virtual bookmark last_position() const = 0;
  virtual bookmark start_position(view* v) const { return first_position(); }
  virtual bookmark end_position(view* v) const { return last_position(); }
  virtual bool is_start_position(const bookmark& bm) const = 0;
  virtual bool is_end_position(const bookmark& bm) const = 0;
  // An after-position becomes the next slot's before-position.
  virtual void normalize_position(bookmark& bm) const;
  // A position pulled into the node's slots.
  virtual void clamp_position(bookmark& bm) const = 0;
  // One step of a bookmark of this node forward (backward) in document
  // order; `out` receives the unit of a text stepped over, else 0.
  virtual bool advance_position(bookmark& bm, char16_t& out) const = 0;
  virtual bool retreat_position(bookmark& bm, char16_t& out) const = 0;
  // One caret move: 0 left, 1 right, 2 forward, 3 backward; `out_text`
  // (may be null) receives the units of a text moved over.
  virtual bool move_position(view* v, bookmark& bm, int direction, tool::array<char16_t>* out_text) = 0;
  // Whether the position is a caret stop at the edge of the node (a
  // boundary: also one of a replaced element).
  virtual bool is_boundary_position(view* v, const bookmark& bm) const { return false; }
  virtual bool is_edge_position(view* v, const bookmark& bm) const { return false; }
  // Whether a caret may stand at the position for the view: a text asks its
  // text block, an element answers by its kind and its neighbours
  // (html_positions.cpp). The base node answers false.
  virtual bool is_caret_position(view* v, const bookmark& bm) const { return false; }
  // A caret stop at an edge of the node: a text as is_caret_position, an
  // element at its first or last position when it is caret-atomic.
  virtual bool is_caret_stop_boundary(view* v, const bookmark& bm) const { return false; }
  // The first (last) place a caret may stand, met by caret moves from the
  // first (last) position; the base node answers that position itself.
  virtual bookmark first_caret_position(view* v) const { return first_position(); }
  virtual bookmark last_caret_position(view* v) const { return last_position(); }
  // The unit at the position of a text; 0 elsewhere.
  virtual char16_t char_at_position(const bookmark& bm) const { return 0; }
  virtual char16_t code_unit_at_position(const bookmark& bm) const { return char_at_position(bm); }
  // Laid out as an inline block for the view.
  virtual bool is_atomic_inline(view* v) const { return false; }
  // Whether editing and caret movement treat the node as one unit.
  virtual bool is_caret_atomic() { return false; }
  // The node's place among the element children of its parent (numbering
  // them first); 0 without a parent.
  int element_index() const;
  // The nearest element that lays out blocks (or is collapsed now), or the
  // root: from the layout element up through layout parents when
  // `through_layout` is set, else from the nearest element up through
  // parents.
  element* find_block_container(bool through_layout) const;
  // The layout parent's block container when it is a text block; null
  // otherwise.
  element* text_block_container() const;
  // The text block the node's text is laid out in: text_block_container,
  // and a text block itself.
  virtual element* nearest_text_block() const { return text_block_container(); }

  // --- markup and diagnostics ----------------------------------------------------------
  // Writes the node's outer markup (html_emit.h); marks may be null.
  virtual void emit(ostream& os, const emit_marks* marks) const = 0;
  // The same kind and content: equal text, or the same tag, attributes and
  // children, pairwise equal in turn.
  bool is_equal_node(const node* n) const;
  // The structural match of html::node_match (html_node_model.h): the
  // kinds, texts, tags, keys and children, nothing else.
  bool is_same_structure(const node* n) const;
  virtual void debug_print(const char* prefix) const = 0;

  // --- fields --------------------------------------------------------------------------
  // The parent: a weak link that also keeps the node's remembered
  // document (html_parent_link.h).
  parent_link parent;
  tool::weak_handle<element> owner;
  // The node's slot number in its parent's child list, from which index()
  // follows (html_child_list.h); -1 and index_outside stand as they are.
  int32_t slot;
  // The party (html_trust.h) of the script realm that made script_object;
  // read only while the node keeps an object.
  origin_id script_party;
  script_value script_object;
  int32_t uid;
  // The marker of the traversal that last visited the node.
  uint32_t visit_mark;
  // The account the node's own bytes are charged to (held), and how many
  // (html_node_budget.h); null and 0 for a node nothing charged.
  tool::memory_account* account;
  size_t charged;
};

// The failure of merge_with_next: "ASSERTION: <expression> at
// engine/html/html-dom(<line>)" on the debugger's channel, then
// tool::exception with the expression.
[[noreturn]] void refuse_merge(const char* expression, int line);

}  // namespace html

template <> struct sh::kind_for<html::node> { static constexpr uint32_t value = sh::KIND_NODE; };

namespace html {

// The node's handle in the process's handle table, as the engine's C
// interface names nodes: made on the first request and kept for the node's
// life; 0 for null.
inline uint32_t handle_of(node* n) { return n ? n->handle() : 0; }

}  // namespace html
