// The clipboard: the Windows calls the engine makes, over the X CLIPBOARD
// selection, or over a store in this process alone when there is no display
// (headless).
//
// Model. The clipboard holds a list of formats, each with a block (a global
// memory block, platform/kernel/pl_global_memory.h, or for CF_BITMAP a
// bitmap handle). Between OpenClipboard and CloseClipboard this process
// holds it alone. EmptyClipboard makes this process the owner with no
// formats; SetClipboardData then adds formats (the block belongs to the
// clipboard from then on and is freed by the next EmptyClipboard); the
// CloseClipboard after a change claims the CLIPBOARD selection, and other
// programs read the formats as MIME targets for as long as this process
// runs and no other program takes the selection. Without a clipboard
// manager the data leave with the process.
//
// While another program owns the selection, OpenClipboard asks it for its
// TARGETS and lists the formats they make; a format's block is read only
// when GetClipboardData asks for it, and then kept until the owner changes.
// Every answer of another program is bounded: at most clipboard_wait_ms
// for each answer (or piece of an incremental transfer) and at most
// clipboard_max_bytes for each target; what passes a bound or does not
// convert makes GetClipboardData answer null.
//
// Formats and targets:
//   CF_UNICODETEXT (13)  UTF8_STRING, text/plain;charset=utf-8, text/plain, STRING
//                        (UTF-8 is the system page; the block is UTF-16 with a zero unit)
//   CF_TEXT (1)          the same targets; the block is the UTF-8 bytes and a zero byte
//   "HTML Format"        text/html: the payload's fragment goes out, markup that comes
//                        in is wrapped as a payload (both through the engine's hooks)
//   CF_HDROP (15)        text/uri-list of file: URIs (escaped); only file: URIs come in
//   "UniformResourceLocatorW"  read from text/x-moz-url (its first line)
//   CF_DIB (8)           image/png through the engine's hooks; image/bmp read too
//   "PNG"                image/png, the bytes as they are (read without decoding them)
//   "application/json"   application/json, the bytes as they are
//   CF_BITMAP (2)        this process only
// A block that another program cannot be given (a conversion without its
// hook, a malformed block) is refused to it; nothing else is affected.
//
// The sequence number (GetClipboardSequenceNumber) moves on every
// EmptyClipboard and SetClipboardData of this process and on every change of the selection's
// owner that the server reports (XFixes), so another program's copy moves
// it too.
//
// Threads: the calls are the UI thread's. The selection itself is served
// by a thread of this layer with a connection of its own, so other
// programs can read what this process placed while its UI thread is busy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/pl_types.h"
#include "platform/kernel/pl_global_memory.h"

constexpr UINT CF_TEXT = 1, CF_BITMAP = 2, CF_DIB = 8, CF_UNICODETEXT = 13, CF_HDROP = 15;

// Holds the clipboard for this thread (the owner window is not used); FALSE
// while it is already open.
BOOL OpenClipboard(HWND owner);
// Gives it back; after a change this process claims the selection. FALSE
// when it was not open.
BOOL CloseClipboard();
// Drops every format (their blocks are freed) and makes this process the
// owner; FALSE when the clipboard is not open.
BOOL EmptyClipboard();
// Adds or replaces a format; the block is the clipboard's from then on.
// Formats another program offered are dropped first (this process owns the
// clipboard from then on). Answers the block, or null when the clipboard is
// not open or the block is null.
HANDLE SetClipboardData(UINT format, HANDLE data);
// The block of a format (the clipboard's: do not free it); null when the
// clipboard is not open or the format is not there or cannot be read.
HANDLE GetClipboardData(UINT format);
// Whether the format is listed (the clipboard need not be open: the list
// is then asked afresh).
BOOL IsClipboardFormatAvailable(UINT format);
// How many formats are listed.
int CountClipboardFormats();
// The format after `format` in the list (0: the first); 0 after the last
// or when the clipboard is not open.
UINT EnumClipboardFormats(UINT format);
// The id of a named format (0xC000 and up; a name already registered, in
// any ASCII letter case, keeps its id); 0 for an empty name.
UINT RegisterClipboardFormatW(LPCWSTR name);
DWORD GetClipboardSequenceNumber();

namespace platform {

// The bounds on another program's answers.
constexpr int clipboard_wait_ms = 2000;
constexpr size_t clipboard_max_bytes = 64u << 20;

// Conversions that need the engine (markup payloads, image codecs); a hook
// left null refuses its conversion. Each answers false for input it cannot
// convert.
struct clipboard_hooks {
  // An "HTML Format" payload to the markup of its fragment (UTF-8).
  bool (*payload_to_markup)(const uint8_t* bytes, size_t length, std::vector<uint8_t>& out) = nullptr;
  // Markup (UTF-8) to an "HTML Format" payload.
  bool (*markup_to_payload)(const uint8_t* bytes, size_t length, std::vector<uint8_t>& out) = nullptr;
  // A CF_DIB block to PNG bytes.
  bool (*dib_to_png)(const uint8_t* bytes, size_t length, std::vector<uint8_t>& out) = nullptr;
  // PNG bytes to a CF_DIB block.
  bool (*png_to_dib)(const uint8_t* bytes, size_t length, std::vector<uint8_t>& out) = nullptr;
};
void set_clipboard_hooks(const clipboard_hooks& hooks);

// The CF_HDROP paths of a text/uri-list: each "file:" URI (an empty host or
// "localhost"), percent-decoded; other URIs and "#" comments are skipped, as
// are paths that decode to a zero byte or are not valid UTF-8.
std::vector<std::u16string> paths_of_uri_list(const uint8_t* bytes, size_t length);
// The text/uri-list of paths: "file://" and each path with every byte
// outside the unreserved set and "/" escaped, CR LF after each.
std::string uri_list_of_paths(const std::vector<std::u16string>& paths);

}  // namespace platform
