// The element edits that script bindings ask of the tree: the element whose
// children script edits go to, attribute writes with their restyle, and
// the replace, swap and clear operations on child lists. Every operation
// takes the view that shows the change (null: only the tree changes) and
// queues what changed in the view's update queue, never laying out or
// painting inside the call.
#pragma once

#include "engine/html/base/html_names.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"

namespace html {

class attribute_bag;
class element;
class node;
class view;

// Where script edits of the element's children go: what its first behavior
// names, a template's content fragment, or the element itself; null when a
// behavior names none (the element is then read-only for scripts).
element* mutation_target(element* e);
// The same after the element's style (and so its behaviors) is resolved
// for the view.
element* content_element(element* e, view* v);

// Sets an attribute: false when it already had exactly that value (nothing
// happens then); true otherwise. Setting or removing "style" drops the
// element's run-time style. An element outside any parent changes only its
// list; a document's root is in its tree and reacts like any element (its
// attributes restyle the page's rules that select on them). Otherwise the element reacts by attribute ("id"
// re-registers it in its document's index, "href" sets the link state, "disabled" and "readonly" their states by the
// text's truth - anything but "false", "no" or "off" -, "lang", "dir" and "theme" rebuild the layout tree and forget
// the cached inherited values, "style" marks the inline style changed);
// "width", "height", "x" and "y" then queue a resize of the element and
// nothing else; an attribute that styles depend on refreshes the layout
// container, restyles the element (rebuilding its layout tree when the
// dependency is deep) and a styled next sibling, and queues the container
// (relayout when deep, else repaint), unless the view's open batch of edits
// takes the change. With a view the behaviors hear of the change last. The
// view, when null, is the element's own for the queue requests.
bool set_attr(element* e, symbol_v name, const tool::ustring& value, view* v);
// Removes an attribute: false when there was none; the same reactions
// ("dir" has none of its own).
bool remove_attr(element* e, symbol_v name, view* v);

// Makes the element's attributes those of `list` through remove_attr and
// set_attr (so every reaction follows): the attributes the list lacks go,
// then the list's pairs are set in order. "id" is left alone unless
// `include_id`. True when anything changed.
bool morph_attributes(element* e, const attribute_bag& list, bool include_id, view* v);

// Replaces the child `old_child` of `p` with `n` at its index (old_child
// leaves with its parent link cleared); false when old_child is not a
// child of p.
bool replace_child(element* p, node* old_child, node* n, view* v);
// Exchanges the places of two elements (parent, index, slot); false, the
// tree unchanged, when exactly one of them is a table row or exactly one a
// table cell (TD), or when either is an ancestor of the other. With a view,
// two laid-out siblings in the flow of a block (not of inline content) of
// one tag, size and used style (under a parent whose children are not
// styled by their places) trade their boxes
// where they stand - two rows of one height, no cell spanning rows, their
// cells and grid rows too - with both areas repainted and nothing laid
// out again; any other pair moves as a removal and an insertion.
bool swap_with(element* a, element* b, view* v);
// Takes every child out of the element, each with its parent link cleared.
void clear_children(element* e, view* v);

// Children of `p` were taken out without a view: the view hears of it as
// a detach would tell it - `p` is laid out again and, when a selector
// styled its children by their places (LF_CHILDREN_BY_POSITION), `p` is
// queued for the one pass that restyles those of its children, before and
// after the removal alike (html_positional_restyle.h). The cost of a note
// does not grow with the number of children left.
void note_children_removed(element* p, view* v);
// A connected child of `p` was taken out to be inserted elsewhere: `p` is
// laid out again and its behaviors hear of it. Its other children keep
// their styles unless a selector styled them by their places (then they
// are restyled as after a removal).
void note_child_moved_out(element* p, view* v);
// Takes the node out of its parent to be inserted elsewhere (its link to
// the document kept); a parent it was connected to hears of it as
// note_child_moved_out says.
void take_out_for_move(node* n, view* v);
// Takes every child out of `p`, the last first, each left linked to the
// document or with its link cleared; the view hears of each element that
// left, and of the change to the list once for the whole list (its
// children restyled, `p` laid out again), so the cost follows the number
// of nodes removed.
void take_out_children(element* p, bool clear_link, view* v);

// The view forgets an element that leaves it: its popups close (always
// when `removing`, else when it is or owns a popup), a placed element
// lands, a hovered one hands the hover to its parent after a mouse leave
// with it as the target (sinking, then bubbling), the parent is queued for
// relayout (outside an update pass), and the element leaves the stacking
// context that lists it (the owner queued for a resize). Owners and
// parents whose context is released hear nothing.
void element_leaves_view(view* v, element* e, bool removing);

// Whether the node is one of the element's children (not merely linked to
// it, as a removed node stays linked to its document).
bool is_child_of(const node* n, const element* e);

}  // namespace html
