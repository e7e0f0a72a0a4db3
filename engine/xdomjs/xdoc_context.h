// dvjs::context: the script context of one document. Every script of the
// document runs in its engine context; native code reaches it from any
// engine context through the engine context's opaque pointer.
//
// Ownership: the document holds the context (html::script_context_ref);
// the engine context holds one more reference, dropped by its finalizer,
// so a context that object proxies keep alive after the document let go
// still answers `get_document` and `get_view` while those live. The
// context holds its document and view weakly.
//
// When the document lets go (`release_from_document`), the context shuts
// down: the held nodes are torn down, the script handlers are dropped, it
// stops being the view's debug sink, every object proxy lets go of its
// script object, the script table and the signal queue are emptied and the
// engine context is released. From then on `has_engine_context` is false
// and the reports do nothing.
//
// Everything here runs on the UI thread that owns the runtime.
#pragma once

#include <vector>

#include <cstdint>

#include "engine/html/base/html_script.h"
#include "engine/html/resources/html_request.h"
#include "engine/html/view/html_view_types.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_hash.h"
#include "engine/xdomjs/xcontext.h"

namespace html {
class document_fragment;
class element;
class node;
}  // namespace html

namespace dvjs {

class context;

// The context's part that a view calls as its debug sink; it lives as
// long as a view holds it and forwards only while its context is open.
class context_output : public html::view_debug_output {
 public:
  explicit context_output(context* c) : owner(c) {}
  void output(uint32_t channel, uint32_t severity, tool::slice<char16_t> text) override;
  context* owner;
};

// What the scripts of an untrusted document (with the documents of its
// frames) may hold of the thread's script heap (JS_SetContextMemoryBudget):
// past it they get "out of memory", and the other windows go on.
inline constexpr size_t untrusted_memory_budget = size_t(512) << 20;
// What the nodes, text and attributes its scripts make may take beside it
// (html::document::memory_budget, shared with its frames the same way):
// past it the member that would grow the tree gets "out of memory".
inline constexpr size_t untrusted_document_budget = size_t(256) << 20;

class context : public xcontext, public html::script_context {
 public:
  // One loaded script or module URL.
  class script_def : public tool::resource {
   public:
    hvalue value;                         // the module namespace, for modules
    tool::handle<html::request> request;  // while the file is loaded and run
  };

  // A new engine context in the calling thread's runtime, bound to this
  // object, for the document shown by the view (both may be null), with the
  // document's global scope (xglobal.h). An untrusted document's context
  // gets untrusted_memory_budget, and its document untrusted_document_budget,
  // both shared with the untrusted document whose frame holds it.
  context(html::view* v, html::document* d);
  ~context() override;

  // --- answers ---------------------------------------------------------------------------------
  html::document* get_document() const override;
  html::document* get_document() override { return static_cast<const context*>(this)->get_document(); }
  html::view* get_view() const override;
  tool::async::dispatch* get_dispatch() const override;
  uint64_t next_id() override { return ++last_id; }
  tool::string document_url() const override;
  // The document's trust when the context was made (a context made for no
  // document, the application's, is trusted), kept when the document goes.
  html::trust trust_level() const override;
  // The party it acts for (xparty.h), fixed when it was made.
  html::origin_id party() const override { return party_at_start; }
  // Its document's origin while it has one, else the one it had.
  html::origin_id origin() const override;
  tool::l2elem<tool::object_proxy>* proxy_ring() override { return &proxies; }
  bool run_on_ui_thread(std::function<bool()> task) override;
  void exec_on_ui_thread(std::function<bool()> task, bool wait) override;
  virtual bool reserved_query() { return false; }
  virtual bool is_bootstrap() { return false; }
  bool has_engine_context() const { return xcontext::context != nullptr; }

  // Keeps a node alive for scripts by appending it to a fragment owned by
  // the document; the append's answer (1 appended, 0 refused).
  int hold_detached(tool::handle<html::node> n) override;
  // Made on first use, let go when the context closes.
  html::document* blank_document() override;
  void note_bound_node(html::node* n) override;
  // Breaks the node <-> object cycle of removed subtrees when nothing can
  // tell. A subtree out of the tree (its root has no parent) lets go when
  // every script object in it is one JS_IsUnobservedInstance answers for,
  // no node in it has script handlers, extras or animations or owns a
  // global handler of the view, and nothing but the tree reaches its nodes:
  // each is held by its parent alone (the root by the sweep), besides its
  // script object and the context's entry of it (when the root is held by
  // nothing else and its objects pass, the subtree's layout records, which
  // hold its nodes too, are dropped before the nodes are counted). Then
  // every node of it lets go of its object, the context forgets them, and
  // the subtree goes with the sweep's handle. A later lookup of
  // such a node, were one possible, would make a new object, which nothing
  // could tell from the old one; a subtree that keeps one object keeps all.
  //
  // note_removed records a root the script members take out. The sweep
  // looks at the roots recorded: when `done` (the host called, no script
  // frame running) at all of them, forgetting them afterwards (what a
  // script still holds is then left to the pass over the bound nodes);
  // while a script runs, at those recorded since the last sweep, and at
  // all of them once they are twice as many as the last pass over all kept
  // (the caller's own arguments hold what it has just removed) or once the
  // thread has made as many nodes since that pass as it visited in the
  // roots it kept (1024 at least), so that a tree the script let go of after it was taken out (a
  // variable assigned anew) goes at the next removal. Once the
  // bound nodes have doubled since the last pass over them, it also looks
  // at the tree of every bound node outside the document (what other paths
  // took out). Costs: the subtrees looked at, and one walk of the bound
  // nodes when something let go.
  //
  // When `done`, the nodes the holder of detached nodes keeps are looked at
  // the same way once the holder has doubled since the last look (16 at
  // least): a node there whose subtree passes leaves the holder and goes.
  void note_removed(html::node* n) override;
  void let_go_removed(bool done) override;

  // A Uint8Array (Uint8ClampedArray) over a copy of the bytes, made by the
  // constructor the global object had at the first call; the exception
  // value when the buffer could not be made.
  JSValue new_uint8_array(tool::slice<unsigned char> bytes) override;
  JSValue new_uint8_clamped_array(tool::slice<unsigned char> bytes) override;

  // The dependency-tracking frame and the running effect of the signal
  // bindings; the setters answer what they replace.
  void* get_observer() override { return observer; }
  void* set_observer(void* o) override {
    void* prev = observer;
    observer = o;
    return prev;
  }
  tool::handle<tool::resource> get_signal() override { return current_signal; }
  tool::handle<tool::resource> set_signal(tool::handle<tool::resource> s) override {
    tool::handle<tool::resource> prev = current_signal;
    current_signal = s;
    return prev;
  }
  // Every effect created in this context; they live as long as it.
  tool::array<tool::handle<tool::resource>>& signal_queue() override { return signals; }

  // --- scripts ---------------------------------------------------------------------------------
  // Runs one script element of the document: skipped when its "media" does
  // not match the view; inline text runs at the element's line; a "src" is
  // resolved, loaded through the view once per context (a failed load is
  // skipped silently) and run from line 0. "type" "module" runs a module.
  virtual void run_script_element(html::element* e);
  // Runs a classic script file once: true when it ran now, false when the
  // URL was loaded before. Throws om::type_error "script file not found"
  // when it cannot be loaded.
  virtual bool load_script(tool::slice<char> url);
  // Imports a module once and answers its namespace (a second import of the
  // same URL answers the same object); the exception value, with the
  // exception pending, when the import failed.
  virtual hvalue load_script_module(tool::slice<char> url);
  // The bytes of a module file, loaded through the view under the name as
  // given. Without a view there is nothing; a failed load leaves the
  // ReferenceError "could not load module filename '%s'" pending.
  bool load_module_file(tool::slice<char> url, tool::array<unsigned char>& out) override;
  // Runs text (followed by a zero byte) as a classic script or a module
  // under the URL and first line, reporting an exception it raises; false
  // when it raised one.
  bool run_text(tool::slice<char> text, tool::slice<char> url, int line, bool module);
  // Runs the script elements of the document in document order.
  // `stop`, when given, is asked after each element: true leaves the rest
  // unrun and the answer false.
  bool run_script_elements(const std::function<bool()>& stop = nullptr);

  // --- animation frames (xtimers.h) ------------------------------------------------------------
  // Queues the function for the next frame and answers its frame id: the
  // same function object already pending keeps its id. The first request starts the
  // context's animator on the document; without a view or a document
  // nothing is queued and the answer is 0.
  uint64_t request_animation_frame(const hvalue& fn);
  // Removes the pending callback of the id: true when one was removed.
  bool cancel_animation_frame(int64_t id);

  // --- reports and output ----------------------------------------------------------------------
  void report_exception(JSValueConst exception) override;
  void report_exception_or_throw(JSValueConst exception) override;
  // The pending exception, taken and reported.
  void report_pending_exception();
  void report_unhandled_rejection(JSValueConst reason) override;
  void track_rejection(JSValueConst promise, JSValueConst reason, bool handled) override;
  void report_rejections() override;
  // "Unhandled promise rejection: " for a rejection, the value's text and,
  // when its "stack" is truthy, a line feed and the stack.
  tool::ustring exception_text(JSValueConst v, bool is_rejection);
  // The pending exception, taken (the engine no longer has it).
  hvalue pending_exception() { return hvalue(JS_GetException(xcontext::context)); }
  // Text output of the context: the script's console output handler first,
  // then the view's debug output (without a view, the fallback output).
  void output(uint32_t channel, uint32_t severity, tool::slice<char16_t> text);
  // The console's printing: a first argument that is a string formats the
  // others (xformat.h), else every argument as text joined by one space; a
  // line feed ends the line, which goes to the view's debug output with
  // channel 3 (without a view, to the fallback output).
  bool print(uint32_t severity, int argc, JSValueConst* argv);
  // Stores any value as the console output handler and answers the one it
  // replaces (empty at the first call); with a view, the context becomes
  // the view's debug output, which hands it at once what the view held back
  // for want of one. Only a function handler sees the output (`output`).
  hvalue set_console_output_handler(JSValueConst handler);

  // Properties read by atom, converted.
  hvalue get_property_value(JSValueConst obj, JSAtom name);
  tool::ustring get_property_text(JSValueConst obj, JSAtom name);
  bool get_property_flag(JSValueConst obj, JSAtom name);

  // --- debugging ("@debug", xdebug.h) ----------------------------------------------------------
  // One breakpoint: a file as the engine names compiled code (normally the
  // script's URL) and a line.
  struct breakpoint_entry {
    hatom file;
    int32_t line = 0;
  };
  // Stores the breakpoint handler. A function installs the line hook on the
  // engine context and makes `peer_file` (empty: "dravin:debug-peer.js")
  // the file whose lines never stop; anything else removes the hook, empties
  // the breakpoint list and forgets the stop location (the step mode and
  // the stop depth stay).
  void set_breakpoint_handler(JSValueConst handler, tool::slice<char> peer_file);
  // Replaces the whole list, keeping its order and duplicates.
  void set_breakpoints(tool::array<breakpoint_entry>&& list) {
    breakpoints = static_cast<tool::array<breakpoint_entry>&&>(list);
  }
  // The line hook's work: 1 when the code stopped (the handler was called),
  // else 0. `forced` is 1 for a debugger statement, 0 for a line mark.
  int on_debug_line(JSAtom file, int line, int forced);
  // Calls the breakpoint handler with (file name, line, call stack) and
  // takes its answer as the step mode. A handler that throws, or whose
  // answer is no integer (a symbol), is reported and leaves the stepping
  // state as it was; nothing unwinds into the interrupted code.
  void call_breakpoint_handler(JSAtom file, int line);

  // The reference of a described value: the address of the engine's
  // record of it, zero-extended to 64 bits. The table keeps the newest 200
  // values alive (the oldest goes first); a value already in it keeps its
  // place.
  uint64_t reference_of(JSValueConst v);
  // The value of a reference still in the table, else the empty value.
  hvalue referenced_value(uint64_t ref) const;
  static constexpr int max_value_references = 200;

  // Shuts the context down (see above); a second call does nothing.
  void close();

  // --- html::script_context --------------------------------------------------------------------
  bool script_object_of(html::node* n, html::script_value& out) override;
  void release_from_document() override;

  struct value_ref {
    uint64_t ref = 0;
    hvalue value;
  };
  struct rejection {
    hvalue promise;
    hvalue reason;
  };

  tool::weak_handle<html::document> document;
  tool::weak_handle<html::view> view;
  html::trust trust_at_start;
  html::origin_id party_at_start;
  html::origin_id origin_at_start;
  uint64_t last_id = 0;
  tool::handle<html::document_fragment> held_nodes;
  tool::handle<html::document> blank;
  // The nodes the holder kept at its last look.
  int held_kept = 0;
  // The nodes that keep a script object of this context. Every object made
  // adds one, so the list grows by moving its handles, never by copying
  // them (a copy counts a reference up and the old one down).
  std::vector<tool::handle<html::node>> bound_nodes;
  // The removed roots recorded since the last sweep at the end of a
  // script; how many of them the sweeps looked at, and how many the last
  // look at all of them kept.
  tool::array<tool::handle<html::node>> removed_nodes;
  int removed_checked = 0;
  int removed_kept = 0;
  // The nodes the thread had made at the last look at all the recorded
  // roots, and the nodes that look visited in the roots it kept.
  uint64_t made_at_look = 0;
  uint64_t look_visits = 0;
  // The bound nodes at which the next sweep looks at all their trees.
  int bound_sweep_at = 1024;
  bool sweeping = false;
  tool::hash_table<tool::string, tool::handle<script_def>> scripts{32};
  tool::handle<tool::resource> animator;
  hvalue console_output_handler;
  hvalue resource_arrival_handler;
  hvalue ctor_Uint8ClampedArray;
  hvalue ctor_Uint8Array;
  void* observer = nullptr;
  tool::handle<tool::resource> current_signal;
  tool::array<tool::handle<tool::resource>> signals;
  tool::l2elem<tool::object_proxy> proxies;
  // The debugging state: empty at the start, released with the context.
  hvalue breakpoint_handler;
  tool::array<breakpoint_entry> breakpoints;
  // The file and line of the last stop while stepping, the frames on the
  // script stack then, and the handler's last answer.
  breakpoint_entry stop_location;
  int32_t stop_depth = 0;
  int32_t step_mode = 0;
  hatom debug_peer_file;
  // The described values, oldest first.
  tool::array<value_ref> reference_table;
  hvalue reserved_values[3];
  tool::ustring entity_text;
  // Rejections without a handler yet, in the order they happened.
  tool::array<rejection> rejections;
  bool reporting_rejections = false;
  bool in_output_handler = false;
  tool::handle<context_output> sink;
  // The registrations the construction ran, in order (xregistry.h).
  tool::array<const char*> registrations;

 protected:
  // The engine context alone, bound to this object; the caller builds the
  // global scope.
  struct bare_tag {};
  context(html::view* v, html::document* d, bare_tag);

 private:
  void set_memory_budget();
  // The sweep's steps: the entries without object go; the held nodes that
  // nothing observes go (true when one did).
  void forget_unbound();
  bool let_go_held(JSContext* ctx, html::view* v);
  // The finalizer of the engine context: drops its reference.
  static void engine_context_gone(JSRuntime* rt, JSContext* ctx);
  // Passes a report's text on: the global console's "reportException" with
  // (value, is_rejection) when it is callable (an empty answer: it reported
  // itself), else the view's host output. A reporter that throws has its
  // own text sent out, or with `throw_on_failure` exec_exception thrown.
  void report(JSValueConst v, bool is_rejection, bool throw_on_failure = false);
  // Loads a script file of the table through the view: the entry and its
  // bytes, zero-terminated; false when it was loaded before (`fresh` false)
  // or could not be loaded.
  bool load_into(tool::slice<char> url, bool& fresh, tool::handle<script_def>& def, tool::string& resolved);
  JSValue new_typed_array(hvalue& ctor, const char* name, tool::slice<unsigned char> bytes);
};

// The document's context, made (as the most-derived object) when it has
// none yet; a document that has one gets it back.
context* create_context(html::view* v, html::document* d);
// The context of an engine context (which must have one).
context* context_of(JSContext* ctx);
// The context of a document (which must have one).
context* context_of(html::document* d);

// A script URL resolved against a base: "data:" URLs and other absolute
// URLs as written (a local path that parses as a file URL becomes one),
// network URLs serialized as the URL standard parses them (tl_url.h),
// relative URLs against the base.
tool::string resolve_script_url(tool::slice<char> base, tool::slice<char> url);

// The output of a context without a view: the calling thread's current
// view, else the process debug output.
void fallback_output(uint32_t channel, uint32_t severity, tool::slice<char16_t> text);

// The engine's version: parts 0 to 3 (1, 0, 0, 1), 4 the revision (100);
// any other index 0.
unsigned engine_version(int index);

}  // namespace dvjs
