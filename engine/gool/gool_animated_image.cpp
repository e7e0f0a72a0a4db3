/*
 * Plays a multi-frame image separately for each client by composing frames onto a canvas kept in
 * that client's state. advance() does all the drawing and can only step forward, because a frame
 * is composed over what the one before it left. frame_image() and next_frame_delay() get their
 * results by stepping through it. client_state() is the way in, and on a client's first request
 * makes a state with frame 0 composed.
 */
#include "engine/gool/gool_animated_image.h"

namespace gool {

animated_image::animated_image(sizei size) : _size(size) {}

animated_image::~animated_image() {
  _frames.clear();
  _states.clear();
  _embedded.canvas = nullptr;
  _embedded.saved = nullptr;
}

void animated_image::add_frame(bitmap* img, int32_t delay, uint32_t disposal, pointi offset, int32_t blend) {
  frame f;
  f.offset = offset;
  f.disposal = disposal;
  f.delay = delay;
  f.blend = blend;
  f.img = img;
  f.flag = 0;
  _frames.push(f);
}

tool::handle<bitmap> animated_image::frame_bitmap(int n) const {
  if (n < 0 || n >= _frames.size()) return nullptr;
  return _frames[n].img;
}

// With a loop count of 2, a client's answer turns false at its second wrap back to frame 0, when
// loops reaches 2.
bool animated_image::is_animating(const void* client) const {
  if (_loop_count == 0) return true;
  if (_frames.size() < 2) return false;
  for (int i = _states.size() - 1; i >= 0; --i)
    if (_states[i].client == client) return _states[i].loops < _loop_count;
  return true;  // a client that has not started has all its loops ahead
}

void animated_image::release_device_data() {
  for (int i = _states.size() - 1; i >= 0; --i)
    if (_states[i].canvas) _states[i].canvas->release_device_data();
}

bool animated_image::has_frame(int index, const void* client) { return bool(frame_image(index, client)); }

animated_image::state& animated_image::client_state(const void* client) {
  for (int i = _states.size() - 1; i >= 0; --i)
    if (_states[i].client == client) return _states[i];
  state s;
  s.client = client;
  const int i = _states.push(s);
  // When the array cannot take another entry, the one embedded state is handed out instead, shared
  // by the clients that end up here.
  if (i < 0) return _embedded;
  restart(_states[i]);
  return _states[i];
}

void animated_image::forget(const void* client) {
  // Runs backwards so that a removal does not shift entries still to be visited.
  for (int i = _states.size() - 1; i >= 0; --i)
    if (_states[i].client == client) _states.remove(i);
}

void animated_image::restart(state& s) {
  s.index = -1;
  advance(s);
}

void animated_image::advance(state& s) {
  const int n = _frames.size();
  if (n == 0) return;
  int k = s.index + 1;
  if (k >= n) {
    k = 0;
    ++s.loops;
  }
  s.index = k;
  ++s.steps;

  if (!s.canvas) {
    s.canvas = new bitmap(_size, true, true);
    s.saved = nullptr;
  }
  bitmap* canvas = s.canvas;
  const frame& cur = _frames[k];

  if (k == 0) {
    // Every pass starts on a transparent canvas.
    canvas->fill_rect(recti(_size), argb::transparent());
    s.saved = nullptr;
  } else {
    // The previous frame's rectangle is disposed of as this frame says.
    const frame& prev = _frames[k - 1];
    const recti prev_area(prev.offset, prev.img ? prev.img->dimension() : sizei());
    switch (cur.disposal) {
      case 2: canvas->fill_rect(prev_area, argb::transparent()); break;
      case 3:
        if (s.saved)
          canvas->copy(s.saved, s.saved_area.p1, recti(s.saved_area.size()));
        else
          canvas->fill_rect(prev_area, argb::transparent());
        break;
      default: break;
    }
    s.saved = nullptr;
  }

  if (!cur.img) return;
  const recti area(cur.offset, cur.img->dimension());
  // When the next frame restores what this one covers, keep it first.
  if (k + 1 < n && _frames[k + 1].disposal == 3) {
    // Only the part on the canvas can be kept: a 40x40 frame at (80, 80) on a 100x100 canvas saves
    // 20x20 pixels. The copy has to come before the drawing below covers them.
    const recti keep = area & recti(_size);
    if (!keep.empty()) {
      tool::handle<bitmap> saved = new bitmap(keep.size(), true, true);
      saved->copy(canvas, pointi(), keep);
      s.saved = saved;
      s.saved_area = keep;
    }
  }
  if (k == 0 || cur.blend == 1)
    canvas->copy(cur.img, cur.offset, recti(cur.img->dimension()));
  else
    canvas->blend(cur.img, cur.offset, recti(cur.img->dimension()));
}

// Going back means going round: with 3 frames, asking for frame 1 while at frame 2 composes 0 and
// then 1, and counts a loop.
tool::handle<bitmap> animated_image::frame_image(int index, const void* client) {
  state& s = client_state(client);
  const int n = _frames.size();
  for (int i = 0; i < n && s.index != index; ++i) advance(s);
  return s.canvas;
}

tool::handle<bitmap> animated_image::current_frame(const void* client) {
  state& s = client_state(client);
  return frame_image(s.index, client);
}

uint32_t animated_image::next_frame_delay(const void* client) {
  state& s = client_state(client);
  const int n = _frames.size();
  if (n == 0) return 0;
  advance(s);
  if (n == 1) return 100000;
  // The cast turns a negative delay into a huge unsigned value, so the cap makes it 100000 too.
  const uint32_t d = uint32_t(_frames[s.index].delay);
  return d < 100000u ? d : 100000u;
}

}  // namespace gool
