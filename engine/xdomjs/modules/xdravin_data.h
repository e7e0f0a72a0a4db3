// The data functions of "@dravin": unique ids, text encodings, a search for
// characters of a writing direction, compression, MD5, CRC-32 and Base64.
// They need no document or window, so every context has them.
//
// Bytes arguments are the bytes an ArrayBuffer holds or a typed array views
// (no bytes for other values); bytes results are new ArrayBuffers.
//
// Invariants and bounds:
// - `unique_id` is 28 characters: four random 32-bit words, seven base-36
//   digits each, so that two ids never read alike by accident of length.
//   Ordered ids put a 16-digit hexadecimal time stamp (100 ns since 1601,
//   strictly increasing within the process) and "." in front.
// - UTF-8 output writes a surrogate pair as one four-byte character and a
//   lone surrogate as U+FFFD. "utf-16le"/"utf-16be" encode as they decode.
// - decompress never produces more than `max_unpacked` bytes (a RangeError
//   beyond) and refuses with a TypeError "damaged data" a stream that is
//   truncated or malformed or whose declared length its packed bytes could
//   not produce; it never allocates more than the bound.
#pragma once

#include <cstdint>

#include "engine/jsengine/dvjs_engine.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_string_t.h"

namespace dvjs::dravin_data {

inline constexpr uint32_t max_unpacked = 256u << 20;

tool::string unique_id();
tool::string ordered_id();

// Code page 0 (an unknown name, "system"): false.
bool encode(tool::slice<char16_t> text, tool::slice<char> encoding, tool::array<unsigned char>& out);
tool::ustring decode(tool::slice<unsigned char> bytes, tool::slice<char> encoding);

// The count of code points from `start` to the first in the class
// ("rtl", "ltr", either prefixed by "not-" for the complement), -1 when
// none is; a start outside the text finds nothing.
int unicode_find(tool::slice<char> klass, tool::slice<char16_t> text, int start);

// The default container: a 4-byte big-endian length and LZF, or 0xFF and
// the bytes stored.
void pack(tool::slice<unsigned char> in, tool::array<unsigned char>& out);

enum class unpack_result { ok, damaged, too_large };
// "gz" gzip, "gzip" zlib, anything else the default container.
bool compress(tool::slice<unsigned char> in, tool::slice<char> method, tool::array<unsigned char>& out);
unpack_result decompress(tool::slice<unsigned char> in, tool::slice<char> method, tool::array<unsigned char>& out);

// The entries of "@dravin" this file serves, in the module's order
// (uuid, encode, decode, unicode, compress, decompress, md5, crc32,
// toBase64, fromBase64).
JSValue js_uuid(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv);
JSValue js_encode(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv);
JSValue js_decode(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv);
JSValue js_unicode(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv);
JSValue js_compress(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv);
JSValue js_decompress(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv);
JSValue js_md5(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv);
JSValue js_crc32(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv);
JSValue js_to_base64(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv);
JSValue js_from_base64(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv);

}  // namespace dvjs::dravin_data
