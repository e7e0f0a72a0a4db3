// The clock every view of the process reads (view::get_ticks): 64-bit
// milliseconds of the system's monotonic clock, unless the host has put
// another source in its place.
//
// - Who may replace it: only the host program, once, before its first
//   document loads (dvapp does so for the option that names a test clock).
//   No document, script or engine interface reaches `set_view_clock`, so a
//   page cannot slow, stop or rewind the time its animations and timers
//   see.
// - Invariants: the answer of a source must never go backwards; views keep
//   start times and due times on it and compare them with later readings.
// - Cost: one atomic load and an indirect call per reading. A source is
//   called from every thread that reads a view's clock, so it must be safe
//   to call concurrently.
// - Misuse: replacing the source while views run moves their time at once;
//   animations then jump to wherever the new source says.
#pragma once

#include <cstdint>

namespace html {

using view_clock_source = uint64_t (*)();

// Installs the source; null puts the system clock back.
void set_view_clock(view_clock_source source);
// The source's reading now.
uint64_t view_clock_now();

}  // namespace html
