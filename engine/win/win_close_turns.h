// How the closes of a thread's windows share its loop with the windows that
// stay, and the sweep the process owes once windows have ended.
//
// Turns. A frame whose close request its document accepted goes through
// `close_in_turn`: it is destroyed at once while the closes destroyed since
// the loop last gave the timers and paints their turn took less than
// `close_turn_us`; past that, and while earlier closes still wait, it is
// hidden and waits (`window::wait_for_close_turn`: it runs no more timers
// and answers no second close request). A thread timer then destroys the
// waiting windows in the order they were closed, a turn at a time: at least
// one, more while the turn has taken less than `close_turn_us`. A burst of
// close requests (a script closing many windows in one loop) so leaves the
// other windows' timers and paints a turn between every few milliseconds of
// closes, however many windows close; a turn is never shorter than one
// window's close. "The loop gave its turn" is the run of the sweep's
// message below, which is posted behind the messages queued when it was
// owed: when it runs, everything posted before it has run and the timers
// and paints come next.
//
// The sweep. What a window's end frees process-wide costs a walk of shared
// state whose cost grows with what the windows still open hold, not with
// what the closed one held: the full collection of the script runtime that
// its contexts owe (dvjs::close_batch), the master sheet's pooled part
// styles and the heaps (win_heap_return.h). A window's end owes the sweep
// (`owe_sweep`: its WM_DESTROY, and the window object's end); the owed sweep
// runs once, from the message posted behind what the queue holds then (the
// rest of a burst of close requests), and waits while closes still wait
// for their turns: N windows closed together cost one sweep. Its first step
// (the collection, then the styles) is one piece of work, about what the
// closed windows' scripts left; the heaps go back in the next timer turn.
// A thread timer stands in for the message when a loop takes it without
// dispatching it (a filter, a loop waiting for one message). Nothing the
// closed windows held outlives the sweep, which runs before the loop waits
// for anything new.
//
// `finish_closes`: the application's end destroys the windows still
// waiting and runs what is owed at once.
//
// Counters (`closes_so_far`) for tests and benchmarks: closes destroyed at
// once, closes that waited, turns of the timer, sweeps run.
//
// UI thread only: the waiting windows, the timers and the counters are the
// thread's own.
#pragma once

#include <cstdint>

namespace mswin {

class window;

// The time the closes of one turn may take, in microseconds.
constexpr int64_t close_turn_us = 8000;

// Destroys the window whose close was accepted, now or in a later turn (see
// above). A window already waiting stays as it is.
void close_in_turn(window* w);

// A window has ended: the sweep is owed.
void owe_sweep();

void finish_closes();

struct close_counts {
  uint64_t at_once = 0;
  uint64_t waited = 0;
  uint64_t turns = 0;
  uint64_t sweeps = 0;
};
close_counts closes_so_far();

}  // namespace mswin
