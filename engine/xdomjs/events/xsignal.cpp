// Signals: reads, dependencies and change propagation.
#include "engine/xdomjs/events/xsignal.h"

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/view/html_view.h"

namespace dvjs {

namespace {

// Null for a null resource or one of another type, so callers test the result before using it.
signal* as_signal(tool::resource* r) {
  return r && r->is_of_type(signal::class_id()) ? static_cast<signal*>(r) : nullptr;
}

// Holds `busy` set for a scope and restores what it was.
struct busy_scope {
  explicit busy_scope(signal& s) : sig(s), was(s.busy) { s.busy = true; }
  ~busy_scope() { sig.busy = was; }
  signal& sig;
  bool was;
};

// Rebuilds an element table from its live entries, in their order.
void drop_dead(signal::element_table& t) {
  // Strong handles keep the elements alive across the clear. Each goes back under its uid, the key
  // the add methods use.
  tool::array<tool::handle<html::element>> live;
  for (const tool::weak_handle<html::element>& w : t.values())
    if (html::element* e = w.ptr()) live.push(e);
  t.clear();
  for (const tool::handle<html::element>& e : live) t[e->uid] = e.ptr();
}

// The live elements of a table as the walk starts, and whether any was gone
// (the table is then rebuilt).
tool::array<tool::handle<html::element>> live_elements(signal::element_table& t) {
  // The walk runs over this copy of strong handles, so work done for one element may change the
  // table or drop an element without disturbing it.
  tool::array<tool::handle<html::element>> out;
  bool gone = false;
  for (const tool::weak_handle<html::element>& w : t.values()) {
    if (html::element* e = w.ptr())
      out.push(e);
    else
      gone = true;
  }
  if (gone) drop_dead(t);
  return out;
}

html::view* view_of(xcontext& c, html::element* e) {
  html::document* d = e->get_document();
  html::view* v = d ? d->get_view() : nullptr;
  return v ? v : c.get_view();
}

void report_pending(xcontext& c) {
  if (!c.context) return;
  hvalue x(JS_GetException(c));
  c.report_exception(x);
}

}  // namespace

// --- reads and tables ------------------------------------------------------------------------------

hvalue signal::get(xcontext& c) {
  // A read is noted twice: in the frame being rendered, if one observes, and in the signal whose
  // function is being run by its create.
  if (render_frame* f = static_cast<render_frame*>(c.get_observer())) f->signals.push(tool::handle<signal>(this));
  const tool::handle<tool::resource> cur = c.get_signal();
  if (signal* s = as_signal(cur.ptr())) s->track(c, this);
  return value;
}

void signal::track(xcontext&, signal* source) {
  // The link is kept on the source and points to the reader. The reader's address is the key, so
  // reading one source five times leaves one entry.
  if (source) source->dependents[uintptr_t(this)] = this;
}

void signal::add_observing_element(html::element* e) {
  if (e) observing_elements[e->uid] = e;
}

void signal::add_value_element(html::element* e) {
  if (e) value_elements[e->uid] = e;
}

bool signal::dispose(xcontext&) {
  value.clear();
  // Without a function, evaluate of a computed value or effect returns early, so entries still
  // held by its sources no longer run anything.
  function.clear();
  observing_elements.clear();
  dependents.clear();
  return true;
}

hvalue signal::run_function(xcontext& c, bool& ok) {
  ok = true;
  // The function gets the signal's own script object as `this`. An exception is reported here and
  // never reaches the caller, who learns of it through `ok`.
  hvalue self(to_js<tool::handle<signal>>(c, tool::handle<signal>(this)));
  hvalue r(JS_Call(c, function, self, 0, nullptr));
  c.schedule_pending_jobs();
  if (!JS_IsException(r)) return r;
  ok = false;
  report_pending(c);
  return hvalue(JS_UNDEFINED);
}

// --- change propagation ----------------------------------------------------------------------------

bool signal::assign_if_changed(xcontext& c, const hvalue& v) {
  // SameValue takes NaN as equal to NaN, but 0 and -0 as different. An object changed in place is
  // still the same value and notifies nobody; send does notify then.
  if (JS_SameValue(c, value, v)) return false;
  return assign_and_notify(c, v);
}

bool signal::assign_and_notify(xcontext& c, const hvalue& v) {
  // Functions run below may drop the last outside reference to this signal.
  const tool::handle<signal> hold(this);
  // Stored before anything is notified, so dependents that read the signal get the new value.
  value = v;

  // Evaluating a dependent can add to or clear `dependents`, so the walk uses a copy. Its handles
  // are weak, and a signal freed by an earlier evaluation is skipped.
  tool::array<tool::weak_handle<signal>> deps;
  for (const tool::weak_handle<signal>& w : dependents.values()) deps.push(w);
  bool gone = false;
  for (const tool::weak_handle<signal>& w : deps) {
    const tool::handle<signal> s(w.ptr());
    if (!s) {
      gone = true;
      continue;
    }
    s->evaluate(c);
  }
  if (gone) {
    tool::array<tool::handle<signal>> live;
    for (const tool::weak_handle<signal>& w : dependents.values())
      if (signal* s = w.ptr()) live.push(s);
    dependents.clear();
    for (const tool::handle<signal>& s : live) dependents[uintptr_t(s.ptr())] = s.ptr();
  }

  // Elements come after the dependent signals, whose evaluations have finished by now.
  for (const tool::handle<html::element>& e : live_elements(observing_elements)) {
    html::view* view = view_of(c, e);
    if (!view) continue;
    html::event_behavior update(e, e, html::EVENT_COMPONENT_UPDATE, SIGNAL_UPDATE);
    view->post_event(update, true);
  }

  for (const tool::handle<html::element>& e : live_elements(value_elements)) {
    html::view* view = view_of(c, e);
    if (!view) continue;
    tool::value holder;
    // The element is handed the signal itself, not its current value.
    holder.set_resource(this);
    view->set_element_value(e, holder, 1);
  }
  return true;
}

// --- sources ---------------------------------------------------------------------------------------

tool::handle<signal> signal_source::create(xcontext& c, const hvalue& v) {
  tool::handle<signal> s(new signal_source());
  s->party = c.party();
  s->value = v;
  return s;
}

bool signal_source::set_value(xcontext& c, const hvalue& v) {
  // Refuses a write made by a dependent during this source's own propagation: if setting 3 runs an
  // effect that sets 4, the inner call answers false and 3 stays.
  if (busy) return false;
  const busy_scope b(*this);
  return assign_if_changed(c, v);
}

bool signal_source::send(xcontext& c, const hvalue& v) {
  if (busy) return false;
  const busy_scope b(*this);
  return assign_and_notify(c, v);
}

// --- computed values and effects --------------------------------------------------------------------

tool::handle<signal> signal_computed::create(xcontext& c, const hvalue& fn) {
  tool::handle<signal> s(new signal_computed());
  s->party = c.party();
  s->function = fn;
  // While the new signal is current, get records it as a dependent of each signal read. The
  // previous one is put back afterwards, so creations can nest.
  const tool::handle<tool::resource> prev = c.set_signal(tool::handle<tool::resource>(s.ptr()));
  {
    // If the function writes a source it has already read, the resulting evaluate returns at once
    // instead of running the function again.
    const busy_scope b(*s);
    bool ok = true;
    hvalue r = static_cast<signal_computed*>(s.ptr())->run_function(c, ok);
    s->value = ok ? r : hvalue(JS_UNDEFINED);
  }
  c.set_signal(prev);
  return s;
}

hvalue signal_computed::evaluate(xcontext& c) {
  if (busy) return value;
  const busy_scope b(*this);
  if (!function.is_defined()) return value;
  bool ok = true;
  hvalue r = run_function(c, ok);
  // A failed run keeps the old value and notifies no dependents.
  if (!ok) return hvalue(JS_UNDEFINED);
  // An equal result ends the propagation here: for a function testing n > 1, a source going from 2
  // to 3 gives true both times, and dependents don't run.
  assign_if_changed(c, r);
  return r;
}

tool::handle<signal> signal_effect::create(xcontext& c, const hvalue& fn) {
  tool::handle<signal> s(new signal_effect());
  s->party = c.party();
  s->function = fn;
  const tool::handle<tool::resource> prev = c.set_signal(tool::handle<tool::resource>(s.ptr()));
  bool ok = true;
  static_cast<signal_effect*>(s.ptr())->run_function(c, ok);
  c.set_signal(prev);
  // Sources hold their dependents weakly, so this strong handle keeps the effect alive until
  // dispose removes it.
  c.signal_queue().push(tool::handle<tool::resource>(s.ptr()));
  return s;
}

hvalue signal_effect::evaluate(xcontext& c) {
  if (!function.is_defined()) return value;
  bool ok = true;
  return run_function(c, ok);
}

bool signal_effect::dispose(xcontext& c) {
  // Removing the queue's handle may release the last other reference while the loop still compares
  // against `this`.
  const tool::handle<signal> hold(this);
  const bool r = signal::dispose(c);
  tool::array<tool::handle<tool::resource>>& list = c.signal_queue();
  // Walking backwards, a removal shifts only entries already visited.
  for (int i = list.size() - 1; i >= 0; --i)
    if (list[i].ptr() == this) list.remove(i);
  return r;
}

}  // namespace dvjs
