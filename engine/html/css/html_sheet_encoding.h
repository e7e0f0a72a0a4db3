// The text of a style sheet's bytes, decoded as a linked or imported sheet
// is: a byte-order mark (UTF-8 EF BB BF, UTF-16LE FF FE, UTF-16BE FE FF)
// decides and is dropped; else an @charset rule that opens the bytes
// exactly as '@charset "NAME";' and names an encoding the engine decodes;
// else the encoding the referring element names (a link's "charset"
// attribute); else UTF-8. A name no decoder knows counts as absent, and a
// mark or rule that cannot be decoded falls back to UTF-8, so that a sheet
// always gives text.
#pragma once

#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_ustring.h"

namespace html {

tool::ustring decode_style_sheet(tool::slice<unsigned char> bytes,
                                 tool::slice<char> referring_charset = tool::slice<char>());

}  // namespace html
