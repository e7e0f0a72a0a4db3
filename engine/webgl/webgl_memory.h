// The GL memory one canvas's context holds: the storage of its buffers,
// textures and renderbuffers, the drawing buffers' included, counted in
// bytes from the sizes and formats GL was given, against the canvas's
// budget (the engine option `webgl_memory_mib`, html_engine_options.h, read
// when the canvas attaches).
//
// A call that would take the count past the budget is refused before GL
// sees it, with GL_OUT_OF_MEMORY and a text naming the call, the bytes it
// asked for, the budget and what is held already; storage given again
// counts at its new size only. The counts are what the formats need, not
// what a driver rounds them to; a format the account does not know counts
// as the widest (16 bytes a texel), so that guessing never lets a budget
// be passed.
//
// Storage is kept per object and part: one part for a buffer or a
// renderbuffer; for a texture, one image per face and level
// (`texture_part`), and the mipmap chain generateMipmap made; and let go
// when the object is deleted (deletion_queue::delete_now forgets it).
// Runs on the GL thread only. Costs: one hash lookup per change, a scan of
// an object's parts to forget it.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_value.h"

namespace webgl {

enum class object_kind : uint8_t;  // webgl_objects.h

class memory_account {
 public:
  // A texture image's part (faces 0 to 5, levels 0 to 31), and the part of
  // the mipmap chain.
  static uint32_t texture_part(uint32_t face, uint32_t level) { return face * 32 + level; }
  static constexpr uint32_t mipmap_part = 255;

  void set_budget(uint64_t bytes) { _budget = bytes; }
  uint64_t budget() const { return _budget; }
  uint64_t used() const { return _used; }
  // What one part holds (0 for none).
  uint64_t held(object_kind kind, uint32_t name, uint32_t part) const;
  // Whether the part may hold `bytes` in place of what it holds.
  bool fits(object_kind kind, uint32_t name, uint32_t part, uint64_t bytes) const;
  // Whether the object may hold `bytes` in place of all it holds.
  bool fits_object(object_kind kind, uint32_t name, uint64_t bytes) const;
  // The part holds `bytes` from now on (0 lets it go).
  void hold(object_kind kind, uint32_t name, uint32_t part, uint64_t bytes);
  // The object was deleted: all its parts are let go.
  void forget(object_kind kind, uint32_t name);
  // The GL_OUT_OF_MEMORY refusal of a call asking for `bytes` (a script's
  // number as it stands: exact below 2^53, else in exponent form).
  tool::value refusal(const char* call, double bytes) const;

  // The bytes of one texel of a texture's internal format given with the
  // format and type of its upload (an unsized internal format takes its
  // size from them).
  static uint64_t texel_bytes(uint32_t internalformat, uint32_t format, uint32_t type);
  // The bytes of one pixel of a renderbuffer's internal format.
  static uint64_t renderbuffer_pixel_bytes(uint32_t internalformat);

 private:
  struct part {
    uint32_t id;
    uint64_t bytes;
  };
  static uint64_t key(object_kind kind, uint32_t name) { return (uint64_t(kind) << 32) | name; }
  std::unordered_map<uint64_t, tool::array<part>> _objects;
  uint64_t _budget = 0, _used = 0;
};

// (GL) What a target has bound, for the allocation it makes: the texture
// on the active unit of a texture or image target (and the face of a cube
// map face, else 0), the buffer of a buffer target, the renderbuffer of
// RENDERBUFFER; false for a target GL would refuse.
bool bound_texture_of(uint32_t target, uint32_t& name, uint32_t& face);
bool bound_buffer_of(uint32_t target, uint32_t& name);
bool bound_renderbuffer_of(uint32_t target, uint32_t& name);

// (GL) An allocation of `bytes` for one part within the budget: refused
// past it without running; counted when it answered no error (undefined).
template <class F> tool::value within_budget(memory_account& m, const char* call, object_kind kind, uint32_t name,
                                             uint32_t part, uint64_t bytes, F&& allocate) {
  if (!m.fits(kind, name, part, bytes)) return m.refusal(call, bytes);
  tool::value r = allocate();
  if (r.is_undefined()) m.hold(kind, name, part, bytes);
  return r;
}

}  // namespace webgl
