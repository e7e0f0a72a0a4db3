/*
 * Stands in for a real view: tree calls are appended to public vectors that a test inspects, and
 * most get a fixed answer instead of real work. Loads come in through load_data, request_now or
 * request_data and are answered by serve. Events go to the headless view first and then, if
 * enabled, to script handlers. Posted tasks wait until the test calls run_tasks.
 */
#include "tests/support/test_view.h"

#include "engine/gool/gool_text_flow.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/events/html_event_target.h"
#include "engine/html/style/html_element_context.h"
#include "engine/tool/tl_functor.h"
#include "tests/support/recording_graphics.h"

namespace dravin_test {

test_view::test_view() = default;

test_view::~test_view() = default;

void test_view::add_to_update(html::element* e, html::update_kind kind) { updates.push_back(call{e, kind}); }

void test_view::request_update(html::element* e, html::update_kind kind) { requests.push_back(call{e, kind}); }

// As the real view's batch: the caller requests the update itself unless
// the element is the batch's root, lies inside it, or is not connected.
bool test_view::absorb_change(html::element* e, uint32_t mask) {
  // True leaves the update to the caller, false means the batch has taken the change. Absorbed
  // masks add up: 1 and then 4 leave batch_mask at 5 until open_batch zeroes it.
  if (!batch_root) return true;
  if (e->is_connected() && e != batch_root.ptr() && !e->is_descendant_of(batch_root, false)) return true;
  batch_mask |= mask;
  // The caller requests no update for an absorbed change, so the stale layout is dropped here.
  e->drop_layout(nullptr);
  return false;
}

void test_view::note_children_changed(html::element* e, uint32_t mask) { notes.push_back(call{e, int(mask)}); }

// Answers null for a popup the test gave no owner, without adding an entry to the map.
html::element* test_view::popup_owner_of(html::element* popup) {
  auto it = popup_owners.find(popup);
  return it == popup_owners.end() ? nullptr : it->second;
}

void test_view::refresh_area(html::element* e, const gool::geom::rect_t<int>& area) {
  repaints.push_back(e);
  repaint_areas.push_back(area);
}

void test_view::refresh(html::element* e, bool deep) {
  refreshes.push_back(call{e, deep ? html::UPDATE_RELAYOUT : html::UPDATE_REPAINT});
}

bool test_view::serve(html::request* rq) {
  // Logged before any lookup, so a URL that ends in 404 is listed too.
  loads.push_back(rq->url.c_str());
  rq->view = this;
  // As the view's built-in loading: the cabinets of the request's document
  // own their prefixes.
  tool::array<uint8_t> from_cabinet;
  // A cabinet hit wins over an entry for the same URL in resources.
  if (rq->doc && rq->doc->serve_from_cabinets(rq->url, from_cabinet)) {
    rq->data = from_cabinet;
    rq->status = 200;
    rq->done = true;
    return true;
  }
  auto it = resources.find(rq->url.c_str());
  if (it == resources.end()) {
    // The qualified call reaches the base's loader; an unqualified one would come straight back
    // here.
    if (fixture_folder.length()) return html::headless_view::serve(rq);
    rq->status = 404;
    return false;
  }
  // Cleared first because push appends. An empty resource is still a success: status 200 with no
  // bytes.
  rq->data.clear();
  rq->data.push(reinterpret_cast<const unsigned char*>(it->second.data()), uint32_t(it->second.size()));
  rq->status = 200;
  rq->done = true;
  return true;
}

bool test_view::load_data(html::request* rq, bool) { return serve(rq); }

// The destination is offered the request before it is served, here and in request_data. This path
// ignores answer_at_once and so never queues.
bool test_view::request_now(html::request* rq, bool wait) {
  rq->wait = wait;
  offer_request_to_destination(rq);
  return serve(rq);
}

bool test_view::request_data(html::request* rq) {
  offer_request_to_destination(rq);
  if (answer_at_once) return serve(rq);
  // The request gets no status yet; it stays in queued until the test passes it to serve. The
  // false returned here looks the same as that of a 404, so a test tells them apart by the queue.
  queued.push_back(rq);
  return false;
}

// Forgets recorded calls between the steps of a test. Pending work and state stay: queued
// requests, unrun tasks, the log of loads, the focus element and the open batch.
void test_view::clear_calls() {
  refreshes.clear();
  updates.clear();
  requests.clear();
  notes.clear();
  repaints.clear();
  focus_requests.clear();
  focus_moves.clear();
  posted.clear();
  popup_updates.clear();
  popup_windows.clear();
  restyles.clear();
  current_notes.clear();
  closed_popups_of.clear();
}

// Moves the focus at once, so get_focus_element answers e from here on. By contrast, move_focus_to
// just records the request and leaves the focus where it was.
bool test_view::set_focus_element(html::element* e, uint32_t cause, bool forced) {
  focus_requests.push_back(call{e, int(cause)});
  focus = e;
  return true;
}

bool test_view::move_focus_to(html::element* e, uint32_t cause, bool forced) {
  focus_moves.push_back(call{e, int(cause)});
  return true;
}

// As the view's posted queue: a replacing post drops an equal queued event
// (same code, target, source and reason) first.
bool test_view::post_event(const html::event_behavior& evt, bool replace_equal) {
  // The new event goes to the end instead of taking the old one's place: with A, B queued, a
  // replacing post of A leaves B, A. Other fields of the event play no part in the comparison.
  if (replace_equal) {
    for (auto it = posted.begin(); it != posted.end();) {
      const html::event* q = it->ptr();
      if (q->event_group() == evt.event_group() && q->cmd() == evt.cmd() && q->target == evt.target &&
          q->get_source() == evt.get_source() && q->get_reason()._v == evt.get_reason()._v)
        it = posted.erase(it);
      else
        ++it;
    }
  }
  // The queue keeps a clone, since the caller's event may be gone by the time a test looks.
  posted.push_back(evt.clone());
  return true;
}

bool test_view::update_popup_of(html::element* e, bool keep_focus) {
  popup_updates.push_back(call{e, keep_focus ? 1 : 0});
  return true;
}

void test_view::enable_popup_window_of(html::element* e, bool enable) {
  popup_windows.push_back(call{e, enable ? 1 : 0});
}

// Reports success without recomputing any style.
bool test_view::restyle_now(html::element* e) {
  restyles.push_back(e);
  return true;
}

namespace {

// The element's script handlers in its document's script context.
bool to_scripts(html::element* e, html::event& evt) {
  html::document* d = e->get_document();
  // An element without a document, or whose document has no script context of this type, yields
  // null, and the event counts as not handled.
  html::context* c = d ? dynamic_cast<html::context*>(d->script_context.get()) : nullptr;
  return c && e->dispatch_to_scripts(*c, evt);
}

}  // namespace

// True as soon as either side handles the event; with script_handlers off, the base's answer is
// final. The mouse, key and command hooks below keep the same order.
bool test_view::element_on_behavior_event(html::element* e, html::event_behavior& evt) {
  if (html::headless_view::element_on_behavior_event(e, evt)) return true;
  return script_handlers && to_scripts(e, evt);
}

bool test_view::element_on_mouse(html::element* e, html::event_mouse& evt) {
  if (html::headless_view::element_on_mouse(e, evt)) return true;
  return script_handlers && to_scripts(e, evt);
}

bool test_view::element_on_key(html::element* e, html::event_key& evt) {
  if (html::headless_view::element_on_key(e, evt)) return true;
  return script_handlers && to_scripts(e, evt);
}

bool test_view::element_on_command(html::element* e, html::event_command& evt) {
  if (html::headless_view::element_on_command(e, evt)) return true;
  return script_handlers && to_scripts(e, evt);
}

bool test_view::set_element_value(html::element* e, const tool::value& v, uint32_t flags) {
  // Recorded before the base is asked, so a value that it declines is listed as well.
  value_sets.push_back(value_set{e, v, flags});
  return html::headless_view::set_element_value(e, v, flags);
}

// Functions go before task objects, and the function queue is checked again after each task
// object. With a and b posted, a posting c, and a task object f waiting, the order is a, b, c, f
// and the answer 4. A task that keeps posting itself keeps this from returning.
int test_view::run_tasks() {
  int n = 0;
  for (;;) {
    if (!tasks.empty()) {
      // Taken as a batch: what the batch posts runs after it, in order,
      // and thousands of tasks cost no more than their running.
      std::vector<std::function<void()>> batch;
      // The swap also lets a running function post to tasks without disturbing the loop over the
      // batch.
      batch.swap(tasks);
      for (std::function<void()>& t : batch) {
        t();
        ++n;
      }
      continue;
    } else if (posted_tasks.size()) {
      // Work posted as a task object, which may be queued once only.
      tool::handle<tool::functor> t = posted_tasks[0];
      // Taken off the queue before the call, so that the task can post itself again while it runs;
      // the handle t holds on to it meanwhile.
      posted_tasks.remove(0);
      t->call();
    } else {
      return n;
    }
    // Counts task objects alone; the batch above has counted its own functions.
    ++n;
  }
}

// A run of 5 glyphs starting at glyph 3 is logged as "glyphs 3+5", then its origin and colour. On
// any other graphics nothing is drawn or logged.
void test_view::draw_glyph_run(gool::graphics* gx, html::tflow::text_flow& flow, const gool::tflow::glyph_run& run,
                               gool::geom::point_t<float> origin, gool::argb color, html::style* st) {
  if (auto* rg = dynamic_cast<recording_graphics*>(gx))
    rg->note("glyphs " + std::to_string(run.first_glyph) + "+" + std::to_string(run.glyph_count) + " " +
             fmt_point(origin) + " " + recording_graphics::argb_text(color));
}

}  // namespace dravin_test
