// Formatted text in and out for scripts: the natives behind the globals
// "printf" and "scanf".
//
// `printf` shares the console formatter's syntax (xformat.h) but differs:
// values are taken by index and a missing one is the empty held value;
// "*" is used as given (0 and negative numbers stay); width and precision
// apply to "s" and "S"; integers convert strictly ("int expected"; undefined
// prints 0), "C" prints like "c" (the low 16 bits), doubles convert strictly
// ("number expected") and every double, infinities included, is printed;
// values left over are dropped. Widths and precisions are bounded as in the
// console formatter.
//
// `scan` reads values out of a text with the utility scanner
// (tl_scanf.h): strings, numbers (single precision without "l"/"L") and
// 32-bit integers, in format order; it stops where the text stops matching.
#pragma once

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/xjs_handles.h"

namespace dvjs {

class xcontext;

tool::ustring printf(xcontext& c, tool::ustring format, tool::array<hvalue> args);
tool::array<hvalue> scan(xcontext& c, tool::ustring format, tool::ustring text);

}  // namespace dvjs
