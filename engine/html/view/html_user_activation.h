// html::user_activation: the proof that a person, not a script, is acting
// on a view's document right now. Powers a page must not use by itself (an
// untrusted document's clipboard) ask here.
//
// What starts one: only the platform's input entries of the view (on_key
// for a key pressed and a character typed, dispatch_mouse for a button
// pressed, released or double-clicked), that is the trusted input the
// window receives. Events a script dispatches, sends or posts, timers,
// requests, mouse moves, the wheel and key releases start none.
//
// Who holds it: the document of the input's target, and every document
// that contains that one (a click in a frame activates the page around
// it, never a click in the page the frames inside it). A window or popup
// is a view of its own with an activation of its own.
//
// How long: while the input is being dispatched (the handlers it reaches
// run inside), and for user_activation_ms after its dispatch ended, so that
// what the input sets off a moment later (a button's posted "click", the
// promise jobs of its handler, a short timer) still acts for the person.
// A later input replaces an earlier one.
//
// Costs: a few pointer steps per question. Threads: the view's UI thread
// only, as its input.
#pragma once

#include <cstdint>

#include "engine/tool/tl_handle.h"

namespace html {

class document;
class element;
class view;

// How long an activation outlives the dispatch of its input.
inline constexpr uint64_t user_activation_ms = 1000;

class user_activation {
 public:
  // Whether the document holds the activation at the view clock's `now`.
  bool held_by(const document* d, uint64_t now) const;

  // The dispatch of one activating input to the target (nested ones
  // count): held while at least one runs, and the window counts from the
  // end of the last.
  void begin(element* target);
  void end(uint64_t now);

 private:
  tool::weak_handle<document> _document;
  int _dispatching = 0;
  uint64_t _ended_at = 0;
  bool _ever = false;
};

// The scope of one activating input's dispatch (begin/end).
class user_activation_scope {
 public:
  user_activation_scope(view* v, element* target);
  ~user_activation_scope();
  user_activation_scope(const user_activation_scope&) = delete;
  user_activation_scope& operator=(const user_activation_scope&) = delete;

 private:
  tool::handle<view> _view;
};

// Whether the document's view holds a user activation for it now; false
// for no document or a document with no view.
bool has_user_activation(const document* d);

}  // namespace html
