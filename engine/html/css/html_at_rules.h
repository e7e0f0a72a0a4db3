// The engine's at-rule reader for style sheets: @media, @if/@else,
// @supports, @const, @set, @import, @include, @keyframes, @mixin,
// @font-face, @image-map and @page (html_page_rule_text.h), with their diagnostics (channel 2,
// " at (URL(line))").
//
// "@else if (c)" evaluates c; an @if whose condition is empty or does not
// compile counts as false; a sheet already being imported up the chain is
// refused; an at-rule a @set does not accept is skipped alone; keyframes
// take only registered property names; a font face's file is requested
// under the document's trust and installed in the view's graphics
// application once, as the document's own (html_font_scope.h), within the
// bounds below; an image map of more cells than 32 bits count is
// refused before the document sees it.
#pragma once

#include <cstdint>

namespace html {

// The @font-face rules whose files one document asks for: the rules after
// them are reported and skipped (a face installs for the document's life,
// so a page of ten thousand rules held the window for seconds).
inline constexpr int max_font_faces = 64;
// The largest face file taken: a larger one is reported and dropped, and a
// local file that large is not read at all.
inline constexpr uint64_t max_font_face_bytes = uint64_t(32) << 20;

// Installs the reader for every style parser of the process.
void install_engine_at_rules();

}  // namespace html
