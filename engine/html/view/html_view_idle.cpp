// Posted events and tasks, noted child changes and the view's idle step.
//
// Posting only records, under posted_lock, and wakes the view when a queue
// was empty; the idle step swaps the queues out under the lock and runs
// their work without it, so other threads may post at any time and the
// lock's hold time stays constant. One idle step runs at most 32
// generations of posted work: what is posted in the 32nd pass waits for the
// next step, so a task that keeps posting itself cannot hold the UI thread.
#include <cstdio>

#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_common_ancestors.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_event_dispatch.h"
#include "engine/html/events/html_events.h"
#include "engine/html/view/html_update_queue.h"
#include "engine/html/view/html_view.h"
#include "engine/html/view/html_view_registry.h"
#include "engine/tool/tl_functor.h"

namespace html {

namespace {

// The notifications that count as input: their synchronous "change" may
// refuse them.
bool is_input_notification(uint32_t code) {
  return code == EVENT_BUTTON_STATE_CHANGED || code == EVENT_EDIT_CHANGED || code == EVENT_VALUE_CHANGED ||
         code == EVENT_OTHER_INPUT;
}

inline constexpr int MAX_IDLE_PASSES = 32;
inline constexpr unsigned IDLE_PILEUP = 100;

}  // namespace

// --- posting ----------------------------------------------------------------------------------

bool view::set_element_value(element* e, const tool::value& v, uint32_t) {
  if (!e) return false;
  const tool::handle<element> hold(e);
  e->get_style(this);
  e->ensure_layout(this);
  for (tool::handle<ctl> b = e->behaviors; b; b = b->next)
    if (b->set_value(*this, e, v)) return true;
  return false;
}

bool view::get_element_value(element* e, tool::value& out, uint32_t) {
  if (!e) return false;
  const tool::handle<element> hold(e);
  e->get_style(this);
  e->ensure_layout(this);
  for (tool::handle<ctl> b = e->behaviors; b; b = b->next)
    if (b->get_value(*this, e, out)) return true;
  if (e->tag.val() != tag::T_INPUT) return false;
  out = tool::value(e->attributes.get(ATTR_VALUE));
  return true;
}

bool view::has_size_subscribers(element* e) {
  if (!e) return false;
  e->get_style(this);
  for (ctl* b = e->behaviors.ptr(); b; b = b->next.ptr())
    if (b->is_subscribed(EVENT_GROUP_SIZE)) return true;
  return false;
}

void view::notify_size(element* e) {
  if (!e) return;
  const tool::handle<element> hold(e);
  for (tool::handle<ctl> b = e->behaviors; b; b = b->next)
    if (b->is_subscribed(EVENT_GROUP_SIZE)) b->on_size(*this, e);
}

bool view::post_event(const event_behavior& evt, bool replace_equal) {
  if (is_input_notification(evt.event_code())) {
    element* t = evt.target.ptr();
    // An editing transaction applied for a script keeps its changes quiet.
    if (evt.event_code() == EVENT_EDIT_CHANGED && t && (t->flags.layout_bits & LF_CHANGE_NOTICES_SUPPRESSED))
      return false;
    event_behavior change(evt);
    change.code_word = (change.code_word & ~uint32_t(EVENT_CODE_MASK | HANDLED | DEFAULT_PREVENTED)) | EVENT_CHANGE;
    send_event(change);
    if (change.is_default_prevented()) return false;
  }
  tool::handle<posted_event> copy(new posted_event(evt));
  tool::mutex_guard g(&posted_lock);
  if (is_input_notification(evt.event_code())) ++input_notices_posted;
  if (replace_equal) posted_events.take_equal(evt);
  const bool was_empty = posted_events.size() == 0;
  posted_events.push(copy);
  if (was_empty) request_idle();
  return true;
}

bool view::post_task(tool::functor* f, bool once) {
  if (!f) return false;
  tool::mutex_guard g(&posted_lock);
  if (once && posted_tasks.get_index(f) >= 0) {
    request_idle();
    return false;
  }
  posted_tasks.push(f);
  request_idle();
  return true;
}

void view::send_popup_event(element* e, element* target, uint32_t code, int reason) {
  event_behavior evt(e ? e : target, target, code, reason);
  if (code == EVENT_POPUP_READY || code == EVENT_POPUP_DISMISSED)
    post_event(evt, false);
  else
    send_event(evt);
}

view::change_note* view::change_note_of(const element* e) {
  ++change_note_looks;
  const auto it = change_note_index.find(e);
  if (it == change_note_index.end()) return nullptr;
  change_note& n = change_notes[it->second];
  return n.e.ptr() == e && n.mask ? &n : nullptr;
}

uint32_t view::change_mask_of(element* e) {
  const change_note* n = change_note_of(e);
  return n ? n->mask : 0;
}

void view::note_children_changed(element* e, uint32_t mask) {
  if (!e) return;
  mask &= 0xF;
  // An element holds one entry with a mask at most.
  if (change_note* n = change_note_of(e)) {  // already noted: the root stands
    n->mask |= mask;
    return;
  }
  change_note_index[e] = change_notes.size();
  change_notes.push(change_note{e, mask});
  element* root = changes_root.ptr();
  if (!root) {
    request_idle();
    changes_root = e;
  } else if (!e->is_descendant_of(root, true)) {
    // The root must cover both notes: a sibling taking it alone would hide
    // the changes noted under the old root.
    node* common = common_ancestor(root, e);
    changes_root = common && common->is_element() ? static_cast<element*>(common) : e;
  }
}

// --- waking ---------------------------------------------------------------------------------------

void view::request_idle() {
  tool::mutex_guard g(&posted_lock);
  schedule_idle();
}

unsigned view::pending_idle_count() {
  tool::mutex_guard g(&posted_lock);
  unsigned n = unsigned(posted_events.size() + posted_tasks.size());
  if (changes_root.ptr()) ++n;
  if (has_async_work()) ++n;
  // Updates queued outside an event scope (a refresh from a posted
  // function, such as a picture a worker delivered) are flushed by the idle
  // step alone: they count, or the turn their queue asked for would find
  // nothing to do and no paint would ever show them. The queue is the UI
  // thread's; another thread asking only sees the rest.
  if (is_ui_thread())
    if (const update_queue* q = get_update_queue(); q && !q->is_idle()) ++n;
  return n;
}

bool view::check_idle_pileup() {
  const unsigned n = pending_idle_count();
  if (n < IDLE_PILEUP) return false;
  char line[80];
  std::snprintf(line, sizeof line, "WARNING: pileup of idle tasks detected, n = %u\n", n);
  output_utf8(0, 1, tool::make_slice(line));
  return true;
}

void view::wake_top_view() {
  view* v = current();
  if (!v) return;
  tool::handle<view> top(v);
  while (view* p = top->get_parent()) top = p;
  top->request_idle();
}

// --- the idle step --------------------------------------------------------------------------------

bool view::process_idle() {
  if (closing.is_defined() && closing.val() != 0) return true;
  tool::handle<view> self(this);
  current_view_guard current(this);
  return on_idle();
}

namespace {

// Collects the reasons of e's subtree (children before parents, without
// recursion): each element with changes at or below it hears of their
// union directly; `acc` gets the union at e.
void collect_content_changes(view* v, element* e, uint32_t& acc) {
  struct frame {
    tool::handle<element> e;
    int next_child;
    uint32_t below;
  };
  tool::array<frame> stack;
  stack.push(frame{e, 0, 0});
  while (stack.size()) {
    frame& f = stack.last();
    if (f.next_child < f.e->children.size()) {
      node* c = f.e->children[f.next_child++];
      if (c && c->is_element()) stack.push(frame{static_cast<element*>(c), 0, 0});
      continue;
    }
    const tool::handle<element> cur = f.e;
    const uint32_t reasons = (v->change_mask_of(cur) & 0xF) | f.below;
    stack.pop();
    if (!reasons) continue;
    if (stack.size())
      stack.last().below |= reasons;
    else
      acc |= reasons;
    event_behavior evt(cur, cur, EVENT_CONTENT_CHANGE, int(reasons));
    cur->on_behavior_event(v, evt);
    // taken: a change noted from here on is a note of its own
    if (view::change_note* n = v->change_note_of(cur)) n->mask = 0;
  }
}

}  // namespace

void view::deliver_posted_event(tool::handle<event_behavior> evt) {
  if (!evt) return;
  if (evt->to_target_only) {
    if (tool::handle<element> t = evt->target) t->on_request(this, *evt);
    return;
  }
  send_held_event(evt);
}

void view::deliver_events(tool::array<tool::handle<posted_event>>& events) {
  for (const tool::handle<posted_event>& e : events) {
    // "animationend" waits until the animation step is over.
    if (stepping_animations.is_defined() && stepping_animations.val() != 0 && e->code_word == EVENT_ANIMATION &&
        e->reason == 0) {
      tool::mutex_guard g(&posted_lock);
      posted_events.push(e);
      continue;
    }
    deliver_posted_event(tool::handle<event_behavior>(e.ptr()));
  }
}

uint64_t view::input_notices() {
  tool::mutex_guard g(&posted_lock);
  return input_notices_posted;
}

void view::deliver_posted_events() {
  tool::handle<view> self(this);
  tool::array<tool::handle<posted_event>> events;
  {
    tool::mutex_guard g(&posted_lock);
    posted_events.take(events);
  }
  if (!events.size()) return;
  event_scope scope(this, nullptr, false, false);
  deliver_events(events);
}

bool view::on_idle() {
  tool::handle<view> self(this);
  // What the restyles since the last turn change asks for its updates,
  // which the scope below flushes.
  if (update_queue* q = get_update_queue()) q->resolve_restyled(this);
  if (cursor_changed) {
    cursor_changed = false;
    refresh_cursor(true);
  }
  if (pending_idle_count() != 0) {
    event_scope scope(this, nullptr, false, true);

    // Content changes first: each changed subtree hears of its changes,
    // and the root's notice travels through the tree.
    if (tool::handle<element> root = changes_root) {
      changes_root = nullptr;
      uint32_t reasons = 0;
      collect_content_changes(this, root, reasons);
      if (reasons) {
        event_behavior evt(root, root, EVENT_CONTENT_CHANGE, int(reasons));
        send_event(evt);
      }
    }
    change_notes.clear();
    change_note_index.clear();

    for (int pass = 0; pass < MAX_IDLE_PASSES; ++pass) {
      event_scope pass_scope(this, nullptr, false, false);
      tool::array<tool::handle<posted_event>> events;
      tool::array<tool::handle<tool::functor>> tasks;
      {
        tool::mutex_guard g(&posted_lock);
        posted_events.take(events);
        tasks.swap(posted_tasks);
      }
      if (!events.size() && !tasks.size()) break;
      deliver_events(events);
      if (closing.is_defined() && closing.val() != 0) continue;
      for (const tool::handle<tool::functor>& t : tasks) {
        if (t->call() || !t->reruns_on_false()) continue;
        tool::mutex_guard g(&posted_lock);
        if (!posted_tasks.size()) request_idle();
        posted_tasks.push(t);
      }
    }
    if (run_async_work()) request_idle();
  }
  return pending_idle_count() == 0;
}

}  // namespace html
