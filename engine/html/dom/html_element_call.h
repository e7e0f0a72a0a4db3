// html::element_call: a call of an element's member function put off until
// later - a functor queued on the view (view::post_functor) that runs the
// member on the element with the two words its creator gave, a pointer
// and a narrow text.
//
// The functor holds the element by a strong handle, so the element lives
// at least until the call has run and the functor is released; a removed
// element still receives the call (the member decides what is left to
// do). The text is copied: the creator's buffer need not outlive the
// call. The pointer is handed over as it is; what it points at is the
// creator's to keep alive. Calling it more than once runs the member each
// time; every call answers true (done).
//
// The member is any member of the element's class or of a base of it
// taking (void*, const char*); the pointer to member carries the
// adjustment of the element's address to the class that declares it.
#pragma once

#include <type_traits>

#include "engine/html/dom/html_element.h"
#include "engine/tool/tl_functor.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_string_t.h"

namespace html {

template <class E> class element_call : public tool::functor {
 public:
  using member = void (E::*)(void* word, const char* text);

  element_call(E* e, member m, void* word, const char* text) : e(e), word(word), text(text ? text : ""), m(m) {}

  bool call() override {
    if (E* target = e.ptr()) (target->*m)(word, text.c_str());
    return true;
  }

 private:
  tool::handle<E> e;
  void* word;
  tool::string text;
  member m;
};

// A call of `m` on `e` with the pointer and a copy of the text, to run
// later; null for a null element or member.
template <class E>
tool::handle<tool::functor> bind_element_call(E* e, typename element_call<E>::member m, void* word, const char* text) {
  static_assert(std::is_base_of_v<element, E>, "the call is made on an element");
  if (!e || !m) return tool::handle<tool::functor>();
  return new element_call<E>(e, m, word, text);
}

}  // namespace html
