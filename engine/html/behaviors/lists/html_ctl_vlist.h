// html::behavior::vlist_ctl: the "virtual-list" behavior, a list over a
// data set too large to hold as elements. The element holds a window of
// consecutive records (its element children, the buffer); the document's
// script supplies records on demand through the "contentrequired" event
// (254) with {length, start, where}: where 1 appends after the buffer,
// -1 inserts before it and 0 replaces it, start being the data-set index
// next to the buffer (undefined: the first or the last records). The
// handler answers "morebefore" and "moreafter" in the event's data.
//
// The list keeps the counts of records before and after the buffer and
// estimates the whole set's height from the buffered records' average
// height (at least 1 pixel a record), in 64 bits, so that counts and
// heights of any data set stay exact; what it hands to scripts and events
// is saturated to 32 bits. Counts stop at VLIST_MAX_RECORDS and heights
// at a quarter of the 64-bit range, so no sum of them overflows. It never keeps more than the window size of
// records after a load: the far end is trimmed in one range removal, and
// the records on screen stay where they were. A handler that takes the
// list out of the document, or the behavior off it, ends the request.
//
// Scroll events (keys, the document's navigation, commands, its vertical
// bar), wheel deltas and the script interface "vlist" move it; scripts see
// virtual offsets in the "scroll" events the list fires at their handlers.
// Wheel, gesture and fling scrolling run the list's own scroll animator
// (vlist_animator), whose edge hooks load records as the content runs out
// and whose every move updates the bar and tells the scripts; it is never
// handed to another element and stops when the behavior leaves.
// The list keeps its vertical bar itself, over the whole data set: the
// bar's position is the virtual offset of the top, the element's content
// position the offset within the buffer.
//
// UI thread only; the posted first fill and refit are queued once each
// however often they are asked for, and do nothing once the behavior went.
#pragma once

#include <cstdint>

#include "engine/gool/gool_geom.h"
#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/view/html_scroll_animator.h"
#include "engine/tool/tl_functor.h"
#include "engine/tool/tl_tvalue.h"

namespace html {
class event_scroll;
}

namespace html::behavior {

// The most records a data set counts before or after the buffer, and the
// largest record index: 2^53 - 1, the last integer a script's number holds
// exactly. A handler's or script's count beyond it (1e300, Infinity) is
// held at it with a diagnostic; NaN counts nothing.
inline constexpr int64_t VLIST_MAX_RECORDS = (int64_t(1) << 53) - 1;
// The longest single scroll step in device pixels (a wheel delta or a
// script's scrollBy): a longer one, an infinite one among them, moves this
// far.
inline constexpr int VLIST_MAX_STEP = 1 << 24;
inline constexpr int DEFAULT_WINDOW_SIZE = 160;
inline constexpr int DEFAULT_BATCH_SIZE = 80;

// The heights of the whole data set as the buffer estimates them.
struct vlist_metrics {
  int64_t item_height = 15;
  int64_t before_height = 0;
  int64_t after_height = 0;
  int64_t content_height = 0;
  int64_t view_height = 0;
  int64_t total_height() const { return before_height + content_height + after_height; }
};

class vlist_ctl;

// A piece of the list's work posted to its view (the first fill, the refit
// after a size change): one object per list and kind, so that posting it
// again while it waits queues nothing more. The list holds it, not the
// other way round (a view that drops its queued work, closing, must not
// keep the list): a list that goes first leaves it pointing at nothing,
// and a run holds the list while it works.
class vlist_task : public tool::functor {
 public:
  using work_fn = void (vlist_ctl::*)(view&);
  vlist_task(vlist_ctl* l, work_fn w) : list(l), work(w) {}
  // Queues the work on the view unless it is queued already; true when
  // this queued it.
  bool post(view& v);
  bool call() override;
  bool reruns_on_false() const override { return false; }
  // The list it serves; null once the list is gone.
  vlist_ctl* list;

 private:
  work_fn work;
  view* at = nullptr;
};

// The list's scroll animator: its edges are where records may be loaded.
class vlist_animator : public scroll_animator {
 public:
  explicit vlist_animator(vlist_ctl* l) : list(l) {}
  // As any scroll animator, but the list is never left to a delayed
  // measurement while it moves: records come and go under it, and it
  // is drawn every step.
  uint32_t start(view* v, element* e, const style* current, const style* previous) override;
  // Records before (after) the buffer: true when some were loaded, so
  // that the step is computed again over the new content.
  bool on_overscroll_top(view* v, element* e) override;
  bool on_overscroll_bottom(view* v, element* e) override;
  // Sets the bar and fires "scroll" at the scripts with the virtual
  // offset, whether or not the content moved.
  void notify_scrolled(view* v, element* e, int changed_x, int changed_y) override;
  // The list it serves; null once the behavior has left.
  vlist_ctl* list;
};

class vlist_ctl : public ctl {
 public:
  vlist_ctl() : ctl(ALL_GROUPS) {}
  ~vlist_ctl() override;
  static void register_factory();

  const dravin::om::passport* asset_get_passport() override;
  tool::string get_behavior_name() const override;
  int get_ctl_type() const override { return CTL_EXPANDABLE; }
  bool attach(view& v, element* e) override;
  void detach(view& v, element* e) override;
  bool is_focusable(const element* e) const override { return true; }
  element* get_content_root(element* e) override { return e; }
  void on_size(view& v, element* e) override;
  // A wheel's step (device pixels, positive towards the top) moves the
  // content through the list's animator, which loads records at the
  // edges; always taken.
  bool handle_scroll_by(view& v, element* e, float dx, float dy, int mode) override;
  // Decelerating scrolls (wheel, gesture, fling) run on the list's own
  // animator: the vertical velocity by the animator's rule for the input
  // kind `flags`, the horizontal one dropped; always taken.
  bool on_scroll_gesture(view& v, element* e, float dx, float dy, int flags) override;
  // "gesturestart" (code 0) stamps the animator's last step with the
  // view's clock; never handled.
  bool on_gesture(view& v, element* e, event_gesture& evt) override;
  // Edges beyond which records remain are not edges.
  bool on_scroll_overflow(element* e, int& edges) override;
  // The vertical bar spans the whole data set (see update_bar).
  bool owns_vertical_bar(const element* e) const override { return true; }
  bool on_scroll(view& v, element* e, event_scroll& evt) override;

  // Asks for records; the number of record elements added.
  virtual int request_items(view& v, int count, int where, tool::int_v start);

  vlist_metrics metrics(view& v);
  int64_t total_items() const;
  gool::geom::point_t<int> scroll_pos(view& v);
  // The first and last records wholly in view (else the last touching it).
  void visible_items(view& v, element*& first, element*& last);
  int visible_count(view& v);
  bool advance_to(view& v, int64_t index, float fraction);
  bool scroll_to_offset(view& v, int64_t offset);
  void scroll_to(view& v, gool::geom::point_t<int> pos, bool flush);
  bool scroll_down_by(view& v, int pixels, tool::int_v start, tool::int_v count);
  bool scroll_up_by(view& v, int pixels, tool::int_v start, tool::int_v count);
  bool extend_after(view& v, tool::int_v start, tool::int_v count);
  bool extend_before(view& v, tool::int_v start, tool::int_v count);
  // The posted first fill, and the refit after a size change.
  void initialize(view& v);
  void refit(view& v);
  // After the animator moved the content: the bar and the scripts'
  // "scroll" event follow the content position.
  void on_scrolled(view& v);
  // "slidingWindowSize": n < 0 counts as 0, which restores the defaults.
  void set_window_size(int n);
  // The script "scrollBy": a delta in DIPs, moved as device pixels.
  bool scroll_by_dips(view& v, float delta);
  // The script "navigate" with a string: the scroll code it names.
  bool navigate(view& v, const tool::value& what, tool::int_v index);
  element* advance_to_item(view& v, int64_t index);
  // "itemsBefore" and "itemsAfter": the count, then the bar counted in
  // records (range the records of the data set, page the records in view,
  // position the first of them) until the next move sets it in pixels.
  bool set_items_before(view& v, int64_t n, bool before);

  int record_count() const;
  element* record_at(int i) const;
  // The list element while it is attached to this behavior and in a view.
  bool alive() const;

  element* _element = nullptr;
  int window_size = DEFAULT_WINDOW_SIZE;
  int batch_size = DEFAULT_BATCH_SIZE;
  int64_t items_before = 0;
  int64_t items_after = 0;
  bool initialized = false;
  bool bottom_aligned = false;
  tool::handle<vlist_animator> animator;
  // The posted first fill and refit, made on first use.
  tool::handle<vlist_task> initialize_task;
  tool::handle<vlist_task> refit_task;

 private:
  // The animator, made on first use, serving this list's element.
  vlist_animator* own_animator();
  // Sets the vertical bar to a range, a page and a position.
  void set_bar(view& v, int64_t range, int64_t page, int64_t position);
  void measure(view& v);
  int content_height(view& v);
  // Removes records beyond the window at the front (true) or the back;
  // answers how many went.
  int trim(view& v, bool front);
  void fire_scrolled(view& v, int y);
  // Whether the content may pass an end on the axis (the animator's rule,
  // a fling or swipe counting as direct).
  bool elastic_x(view& v);
  bool elastic_y(view& v);
  // A running animation's goal follows the content when records before it
  // came or went.
  void shift_animation_target(int dy);
  // Sets the vertical bar to the data set: range 0 to the total height,
  // the view's height as the page, the records before the buffer and the
  // content position `y` as its position; the bar kind follows
  // "overflow-y".
  void update_bar(view& v, int y);
  bool load_after(view& v, tool::int_v start, tool::int_v count, int default_pages, int& removed_height);
  bool load_before(view& v, tool::int_v start, tool::int_v count, int default_pages, int& moved);
};

}  // namespace html::behavior
