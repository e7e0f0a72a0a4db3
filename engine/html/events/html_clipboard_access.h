// The system clipboard as the engine uses it: per kind of item, a function
// that places it on an open clipboard (set_) and one that reads it (get_),
// the reading of everything into a data set (get_data) and the placing of a
// set (put_data). The clipboard itself is the platform's
// (platform/clipboard/pl_clipboard.h: the X CLIPBOARD selection, or a store
// of this process headless).
//
// "Open" below: the caller has opened the clipboard (OpenClipboard) and
// closes it afterwards; every other function opens and closes it itself,
// on every path. Reading functions answer false and leave their outputs as
// they were when the format is missing, the clipboard does not open or the
// block is null, but for get_text, which answers true once the clipboard
// opened.
//
// Blocks come from other programs and are checked: text is read up to its
// zero unit and never past the block; a file list's names are read within
// the block (no name is cut to a length), at most max_clipboard_files of
// them; a group descriptor must hold its first name whole; images follow
// html_clipboard_dib.h.
//
// The first call installs the conversions the platform needs of the engine
// (payload fragments, PNG images). All of this runs on the UI thread.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/gool/gool_image.h"
#include "engine/html/events/html_clipboard.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"

namespace html::clipboard {

// The most names a file list gives.
inline constexpr int max_clipboard_files = 65536;
// The most units taken from a text block.
inline constexpr uint32_t max_clipboard_text_units = 268435455u;

// Registered formats (ids cached for the process).
uint16_t html_format_id();                   // "HTML Format"
uint16_t url_format_id();                    // "UniformResourceLocatorW"
uint16_t file_group_descriptor_format_id();  // "FileGroupDescriptorW"
uint16_t file_contents_format_id();          // "FileContents"
uint16_t json_format_id();                   // "application/json"
uint16_t png_format_id();                    // "PNG"

// Calls f with the kind of each format on the clipboard, in the clipboard's
// order: CF_TEXT and CF_UNICODETEXT as FORMAT_TEXT, CF_BITMAP, CF_DIB and
// "PNG" as FORMAT_IMAGE, CF_HDROP as FORMAT_FILES (each of these again only while f
// has not answered true for the kind), "HTML Format" as FORMAT_HTML and
// "UniformResourceLocatorW" as FORMAT_LINK (every time). Other formats are
// skipped. Nothing is called when the clipboard is empty or does not open.
void enum_formats(const std::function<bool(item_format)>& f);
// The mask of the kinds on the clipboard (0 when empty or closed to us).
uint32_t available_formats();
// Empties the clipboard (this process then owns it).
void empty();
uint32_t sequence_number();

// Text: CF_UNICODETEXT, else CF_TEXT (UTF-8, the system page); up to the
// first zero, at most max_clipboard_text_units; control characters but tab,
// CR and LF read as '?'.
bool get_text(tool::ustring& out);
// Open: places the text as CF_UNICODETEXT and CF_TEXT (a block that cannot
// be made is skipped). Always true.
bool set_text(tool::slice<char16_t> text);
// Opens, set_text, closes; true.
bool put_text(tool::slice<char16_t> text);

// Files (CF_HDROP): full paths.
bool get_files(tool::array<tool::ustring>& out);
// Open: places the paths as CF_HDROP; a "file://" URL is placed as its
// decoded path. Paths are taken as they are ("/" stays "/").
void set_files(const tool::array<tool::ustring>& paths);

// A link ("UniformResourceLocatorW", with "FileGroupDescriptorW" for its
// caption when present): true when both came out non-empty.
bool get_link(tool::ustring& url, tool::ustring& caption);

// The raw "HTML Format" payload, with a zero byte after it.
bool get_html(tool::array<uint8_t>& out);
// Open: places the payload (and a zero byte) as "HTML Format".
void set_html(tool::slice<uint8_t> payload);
// The payload's fragment (html_clipboard_format.h) and its source URL;
// false only when there is no payload.
bool get_html_fragment(tool::array<uint8_t>& out, tool::string& url);
// The clipboard's text escaped as markup; false without text.
bool get_text_as_html(tool::array<uint8_t>& out);

// Images (CF_DIB).
bool get_image(tool::handle<gool::image>& out);
// A picture as PNG bytes: those another program offers ("PNG"), as they
// are and without decoding them, else the CF_DIB picture written as PNG;
// false without a picture.
bool get_png(tool::array<uint8_t>& out);
// Open: places the image as CF_DIB; nothing when it has no pixels to give.
void set_image(gool::image* img);
// Opens, set_image, closes.
void put_image(gool::image* img);

// Every kind in the mask (-1: all) that is on the clipboard, as a new set,
// in the reverse of the clipboard's order. Files come as "file://" URLs.
tool::handle<data> get_data(int mask);
// Empties the clipboard and places the set's text, HTML (wrapped as a
// payload when it is bare markup), files and image; links and JSON are not
// placed. True when at least one item was handed over.
bool put_data(const data* d);

}  // namespace html::clipboard
