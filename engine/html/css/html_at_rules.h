// The engine's at-rule reader for style sheets: @media, @if/@else,
// @supports, @const, @set, @import, @include, @keyframes, @mixin,
// @font-face and @image-map, with their diagnostics (channel 2,
// " at (URL(line))").
//
// "@else if (c)" evaluates c; an @if whose condition is empty or does not
// compile counts as false; a sheet already being imported up the chain is
// refused; an at-rule a @set does not accept is skipped alone; keyframes
// take only registered property names; a font face's file is requested
// under the document's trust and installed in the view's graphics
// application once; an image map of more cells than 32 bits count is
// refused before the document sees it.
#pragma once

namespace html {

// Installs the reader for every style parser of the process.
void install_engine_at_rules();

}  // namespace html
