// The GL object wrappers of the WebGL canvas: the nine script classes
// through which GL objects reach scripts, and the queue through which a
// wrapper released away from its canvas's GL thread has its GL object
// deleted there.
//
// Each class is an object-model asset of its own class table and passport
// (the class name, no members): scripts only hand them back to the
// canvas's methods, whose conversions recognise a class by its table.
// Asset references are ordinary references of the object (tool::resource
// counts them atomically), so script values, the canvas's recorded
// bindings and its drawing buffers hold them alike.
//
// Invariants: a wrapper deletes its GL object at most once; `release_name`
// (the script delete methods, run on the GL thread) deletes it and leaves
// name 0, after which destruction deletes nothing. A wrapper destroyed on
// its canvas's GL thread deletes at once; destroyed anywhere else (a
// script value collected on the UI thread, where the canvas's context is
// not current) it posts its name to its canvas's `deletion_queue`, which
// the GL thread empties before each command. Every delete also lets the
// object's storage go from the canvas's memory account, which the queue
// holds. The queue is shared by the
// canvas and every wrapper it made and outlives both; once the GL thread
// has stopped it takes no more names (their context is gone with it).
// Wrappers made for objects another wrapper owns (`owns` false) delete
// only on an explicit delete. The shaders and programs a canvas made are
// counted in its document's budget (`counted`) until they are deleted or
// the queue closes with their context. `WebGLUniformLocation` holds a location, not a GL object, and deletes
// nothing. Cost: one GL delete per wrapper, or one queue entry.
#pragma once

#include <cstdint>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

#include "engine/html/base/html_asset.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_value.h"
#include "engine/webgl/webgl_budget.h"
#include "engine/webgl/webgl_memory.h"

namespace webgl {

// What a wrapper holds; names the GL delete call of its kind.
enum class object_kind : uint8_t {
  buffer,
  framebuffer,
  program,
  renderbuffer,
  shader,
  texture,
  transform_feedback,
  uniform_location,
  vertex_array,
};

// Deletes GL objects of one canvas's context on its GL thread.
class deletion_queue : public tool::resource {
 public:
  // The GL thread that owns the context; set when it starts.
  void set_owner(std::thread::id id);
  bool on_owner_thread() const;
  // Deletes now on the owner thread; else queues the name (dropped once the
  // queue is closed).
  void remove(object_kind kind, uint32_t name);
  // On the owner thread: deletes every queued name.
  void drain();
  // The GL thread stops: later names are dropped, and the counted objects
  // go back to the budget.
  void close();
  // (GL) A new shader or program the budget took counts until deleted.
  void counted(object_kind kind, uint32_t name);
  size_t pending() const;

  // (GL) The GL delete of one object of the kind (a current context
  // needed); its storage leaves the memory account.
  void delete_now(object_kind kind, uint32_t name);

  // The GL memory the canvas's objects hold (GL thread only).
  memory_account memory;
  // The document's shared bounds (set before the GL thread starts).
  tool::handle<document_budget> budget;

 private:
  struct entry {
    object_kind kind;
    uint32_t name;
  };
  mutable std::mutex _lock;
  std::vector<entry> _names;
  std::unordered_set<uint64_t> _counted;
  std::thread::id _owner;
  bool _closed = false;
};

// The shared part of the nine classes. T is the class itself.
template <class T, object_kind K, const char* ClassName> class gl_object : public virtual tool::resource,
                                                                           public dravin::om::asset<T> {
 public:
  static constexpr object_kind kind = K;

  gl_object(deletion_queue* q, int32_t n) : name(n), queue(q) {}
  ~gl_object() override {
    if (name && owns && K != object_kind::uniform_location && queue) queue->remove(K, uint32_t(name));
    name = 0;
  }
  int32_t asset_add_ref() override { return add_ref(); }
  int32_t asset_release() override { return release(); }

  const dravin::om::passport* asset_get_passport() override {
    static const dravin::om::passport p = [] {
      dravin::om::passport r{};
      r.flags = 1;
      r.name = dravin::om::atom_of(ClassName);
      return r;
    }();
    return &p;
  }

  // The delete step of the script's delete methods (GL thread).
  void release_name() {
    const uint32_t n = uint32_t(name);
    name = 0;
    if (n && K != object_kind::uniform_location && queue) queue->delete_now(K, n);
  }
  // The wrapper as a script value holding one new reference.
  tool::value to_value() { return tool::value::make_asset(static_cast<T*>(this)->as_asset()); }
  // The wrapper of this class behind a value, made by the canvas of the
  // queue; null for anything else.
  static T* from_value(const tool::value& v, const deletion_queue* q) {
    vom_asset_t* a = v.get_asset();
    if (!a || a->isa != &dravin::om::asset<T>::asset_class) return nullptr;
    T* t = static_cast<T*>(dravin::om::asset<T>::from_asset(a));
    return t->queue.ptr() == q ? t : nullptr;
  }

  // The GL name (the location for uniform locations); 0 after a delete.
  int32_t name;
  // Whether dropping the wrapper deletes the GL object: false for the
  // shader wrappers getAttachedShaders makes, whose shaders belong to the
  // wrapper createShader made (an explicit delete still deletes).
  bool owns = true;
  tool::handle<deletion_queue> queue;
};

extern const char buffer_class_name[], framebuffer_class_name[], program_class_name[], renderbuffer_class_name[],
    shader_class_name[], texture_class_name[], transform_feedback_class_name[], uniform_location_class_name[],
    vertex_array_class_name[];

#define WEBGL_OBJECT_CLASS(cls, K, text)                                              \
  class cls final : public gl_object<cls, object_kind::K, text> {                     \
   public:                                                                            \
    cls(deletion_queue* q, int32_t n) : gl_object<cls, object_kind::K, text>(q, n) {} \
  };
WEBGL_OBJECT_CLASS(WebGLBuffer, buffer, buffer_class_name)
WEBGL_OBJECT_CLASS(WebGLFramebuffer, framebuffer, framebuffer_class_name)
WEBGL_OBJECT_CLASS(WebGLProgram, program, program_class_name)
WEBGL_OBJECT_CLASS(WebGLRenderbuffer, renderbuffer, renderbuffer_class_name)
WEBGL_OBJECT_CLASS(WebGLShader, shader, shader_class_name)
WEBGL_OBJECT_CLASS(WebGLTexture, texture, texture_class_name)
WEBGL_OBJECT_CLASS(WebGLTransformFeedback, transform_feedback, transform_feedback_class_name)
WEBGL_OBJECT_CLASS(WebGLUniformLocation, uniform_location, uniform_location_class_name)
WEBGL_OBJECT_CLASS(WebGLVertexArrayObject, vertex_array, vertex_array_class_name)
#undef WEBGL_OBJECT_CLASS

}  // namespace webgl
