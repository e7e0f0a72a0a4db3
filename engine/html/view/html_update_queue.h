// html::update_queue: the deferred work of a view. State changes, edits and
// animations request updates of elements (restyle, redraw, reposition,
// resize, relayout) instead of doing the work at once; the queue merges the
// requests per element (the strongest kind wins), keeps them in the order of
// first request, and carries them out when it is flushed: before painting,
// at the end of the outermost input-event scope, and on demand.
//
// Size changes do not lay the document out again: they walk up the layout
// parents to the first element whose size does not depend on its content (a
// layout boundary), a popup or the document, and the flush measures those
// elements in at most ten passes; what is left waits for the next flush.
//
// The queue belongs to a view and asks it for what only a view can do:
// idle processing (so a flush happens even when nothing paints), the hover
// re-check, scrolling into view and the popups' placement.
#pragma once

#include <cstdint>

#include "engine/gool/gool_geom.h"
#include "engine/html/view/html_view_types.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_hash.h"

namespace html {

class element;
class view;

class update_queue {
 public:
  struct qitem {
    tool::handle<html::element> element;
    update_kind kind = UPDATE_NONE;
    // A relayout restyles the element's subtree unless only its children
    // changed (add_children_change).
    bool restyle_subtree = true;
  };
  // One scroll request per element: into view, or (into_view undefined) to
  // a position of the element's content.
  struct scroll_request {
    tool::weak_handle<html::element> element;
    uint8_t into_view = 255;  // 0, 1, or 255 for undefined
    gool::geom::point_t<int> pos;
    uint32_t options = 0;
    uint8_t flag = 0;
  };
  // An open batch of DOM edits: the root of the batch and what it absorbed.
  struct stacked_element {
    tool::handle<html::element> element;
    uint32_t change_mask = 0;
  };

  update_queue();
  ~update_queue();
  update_queue(const update_queue&) = delete;
  update_queue& operator=(const update_queue&) = delete;

  // --- requests --------------------------------------------------------------------------
  // The view's public request: a disconnected element is only reset (its
  // layout and resolved styles dropped); a connected one goes to add.
  void add_to_update(view* v, element* e, update_kind kind);
  // Nothing for a null element, UPDATE_NONE or an element of another view;
  // UPDATE_RESTYLE restyles at once; other kinds are queued.
  void add(view* v, element* e, update_kind kind);
  // Queues the request, merged with the element's pending one (the
  // stronger kind stays); leaving the idle state asks the view for idle
  // processing.
  qitem& enqueue(view* v, element* e, update_kind kind);
  // A relayout for a change of the element's child list alone: the
  // children that came have no styles yet and those moved within the list
  // keep theirs (the ones styled by their places are restyled by the pass
  // of html_positional_restyle.h), so the element alone is restyled, and
  // its subtree only when its own record changes. Any other relayout
  // asked for the element before the flush restyles the subtree.
  void add_children_change(view* v, element* e);
  bool is_idle() const { return _set.size() == 0 && items.size() == 0; }
  // Drops the pending requests and measurements (the view lets go of its
  // document); scroll requests stay and die with their elements.
  void clear();

  // --- the flush ---------------------------------------------------------------------------
  // Resolves the styles restyled since the last flush first (what they
  // change asks for its updates before anything is laid out), then carries
  // out the requests in order of first request, runs the measure
  // passes, the scroll requests (in the document laid out again first, when
  // its layout went), the hover re-check (when anything was
  // done) and the popups' placement. A flush inside a flush does nothing;
  // requests made during a flush wait for the next one, which the flush
  // asks for before it ends.
  void flush(view* v);
  void process_item(view* v, const qitem& item);

  // --- measuring ---------------------------------------------------------------------------
  void relayout(view* v, element* e, bool whole_subtree = true);
  void measure_up(view* v, element* e);
  void measure_parents(view* v, element* e);
  // The first element of _set that is a strict ancestor of e.
  bool find_pending_ancestor(element* e, tool::handle<element>& out) const;
  // The measure passes over _set, at most max_measure_passes; answers
  // whether _set emptied.
  bool measure_pending(view* v);
  static constexpr int max_measure_passes = 10;

  // --- scrolling -----------------------------------------------------------------------------
  void request_scroll_into_view(element* e, bool into_view, uint32_t options);
  void request_scroll_to(element* e, gool::geom::point_t<int> pos, uint32_t options, uint8_t flag);
  // Whether a queued update is for the element or one of its ancestors.
  bool covers(const element* e) const;
  // The pending scroll requests, in order of first request.
  const tool::array<scroll_request>& scroll_requests() const { return scrolls; }

  // --- restyling -----------------------------------------------------------------------------
  // Restyles the element's subtree now and remembers it among the roots
  // restyled since the last flush (an element inside a remembered root adds
  // nothing, one holding roots takes their place); true when the element
  // had resolved styles.
  bool restyle_now(view* v, element* e);
  // Resolves again the styles of the laid-out elements under the restyled
  // roots, so that a change of size or place asks for its update now, not
  // when the paint resolves the style while drawing the old boxes (and the
  // update waits for the next frame). Elements without a layout and the
  // subtrees of collapsed ones stay to be resolved when they are laid out.
  void resolve_restyled(view* v);
  // Remembers the element among the restyled roots (restyle_now).
  void note_restyle_root(view* v, element* e);
  static bool restyle_subtree(element* e);
  // Restyles the element now and, when its record changed, its subtree
  // (as restyle_now does).
  void restyle_alone(view* v, element* e);

  // --- batches of edits ----------------------------------------------------------------------
  // Opens a batch on the element (false: the element already tops the
  // stack and nothing was pushed).
  bool push_element(element* e);
  // Closes the batch: when it absorbed changes, the element's children are
  // renumbered and the element is relaid, by a relayout request unless an
  // open batch that absorbed changes holds it; that batch's relayout then
  // covers it, and the elements between the two roots measure again in it.
  void pop_element(view* v);
  // Whether the caller must request the edited element's update itself;
  // false when the open batch absorbs the change: the edited element, inside
  // the batch's root, loses its layout and styles, and the elements between
  // it and the root measure again when the root is relaid.
  bool absorb_change(element* e, uint32_t mask);

  int32_t event_depth = 0;
  int32_t processed = 0;
  bool in_flush = false;
  bool check_hover = false;
  tool::array<tool::handle<element>> _set;
  tool::array<tool::handle<element>> work;
  // Keyed by the element's full address, so that no two elements share a
  // key; the values stay in order of first insertion.
  tool::hash_table<uintptr_t, qitem> items;
  tool::array<scroll_request> scrolls;
  // The roots restyled since the last flush; past max_restyle_roots the
  // document stands for them all.
  tool::array<tool::weak_handle<element>> restyle_roots;
  static constexpr int max_restyle_roots = 64;
  tool::array<stacked_element> element_stack;
};

// Measures an element shown as a popup (lifted out of the flow, or an
// attached popup) within the box of the nearest block box around its anchor
// (the view's document without one) and within the screen, keeping its
// position. Any other element only has the view update itself.
void measure_popup(view* v, element* e);

// Opens a batch of edits on an element for its lifetime.
class view_stack_guard {
 public:
  view_stack_guard(view* v, element* e);
  ~view_stack_guard();
  view_stack_guard(const view_stack_guard&) = delete;
  view_stack_guard& operator=(const view_stack_guard&) = delete;

 private:
  tool::handle<view> _view;
  bool _pushed;
};

// The scope of handling one input: nested scopes only count; the end of
// the outermost one (or of a forced one) flushes the view's updates and
// re-checks the hover when style resolution asked for it.
class event_scope {
 public:
  event_scope(html::view* v, html::element* e, bool no_flush = false, bool force = false);
  ~event_scope();
  event_scope(const event_scope&) = delete;
  event_scope& operator=(const event_scope&) = delete;

  tool::weak_handle<html::view> view;
  tool::handle<html::element> element;
  int32_t saved_depth;
  bool no_flush;
  bool force;
};

}  // namespace html
