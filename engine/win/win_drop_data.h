// What a drag carries between programs, as the X drag-and-drop protocol
// names it: data of MIME types, read into the engine's clipboard data set
// when a drag comes in and written from a set when a window of the engine
// drags one out.
//
// Payloads come from other programs and are not trusted: each is bounded
// (max_drop_bytes), text must be well-formed UTF-8 or UTF-16 as its type
// says, a list of files is read entry by entry within the bytes received
// (no entry is cut, none may hold a NUL once decoded, at most
// max_drop_files), and an image must be a PNG that declares its size and,
// within what one paste takes (html_paste_bound.h), decodes; a larger one
// is kept as its bytes alone, not decoded. Anything else is refused whole
// and the set stays as it was.
//
// Types read, most wanted first (drop_types): "text/html", then the text
// types "text/plain;charset=utf-8", "UTF8_STRING" and "text/plain" (the
// system's text is UTF-8), "text/x-moz-url" (UTF-16: the URL, a line
// break, the caption), "text/uri-list" (CRLF-separated URIs, "#" comments;
// "file:" URIs make the file item, otherwise the first URI makes a link),
// "application/json" and "image/png".
#pragma once

#include <cstdint>

#include "engine/html/events/html_clipboard.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"

namespace mswin {

// The largest payload taken from another program.
constexpr uint32_t max_drop_bytes = 64u << 20;
// The most files one drop may list.
constexpr int max_drop_files = 65536;

// The types asked of a drag source, most wanted first; null-terminated.
extern const char* const drop_types[];

// Reads one payload into the set (its item replaces one of its kind); false
// for an unknown type or a payload refused as above.
bool read_drop_payload(html::clipboard::data& d, tool::slice<char> type, tool::slice<uint8_t> bytes);

// The types a drag of the set offers, in the order of its items: text as
// the three text types, HTML as "text/html", a link as "text/x-moz-url"
// and "text/uri-list", JSON as "application/json", files as
// "text/uri-list" (each type once), an image with known PNG bytes as
// "image/png".
tool::array<tool::string> drag_types(const html::clipboard::data& d);
// The bytes of one offered type; false when the set has nothing for it.
bool render_drag_payload(const html::clipboard::data& d, tool::slice<char> type, tool::array<uint8_t>& out);

}  // namespace mswin
