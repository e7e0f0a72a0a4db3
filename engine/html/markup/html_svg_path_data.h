// SVG path data: the one reader that turns the "d" of a path element, and
// the path strings scripts and editors hand over, into the absolute
// segments of a gool::path.
//
// The reader knows the twenty command letters "MmLlHhVvCcSsQqTtAaZz" and
// resolves relative coordinates, smooth curves (the reflected control
// point) and implicit repetition (coordinates after a command repeat it; a
// move's further pairs are lines) itself, so the path only ever receives
// absolute points. Numbers follow the style readers' number syntax in
// single precision; a flag is a whole decimal integer ("11" is one true
// flag, not two).
//
// Errors: both entries answer false at the first command whose operands
// cannot be read (or a text that starts with a number) and keep the
// segments appended before it; the caller decides whether to keep them. A
// number that is not finite (an exponent beyond the float range) cannot be
// read: no infinity or NaN reaches the path.
//
// Bound: a reading may be given the most bytes of path record it makes,
// each command (a command letter or an implicit repetition) costing what
// a path record keeps of it (svg_command_bytes); at the command that would
// pass it the reading stops as at an error, keeping the segments before,
// and says that the bound cut it. Whoever keeps only whole paths drops
// a path so cut.
//
// Counting: the same reading without a path tells what a text costs.
//
// Cost: linear in the text; no allocation besides the path's own.
#pragma once

#include "engine/gool/gool_graphics.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_value.h"

namespace html {

// What a bounded reading may do and did: at most `limit` bytes of record;
// the bytes made and the commands carried out; whether the limit stopped
// it.
struct svg_path_bound {
  uint64_t limit = UINT64_MAX;
  uint64_t bytes = 0;
  uint32_t commands = 0;
  bool cut = false;
};

// The bytes a path record keeps of one command (by its upper-case letter):
// a move or a line its point and verb (9), a curve its three points and
// verb (25), an arc at most four curves (100), a close its verb (1).
uint32_t svg_command_bytes(char16_t command);

// Appends the segments the text describes; true when the whole text was
// read.
bool svg_parse_path_data(gool::path& path, tool::slice<char16_t> text, svg_path_bound* bound = nullptr);

// The bytes of record the text makes (up to its first error, within
// `limit`), as a bound reading counts them, without a path; `cut` (when
// given) tells whether the limit stopped it.
uint64_t svg_path_data_bytes(tool::slice<char16_t> text, uint64_t limit = UINT64_MAX, bool* cut = nullptr);

// The same for a function value named "path" whose arguments (arrays,
// maps and nested calls flattened in order) are one-character command
// strings and numbers; each command's operands must be followed by a
// command or the end: no implicit repetition. False for any other value.
bool svg_path_from_value(gool::path& path, const tool::value& v);

// Skips white space and commas, then reads one number; false (with the
// white space consumed) when no digit follows or the number is not finite.
bool svg_read_number(tool::slice<char16_t>& text, float& out);
// Two numbers; false when either cannot be read.
bool svg_read_point(tool::slice<char16_t>& text, gool::pointf& out);
// Skips white space and commas, then reads a decimal integer with an
// optional sign; non-zero is true.
bool svg_read_flag(tool::slice<char16_t>& text, int& out);

}  // namespace html
