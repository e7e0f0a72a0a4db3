/*
 * Brings GL deletes to the thread that owns the context and settles what each deleted object held
 * in the memory account and the document's budget. A name goes straight to delete_now on the owner
 * thread, or waits in a list until drain runs there. One mutex guards the list, the counted set,
 * the owner and the closed flag. It is not recursive and delete_now can take it, so it must not be
 * held across that call.
 */
#include "engine/webgl/webgl_objects.h"

#include "engine/webgl/webgl_gl_api.h"

namespace webgl {

// The extern declarations in the header give these arrays external linkage, and the wrapper
// classes take them as template arguments.
const char buffer_class_name[] = "WebGLBuffer";
const char framebuffer_class_name[] = "WebGLFramebuffer";
const char program_class_name[] = "WebGLProgram";
const char renderbuffer_class_name[] = "WebGLRenderbuffer";
const char shader_class_name[] = "WebGLShader";
const char texture_class_name[] = "WebGLTexture";
const char transform_feedback_class_name[] = "WebGLTransformFeedback";
const char uniform_location_class_name[] = "WebGLUniformLocation";
const char vertex_array_class_name[] = "WebGLVertexArrayObject";

void deletion_queue::set_owner(std::thread::id id) {
  std::lock_guard<std::mutex> g(_lock);
  _owner = id;
  _closed = false;
}

bool deletion_queue::on_owner_thread() const {
  std::lock_guard<std::mutex> g(_lock);
  return !_closed && _owner == std::this_thread::get_id();
}

void deletion_queue::remove(object_kind kind, uint32_t name) {
  if (!name || kind == object_kind::uniform_location) return;
  // After close this is false on the GL thread too, so the name is dropped below.
  if (on_owner_thread()) {
    delete_now(kind, name);
    return;
  }
  std::lock_guard<std::mutex> g(_lock);
  if (!_closed) _names.push_back(entry{kind, name});
}

void deletion_queue::drain() {
  std::vector<entry> names;
  {
    std::lock_guard<std::mutex> g(_lock);
    if (_owner != std::this_thread::get_id()) return;
    // Swapped out under the lock and deleted without it; names queued meanwhile wait for the next
    // drain.
    names.swap(_names);
  }
  for (const entry& e : names) delete_now(e.kind, e.name);
}

void deletion_queue::close() {
  std::lock_guard<std::mutex> g(_lock);
  _closed = true;
  _names.clear();
  uint32_t shaders = 0, programs = 0;
  // The key's upper half is the kind. Whatever is not a shader counts as a program, so no other
  // kind may be inserted.
  for (uint64_t k : _counted) ++(object_kind(k >> 32) == object_kind::shader ? shaders : programs);
  _counted.clear();
  if (budget) {
    budget->give_back(object_kind::shader, shaders);
    budget->give_back(object_kind::program, programs);
  }
}

void deletion_queue::counted(object_kind kind, uint32_t name) {
  std::lock_guard<std::mutex> g(_lock);
  _counted.insert((uint64_t(kind) << 32) | name);
}

size_t deletion_queue::pending() const {
  std::lock_guard<std::mutex> g(_lock);
  return _names.size();
}

void deletion_queue::delete_now(object_kind kind, uint32_t name) {
  gl_functions& gl = gl_api();
  if (!gl.ok || !name) return;
  // GL may hand the name out again, and the new object must start with no bytes held.
  memory.forget(kind, name);
  if (kind == object_kind::shader || kind == object_kind::program) {
    bool was = false;
    {
      std::lock_guard<std::mutex> g(_lock);
      // The erase tells whether the name was still counted, so the budget gets it back once, here
      // or in close.
      was = _counted.erase((uint64_t(kind) << 32) | name) > 0;
    }
    if (was && budget) budget->give_back(kind);
  }
  GLuint n = name;
  switch (kind) {
    case object_kind::buffer:
      if (gl.DeleteBuffers) gl.DeleteBuffers(1, &n);
      break;
    case object_kind::framebuffer:
      if (gl.DeleteFramebuffers) gl.DeleteFramebuffers(1, &n);
      break;
    case object_kind::program:
      if (gl.DeleteProgram) gl.DeleteProgram(n);
      break;
    case object_kind::renderbuffer:
      if (gl.DeleteRenderbuffers) gl.DeleteRenderbuffers(1, &n);
      break;
    case object_kind::shader:
      if (gl.DeleteShader) gl.DeleteShader(n);
      break;
    case object_kind::texture: gl.DeleteTextures(1, &n); break;
    case object_kind::transform_feedback:
      if (gl.DeleteTransformFeedbacks) gl.DeleteTransformFeedbacks(1, &n);
      break;
    case object_kind::vertex_array:
      if (gl.DeleteVertexArrays) gl.DeleteVertexArrays(1, &n);
      break;
    case object_kind::uniform_location: break;
  }
}

}  // namespace webgl
