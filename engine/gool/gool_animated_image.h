// gool::animated_image: a multi-frame image (animated PNG, GIF, animated
// WebP) played by several clients at once.
//
// A reader makes the image with its canvas size, sets the loop count and
// appends the frames in display order; the frame list is not changed after
// that. Each client (an element's animator, known only by an identity
// pointer) has its own playback state with its own canvas onto which frames
// are composed one by one.
//
// Frame records: the frame's bitmap and its offset on the canvas, how long
// it stays (ms), whether it is blended over the canvas (0) or replaces the
// pixels of its rectangle (1), and the disposal of the previous frame's
// rectangle that comes before this frame is drawn: 0 and 1 leave it, 2
// clears it to transparent, 3 restores what was there before the previous
// frame was drawn. Readers of formats whose disposal belongs to the frame
// just shown store it in the next frame's record; the first frame has 0.
//
// Composition follows the reference decoders: playback starts, and wraps
// from the last frame to frame 0, on a transparent canvas.
#pragma once

#include <cstdint>

#include "engine/gool/gool_bitmap.h"
#include "engine/gool/gool_image.h"

namespace gool {

class animated_image : public image {
  TOOL_CLASS_ID("animated_image", image)

 public:
  struct frame {
    pointi offset;
    uint32_t disposal = 0;
    int32_t delay = 0;  // ms
    int32_t blend = 0;  // 0 blend over, 1 replace
    tool::handle<bitmap> img;
    int32_t flag = 0;
  };
  // One client's playback.
  struct state {
    int32_t loops = 0;   // completed loops
    int32_t index = -1;  // the frame composed last; -1 before the first
    int32_t steps = 0;   // frames composed since the state was made
    const void* client = nullptr;
    tool::handle<bitmap> canvas;
    // What the canvas held in `saved_area` before the current frame was
    // drawn, when the next frame's disposal restores it.
    tool::handle<bitmap> saved;
    recti saved_area;
  };

  explicit animated_image(sizei size);
  ~animated_image() override;

  void set_loop_count(int32_t n) { _loop_count = n; }
  int32_t loop_count() const { return _loop_count; }
  void add_frame(bitmap* img, int32_t delay, uint32_t disposal, pointi offset, int32_t blend);
  int frame_count() const { return _frames.size(); }
  tool::handle<bitmap> frame_bitmap(int n) const;
  const frame& frame_at(int n) const { return _frames[n]; }

  // --- image operations ---------------------------------------------------------------
  bool is_animating(const void* client) const override;
  tool::handle<image> get_bitmap(graphics* gfx, sizei size, uint32_t flags) override { return this; }
  tool::handle<bitmap> render_bitmap(graphics* gfx, sizei size, uint32_t flags) override { return nullptr; }
  sizei dimension() const override { return _size; }
  void release_device_data() override;
  bool has_frame(int index, const void* client) override;

  // --- playback -------------------------------------------------------------------------
  // The client's state, made (with frame 0 composed) on its first request.
  state& client_state(const void* client);
  // Back to before frame 0, then frame 0 composed.
  void restart(state& s);
  // Composes the next frame onto the state's canvas.
  void advance(state& s);
  // Advances the client's state (at most frame-count times) until it shows
  // the frame; returns its canvas.
  tool::handle<bitmap> frame_image(int index, const void* client);
  // The canvas of the client's current frame, without advancing.
  tool::handle<bitmap> current_frame(const void* client);
  // Advances the client one frame and answers how long that frame stays:
  // 0 without frames, 100000 for a single frame, else the frame's delay
  // capped at 100000.
  uint32_t next_frame_delay(const void* client);
  // Shows a fixed frame (counted from 0) for the client.
  void set_frame(int index, const void* client) { frame_image(index, client); }
  // Drops the client's playback states, newest first, so that a later
  // client at the same address starts from the first frame.
  void forget(const void* client);

 private:
  state _embedded;
  tool::array<frame> _frames;
  tool::array<state> _states;
  sizei _size;
  int32_t _loop_count = 0;
};

}  // namespace gool
