// The shading language of WebGL pages given to a desktop GL context: a
// page writes GLSL ES (1.00 for WebGL 1, without a version line, or
// "#version 300 es" for WebGL 2), and the canvas's context is a desktop
// compatibility context, which reads a source without a version line as
// desktop GLSL 1.10 (where `precision mediump float;` is a syntax error).
// `translate_shader` turns a page's source into the text the context
// compiles as GLSL ES, after the checks WebGL makes on every shader:
//
// - The version: none means GLSL ES 1.00, so "#version 100" is put first,
//   with a line directive that keeps the page's line numbers in the log;
//   "#version 100" and "#version 300 es" stand as written; any other
//   version is refused.
// - Comments become blanks (their line breaks kept): only the text outside
//   them must be of GLSL ES's character set, so a comment may hold any
//   character without the driver ever seeing it.
// - Tokens of more than 256 characters (1,024 in GLSL ES 3.00) and names
//   beginning "webgl_" or "_webgl_" (kept for the implementation) are
//   refused.
// - `#extension` lines of the four WebGL 1 shader extensions
//   (GL_OES_standard_derivatives, GL_EXT_frag_depth, GL_EXT_draw_buffers,
//   GL_EXT_shader_texture_lod) count only once the page asked for the
//   extension (getExtension): before that a "require" is refused and any
//   other behaviour is dropped, so the driver never turns on what WebGL
//   keeps off.
// - GLSL ES 1.00 loops: `while` and `do` loops are refused, and a `for`
//   loop must declare one int or float index, compare it with a relational
//   operator and step it with ++, --, += or -=; neither bound may name a
//   uniform, attribute or varying (a loop's count is known when the shader
//   is built).
// - Nesting of parentheses, brackets and braces deeper than 256 is
//   refused, so no driver recurses into a hostile expression.
//
// A refusal answers a log in the form drivers use ("ERROR: 0:<line>:
// '<token>' : <why>"), the line counted in the page's source. The size of
// a source is bounded by the canvas before it gets here (shaderSource).
// Cost: one pass over the source and one copy of it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace webgl {

// The WebGL shader extensions a page has asked for (getExtension).
enum shader_extension : uint32_t {
  SHADER_EXT_DERIVATIVES = 1,   // OES_standard_derivatives
  SHADER_EXT_FRAG_DEPTH = 2,    // EXT_frag_depth
  SHADER_EXT_DRAW_BUFFERS = 4,  // WEBGL_draw_buffers
  SHADER_EXT_TEXTURE_LOD = 8,   // EXT_shader_texture_lod
};
// The shader extension a WebGL extension name switches on (0 for others).
uint32_t shader_extension_of(std::string_view webgl_name);

struct translated_shader {
  bool ok = false;
  // The text to compile (when ok), else the refusal's log.
  std::string text, log;
};

// The text a desktop compatibility context compiles as the page meant
// `source` (UTF-8), with the extensions the page enabled.
translated_shader translate_shader(std::string_view source, uint32_t enabled_extensions);

// The longest token and the deepest nesting a shader may hold.
inline constexpr size_t max_token_length_es100 = 256, max_token_length_es300 = 1024;
inline constexpr int max_shader_nesting = 256;

}  // namespace webgl
