// Pages painted as the engine shows a document off screen: a headless view
// of the vector back end at the picture's size, without scroll bars, white
// behind the page. The view reads files from the folder tree `root` only
// (the page's style sheets and pictures, "../" included, as long as they
// stay inside `root`); the page is named by its path below `root`. The
// page runs as a window runs it: its script elements in document order
// once it is parsed, then its load event; the loads, timers and animation
// frames it sets going run on the view's clock until none is left or
// settle_ms of the page's time have passed, when the page is painted as it
// stands (a page whose timers never end costs settle_ms / settle_step_ms
// turns, never a hang; a script that never returns is the runner's
// timeout's). The engine must have been started (start_engine) once per
// process, after FONTCONFIG_FILE is set when the fonts of a folder are
// wanted.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "tools/reftest/rt_picture.h"

namespace html {
class document;
class headless_view;
}  // namespace html

namespace reftest {

constexpr int page_width = 1024, page_height = 768;
// The page's time its timers are given before the picture, in steps of
// settle_step_ms.
constexpr uint64_t settle_ms = 1000, settle_step_ms = 5;

// The engine's names and styles, and the back end's application object.
void start_engine();

// The text of a file the view reads (the page, its sheets, its scripts),
// given the file's address, as the view is to see it instead.
using file_rewrite = std::function<std::string(const std::string& url, const std::string& text)>;

// False with *error set when the page cannot be read. `laid_out`, when
// given, sees the view and its document once laid out, before painting;
// `rewrite`, when given, changes every file the view reads.
bool paint_page(const std::string& root, const std::string& page, picture* out, std::string* error,
                int width = page_width, int height = page_height,
                const std::function<void(html::headless_view*, html::document*)>& laid_out = nullptr,
                const file_rewrite& rewrite = nullptr);

}  // namespace reftest
