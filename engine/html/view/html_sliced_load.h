// html::sliced_load: a large document the engine does not trust, read and
// styled a slice of time at a time, so that the other windows of its
// thread (and the page that holds its frame) go on while it loads.
//
// A frame or a view that is about to parse a document's bytes asks
// `wanted`: a document of untrusted content (html_trust.h) whose bytes are
// `threshold` or more loads in slices, unless its view prints (a pager
// cuts its document into pages as soon as it is parsed); any other is
// parsed whole, as before. The load then runs as tasks of the thread's dispatcher
// (tool::async::dispatch::queue_task), each at most `slice_ms` long, so
// that the loop takes its input, runs the timers of every window and
// paints between two of them:
//   1. reading: a document_parse of the bytes (html_tree_builder.h), a
//      slice at a time; at its end the document is restyled where styles
//      were resolved while it was read (the view's refresh after a whole
//      parse does the same), which is the document element at most;
//   2. styling: every element of the document in document order, nested
//      documents passed over, gets its style, as the script host's
//      binding of classes gives every element its style after a whole
//      parse; the walk notes the script elements and the elements whose
//      style names a script class or an aspect (document::scripts_found,
//      classes_found) and sets document::styled_in_slices;
//   3. done: the document is released (document::held_in_slices cleared,
//      the empty box it was laid out as dropped) and the owner's `done`
//      runs, which goes on as after a whole parse: the "parsed" notice,
//      the scripts, the ready notice, the layout.
// From `start` to the release the document is held: it lays out as an
// empty box, so that the part read so far is neither laid out, drawn nor
// hit, and layout_in_view styles nothing of it.
//
// Before every slice the owner's `still_wanted` says whether the document
// is still wanted (still its frame's or its view's document, the view not
// closing): a load that is not stops as `cancel` stops it, and `done`
// never runs then. `cancel` stops it at once. Between slices anything may
// run, scripts included: the parse keeps what it builds into (html_tree_
// builder.h), and the styling walk starts again from the document's top,
// its lists emptied, when the element it was to style next has left the
// document (twice at most; a third time it finishes in one go).
//
// The load holds its view, its document and the bytes (the request they
// arrived in, or its own copy) until it ends or is cancelled. UI thread
// only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"

namespace html {

class document;
class document_parse;
class element;
class istream;
class request;
class view;

class sliced_load : public tool::resource {
 public:
  // Untrusted documents of this many bytes or more load in slices.
  static constexpr uint32_t threshold = 256 * 1024;
  // The longest slice, in milliseconds.
  static constexpr int slice_ms = 8;

  // Whether the document of the view, about to be parsed from `bytes`
  // bytes, loads in slices.
  static bool wanted(view* v, const document* d, uint32_t bytes);

  // How the bytes are decoded when no encoding is named: as UTF-8, as
  // view::parse_document_bytes reads a frame's document, or by the
  // stream's own detection (a byte-order mark, a charset declaration), as
  // view::load_document reads a window's.
  enum class unnamed_encoding { utf8, detected };

  // A load of the bytes into the document, shown by the view, in the named
  // encoding (html::istream::set_charset) or else as `unnamed` says.
  // `source`, when the bytes lie in its data, keeps them; otherwise the
  // load copies them.
  sliced_load(view* v, document* d, tool::slice<uint8_t> bytes, const tool::string& encoding, unnamed_encoding unnamed,
              request* source);
  ~sliced_load() override;
  sliced_load(const sliced_load&) = delete;
  sliced_load& operator=(const sliced_load&) = delete;

  // Holds the document and queues the first slice; returns at once.
  void start(std::function<bool()> still_wanted, std::function<void()> done);
  // Stops the load now: nothing more is read or styled, `done` does not
  // run, and the document is released as far as it was read (a history
  // that took it over may show it again). Nothing for a load that ended.
  void cancel();
  // Started and neither done nor stopped.
  bool running() const { return phase_ == phase::reading || phase_ == phase::styling; }

 private:
  enum class phase { idle, reading, styling, ended };

  // One task: a slice of the current phase, then the next task or the end.
  void run_slice();
  void queue_slice();
  // Styles elements until the deadline: true once the walk is through.
  bool style_some(bool bounded);
  void end(bool completed);

  phase phase_ = phase::idle;
  tool::handle<view> view_;
  tool::handle<document> doc_;
  tool::handle<request> source_;
  tool::array<uint8_t> own_bytes_;
  tool::slice<uint8_t> bytes_;
  tool::string encoding_;
  unnamed_encoding unnamed_;
  std::unique_ptr<istream> input_;
  std::unique_ptr<document_parse> parse_;
  // The next element the styling walk gives its style, and how often the
  // walk started again.
  tool::handle<element> next_;
  int restarts_ = 0;
  std::function<bool()> still_wanted_;
  std::function<void()> done_;
};

}  // namespace html
