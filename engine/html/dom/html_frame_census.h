// html::frame_census: how many frame documents one top-level document
// holds, at every depth, so that frames are bounded in number as well as
// in depth. A page of eight frames, each of which frames eight more pages,
// is bounded by the depth alone only at eight to the tenth documents.
//
// The census belongs to the top-level document (made on the first frame
// it needs counting for); each frame document that counts holds a
// frame_census_place, which takes one of the census's places while it
// lives and gives it back when it goes. A frame document gives its place
// back when it lets go of its context (unloaded, replaced, or released
// with the frame element that held it) or when it ends, whichever comes
// first; so a page that makes and removes frames again and again never
// runs out of places, while every frame document still able to run
// script counts, in the tree or out of it.
//
// Invariant: `live` is the number of places held. Costs: O(1) for taking
// and giving back; the top-level document is found by walking up the
// frames, at most max_frame_nesting steps. UI thread only, as documents.
#pragma once

#include "engine/tool/tl_handle.h"

namespace html {

class frame_census : public tool::resource {
 public:
  // How many frame documents one top-level document may hold at once.
  // Browsers stop at 1,000; a frame document here carries a script context
  // and style records of its own, and a page of a thousand of them held the
  // window for seconds and passed a gigabyte in the sanitizer build.
  static constexpr int max_frames = 250;

  bool has_room() const { return live < max_frames; }

  int live = 0;
};

class frame_census_place : public tool::resource {
 public:
  explicit frame_census_place(frame_census* c) : census(c) { ++census->live; }
  ~frame_census_place() override { --census->live; }
  frame_census_place(const frame_census_place&) = delete;
  frame_census_place& operator=(const frame_census_place&) = delete;

  const tool::handle<frame_census> census;
};

}  // namespace html
