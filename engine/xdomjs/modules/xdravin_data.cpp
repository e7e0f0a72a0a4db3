#include "engine/xdomjs/modules/xdravin_data.h"

#include <sys/random.h>
#include <time.h>
#include <zlib.h>

#include <mutex>

#include "engine/tool/tl_base64.h"
#include "engine/tool/tl_charsets.h"
#include "engine/tool/tl_digest.h"
#include "engine/tool/tl_lzf.h"
#include "engine/tool/tl_streams.h"
#include "engine/tool/tl_unicode.h"
#include "engine/tool/tl_ustring.h"
#include "engine/tool/tl_zip.h"
#include "engine/xdomjs/xconv.h"
#include "engine/xdomjs/xjs_errors.h"

namespace dvjs::dravin_data {

using tool::slice;

namespace {

constexpr uint32_t id_word_digits = 7;  // 36^7 > 2^32

void base36_word(uint32_t w, char* out) {
  static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (int i = int(id_word_digits); i-- > 0;) {
    out[i] = digits[w % 36];
    w /= 36;
  }
}

// 100-nanosecond intervals from 1601-01-01 to 1970-01-01.
constexpr uint64_t epoch_offset = 116444736000000000ull;

uint64_t now_100ns() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return epoch_offset + uint64_t(ts.tv_sec) * 10000000ull + uint64_t(ts.tv_nsec) / 100;
}

// The longest output one LZF input byte can stand for: a back reference of
// three bytes copies at most 264.
constexpr uint64_t lzf_max_ratio = 88;

void utf8_of(slice<char16_t> text, tool::array<unsigned char>& out) {
  for (uint32_t i = 0; i < text.length; ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out.push((unsigned char)c);
    } else if (c < 0x800) {
      out.push((unsigned char)(0xC0 | (c >> 6)));
      out.push((unsigned char)(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push((unsigned char)(0xE0 | (c >> 12)));
      out.push((unsigned char)(0x80 | ((c >> 6) & 0x3F)));
      out.push((unsigned char)(0x80 | (c & 0x3F)));
    } else {
      out.push((unsigned char)(0xF0 | (c >> 18)));
      out.push((unsigned char)(0x80 | ((c >> 12) & 0x3F)));
      out.push((unsigned char)(0x80 | ((c >> 6) & 0x3F)));
      out.push((unsigned char)(0x80 | (c & 0x3F)));
    }
  }
}

// Inflates the whole input (gzip wrapper or zlib wrapper only) into at most
// `limit` bytes.
unpack_result inflate_bounded(slice<unsigned char> in, bool gzip_wrapper, uint32_t limit,
                              tool::array<unsigned char>& out) {
  z_stream z{};
  if (inflateInit2(&z, gzip_wrapper ? 15 + 16 : 15) != Z_OK) return unpack_result::damaged;
  z.next_in = const_cast<Bytef*>(in.start);
  z.avail_in = uInt(in.length);
  unsigned char chunk[16384];
  unpack_result r = unpack_result::damaged;
  for (;;) {
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    const int rc = inflate(&z, Z_NO_FLUSH);
    const uint32_t got = uint32_t(sizeof chunk - z.avail_out);
    if (uint64_t(out.size()) + got > limit) {
      r = unpack_result::too_large;
      break;
    }
    out.push(chunk, got);
    if (rc == Z_STREAM_END) {
      // bytes after the stream are no part of it
      r = z.avail_in == 0 ? unpack_result::ok : unpack_result::damaged;
      break;
    }
    if (rc != Z_OK) break;  // Z_BUF_ERROR: the input ended inside the stream
  }
  inflateEnd(&z);
  return r;
}

slice<unsigned char> bytes_arg(JSContext* ctx, int argc, JSValueConst* argv, int i) {
  slice<unsigned char> b;
  if (i < argc && bytes_of(ctx, argv[i], b)) return b;
  return slice<unsigned char>();
}

tool::string text8_arg(JSContext* ctx, int argc, JSValueConst* argv, int i) {
  return i < argc ? from_js<tool::string>(ctx, argv[i]) : tool::string();
}

tool::ustring text16_arg(JSContext* ctx, int argc, JSValueConst* argv, int i) {
  return i < argc ? from_js<tool::ustring>(ctx, argv[i]) : tool::ustring();
}

// The UTF-16 units of a value's text, lone surrogates included: the
// engine writes a lone surrogate as its own three-byte sequence, which the
// usual UTF-8 reading would drop.
tool::ustring units_arg(JSContext* ctx, int argc, JSValueConst* argv, int i) {
  if (i >= argc) return tool::ustring();
  const tool::string s = from_js<tool::string>(ctx, argv[i]);
  const slice<char> b = s.chars();
  tool::array<char16_t> out;
  for (uint32_t k = 0; k < b.length;) {
    const unsigned char c = (unsigned char)b[k];
    auto cont = [&](uint32_t at) { return at < b.length && ((unsigned char)b[at] & 0xC0) == 0x80; };
    if (c < 0x80) {
      out.push(char16_t(c));
      k += 1;
    } else if ((c & 0xE0) == 0xC0 && cont(k + 1)) {
      out.push(char16_t(((c & 0x1F) << 6) | (b[k + 1] & 0x3F)));
      k += 2;
    } else if ((c & 0xF0) == 0xE0 && cont(k + 1) && cont(k + 2)) {
      out.push(char16_t(((c & 0x0F) << 12) | ((b[k + 1] & 0x3F) << 6) | (b[k + 2] & 0x3F)));
      k += 3;
    } else if ((c & 0xF8) == 0xF0 && cont(k + 1) && cont(k + 2) && cont(k + 3)) {
      const uint32_t cp = ((c & 0x07) << 18) | ((b[k + 1] & 0x3F) << 12) | ((b[k + 2] & 0x3F) << 6) | (b[k + 3] & 0x3F);
      out.push(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
      out.push(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
      k += 4;
    } else {
      out.push(char16_t(0xFFFD));
      k += 1;
    }
  }
  return tool::ustring(out.head(), uint32_t(out.size()));
}

JSValue buffer_of(JSContext* ctx, const tool::array<unsigned char>& a) {
  return JS_NewArrayBufferCopy(ctx, a.head(), size_t(a.size()));
}

}  // namespace

tool::string unique_id() {
  uint32_t words[4] = {};
  size_t got = 0;
  while (got < sizeof words) {
    const ssize_t n = getrandom(reinterpret_cast<char*>(words) + got, sizeof words - got, 0);
    if (n <= 0) break;
    got += size_t(n);
  }
  char text[4 * id_word_digits];
  for (int i = 0; i < 4; ++i) base36_word(words[i], text + i * id_word_digits);
  return tool::string(text, uint32_t(sizeof text));
}

tool::string ordered_id() {
  static std::mutex m;
  static uint64_t last = 0;
  uint64_t stamp = now_100ns();
  {
    std::lock_guard<std::mutex> g(m);
    if (stamp <= last) stamp = last + 1;
    last = stamp;
  }
  return tool::string::format("%08X%08X.%s", unsigned(stamp >> 32), unsigned(stamp & 0xFFFFFFFFu), unique_id().c_str());
}

bool encode(slice<char16_t> text, slice<char> encoding, tool::array<unsigned char>& out) {
  if (!encoding.length) encoding = tool::make_slice("utf-8");
  const unsigned cp = tool::charset_to_codepage(encoding);
  if (cp == 0) return false;
  if (cp == 65001 || cp == 1) {
    utf8_of(text, out);
    return true;
  }
  return tool::encode_text(text, out, encoding);
}

tool::ustring decode(slice<unsigned char> bytes, slice<char> encoding) {
  tool::ustring out;
  if (!tool::decode_text(bytes, out, encoding)) return tool::ustring();
  return out;
}

int unicode_find(slice<char> klass, slice<char16_t> text, int start) {
  bool negate = false;
  if (klass.starts_with(tool::make_slice("not-"))) {
    negate = true;
    klass = klass(4u);
  }
  uint32_t m1 = 0, m2 = 0;
  if (klass == tool::make_slice("rtl"))
    m1 = 0x20000000, m2 = 0x20000;
  else if (klass == tool::make_slice("ltr"))
    m1 = 0x10000000;
  if (start < 0 || uint32_t(start) > text.length) return -1;
  slice<char16_t> rest = text(uint32_t(start));
  for (int n = 0; rest.length; ++n) {
    const uint32_t c = tool::utf16_take(rest);
    const bool in = (m1 | m2) && ::unicode_is(c, m1, m2);
    if (in != negate) return n;
  }
  return -1;
}

void pack(slice<unsigned char> in, tool::array<unsigned char>& out) {
  const uint64_t n = in.length;
  if ((n >> 24) != 0xFF && n > 0) {
    const uint64_t room = n * 3 / 2;
    tool::array<unsigned char> packed(static_cast<int>(4 + room));
    if (uint64_t(packed.size()) == 4 + room) {
      unsigned char* h = packed.head();
      h[0] = (unsigned char)(n >> 24), h[1] = (unsigned char)(n >> 16), h[2] = (unsigned char)(n >> 8),
      h[3] = (unsigned char)n;
      const uint32_t got = tool::lzf_compress(in.start, in.length, h + 4, uint32_t(room));
      if (got && got < n) {
        out.push(h, 4 + got);
        return;
      }
    }
  }
  out.push(0xFF);
  out.push(in);
}

bool compress(slice<unsigned char> in, slice<char> method, tool::array<unsigned char>& out) {
  if (method == tool::make_slice("gz") || method == tool::make_slice("gzip")) {
    tool::zlib_process(true, slice<uint8_t>(in.start, in.length), out, method == tool::make_slice("gzip"));
    return true;
  }
  pack(in, out);
  return true;
}

unpack_result decompress(slice<unsigned char> in, slice<char> method, tool::array<unsigned char>& out) {
  if (!in.length) return unpack_result::ok;
  if (method == tool::make_slice("gz") || method == tool::make_slice("gzip"))
    return inflate_bounded(in, method == tool::make_slice("gz"), max_unpacked, out);
  if (in[0] == 0xFF) {
    out.push(in(1u));
    return unpack_result::ok;
  }
  if (in.length < 4) return unpack_result::damaged;
  const uint32_t declared = (uint32_t(in[0]) << 24) | (uint32_t(in[1]) << 16) | (uint32_t(in[2]) << 8) | in[3];
  const slice<unsigned char> body = in(4u);
  if (uint64_t(declared) > uint64_t(body.length) * lzf_max_ratio || !body.length) return unpack_result::damaged;
  if (declared > max_unpacked) return unpack_result::too_large;
  out.size(int(declared));
  if (uint32_t(out.size()) != declared) return unpack_result::too_large;
  const uint32_t got = tool::lzf_decompress(body.start, body.length, out.head(), declared);
  if (got != declared) {
    out.clear();
    return unpack_result::damaged;
  }
  return unpack_result::ok;
}

// --- script entries ---------------------------------------------------------------------------

JSValue js_uuid(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  const bool ordered = argc > 0 && JS_ToBool(ctx, argv[0]) > 0;
  return to_js<tool::string>(ctx, ordered ? ordered_id() : unique_id());
}

JSValue js_encode(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  try {
    const tool::ustring text = units_arg(ctx, argc, argv, 0);
    const tool::string enc = text8_arg(ctx, argc, argv, 1);
    tool::array<unsigned char> out;
    if (!encode(text.chars(), enc.chars(), out)) throw om::type_error("unknown encoding");
    return buffer_of(ctx, out);
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

JSValue js_decode(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  try {
    const slice<unsigned char> bytes = bytes_arg(ctx, argc, argv, 0);
    const tool::string enc = text8_arg(ctx, argc, argv, 1);
    return to_js<tool::ustring>(ctx, decode(bytes, enc.chars()));
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

JSValue js_unicode(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  try {
    const tool::string klass = text8_arg(ctx, argc, argv, 0);
    const tool::ustring text = text16_arg(ctx, argc, argv, 1);
    const int start = argc > 2 ? from_js<int>(ctx, argv[2]) : 0;
    return JS_NewInt32(ctx, unicode_find(klass.chars(), text.chars(), start));
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

JSValue js_compress(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  try {
    const slice<unsigned char> bytes = bytes_arg(ctx, argc, argv, 0);
    const tool::string method = text8_arg(ctx, argc, argv, 1);
    tool::array<unsigned char> out;
    compress(bytes, method.chars(), out);
    return buffer_of(ctx, out);
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

JSValue js_decompress(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  try {
    const slice<unsigned char> bytes = bytes_arg(ctx, argc, argv, 0);
    const tool::string method = text8_arg(ctx, argc, argv, 1);
    tool::array<unsigned char> out;
    switch (decompress(bytes, method.chars(), out)) {
      case unpack_result::ok: return buffer_of(ctx, out);
      case unpack_result::damaged: throw om::type_error("damaged data");
      case unpack_result::too_large: throw om::range_error("decompressed data would exceed 256 MiB");
    }
    return JS_UNDEFINED;
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

JSValue js_md5(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  const slice<unsigned char> bytes = bytes_arg(ctx, argc, argv, 0);
  return to_js<tool::string>(ctx, tool::md5_hex(tool::md5_of(bytes.start, bytes.length)));
}

JSValue js_crc32(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  const slice<unsigned char> bytes = bytes_arg(ctx, argc, argv, 0);
  return JS_NewInt32(ctx, int32_t(tool::crc32(slice<uint8_t>(bytes.start, bytes.length))));
}

JSValue js_to_base64(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  const slice<unsigned char> bytes = bytes_arg(ctx, argc, argv, 0);
  tool::array<char> text;
  tool::mem_stream_o<char> out(text);
  tool::base64_encode(bytes, out);
  return JS_NewStringLen(ctx, text.head(), size_t(text.size()));
}

JSValue js_from_base64(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  try {
    const tool::string text = text8_arg(ctx, argc, argv, 0);
    tool::array<unsigned char> bytes;
    tool::mem_stream_o<unsigned char> out(bytes);
    tool::base64_decode(text.chars(), out);
    return buffer_of(ctx, bytes);
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

}  // namespace dvjs::dravin_data
