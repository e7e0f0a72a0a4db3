// The byte code of the WebGL fuzz target (webgl_fuzz.cpp): a replay of
// calls, each with its arguments, on a fresh canvas. The corpus runner
// (webgl_fuzz_corpus.cpp) writes its seeds in it.
//
// A call is one operation byte, then for a method one byte of argument
// count (taken modulo 12) and the arguments, each a tag byte (taken modulo
// the tag count) and its payload. Bytes past the end read as 0.
//
//   operation  paint_op: the view is painted (the canvas's presentation
//              and read-back); any other byte: the method of that index,
//              modulo the 169 methods, in passport order
//   int8       1 byte, signed
//   constant   2 bytes, little-endian: a WebGL constant by index (mod 379)
//   edge       1 byte: a number of the edge table (sizes at and past the
//              limits, the ends of 32 bits, 2^53, 1e300, NaN, infinities)
//   int32      4 bytes, little-endian
//   float32    4 bytes, little-endian
//   typed      1 byte of kind (bits 0-1: element size 1, 2, 4 or 4 as a
//              float), 2 bytes of element count (at most 4096), 1 byte the
//              elements are filled with: a writable typed array
//   object     1 byte: the object a call answered earlier, by slot (mod
//              16); undefined when the slot is empty
//   null, undefined
//   text       1 byte: a string of the text table (shaders that compile,
//              one that does not, attribute and uniform names, extensions)
//   list       1 byte of count (mod 17), then that many int8s: an array
//   boolean    1 byte
//
// Draws are the one kind of call whose cost has no bound but the count
// (llvmpipe runs 10^8 vertices in seconds): the target holds their vertex
// and instance counts to 2^16 so that a run stays short.
#pragma once

#include <cstdint>

namespace webgl_fuzz {

enum tag : uint8_t { int8, constant, edge, int32, float32, typed, object, null, undefined, text, list, boolean };
constexpr uint8_t tag_count = 12;
constexpr uint8_t paint_op = 0xFF;
constexpr int slots = 16;

inline constexpr double edges[] = {0,
                                   1,
                                   -1,
                                   2,
                                   3,
                                   4,
                                   8,
                                   16,
                                   64,
                                   255,
                                   256,
                                   1024,
                                   4096,
                                   16384,
                                   16385,
                                   65536,
                                   1073741824.0,
                                   2147483647.0,
                                   -2147483648.0,
                                   2147483648.0,
                                   4294967296.0,
                                   9007199254740992.0,
                                   1e300,
                                   -1e300,
                                   __builtin_nan(""),
                                   __builtin_inf(),
                                   -__builtin_inf(),
                                   0.5,
                                   -0.5,
                                   1e-300};
constexpr int edge_count = sizeof(edges) / sizeof(edges[0]);

inline constexpr const char* texts[] = {
    "#version 100\nattribute vec2 pos; attribute vec3 col; varying vec3 v; void main() { v = col; gl_Position = "
    "vec4(pos, 0.0, 1.0); gl_PointSize = 4.0; }",
    "#version 100\nprecision mediump float; varying vec3 v; uniform vec4 tint; uniform sampler2D img;"
    " void main() { gl_FragColor = vec4(v, 1.0) * tint + texture2D(img, v.xy); }",
    "void main() { this is not GLSL }",
    "pos",
    "col",
    "tint",
    "img",
    "",
    "ANGLE_instanced_arrays",
    "OES_vertex_array_object",
    "WEBGL_draw_buffers",
    "EXT_disjoint_timer_query",
    "OES_texture_float",
};
constexpr int text_count = sizeof(texts) / sizeof(texts[0]);

}  // namespace webgl_fuzz
