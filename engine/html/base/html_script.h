// The document side of scripting: the script object a native object holds,
// the script context of a document, and the interface through which the
// script bindings answer a native object's script object.
//
// The document engine does not know the script engine: the script host
// (the layer above) implements these interfaces and installs the one hook
// that drops a held value's reference.
#pragma once

#include <cstdint>

#include "engine/tool/tl_handle.h"

namespace html {

class node;
class document;

// A script value held by a native object: the script engine's 64-bit value
// word, "void" (0) until the script host stores one. Dropping it goes
// through the host's release hook; without a host nothing is held.
class script_value {
 public:
  static constexpr uint64_t void_word = 0;
  // The script engine's "undefined" (tag 4 in the high 16 bits).
  static constexpr uint64_t undefined_word = uint64_t(4) << 48;
  using release_fn = void (*)(uint64_t word);

  script_value() : _word(void_word) {}
  explicit script_value(tool::reclass_t) {}
  ~script_value() { clear(); }
  script_value(const script_value&) = delete;
  script_value& operator=(const script_value&) = delete;

  // Takes over a word that already carries a reference for this holder.
  void set(uint64_t word) {
    clear();
    _word = word;
  }
  // Drops the reference and becomes void.
  void clear() {
    const uint64_t w = _word;
    _word = void_word;
    if (w != void_word && release_hook) release_hook(w);
  }
  // Becomes void without dropping the reference: the script engine is
  // freeing the very object the word names.
  void forget() { _word = void_word; }
  uint64_t word() const { return _word; }
  bool is_void() const { return _word == void_word; }
  bool is_undefined() const { return _word == undefined_word; }

  // Installed by the script host; drops the reference a held word carries.
  static release_fn release_hook;

 private:
  uint64_t _word;
};

// A document's script context, as the script host implements it.
class script_context : public tool::resource {
 public:
  // The script object of a node, held for the caller; false when the node
  // has none.
  virtual bool script_object_of(node* n, script_value& out) = 0;
  // The document lets go of the context: the context clears the script
  // values it holds and detaches itself from the view.
  virtual void release_from_document() = 0;
  // The document the context belongs to; null while it belongs to none.
  virtual document* get_document() { return nullptr; }
};

// The document's reference to its script context.
class script_context_ref {
 public:
  script_context_ref() = default;
  ~script_context_ref() { release(); }
  script_context_ref(const script_context_ref&) = delete;
  script_context_ref& operator=(const script_context_ref&) = delete;

  void set(script_context* c) { _ctx = c; }
  script_context* get() const { return _ctx.ptr(); }
  bool is_empty() const { return _ctx.is_null(); }
  // Clears the context's values, detaches it from the view and empties the
  // reference.
  void release() {
    tool::handle<script_context> c = std::move(_ctx);
    if (c) c->release_from_document();
  }

 private:
  tool::handle<script_context> _ctx;
};

// The one operation the script bindings give native objects: the script
// object that stands for the object in a context.
class script_expando_interface {
 public:
  script_expando_interface() = default;
  explicit script_expando_interface(tool::reclass_t) {}
  virtual ~script_expando_interface() = default;
  virtual bool get_expando(script_context* ctx, script_value& out) = 0;
};

}  // namespace html
