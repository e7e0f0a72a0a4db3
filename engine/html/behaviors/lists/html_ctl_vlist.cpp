/*
 * Shows a long data set through a sliding buffer of record elements. A content-required event asks
 * a handler for records; the list then measures them, drops records from the far end beyond
 * window_size and keeps the counts of records outside the buffer in items_before and items_after.
 * Scrolling near an end extends the buffer, while a jump asks for a replacement around the wanted
 * index. Heights outside the buffer are estimated from the average record, so the scroll bar and
 * the scripts work in virtual offsets over the whole set. Handlers and flushed updates may remove
 * the list, so alive() is asked again after them. The script functions at the end reach the same
 * methods through the passport.
 */
#include "engine/html/behaviors/lists/html_ctl_vlist.h"

#include <climits>
#include <cstdio>
#include <stdexcept>

#include "engine/html/base/html_debug.h"
#include "engine/html/behaviors/lists/html_ctl_select.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/layout/html_scroll_ctx.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/view/html_view.h"

namespace html::behavior {

namespace {

// Null until register_factory runs; get_behavior_name passes it on together with the fallback
// name.
ctl_factory* vlist_factory = nullptr;

// Sent to the handler as "where". The value also decides, in request_items, which outside count is
// cleared when the answer leaves it out.
enum : int { WHERE_BEFORE = -1, WHERE_REPLACE = 0, WHERE_AFTER = 1 };
// Stands in for the average height while the buffer is empty, so that offsets can still be turned
// into indexes and a page into a count: a 600 pixel box asks for 600 / 15 = 40 records.
inline constexpr int EMPTY_ITEM_HEIGHT = 15;
// The keyword code of "vertical-align: bottom".
inline constexpr int VALIGN_BOTTOM = 3;

// Indexes and virtual offsets are 64-bit here, while scroll positions, event fields and script
// results are ints. A large value is held at the int's end instead of wrapping to a negative one.
int saturate(int64_t n) { return n > INT_MAX ? INT_MAX : n < INT_MIN ? INT_MIN : int(n); }

int64_t at_least_0(int64_t n) { return n < 0 ? 0 : n; }

// The heights of the records around the buffer stop here, so that the
// three parts of the whole set's height add up without overflow.
inline constexpr int64_t MAX_HEIGHT = INT64_MAX / 4;

// count records of the height, held at MAX_HEIGHT.
int64_t height_of(int64_t count, int64_t item_height) {
  if (count <= 0 || item_height <= 0) return 0;
  // The test divides instead of multiplying, so the product is formed when it is known to fit.
  return count > MAX_HEIGHT / item_height ? MAX_HEIGHT : count * item_height;
}

// A record count or index given as a number (a script's double, an int or
// a 64-bit int) within +-VLIST_MAX_RECORDS; false for no number and for
// NaN. A number beyond the bound is held at it, with a diagnostic naming
// `what`.
bool record_number(const tool::value& v, const char* what, int64_t& out) {
  if (!v.is_number() && v.type() != tool::value::t_int64) return false;
  double d = 0;
  if (v.is_float()) {
    d = v.get_double();
    // NaN is the one value that differs from itself. It would pass both bound tests below, and its
    // conversion to int64_t is undefined.
    if (d != d) {
      debug_printf(DEBUG_MARKUP, 2, "virtual-list: %s NaN is no record count; ignored\n", what);
      return false;
    }
  } else {
    // An integer within the bounds is returned as it is, without a trip through double. One
    // outside goes on as a double, for the comparison and the message alone.
    const int64_t i = v.get_int64();
    if (i >= -VLIST_MAX_RECORDS && i <= VLIST_MAX_RECORDS) {
      out = i;
      return true;
    }
    d = double(i);
  }
  if (d > double(VLIST_MAX_RECORDS) || d < -double(VLIST_MAX_RECORDS)) {
    char number[32];
    std::snprintf(number, sizeof number, "%.17g", d);
    debug_printf(DEBUG_MARKUP, 2, "virtual-list: %s %s is outside -%lld to %lld; held at the bound\n", what, number,
                 static_cast<long long>(VLIST_MAX_RECORDS), static_cast<long long>(VLIST_MAX_RECORDS));
    out = d > 0 ? VLIST_MAX_RECORDS : -VLIST_MAX_RECORDS;
    return true;
  }
  // The fraction is cut toward zero: 12.9 gives 12 and -0.5 gives 0.
  out = int64_t(d);
  return true;
}

// A count the handler wrote into the event's data; false when absent or
// not a number.
bool count_of(const tool::value& data, const char* key, int64_t& out) {
  // Keys written natively are names; a script's object has text keys.
  tool::value v = data[key];
  if (v.is_undefined()) v = data.get_item(tool::value(tool::string(key)));
  return record_number(v, key, out);
}

// A distance in device pixels as an int: NaN is no move, and a step beyond
// VLIST_MAX_STEP (an infinite delta among them) moves that far.
int step_of(float px) {
  if (!(px == px)) return 0;
  // The bounds are tested before the conversion, because converting a float that does not fit an
  // int is undefined.
  if (px >= float(VLIST_MAX_STEP)) return VLIST_MAX_STEP;
  if (px <= -float(VLIST_MAX_STEP)) return -VLIST_MAX_STEP;
  // Cut toward zero, so a move of 0.6 pixel becomes 0, which the callers take as no move.
  return int(px);
}

}  // namespace

void vlist_ctl::register_factory() {
  vlist_factory = new list_factory<vlist_ctl>("virtual-list");
  ctl_factory::add(vlist_factory);
}

tool::string vlist_ctl::get_behavior_name() const { return factory_name(vlist_factory, "virtual-list"); }

// A set _element is not enough: the element may have left its view, or its chain of behaviors may
// no longer hold this one. Whatever runs a handler or flushes updates has to ask again before it
// touches _element.
bool vlist_ctl::alive() const {
  if (!_element || !_element->get_view()) return false;
  for (ctl* b = _element->behaviors.ptr(); b; b = b->next.ptr())
    if (b == this) return true;
  return false;
}

void vlist_ctl::measure(view& v) {
  // New records have no style yet, and the list keeps its own size: it is
  // laid out again where it stands. Its offsets follow the records'
  // heights, so it is measured now even while a scroll animation would
  // let a scrolling container wait.
  const uint32_t may_wait = _element->flags.bits & EF_DELAY_MEASUREMENT_ALLOWED;
  // may_wait holds the bit only if it was set on entry, so the last line gives it back to an
  // element that had it and leaves others without it.
  _element->flags.bits &= ~may_wait;
  _element->flags.bits &= ~uint32_t(EF_DELAYED_MEASUREMENT);
  // The order matters: styles first, then the old layout is dropped, then the new one is made from
  // those styles.
  _element->ensure_subtree_styles(&v);
  _element->drop_layout(&v);
  _element->relayout_in_place(&v);
  _element->flags.bits |= may_wait;
}

int vlist_ctl::content_height(view& v) {
  // What the records reach, not the element's extent, which never ends
  // short of its box.
  element* last = record_at(record_count() - 1);
  // An empty buffer has no height. metrics then uses EMPTY_ITEM_HEIGHT for its estimates.
  if (!last) return 0;
  last->ensure_layout(&v);
  return tool::max(0, last->box_pos_in(&v, SPACE_PARENT).bottom());
}

int vlist_ctl::record_count() const { return _element ? _element->element_count() : 0; }
// Negative indexes are expected here: content_height asks for record -1 of an empty buffer, and
// advance_to may look for an index before its start. Both get null.
element* vlist_ctl::record_at(int i) const { return _element && i >= 0 ? _element->child_element(i) : nullptr; }
// With 400 records before, 100 in the buffer and 500 after, the total is 1000. It is as right as
// the counts the handler last gave.
int64_t vlist_ctl::total_items() const { return _element ? record_count() + items_before + items_after : 0; }

// --- attaching ------------------------------------------------------------------------------------

bool vlist_task::post(view& v) {
  if (!list) return false;
  // The view is remembered because call() is given none.
  at = &v;
  return v.post_task(this, true);
}

bool vlist_task::call() {
  vlist_ctl* l = list;
  if (!l || !at) return true;
  // The work can run handlers that drop the last other reference to the list, so a handle keeps it
  // until the work returns.
  const tool::handle<ctl> keep(l);
  (l->*work)(*at);
  return true;
}

bool vlist_ctl::attach(view& v, element* e) {
  _element = e;
  // The records are asked for from a posted task, not during the attach. A scroll or jump made
  // before the task runs sets `initialized`, and the task then does nothing.
  if (!initialize_task) initialize_task = new vlist_task(this, &vlist_ctl::initialize);
  initialize_task->post(v);
  return true;
}

void vlist_ctl::detach(view& v, element* e) {
  if (animator) {
    // The link is cut before the animation is stopped, so an animator still held elsewhere finds
    // no list to call back.
    animator->list = nullptr;
    // The element may be running another animator by now; that one is left alone.
    if (e && find_scroll_animator(e) == animator.ptr()) v.stop_animation(e, animator);
    animator = nullptr;
  }
  // From here alive() is false, so tasks still in the queue return without work.
  _element = nullptr;
}

// The tasks and the animator can be held elsewhere and outlive the list. Their pointers back to it
// are cleared, and each of them tests for null before using it.
vlist_ctl::~vlist_ctl() {
  if (animator) animator->list = nullptr;
  if (initialize_task) initialize_task->list = nullptr;
  if (refit_task) refit_task->list = nullptr;
}

vlist_animator* vlist_ctl::own_animator() {
  if (!animator) animator = new vlist_animator(this);
  // Set at each use, since the animator is kept and reused while _element may change.
  animator->element_ = _element;
  return animator;
}

void vlist_ctl::initialize(view& v) {
  if (initialized || !alive()) return;
  initialized = true;
  // The first fill needs the list's own size.
  element::ensure_layout_chain(&v, _element);
  const style* st = _element->used_style(&v);
  bottom_aligned = st && st->vertical_align_code() == VALIGN_BOTTOM;
  if (!bottom_aligned) {
    // A distance of 0 asks for records only when the content does not fill the box. No start is
    // given, so the handler gets an undefined "start" and chooses where the data set begins to
    // show.
    scroll_down_by(v, 0, tool::int_v(), tool::int_v(window_size));
    return;
  }
  // A bottom-aligned list is filled upward, again without a start, and then put at its end:
  // content of 900 pixels in a box of 300 gives position 600, and content shorter than the box
  // gives 0.
  scroll_up_by(v, 0, tool::int_v(), tool::int_v(window_size));
  const vlist_metrics m = metrics(v);
  const int64_t box = _element->client_size(&v).y;
  scroll_to(v, gool::geom::point_t<int>(0, m.content_height > box ? saturate(m.content_height - box) : 0), false);
}

void vlist_ctl::on_size(view& v, element* e) {
  if (!record_count()) return;
  if (!refit_task) refit_task = new vlist_task(this, &vlist_ctl::refit);
  refit_task->post(v);
}

// Keeps the position unless the box now reaches past the content: at 250 with a box of 300 and 500
// pixels of content, the position becomes 200. When the box is taller than the content the result
// is negative and is raised to 0. The bar is updated even when the position stays.
void vlist_ctl::refit(view& v) {
  if (!alive()) return;
  gool::geom::point_t<int> p = scroll_pos(v);
  const vlist_metrics m = metrics(v);
  const int box = _element->client_size(&v).y;
  if (m.content_height < p.y + box) p.y = saturate(m.content_height - box);
  if (p.y < 0) p.y = 0;
  scroll_to(v, p, false);
}

// --- the request protocol -------------------------------------------------------------------------

int vlist_ctl::request_items(view& v, int count, int where, tool::int_v start) {
  if (!alive()) return 0;
  element* e = _element;
  // The handler may remove the element or this behavior; both must last until the tests after the
  // call.
  const tool::handle<element> hold(e);
  const tool::handle<ctl> self(this);
  // What came in is counted from the elements, not taken from the handler's word. For
  // WHERE_REPLACE the list removes nothing itself, so a handler that swaps 50 records for 50
  // others yields 0, and advance_to ignores that result.
  const int before = record_count();
  event_behavior evt(e, e, EVENT_CONTENT_REQUIRED, count);
  evt.set_bubbles(false);
  tool::value data = tool::value::make_map();
  data.set_item(tool::value("length"), tool::value(count));
  data.set_item(tool::value("start"), start.is_defined() ? tool::value(start.val()) : tool::value());
  data.set_item(tool::value("where"), tool::value(where));
  evt.data = data;
  const bool handled = e->on_behavior_event(&v, evt);
  // The handler may have taken the list, or this behavior, away.
  if (!alive() || _element != e) return 0;
  const int added = tool::max(0, record_count() - before);
  // With no handler and no new records, the counts stay as they were. A handler that adds nothing
  // is still heard, since it may report that nothing is left on its side.
  if (!handled && added == 0) return 0;
  measure(v);
  // A script handler may answer with an object of its own.
  tool::value answer = evt.data;
  answer.resolve_proxies();
  if (answer.is_map() || answer.is_object_proxy() || answer.is_object()) {
    int64_t n = 0;
    if (where >= 1) {
      // When asked for later records, an answer object without "moreafter" means that none are
      // left, so the count becomes 0. "morebefore" is the far side and changes only when given.
      // The last branch mirrors this for earlier records.
      items_after = count_of(answer, "moreafter", n) ? at_least_0(n) : 0;
      if (count_of(answer, "morebefore", n)) items_before = at_least_0(n);
    } else if (where == 0) {
      // After a replacement each count changes only when the answer names it, so a handler that
      // moves the buffer has to give "morebefore" for the indexes to stay right.
      if (count_of(answer, "morebefore", n)) items_before = at_least_0(n);
      if (count_of(answer, "moreafter", n)) items_after = at_least_0(n);
    } else {
      items_before = count_of(answer, "morebefore", n) ? at_least_0(n) : 0;
      if (count_of(answer, "moreafter", n)) items_after = at_least_0(n);
    }
  }
  return added;
}

// The records outside the buffer are taken to be as high as the average one inside: 20 records of
// 1000 pixels together give 50 each, so 400 records before count as 20000 pixels. The estimates
// move as the buffer's records change.
vlist_metrics vlist_ctl::metrics(view& v) {
  vlist_metrics m;
  if (!_element) return m;
  _element->ensure_layout(&v);
  m.content_height = content_height(v);
  m.view_height = _element->client_size(&v).y;
  const int n = record_count();
  // An item height of 0 (records shorter than a pixel) would divide by
  // zero in the offset mapping.
  m.item_height = n ? tool::max<int64_t>(1, m.content_height / n) : EMPTY_ITEM_HEIGHT;
  m.before_height = height_of(items_before, m.item_height);
  m.after_height = height_of(items_after, m.item_height);
  return m;
}

gool::geom::point_t<int> vlist_ctl::scroll_pos(view& v) {
  if (!_element) return gool::geom::point_t<int>();
  _element->ensure_layout(&v);
  return _element->scroll_pos();
}

// Finds the first and last record lying wholly inside the box. When there is none, as with a
// record taller than the box, both become the last record that overlaps it. Both stay null when
// nothing is in view.
void vlist_ctl::visible_items(view& v, element*& first, element*& last) {
  first = last = nullptr;
  if (!_element) return;
  const gool::geom::point_t<int> p = scroll_pos(v);
  const int top = p.y, bottom = p.y + _element->client_size(&v).y;
  element* touching = nullptr;
  for (int i = 0, n = record_count(); i < n; ++i) {
    element* c = record_at(i);
    c->ensure_layout(&v);
    const gool::geom::rect_t<int> r = c->box_pos_in(&v, SPACE_PARENT);
    // Records without height, such as hidden ones, would pass the test below without being seen.
    if (r.height() <= 0) continue;
    if (r.top() >= top && r.bottom() <= bottom) {
      if (!first) first = c;
      last = c;
    }
    if (r.top() < bottom && r.bottom() > top) touching = c;
  }
  if (!first) first = last = touching;
}

int vlist_ctl::visible_count(view& v) {
  element *first = nullptr, *last = nullptr;
  visible_items(v, first, last);
  // Counts from first to last, so records without height between them are included.
  return first && last ? last->element_index() - first->element_index() + 1 : 0;
}

// --- moving ---------------------------------------------------------------------------------------

bool vlist_ctl::elastic_x(view& v) { return allows_overscroll_x(&v, _element, animator && animator->direct); }
// Where this is false, the scroll methods hold the target at the content's end themselves.
bool vlist_ctl::elastic_y(view& v) { return allows_overscroll_y(&v, _element, animator && animator->direct); }

// An animation's target is a position within the buffer. When records come or go above it, the
// target must move with them: 600 pixels put in front turn a target of 50 into 650. Otherwise the
// animation would stop at other records.
void vlist_ctl::shift_animation_target(int dy) {
  if (animator && dy) animator->target.y += dy;
}

void vlist_ctl::scroll_to(view& v, gool::geom::point_t<int> pos, bool flush) {
  if (!_element) return;
  _element->ensure_layout(&v);
  // Where the position comes from records just loaded (a window replaced,
  // an offset mapped), what they asked of the view is done first, so that
  // the position is set over their final layout.
  if (flush) {
    v.flush_updates();
    if (!alive()) return;
    _element->ensure_layout(&v);
  }
  // Past an end the content may stretch where the style lets it; the
  // animator brings it back.
  _element->set_scroll_pos(&v, pos, elastic_x(v), elastic_y(v));
  v.refresh_area(_element, gool::geom::rect_t<int>());
  // Read back from the element, because the position it took may differ from the one asked for.
  const int y = _element->scroll_pos().y;
  update_bar(v, y);
  fire_scrolled(v, y);
}

void vlist_ctl::set_bar(view& v, int64_t range, int64_t page, int64_t position) {
  layout_data* d = _element->ldata.ptr();
  // Without a layout of its own the element has no place to keep scroll bars; the shared null
  // layout must not be written to.
  if (!d || d == element::null_layout_data()) return;
  scroll_ctx& sc = d->kept_sb();
  const bool room = sc.update_v_bar(&v, _element, 0, saturate(range), saturate(page), BAR_FROM_STYLE);
  if (scrollbar* bar = sc.own_vsb()) bar->set_position(&v, saturate(position), false);
  // A bar that came or went changes the records' width.
  if (room) v.add_to_update(_element, UPDATE_RELAYOUT);
  v.refresh_area(_element, gool::geom::rect_t<int>());
}

void vlist_ctl::update_bar(view& v, int y) {
  // The bar runs over the whole data set as the buffer estimates it; its
  // position is the virtual offset of what is on top.
  const vlist_metrics m = metrics(v);
  // With 20000 pixels estimated before the buffer and the buffer scrolled by 150, the bar stands
  // at 20150.
  set_bar(v, m.total_height(), m.view_height, m.before_height + y);
}

// Called by the animator once it has moved the content, so the position is not set again; the bar
// and the scripts follow it.
void vlist_ctl::on_scrolled(view& v) {
  if (!alive()) return;
  const int y = _element->scroll_pos().y;
  update_bar(v, y);
  fire_scrolled(v, y);
}

uint32_t vlist_animator::start(view* v, element* e, const style* current, const style* previous) {
  const uint32_t first = scroll_animator::start(v, e, current, previous);
  // Cleared after the base class has started, so that records loaded during the animation are
  // measured at once and their heights can correct the position.
  e->flags.bits &= ~uint32_t(EF_DELAY_MEASUREMENT_ALLOWED);
  return first;
}

// True only when records came in. Without a start and a count, extend_before works out both from
// the buffer's edge and the box height.
bool vlist_animator::on_overscroll_top(view* v, element* e) {
  return v && list && list->alive() && list->extend_before(*v, tool::int_v(), tool::int_v());
}

bool vlist_animator::on_overscroll_bottom(view* v, element* e) {
  return v && list && list->alive() && list->extend_after(*v, tool::int_v(), tool::int_v());
}

void vlist_animator::notify_scrolled(view* v, element* e, int, int) {
  if (v && list) list->on_scrolled(*v);
}

void vlist_ctl::fire_scrolled(view& v, int y) {
  const vlist_metrics m = metrics(v);
  // Scripts get the virtual offset, the one the bar shows, not the position within the buffer.
  event_scroll evt(_element, SCROLL_CODE_NOTIFICATION, true, saturate(m.before_height + y), SCROLL_SOURCE_UNKNOWN, 0);
  v.fire_script_event(_element, evt);
}

bool vlist_ctl::advance_to(view& v, int64_t index, float fraction) {
  if (!alive()) return false;
  initialized = true;
  const int64_t total = total_items();
  int64_t start = index < 0 ? 0 : index;
  // Keeps the batch from starting too near the end. With 1000 records and a batch of 50 the last
  // start is 951, so index 990 asks from 951 and is then found as record 39 of the buffer. A set
  // smaller than the batch starts at 0.
  const int64_t last_start = total - batch_size + 1;
  if (last_start <= 0)
    start = 0;
  else if (start > last_start)
    start = last_start;
  request_items(v, batch_size, WHERE_REPLACE, tool::int_v(saturate(start)));
  if (!alive()) return false;
  // The new records' pending updates first: the target's place is read
  // from their final layout.
  _element->ensure_layout(&v);
  v.flush_updates();
  if (!alive()) return false;
  gool::geom::point_t<int> p(0, 0);
  // This relies on the handler having put record `start` first. A negative index, or one the
  // handler did not supply, finds no record, and the list goes to the buffer's top.
  if (element* target = record_at(saturate(index - start))) {
    target->ensure_layout(&v);
    const gool::geom::rect_t<int> r = target->box_pos_in(&v, SPACE_PARENT);
    // The fraction continues inside the record: 0.25 of a 40 pixel record whose top is at 200
    // gives 210.
    p.y = r.top() + int(float(r.height()) * fraction);
  }
  scroll_to(v, p, true);
  return true;
}

// Maps a virtual offset back to a record. Take 400 records before at 50 pixels each and a buffer
// of 20 records, 1000 pixels high. Offset 10025 is before the buffer: record 200, half way down.
// Offset 20300 is inside it: position 300, with no request. Offset 22000 is past it: 400 + 20 +
// 1000 / 50 = record 440.
bool vlist_ctl::scroll_to_offset(view& v, int64_t offset) {
  const vlist_metrics m = metrics(v);
  if (offset < m.before_height)
    return advance_to(v, offset / m.item_height, float(offset % m.item_height) / float(m.item_height));
  if (offset < m.before_height + m.content_height) {
    scroll_to(v, gool::geom::point_t<int>(0, saturate(offset - m.before_height)), true);
    return true;
  }
  return advance_to(v, items_before + record_count() + (offset - m.before_height - m.content_height) / m.item_height,
                    0);
}

// Brings the buffer back to window_size and answers how many records went, which the callers add
// to items_before or items_after. With 130 records and a window of 100, 30 go.
int vlist_ctl::trim(view& v, bool front) {
  const int n = record_count();
  if (n <= window_size) return 0;
  const int excess = n - window_size;
  if (front) {
    element* keep = record_at(excess);
    // record_at counts elements, while remove_children takes positions among all child nodes,
    // hence index(). Text between the removed records goes with them.
    _element->remove_children(0, keep->index(), &v);
  } else {
    element* from = record_at(window_size);
    _element->remove_children(from->index(), _element->children.size(), &v);
  }
  measure(v);
  return excess;
}

bool vlist_ctl::load_after(view& v, tool::int_v start, tool::int_v count, int pages, int& removed_height) {
  removed_height = 0;
  const vlist_metrics m = metrics(v);
  // Without a count, asks for as many average records as fill the given pages: 2 pages of 600
  // pixels at 50 pixels a record make 24. At least one record a page is asked for; with no view
  // height the batch size is used.
  if (count.is_undefined() && m.view_height && m.item_height)
    count = tool::int_v(saturate(tool::max<int64_t>(pages, pages * m.view_height / m.item_height)));
  const int added = request_items(v, count.is_defined() ? count.val() : batch_size, WHERE_AFTER, start);
  if (!added || !alive()) return false;
  measure(v);
  const int h1 = content_height(v);
  const int removed = trim(v, true);
  // The handler's "morebefore", if any, was stored before the trim, so the records dropped now are
  // added to it.
  items_before += removed;
  // Measured as a difference of real heights, because records need not be of average height. The
  // callers take it off the scroll position so that the visible records stay in place.
  removed_height = h1 - content_height(v);
  return true;
}

bool vlist_ctl::load_before(view& v, tool::int_v start, tool::int_v count, int pages, int& moved) {
  moved = 0;
  const vlist_metrics m = metrics(v);
  if (count.is_undefined() && m.view_height && m.item_height)
    count = tool::int_v(saturate(tool::max<int64_t>(pages, pages * m.view_height / m.item_height)));
  element* first = record_at(0);
  const tool::handle<element> hold(first);
  // Where the first record stands now, to be compared with its place after others are put in front
  // of it.
  const int top0 = first ? first->box_pos_in(&v, SPACE_PARENT).top() : 0;
  const int added = request_items(v, count.is_defined() ? count.val() : batch_size, WHERE_BEFORE, start);
  if (!added || !alive()) return false;
  measure(v);
  // The new records are expected in front, so the record that was first now has the index `added`.
  // How far it went down is what the callers add to the scroll position: 12 records of 50 pixels
  // move it by 600.
  element* was_first = record_at(added);
  if (!was_first) return false;
  was_first->ensure_layout(&v);
  moved = was_first->box_pos_in(&v, SPACE_PARENT).top() - top0;
  // Dropping records at the end does not shift those above, so `moved` stays right.
  items_after += trim(v, false);
  return true;
}

bool vlist_ctl::extend_after(view& v, tool::int_v start, tool::int_v count) {
  if (!alive()) return false;
  gool::geom::point_t<int> p = scroll_pos(v);
  // The index just past the buffer: 400 before and 100 in it give 500.
  if (start.is_undefined()) start = tool::int_v(saturate(record_count() + items_before));
  int removed = 0;
  if (!load_after(v, start, count, 2, removed)) return false;
  // The position from before the load is corrected by what left at the top, and the animation's
  // target by the same amount, so the motion goes on over the same records. No script event is
  // fired here.
  p.y -= removed;
  shift_animation_target(-removed);
  _element->set_scroll_pos(&v, p, true, false);
  update_bar(v, scroll_pos(v).y);
  return true;
}

bool vlist_ctl::extend_before(view& v, tool::int_v start, tool::int_v count) {
  if (!alive()) return false;
  gool::geom::point_t<int> p = scroll_pos(v);
  // The index just before the buffer: 399 when 400 records lie before it. With none before, it is
  // -1 and the handler is asked all the same.
  if (start.is_undefined()) start = tool::int_v(saturate(items_before - 1));
  int moved = 0;
  if (!load_before(v, start, count, 2, moved)) return false;
  p.y += moved;
  shift_animation_target(moved);
  _element->set_scroll_pos(&v, p, true, false);
  update_bar(v, scroll_pos(v).y);
  return true;
}

bool vlist_ctl::scroll_down_by(view& v, int d, tool::int_v start, tool::int_v count) {
  if (!alive()) return false;
  initialized = true;
  gool::geom::point_t<int> p = scroll_pos(v);
  int content = content_height(v);
  const int box = _element->client_size(&v).y;
  gool::geom::point_t<int> target(p.x, saturate(int64_t(p.y) + d));
  // More records are needed when less than d is left below the box: with 1000 pixels of content, a
  // box of 300 and position 650, 50 are left, so a step of 80 loads. The sum is made in 64 bits so
  // it cannot overflow.
  if (int64_t(content) - box - p.y < d || (d == 0 && content - box - p.y < 0)) {
    // A distance of 0 is the filling call, and its start stays undefined for the handler to
    // choose.
    if (start.is_undefined() && d != 0) start = tool::int_v(saturate(record_count() + items_before));
    int removed = 0;
    if (load_after(v, start, count, 1, removed)) {
      p.y -= removed;
      shift_animation_target(-removed);
      // The target is worked out anew from the corrected position, since the trim moved the
      // records up.
      target.y = saturate(int64_t(p.y) + d);
    } else if (!alive()) {
      return false;
    } else if (!elastic_y(v)) {
      content = content_height(v);
      // Nothing more came, so the step ends at the content's end. It must not turn into a move
      // upward when the content ends above the box's bottom.
      target.y = tool::max(0, content - box);
      if (target.y < p.y) target.y = p.y;
    }
  }
  if (target == p) {
    // the records may have come or gone all the same
    if (alive()) update_bar(v, scroll_pos(v).y);
    return false;
  }
  scroll_to(v, target, false);
  return true;
}

bool vlist_ctl::scroll_up_by(view& v, int d, tool::int_v start, tool::int_v count) {
  if (!alive()) return false;
  initialized = true;
  gool::geom::point_t<int> p = scroll_pos(v);
  gool::geom::point_t<int> target(p.x, saturate(int64_t(p.y) - d));
  if (target.y <= 0 || d == 0) {
    // Asked also at the first record: a data set may gain earlier records
    // later (a chat that shows its end first), which only its owner knows.
    if (start.is_undefined() && d != 0) start = tool::int_v(saturate(items_before - 1));
    int moved = 0;
    if (load_before(v, start, count, 1, moved)) {
      p.y += moved;
      shift_animation_target(moved);
      // At position 30 a step of 100 needs earlier records; once 600 pixels have come in front,
      // the position is 630 and the target 530.
      target.y = saturate(int64_t(p.y) - d);
    } else if (!alive()) {
      return false;
    } else if (!elastic_y(v)) {
      target.y = 0;
    }
  }
  // Also needed after a successful load, when the new records are lower in sum than the step.
  if (target.y < 0 && !elastic_y(v)) target.y = 0;
  if (target == p) {
    // the records may have come or gone all the same
    if (alive()) update_bar(v, scroll_pos(v).y);
    return false;
  }
  scroll_to(v, target, false);
  return true;
}

// --- navigation ---------------------------------------------------------------------------------

bool vlist_ctl::handle_scroll_by(view& v, element* e, float dx, float dy, int mode) {
  if (!alive()) return false;
  initialized = true;
  // The wheel's delta points the other way from the scroll position.
  const int d = -step_of(dy);
  // Goes through the animator, whose overscroll calls load the records. The event counts as
  // handled even when the step is 0.
  if (d) own_animator()->scroll_by(&v, _element, 0, d);
  return true;
}

bool vlist_ctl::on_scroll_gesture(view& v, element* e, float dx, float dy, int flags) {
  if (!alive()) return false;
  initialized = true;
  vlist_animator* a = own_animator();
  // The list scrolls vertically, so motion left over in x is stopped before the new inertia is
  // given.
  a->mode_x = scroll_animator::IDLE;
  a->velocity.x = 0;
  a->set_inertia(true, dy, flags);
  scroll_animator* running = find_scroll_animator(_element);
  // The animator is already running and has just taken the new inertia; starting it again is not
  // needed.
  if (running == a) return true;
  // One scroll animator per element: the list's replaces another.
  if (running) v.stop_animation(_element, running);
  v.on_element_animation(_element, a);
  return true;
}

bool vlist_ctl::on_gesture(view& v, element* e, event_gesture& evt) {
  // Time is counted from the start of the gesture, not from the last step of an earlier one. The
  // gesture is then left for others to handle.
  if (evt.event_code() == GESTURE_CODE_START && alive()) own_animator()->last_step_time = v.get_ticks();
  return false;
}

bool vlist_ctl::on_scroll_overflow(element* e, int& edges) {
  // The buffer's edge is the data set's edge only when no records lie beyond it; otherwise that
  // edge is taken out of the set.
  if (items_before > 0) edges &= ~int(SCROLL_EDGE_TOP);
  if (items_after > 0) edges &= ~int(SCROLL_EDGE_BOTTOM);
  return true;
}

bool vlist_ctl::on_scroll(view& v, element* e, event_scroll& evt) {
  if (!evt.vertical || evt.source == 3 || evt.is_sinking()) return false;
  element *first = nullptr, *last = nullptr;
  // Empties the buffer and fills it from the end: both counts are 0 and no start is given, so the
  // handler is asked for earlier records than nothing and its answer gives "morebefore". The
  // position is then put at the bottom.
  auto jump_to_end = [&]() {
    _element->remove_children(&v);
    items_after = 0;
    items_before = 0;
    scroll_up_by(v, 0, tool::int_v(), tool::int_v());
    if (!alive()) return true;
    const int content = content_height(v);
    const int box = _element->client_size(&v).y;
    scroll_to(v, gool::geom::point_t<int>(0, content - box), false);
    return true;
  };
  switch (evt.event_code()) {
    case SCROLL_CODE_HOME: return advance_to(v, 0, 0);
    case SCROLL_CODE_END: return jump_to_end();
    case SCROLL_CODE_STEP_PLUS:
      visible_items(v, first, last);
      if (first && last) {
        const int64_t n = items_before + first->element_index() + 1;
        // When the records in view, counted from the next one, reach the end of the set, go to the
        // end itself. With 1000 records, 10 in view and the first at 989, n is 990 and 990 + 10
        // reaches it.
        if (visible_count(v) + n >= total_items()) return jump_to_end();
        return advance_to(v, n, 0);
      }
      // Reached when no record is in view. The cases below then find none either, and the result
      // is false.
      [[fallthrough]];
    case SCROLL_CODE_STEP_MINUS:
      if (!first) visible_items(v, first, last);
      if (first && last) {
        const int64_t n = items_before + first->element_index() - 1;
        return advance_to(v, n < 0 ? 0 : n, 0);
      }
      [[fallthrough]];
    case SCROLL_CODE_PAGE_MINUS:
      if (!first) visible_items(v, first, last);
      if (first && last) {
        // One record is kept in view: from records 500 to 509 the page goes back 9, to 491, so 500
        // becomes about the last one seen. At least one record is moved, which matters when a
        // single record fills the box.
        const int64_t k = tool::max(1, last->element_index() - first->element_index());
        return advance_to(v, tool::max<int64_t>(0, items_before + first->element_index() - k), 0);
      }
      return false;
    case SCROLL_CODE_PAGE_PLUS:
      visible_items(v, first, last);
      if (first && last) {
        // The last record in view becomes the first of the next page. The lower bound of 1 gets
        // the list past a record that is first in the buffer and fills the box by itself.
        const int64_t n = tool::max(1, last->element_index()) + items_before;
        if (visible_count(v) + n >= total_items()) return jump_to_end();
        return advance_to(v, n, 0);
      }
      return false;
    // The event carries a virtual offset, in the pixels update_bar gives the bar.
    case SCROLL_CODE_POS: return scroll_to_offset(v, evt.pos);
    default: return false;
  }
}

// --- the script side -----------------------------------------------------------------------------

void vlist_ctl::set_window_size(int n) {
  // Zero or less brings back the defaults. Otherwise a batch is half the window, at least 1: 100
  // gives 50, and 1 gives 1. Records in the buffer are not trimmed until the next load.
  if (n <= 0) {
    window_size = DEFAULT_WINDOW_SIZE;
    batch_size = DEFAULT_BATCH_SIZE;
    return;
  }
  window_size = n;
  batch_size = tool::max(1, n / 2);
}

bool vlist_ctl::navigate(view& v, const tool::value& what, tool::int_v index) {
  if (!alive()) return false;
  // An integer is a record index. A number held as a float is not taken, and falls to the string
  // test, which refuses it.
  if (what.is_int() || (what.is_number() && !what.is_float())) return advance_to(v, what.get_int64(), 0);
  if (!what.is_string()) return false;
  struct name_code {
    const char16_t* name;
    uint32_t code;
  };
  static constexpr name_code names[] = {{u"start", SCROLL_CODE_HOME},         {u"end", SCROLL_CODE_END},
                                        {u"pagenext", SCROLL_CODE_PAGE_PLUS}, {u"pageprior", SCROLL_CODE_PAGE_MINUS},
                                        {u"itemnext", SCROLL_CODE_STEP_PLUS}, {u"itemprior", SCROLL_CODE_STEP_MINUS}};
  const tool::ustring s = what.get_string();
  if (s == u"position") return index.is_defined() && advance_to(v, index.val(), 0);
  for (const name_code& n : names) {
    if (s != n.name) continue;
    // The names run through on_scroll, so a script and the scroll bar move the list by the same
    // rules.
    event_scroll evt(_element, n.code, true, 0, SCROLL_SOURCE_UNKNOWN, 0);
    return on_scroll(v, _element, evt);
  }
  return false;
}

element* vlist_ctl::advance_to_item(view& v, int64_t index) {
  initialized = true;
  // Unlike advance_to, which holds an index within the set, an index outside it gives null.
  if (!alive() || index < 0 || index >= total_items()) return nullptr;
  if (index >= record_count() + items_before) {
    if (!advance_to(v, index, 0)) return nullptr;
  } else if (index < items_before) {
    // Asks for the batch that ends with the wanted record: index 300 with a batch of 50 starts at
    // 251. An index near the beginning gives a negative start, which advance_to raises to 0.
    if (!advance_to(v, index - batch_size + 1, 0)) return nullptr;
  }
  // items_before may have changed in the jump, so the place in the buffer is worked out after it.
  // It is null when the handler gave too few records.
  element* r = record_at(saturate(index - items_before));
  if (r) v.scroll_to_view(r, false, 3);
  return r;
}

bool vlist_ctl::set_items_before(view& v, int64_t n, bool before) {
  if (!alive()) return false;
  // A reference, so the assignment below changes the chosen member. No records are requested; the
  // bar alone shows the new count.
  int64_t& count = before ? items_before : items_after;
  if (n == count) return true;
  count = at_least_0(n);
  element *first = nullptr, *last = nullptr;
  visible_items(v, first, last);
  // With nothing in view, the bar is placed at the buffer's start with a page of one record.
  int64_t position = items_before, page = 1;
  if (first && last) {
    position = items_before + first->element_index();
    page = tool::max(1, last->element_index() - first->element_index() + 1);
  }
  set_bar(v, total_items(), page, position);
  v.refresh_area(_element, gool::geom::rect_t<int>());
  return true;
}

bool vlist_ctl::scroll_by_dips(view& v, float delta) {
  gool::resolution_provider* r = &v;
  // The script's distance is converted to device pixels by the view. step_of bounds the result, so
  // negating it below cannot overflow.
  const int d = step_of(r->to_pixels(0.0f, delta).y);
  if (d > 0) return scroll_down_by(v, d, tool::int_v(), tool::int_v());
  if (d < 0) return scroll_up_by(v, -d, tool::int_v(), tool::int_v());
  return false;
}

namespace {

// Relies on dv_value and tool::value having the same layout. Assigning through the reference runs
// the value's own assignment, so the slot must already hold a valid value.
tool::value& value_of(dv_value* r) { return *reinterpret_cast<tool::value*>(r); }
const tool::value* values_of(const dv_value* r) { return reinterpret_cast<const tool::value*>(r); }

vlist_ctl* vlist_of_asset(vom_asset_t* a) {
  // The asset's class is compared before the cast, because from_asset is sound only for assets of
  // this kind. The dynamic_cast then turns away behaviors that are not virtual lists.
  if (!a || a->isa != &dravin::om::asset<ctl>::asset_class) return nullptr;
  return dynamic_cast<vlist_ctl*>(static_cast<ctl*>(dravin::om::asset<ctl>::from_asset(a)));
}

tool::value element_value(element* e) {
  tool::value out;
  if (e) out.set_resource(e);
  return out;
}

tool::value index_value(int64_t n) { return tool::value(saturate(n)); }

// Runs a member of the asset's list with its view; a runtime error's
// message becomes the result.
template <class F> int32_t run_member(vom_asset_t* a, tool::value& out, F&& member) {
  vlist_ctl* l = vlist_of_asset(a);
  // 0 tells the caller that the asset is no virtual list; the result is then left untouched.
  if (!l) return 0;
  const tool::handle<ctl> hold(l);
  try {
    // Null for a detached list. The member still runs and has to test for it.
    view* v = l->_element ? l->_element->get_view() : nullptr;
    member(*l, v, out);
  } catch (const std::runtime_error& e) {
    out = tool::value::make_string(e.what());
  }
  return 1;
}

tool::value arg(uint32_t argc, const dv_value* argv, uint32_t i) {
  return i < argc && argv ? values_of(argv)[i] : tool::value();
}

int32_t pp_navigate(vom_asset_t* a, uint32_t argc, const dv_value* argv, dv_value* result) {
  const tool::value what = arg(argc, argv, 0), index = arg(argc, argv, 1);
  return run_member(a, value_of(result), [&](vlist_ctl& l, view* v, tool::value& r) {
    const tool::int_v at = index.is_number() ? tool::int_v(index.get_int(0)) : tool::int_v();
    r = tool::value(v && l.navigate(*v, what, at));
  });
}

int32_t pp_advance_to(vom_asset_t* a, uint32_t argc, const dv_value* argv, dv_value* result) {
  const tool::value index = arg(argc, argv, 0);
  return run_member(a, value_of(result), [&](vlist_ctl& l, view* v, tool::value& r) {
    // Set even without a view, so that the first fill does not later replace what the script asked
    // for.
    l.initialized = true;
    int64_t at = index.get_int(0);
    if (index.is_number() && !record_number(index, "index", at)) at = -1;  // NaN names no record
    element* e = v ? l.advance_to_item(*v, at) : nullptr;
    r = e ? element_value(e) : tool::value::make_null();
  });
}

int32_t pp_scroll_by(vom_asset_t* a, uint32_t argc, const dv_value* argv, dv_value* result) {
  const tool::value delta = arg(argc, argv, 0);
  return run_member(a, value_of(result), [&](vlist_ctl& l, view* v, tool::value& r) {
    // Anything but a number is a distance of 0, which moves nothing and answers false.
    const float d = delta.is_number() ? float(delta.get_double(0)) : 0.0f;
    r = tool::value(v && l.scroll_by_dips(*v, d));
  });
}

template <class F> int32_t getter(vom_asset_t* a, dv_value* out, F&& f) {
  return run_member(a, value_of(out), [&](vlist_ctl& l, view* v, tool::value& r) { r = f(l, v); });
}

int32_t pp_first_visible(vom_asset_t* a, dv_value* out) {
  return getter(a, out, [](vlist_ctl& l, view* v) {
    element *f = nullptr, *s = nullptr;
    if (v) l.visible_items(*v, f, s);
    return element_value(f);
  });
}
int32_t pp_last_visible(vom_asset_t* a, dv_value* out) {
  return getter(a, out, [](vlist_ctl& l, view* v) {
    element *f = nullptr, *s = nullptr;
    if (v) l.visible_items(*v, f, s);
    return element_value(s);
  });
}
int32_t pp_first_visible_index(vom_asset_t* a, dv_value* out) {
  return getter(a, out, [](vlist_ctl& l, view* v) {
    element *f = nullptr, *s = nullptr;
    if (v) l.visible_items(*v, f, s);
    // Indexes count from the start of the data set: 400 records before and the fourth record of
    // the buffer give 403. With nothing in view the value is undefined.
    return f ? index_value(l.items_before + f->element_index()) : tool::value();
  });
}
int32_t pp_last_visible_index(vom_asset_t* a, dv_value* out) {
  return getter(a, out, [](vlist_ctl& l, view* v) {
    element *f = nullptr, *s = nullptr;
    if (v) l.visible_items(*v, f, s);
    return s ? index_value(l.items_before + s->element_index()) : tool::value();
  });
}
int32_t pp_first_buffer_index(vom_asset_t* a, dv_value* out) {
  return getter(a, out, [](vlist_ctl& l, view*) {
    return l._element && l.record_count() ? index_value(l.items_before) : tool::value();
  });
}
int32_t pp_last_buffer_index(vom_asset_t* a, dv_value* out) {
  return getter(a, out, [](vlist_ctl& l, view*) {
    // Inclusive: 400 before and 100 in the buffer give 499.
    return l._element && l.record_count() ? index_value(l.items_before + l.record_count() - 1) : tool::value();
  });
}
int32_t pp_items_before(vom_asset_t* a, dv_value* out) {
  return getter(a, out, [](vlist_ctl& l, view*) { return index_value(l._element ? l.items_before : 0); });
}
int32_t pp_items_after(vom_asset_t* a, dv_value* out) {
  return getter(a, out, [](vlist_ctl& l, view*) { return index_value(l._element ? l.items_after : 0); });
}
int32_t pp_items_total(vom_asset_t* a, dv_value* out) {
  return getter(a, out, [](vlist_ctl& l, view*) { return index_value(l.total_items()); });
}
int32_t pp_window_size(vom_asset_t* a, dv_value* out) {
  return getter(a, out, [](vlist_ctl& l, view*) { return tool::value(l.window_size); });
}

template <class F> int32_t setter(vom_asset_t* a, dv_value* val, F&& f) {
  tool::value& given = value_of(val);
  vlist_ctl* l = vlist_of_asset(a);
  if (!l) return 0;
  const tool::handle<ctl> hold(l);
  try {
    view* v = l->_element ? l->_element->get_view() : nullptr;
    // A refused value gives 0, as does a runtime error, whose message takes the place of the given
    // value.
    return f(*l, v, given) ? 1 : 0;
  } catch (const std::runtime_error& e) {
    given = tool::value::make_string(e.what());
    return 0;
  }
}

// A count a script sets: NaN sets nothing.
bool set_count(vlist_ctl& l, view* v, const tool::value& n, bool before) {
  int64_t count = n.get_int(0);
  if (n.is_number() && !record_number(n, before ? "itemsBefore" : "itemsAfter", count)) return false;
  // A negative count gets as far as set_items_before, which holds it at 0. A detached list refuses
  // the value.
  return v && l.set_items_before(*v, count, before);
}

int32_t pp_set_items_before(vom_asset_t* a, dv_value* val) {
  return setter(a, val, [](vlist_ctl& l, view* v, tool::value& n) { return set_count(l, v, n, true); });
}
int32_t pp_set_items_after(vom_asset_t* a, dv_value* val) {
  return setter(a, val, [](vlist_ctl& l, view* v, tool::value& n) { return set_count(l, v, n, false); });
}
int32_t pp_set_window_size(vom_asset_t* a, dv_value* val) {
  // Needs no view, so the window can be sized before the list is attached.
  return setter(a, val, [](vlist_ctl& l, view*, tool::value& n) {
    l.set_window_size(n.get_int(0));
    return true;
  });
}

}  // namespace

const dravin::om::passport* vlist_ctl::asset_get_passport() {
  // The passport points into these arrays, so they are static like it. Their sizes must agree with
  // n_methods and n_properties below.
  static vom_method_def_t methods[4];
  static vom_property_def_t properties[10];
  static dravin::om::passport p{};
  // Filled once: windows on several threads ask at once.
  static const bool built = [] {
    using dravin::om::atom_of;
    methods[0] = {nullptr, atom_of("navigate"), 2, &pp_navigate};
    // The same function under a second name.
    methods[1] = {nullptr, atom_of("navigateTo"), 2, &pp_navigate};
    methods[2] = {nullptr, atom_of("advanceTo"), 1, &pp_advance_to};
    methods[3] = {nullptr, atom_of("scrollBy"), 1, &pp_scroll_by};
    // A null setter makes the property read-only.
    properties[0] = passport_accessor("firstVisibleItem", &pp_first_visible, nullptr);
    properties[1] = passport_accessor("lastVisibleItem", &pp_last_visible, nullptr);
    properties[2] = passport_accessor("firstVisibleItemIndex", &pp_first_visible_index, nullptr);
    properties[3] = passport_accessor("lastVisibleItemIndex", &pp_last_visible_index, nullptr);
    properties[4] = passport_accessor("firstBufferIndex", &pp_first_buffer_index, nullptr);
    properties[5] = passport_accessor("lastBufferIndex", &pp_last_buffer_index, nullptr);
    properties[6] = passport_accessor("itemsBefore", &pp_items_before, &pp_set_items_before);
    properties[7] = passport_accessor("itemsAfter", &pp_items_after, &pp_set_items_after);
    properties[8] = passport_accessor("itemsTotal", &pp_items_total, nullptr);
    properties[9] = passport_accessor("slidingWindowSize", &pp_window_size, &pp_set_window_size);
    p.name = atom_of("vlist");
    p.methods = methods;
    p.n_methods = 4;
    p.properties = properties;
    p.n_properties = 10;
    return true;
  }();
  (void)built;
  return &p;
}

}  // namespace html::behavior
