// mswin::give_back_window_memory: what the process gives back once a window
// has ended and its view, document and script objects are gone. The
// records only that window's documents used leave the shared caches (the
// master sheet's pooled part styles), the script runtime's spare chunks go
// back to the C heap, and the C heap's free pages go back to the system,
// so that the resident size falls back after a large window closes rather
// than staying at its peak.
//
// What stays: the caches that are the process's, not a document's - the
// master style sheet and the records still in use, the font faces, the
// glyph and shape caches and the shaped-text caches of the text back end
// (each bounded), the script runtime with its atoms while any window uses
// it, and the few spare chunks the runtime keeps for its next allocations.
//
// Costs: a walk of the master sheet's pooled records and the C heap's trim
// (a walk of its free chunks); run once a window's object is destroyed.
#pragma once

namespace mswin {

void give_back_window_memory();

}  // namespace mswin
