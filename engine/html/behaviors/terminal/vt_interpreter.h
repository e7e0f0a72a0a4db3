// The terminal's escape-sequence interpreter: decides, byte by byte and
// before any UTF-8 decoding, whether a byte of the stream is a control (a C0
// control character, an escape sequence or a control sequence introduced by
// ESC '[') and acts on the screen through the primitives of vt_terminal.h.
//
// The repertoire is a small subset of the ECMA-48 control functions; there
// is no scrolling region, origin mode, insert mode, alternate screen or wrap
// switch. A byte that matches no entry of the current state ends the
// sequence in progress and is text. The state (vt_terminal's params,
// param_count, current_param, ignored and state) persists between writes, so
// a sequence may be split anywhere.
//
// Parameters are unsigned 32-bit and wrap; beyond the eighth they are
// dropped. Cursor movements are bounded by the screen, counts by the cells or
// lines available, and a repeat (ESC [ n b) stops writing once more
// characters could not change the screen, so a huge count costs no more than
// about two screens of writing.
#pragma once

#include <cstdint>

#include "vt_terminal.h"

namespace html {

// True when the byte was a control (taken), false when it is text; the
// parser state is updated in both cases.
bool vt_handle_byte(vt_terminal* t, uint8_t byte);
// No parameters, not ignored, state text.
void vt_reset_parser(vt_terminal* t);
// Appends current_param when fewer than vt_max_params are held; in every
// case current_param becomes 0.
void vt_take_param(vt_terminal* t);

}  // namespace html
