// What the process gives back once windows have ended and their views,
// documents and script objects are gone, in the two steps of the sweep
// after window closes (win_close_turns.h):
//
// - give_back_window_styles: the records only those windows' documents
//   used leave the shared caches (the master sheet's pooled part styles);
// - give_back_window_memory: the script runtime's spare chunks go back to
//   the C heap, and the C heap's free pages go back to the system, so that
//   the resident size falls back after a large window closes rather than
//   staying at its peak.
//
// What stays: the caches that are the process's, not a document's - the
// master style sheet and the records still in use, the font faces, the
// glyph and shape caches and the shaped-text caches of the text back end
// (each bounded), the script runtime with its atoms while any window uses
// it, and the few spare chunks the runtime keeps for its next allocations.
//
// Costs: a walk of the master sheet's pooled records; the C heap's trim (a
// walk of its free chunks) and a system call per chunk given back. Both
// grow with what the windows still open hold, not with what the closed
// ones held: run once after windows closed together, not per window.
#pragma once

namespace mswin {

void give_back_window_styles();
void give_back_window_memory();

}  // namespace mswin
