// The GIF decoder: GIF87a and GIF89a data in memory into an animated image,
// one bitmap a picture, placed on the logical screen with its delay and the
// disposal that comes before it.
//
// The data come from outside. Every read is checked against the bytes
// left; the logical screen and every picture take their pixels from one
// pixel budget (gool::decode_limits) before anything is allocated; the LZW
// tables are fixed in size and every index into them is a code of at most
// 12 bits.
#include <cstring>
#include <new>

#include "engine/gool/gool_animated_image.h"
#include "engine/gool/gool_image_reader.h"
#include "engine/tool/tl_assert.h"

namespace gool {

// What the graphic control extension says of the next picture.
struct gif_frame_control {
  int transparent = -1;  // the transparent colour index; -1 for none
  int delay = -1;        // hundredths of a second; -1 without the extension
  int user_input = -1;   // read, not used
  int disposal = 0;      // 0-7
  pointi position;       // set by the picture's descriptor
};

// The state of one picture's LZW decoding.
struct gif_lzw_state {
  static constexpr int max_codes = 4096;
  static constexpr int stack_size = 8192;

  // code input
  uint8_t buf[280] = {};
  int cur_bit = 0, last_bit = 0, last_byte = 2;
  bool done = false;
  bool zero_block = false;  // the latest data sub-block was the empty one
  bool fresh = true;

  int code_size = 0, min_code_size = 0;
  int clear_code = 0, end_code = 0, max_code = 0, max_code_size = 0;
  int prefix[max_codes] = {};
  int suffix[max_codes] = {};
  int stack[stack_size] = {};
  int sp = 0;
  int first_code = 0, prev_code = 0;
  // Table entries from clear_code + 2 up to here may hold codes; a clear
  // code empties only those, so a run of clear codes costs nothing each.
  int filled = 0;
};

namespace {

// A pair (position, end) over the caller's bytes. A read that cannot be
// satisfied fails and leaves the position at the end.
struct byte_source {
  const uint8_t* pos;
  const uint8_t* end;

  bool read(uint8_t* out, uint32_t n) {
    if (uint32_t(end - pos) < n) {
      pos = end;
      return false;
    }
    std::memcpy(out, pos, n);
    pos += n;
    return true;
  }
  bool at_end() const { return pos >= end; }
};

inline int le16(const uint8_t* p) { return p[0] | (p[1] << 8); }

struct palette {
  argb colors[256];
  int count = 0;
};

// 256 entries of red, green, blue; entries from `count` on are black.
bool read_color_table(byte_source& in, int count, palette& out) {
  uint8_t rgb[256 * 3];
  if (!in.read(rgb, uint32_t(count) * 3)) return false;
  for (int i = 0; i < 256; ++i)
    out.colors[i] = i < count ? argb(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2], 255) : argb(0, 0, 0, 255);
  out.count = count;
  return true;
}

// The palette of data without a global colour table.
void default_palette(palette& out, int count) {
  static const int order[8] = {0, 7, 1, 2, 4, 3, 5, 6};
  for (int i = 0; i < 256; ++i) {
    const int m = order[i & 7];
    const uint8_t v = i < 248 ? uint8_t((255 - i) & 0xF8) : 4;
    out.colors[i] = argb(m & 1 ? v : 0, m & 2 ? v : 0, m & 4 ? v : 0, 255);
  }
  out.count = count;
}

// One data sub-block into buf: its length (0 for the terminator, which
// also sets zero_block when a state is given), -1 when it cannot be read.
int read_sub_block(byte_source& in, uint8_t* buf, gif_lzw_state* st = nullptr) {
  uint8_t n;
  if (!in.read(&n, 1)) return -1;
  if (st) st->zero_block = n == 0;
  if (n == 0) return 0;
  if (!in.read(buf, n)) return -1;
  return n;
}

void skip_sub_blocks(byte_source& in) {
  uint8_t buf[256];
  while (read_sub_block(in, buf) > 0) {
  }
}

int get_code(gif_lzw_state& s, byte_source& in, int n) {
  if (s.fresh) {
    s.fresh = false;
    return s.clear_code;
  }
  if (s.cur_bit + n >= s.last_bit) {
    if (s.done) return -1;
    s.buf[0] = s.buf[s.last_byte - 2];
    s.buf[1] = s.buf[s.last_byte - 1];
    const int count = read_sub_block(in, s.buf + 2, &s);
    if (count < 0) return -1;
    if (count == 0) s.done = true;
    s.last_byte = 2 + count;
    s.cur_bit = s.cur_bit - s.last_bit + 16;
    s.last_bit = (2 + count) * 8;
  }
  // The code's bits, low byte first, from at most three bytes.
  const int at = s.cur_bit / 8, shift = s.cur_bit % 8;
  uint32_t bits = s.buf[at];
  if (shift + n > 8) bits |= uint32_t(s.buf[at + 1]) << 8;
  if (shift + n > 16) bits |= uint32_t(s.buf[at + 2]) << 16;
  s.cur_bit += n;
  return int((bits >> shift) & ((1u << n) - 1));
}

// The next colour index of the picture; negative at the end of its data
// (-1) or on an error (-2).
int next_value(gif_lzw_state& s, byte_source& in) {
  if (s.sp > 0) return s.stack[--s.sp];
  for (;;) {
    int code = get_code(s, in, s.code_size);
    if (code < 0) return code;

    if (code == s.clear_code) {
      if (s.clear_code > gif_lzw_state::max_codes - 1) return -2;
      // Entries below the clear code are the colours themselves, set when
      // the state was made and never written; the ones above are emptied.
      for (int i = s.clear_code; i < s.filled; ++i) s.prefix[i] = s.suffix[i] = 0;
      s.filled = 0;
      s.code_size = s.min_code_size + 1;
      s.max_code_size = 2 * s.clear_code;
      s.max_code = s.clear_code + 2;
      s.sp = 0;
      do {
        code = get_code(s, in, s.code_size);
      } while (code == s.clear_code);
      s.first_code = s.prev_code = code;
      return code;
    }
    if (code == s.end_code) {
      if (!s.zero_block) skip_sub_blocks(in);
      return -2;
    }

    const int incoming = code;
    if (code >= s.max_code) {
      s.stack[s.sp++] = s.first_code;
      code = s.prev_code;
    }
    while (code >= s.clear_code) {
      if (s.sp >= gif_lzw_state::stack_size) return code;
      s.stack[s.sp++] = s.suffix[code];
      if (code == s.prefix[code]) return code;
      code = s.prefix[code];
    }
    if (s.sp >= gif_lzw_state::stack_size) return code;
    s.first_code = s.suffix[code];
    s.stack[s.sp++] = s.first_code;

    if (s.max_code < gif_lzw_state::max_codes) {
      s.prefix[s.max_code] = s.prev_code;
      s.suffix[s.max_code] = s.first_code;
      ++s.max_code;
      if (s.max_code > s.filled) s.filled = s.max_code;
      if (s.max_code >= s.max_code_size && s.max_code_size < gif_lzw_state::max_codes) {
        s.max_code_size *= 2;
        ++s.code_size;
      }
    }
    s.prev_code = incoming;
    if (s.sp > 0) return s.stack[--s.sp];
  }
}

// The picture's colour indices, row by row (in interlaced order when
// asked). False when a value is outside the colour table or the state
// cannot be made.
bool decode_indices(byte_source& in, uint8_t* out, int width, int height, bool interlaced, int colors) {
  uint8_t min_code_size;
  if (!in.read(&min_code_size, 1)) return true;  // no data: every index stays 0

  gif_lzw_state* s = new (std::nothrow) gif_lzw_state();
  if (!s) return false;
  s->min_code_size = min_code_size;
  // A minimum code size above 12 gives a clear code beyond any table; it
  // is kept as one above 4095 so the first code fails the picture.
  s->clear_code = min_code_size <= 12 ? 1 << min_code_size : gif_lzw_state::max_codes;
  s->end_code = s->clear_code + 1;
  s->max_code = s->clear_code + 2;
  s->max_code_size = 2 * s->clear_code;
  s->code_size = min_code_size <= 12 ? min_code_size + 1 : 13;
  for (int i = 0; i < s->clear_code && i < gif_lzw_state::max_codes; ++i) s->suffix[i] = i;

  static const int pass_start[4] = {0, 4, 2, 1};
  static const int pass_step[4] = {8, 8, 4, 2};
  bool ok = true;
  int pass = 0, y = 0;
  for (int row = 0; row < height && ok; ++row) {
    uint8_t* line = out + size_t(y) * size_t(width);
    for (int x = 0; x < width; ++x) {
      const int v = next_value(*s, in);
      if (v < 0 || v >= colors) {
        ok = false;
        break;
      }
      line[x] = uint8_t(v);
    }
    // The passes cover every row once, so y leaves the picture only after
    // its last row.
    if (interlaced) {
      y += pass_step[pass];
      while (y >= height && pass < 3) y = pass_start[++pass];
    } else {
      ++y;
    }
  }
  // What is left of the picture's data is passed over, so the next block
  // starts after it.
  if (!s->zero_block) skip_sub_blocks(in);
  delete s;
  return ok;
}

tool::handle<bitmap> decode_image(byte_source& in, sizei screen, const palette& global, gif_frame_control& ctl,
                                  pixel_budget& budget) {
  uint8_t d[9];
  if (!in.read(d, 9)) return nullptr;
  int left = le16(d), top = le16(d + 2), width = le16(d + 4), height = le16(d + 6);
  const uint8_t flags = d[8];
  ctl.position = pointi(left, top);

  if (left > screen.x) left = screen.x;
  if (top > screen.y) top = screen.y;
  if (left + width > screen.x) width = screen.x - left;
  if (top + height > screen.y) height = screen.y - top;
  if (width <= 0 || height <= 0) return nullptr;

  palette local;
  const palette* colors = &global;
  if (flags & 0x80) {
    if (!read_color_table(in, 1 << ((flags & 7) + 1), local)) return nullptr;
    colors = &local;
  }

  if (!budget.take(uint32_t(width), uint32_t(height))) return nullptr;
  tool::array<uint8_t> indices(width * height);
  if (indices.size() != width * height) return nullptr;
  indices.target().fill(0);
  if (!decode_indices(in, indices.head(), width, height, (flags & 0x40) != 0, colors->count)) return nullptr;

  const sizei size(width, height);
  const uint8_t* idx = indices.head();
  if (ctl.transparent < 0) {
    tool::handle<bitmap> b = new (std::nothrow) bitmap(size, false, true);
    if (!b) return nullptr;
    for (int y = 0; y < height; ++y) {
      tool::writable_slice<argb> row = b->row_for_write(y);
      if (!row.length) return nullptr;
      for (int x = 0; x < width; ++x) row.start[x] = colors->colors[*idx++];
    }
    return b;
  }
  tool::array<argb> px(width * height);
  if (px.size() != width * height) return nullptr;
  argb* p = px.head();
  for (int i = 0, n = width * height; i < n; ++i)
    p[i] = idx[i] == ctl.transparent ? argb::transparent() : colors->colors[idx[i]];
  tool::handle<bitmap> b = new (std::nothrow) bitmap(size, true, false);
  if (!b || !b->set_pixels(px)) return nullptr;
  return b;
}

enum ext_result { EXT_CONTINUE, EXT_UNKNOWN };

ext_result read_extension(byte_source& in, uint8_t label, gif_frame_control& ctl) {
  uint8_t b[256];
  switch (label) {
    case 0x01:  // plain text
      ctl = gif_frame_control();
      skip_sub_blocks(in);
      return EXT_CONTINUE;
    case 0xF9: {  // graphic control
      const int n = read_sub_block(in, b);
      if (n > 0) {
        // Fields beyond a short block read as 0.
        if (n < 4) std::memset(b + n, 0, size_t(4 - n));
        ctl.disposal = (b[0] >> 2) & 7;
        ctl.user_input = (b[0] >> 1) & 1;
        ctl.delay = b[1] | (b[2] << 8);
        if (b[0] & 1) ctl.transparent = b[3];
      }
      if (n != 0) skip_sub_blocks(in);
      return EXT_CONTINUE;
    }
    case 0xFE:  // comment
      skip_sub_blocks(in);
      return EXT_CONTINUE;
    default: skip_sub_blocks(in); return EXT_UNKNOWN;
  }
}

// The NETSCAPE2.0 loop count, when the extension is one.
void read_application_extension(byte_source& in, bool& have_loops, int& loops) {
  uint8_t b[256];
  int n = read_sub_block(in, b);
  if (n == 11 && std::memcmp(b, "NETSCAPE2.0", 11) == 0) {
    n = read_sub_block(in, b);
    if (n == 3 && b[0] == 1) {
      loops = b[1] | (b[2] << 8);
      have_loops = true;
    }
  }
  if (n > 0) skip_sub_blocks(in);
}

}  // namespace

bool read_gif(const uint8_t* data, uint32_t length, tool::handle<image>& pimg) {
  return read_gif(data, length, pimg, pixel_budget());
}

bool read_gif(const uint8_t* data, uint32_t length, tool::handle<image>& pimg, pixel_budget budget) {
  TOOL_ASSERT(pimg == nullptr);
  tool::handle<image>& out = pimg;
  out = nullptr;
  if (!data) return false;
  byte_source in{data, data + length};

  uint8_t hdr[6];
  if (!in.read(hdr, 6) || std::memcmp(hdr, "GIF", 3) != 0 ||
      (std::memcmp(hdr + 3, "87a", 3) != 0 && std::memcmp(hdr + 3, "89a", 3) != 0))
    return false;
  uint8_t lsd[7];
  if (!in.read(lsd, 7)) return false;
  const sizei screen(le16(lsd), le16(lsd + 2));
  const int global_count = 2 << (lsd[4] & 7);
  palette global;
  if (lsd[4] & 0x80) {
    if (!read_color_table(in, global_count, global)) return false;
  } else {
    default_palette(global, global_count);
  }
  // The canvas every frame is composed on is the logical screen.
  if (!budget.take(uint32_t(screen.x), uint32_t(screen.y))) return false;

  tool::handle<animated_image> anim;
  gif_frame_control current, previous;
  int images = 0;
  bool have_loops = false;
  int loops = 0;

  for (;;) {
    uint8_t c;
    if (!in.read(&c, 1)) return images > 0;  // data ended before the trailer: no loop count
    if (c == '!') {
      uint8_t label;
      if (!in.read(&label, 1)) break;
      if (label == 0xFF)
        read_application_extension(in, have_loops, loops);
      else if (read_extension(in, label, current) == EXT_UNKNOWN)
        break;
    } else if (c == ',') {
      tool::handle<bitmap> b = decode_image(in, screen, global, current, budget);
      if (!b || !b->is_valid()) {
        out = nullptr;
        return false;
      }
      // A picture without a control extension stays as long as one whose
      // extension asks for no delay.
      const int delay = current.delay > 0 ? current.delay : 10;
      if (!anim) {
        anim = new (std::nothrow) animated_image(screen);
        if (!anim) return false;
        anim->add_frame(b, delay * 10, 0, current.position, 0);
        out = anim.ptr();
      } else {
        anim->add_frame(b, delay * 10, uint32_t(previous.disposal), current.position, 0);
      }
      previous = current;
      current = gif_frame_control();
      ++images;
    } else {
      break;  // the trailer, or anything else
    }
  }
  if (anim && have_loops) anim->set_loop_count(loops);
  return images > 0;
}

}  // namespace gool
