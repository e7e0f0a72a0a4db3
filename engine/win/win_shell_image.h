// The picture of a file for the "file-thumbnail" behavior, fetched off the
// UI thread: request_shell_image queues a task on the asynchronous layer's
// pool that calls the callback exactly once, on the worker thread, with a
// bitmap or with null when the file gives none. The callback must not touch
// documents itself (it posts to its view); a callback whose behavior went
// away must cope with the late call. There is no cancellation.
//
// get_shell_image finds the picture, for a size of `size` x `size`:
//   1. the desktop's thumbnail cache (the freedesktop layout: the folder of
//      the size, "normal" 128, "large" 256, "x-large" 512, "xx-large" 1024,
//      under $XDG_CACHE_HOME/thumbnails or ~/.cache/thumbnails; the file
//      named by the MD5 of the file's URI, in hexadecimal, ".png"), used
//      only while its "Thumb::MTime" text equals the file's modification
//      time, so a changed file is never shown with its old picture;
//   2. else the file itself decoded as an image (at most
//      max_shell_image_bytes of it);
//   3. else the icon theme's icon of the file (platform/shell).
// Pictures larger than the size are scaled down to fit it, keeping their
// proportions. Size 0 asks for the small icon (SM_CXSMICON) and skips 1
// and 2. Paths are POSIX paths, taken as they are.
#pragma once

#include <cstdint>

#include "engine/gool/gool_application.h"
#include "engine/gool/gool_bitmap.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_string_t.h"

namespace mswin {

inline constexpr uint32_t max_shell_image_bytes = 64u << 20;

// The picture, or null (worker thread); the application object hands the
// engine's requests here (application::request_shell_image).
using load_file_thumbnail_callback = gool::load_file_thumbnail_callback;

// Queues the request; always false (the picture is not there yet).
bool request_shell_image(const tool::ustring& path, int size, load_file_thumbnail_callback* callback);

// The picture as above: true with `out` set when one was found; true with
// `out` null when the file gives none at all.
bool get_shell_image(const tool::ustring& path, int size, tool::handle<gool::bitmap>& out);

// The cache file that would hold the file's thumbnail for the size.
tool::ustring thumbnail_cache_path(const tool::ustring& path, int size);

}  // namespace mswin
