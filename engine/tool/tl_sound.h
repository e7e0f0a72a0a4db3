// Fire-and-forget playing of a sound held in memory.
#pragma once

namespace tool {

// Starts playing the complete WAVE file image at `image` and returns at
// once; true when it started. It does not wait when a sound is already
// playing (the answer is then false). The memory must stay valid while the
// sound plays.
bool play_sound(const void* image);

}  // namespace tool
