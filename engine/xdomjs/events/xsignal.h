// Signals: reactive values owned by native code and shared with scripts,
// and the script class "Signal" over them.
//
// A source holds a value that scripts set; a computed holds the result of a
// script function and re-runs it when a signal it read changes; an effect
// runs a script function when a signal it read changes. What a computed or
// effect depends on is fixed by its first run: only then is it the
// context's current signal, so only then do the signals it reads record it
// as a dependent. A change evaluates the dependents at once, depth first in
// the order they first read the signal (a dependent reached by two paths
// runs once per path), then posts the update event 242 (reason
// SIGNAL_UPDATE) to each observing element and offers the signal to the
// view for each element bound to its value.
//
// Tables of dependents and elements hold weak handles in first-insertion
// order; a gone entry is skipped and dropped when its table is next walked.
// `busy` stops re-entry: a nested set or send of a signal being set does
// nothing, a nested evaluation of a computed answers its current value.
//
// Every Signal object owns one reference to its signal; each conversion of
// a signal to a script value makes a new object. UI thread only.
#pragma once

#include <cstdint>

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_hash.h"
#include "engine/xdomjs/xcontext.h"

namespace html {
class element;
}

namespace dvjs {

class signal;

// The reason of the update event that a signal change posts.
inline constexpr int SIGNAL_UPDATE = 1;

// What a component render installs as the context's observer while it
// runs: every signal read meanwhile is appended (duplicates included).
struct render_frame {
  tool::array<tool::handle<signal>> signals;
};

class signal : public tool::resource_x<signal>, public tool::weakable {
 public:
  using element_table = tool::hash_table<int, tool::weak_handle<html::element>>;
  using signal_table = tool::hash_table<uintptr_t, tool::weak_handle<signal>>;

  signal() : observing_elements(32), value_elements(32), dependents(32) {}
  ~signal() override = default;

  // Sets a source when the value changed; false and nothing on the other
  // kinds and while busy.
  virtual bool set_value(xcontext& c, const hvalue& v) { return false; }
  // Sets a source or computed and notifies even when unchanged; false and
  // nothing on effects and while busy.
  virtual bool send(xcontext& c, const hvalue& v) { return false; }
  // The value (a new reference), recorded in the render frame and as a
  // dependency of the current signal.
  virtual hvalue get(xcontext& c);
  // A source: its value; a computed: recomputed; an effect: run.
  virtual hvalue evaluate(xcontext& c) = 0;
  // Clears value, function, observers and dependents (not the value
  // elements); an effect also leaves the context's effect list.
  virtual bool dispose(xcontext& c);
  virtual void add_observing_element(html::element* e);
  virtual void add_value_element(html::element* e);
  // Records this signal as a dependent of `source`.
  virtual void track(xcontext& c, signal* source);

  // Stores the value and propagates the change; answers true.
  bool assign_and_notify(xcontext& c, const hvalue& v);
  // Nothing (false) when the value is the same (SameValue); else
  // assign_and_notify.
  bool assign_if_changed(xcontext& c, const hvalue& v);

  hvalue value;
  hvalue function;
  // The party (xparty.h) of the script that made it: its value is of that
  // party's realm.
  html::origin_id party = html::no_origin;
  bool busy = false;
  element_table observing_elements;
  element_table value_elements;
  signal_table dependents;

 protected:
  // Calls the function with a Signal object of this signal as `this`;
  // reports a thrown exception and answers undefined then.
  hvalue run_function(xcontext& c, bool& ok);
};

class signal_source : public signal {
 public:
  static tool::handle<signal> create(xcontext& c, const hvalue& v);
  bool set_value(xcontext& c, const hvalue& v) override;
  bool send(xcontext& c, const hvalue& v) override;
  hvalue evaluate(xcontext& c) override { return value; }
};

class signal_computed : public signal_source {
 public:
  // Evaluates the function once as the context's current signal.
  static tool::handle<signal> create(xcontext& c, const hvalue& fn);
  bool set_value(xcontext& c, const hvalue& v) override { return false; }
  hvalue evaluate(xcontext& c) override;
};

class signal_effect : public signal {
 public:
  // Runs the function once as the context's current signal, then joins the
  // context's effect list.
  static tool::handle<signal> create(xcontext& c, const hvalue& fn);
  hvalue evaluate(xcontext& c) override;
  bool dispose(xcontext& c) override;
};

// Registers the class "Signal" with its global constructor (`new Signal()`
// makes a source holding null).
void init_signal_class(JSContext* ctx);

// The script-facing creators: each answers a new Signal object. Computed and
// effect throw om::type_error "function expected" for a value that is no
// function.
JSValue new_signal(xcontext& c, JSValueConst v);
JSValue new_computed(xcontext& c, JSValueConst fn);
JSValue new_effect(xcontext& c, JSValueConst fn);

// The signal of one call site of the Element member "signal" for one
// element, made with the initial value on first use.
tool::handle<signal> element_signal(xcontext& c, html::element* e, JSValueConst initial);

template <> JSValue to_js<tool::handle<signal>>(JSContext* ctx, const tool::handle<signal>& s);
template <> tool::handle<signal> from_js<tool::handle<signal>>(JSContext* ctx, JSValueConst v);

}  // namespace dvjs
