/*
 * Rewrites the image assets of a Lottie document by splicing its text, without building a JSON
 * tree. lottie_embed_images walks the text once with a json_cursor, noting the byte range of each
 * asset member it will change, then copies the document with those ranges replaced.
 * embedded_picture supplies the new pictures: it decodes a data URL, has lottie_hook_load_data
 * turn the bytes into pixels and encodes those as PNG. Malformed text met on the walk ends it with
 * the input returned as it came, so no half-rewritten document comes out.
 */
#include "engine/html/behaviors/media/html_lottie_images.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/gool/gool_bitmap.h"
#include "engine/gool/gool_image.h"
#include "engine/tool/tl_base64.h"
#include "engine/tool/tl_streams.h"

namespace html::behavior {

unsigned char* lottie_hook_load_file(const char*, int*, int*, int*, int) { return nullptr; }

unsigned char* lottie_hook_load_data(const char* bytes, int length, int* width, int* height, int* channels, int) {
  if (!bytes || length <= 0) return nullptr;
  const tool::handle<gool::image> img = gool::image::load(
      tool::slice<uint8_t>(reinterpret_cast<const uint8_t*>(bytes), uint32_t(length)), tool::string(), nullptr);
  // b is a bare pointer to the object img holds, so img has to stay in scope until the pixels are
  // copied.
  gool::bitmap* b = img && img->is_bitmap() ? dynamic_cast<gool::bitmap*>(img.ptr()) : nullptr;
  if (!b) return nullptr;
  const gool::bitmap::pixel_view px = b->pixels();
  if (!px.ptr) return nullptr;
  // Widening before the multiplication keeps large pictures exact: 20000 x 30000 pixels take
  // 2400000000 bytes, more than a signed 32-bit int holds. The single copy below relies on the
  // rows lying back to back.
  const size_t size = size_t(px.size.x) * size_t(px.size.y) * 4u;
  unsigned char* block = static_cast<unsigned char*>(std::malloc(size));
  if (block) std::memcpy(block, px.ptr, size);
  if (width) *width = px.size.x;
  if (height) *height = px.size.y;
  if (channels) *channels = 0;
  return block;
}

void lottie_hook_free(unsigned char* block) { std::free(block); }

namespace {

// A byte range of the document.
struct span {
  // Half open: from is the first byte, to is one past the last. Equal ends mark a point of
  // insertion where nothing is removed.
  size_t from = 0, to = 0;
};

// A reader of the document's bytes that finds values and skips them.
class json_cursor {
 public:
  explicit json_cursor(const std::string& t) : text(t) {}

  void skip_space() {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\r'))
      ++pos;
  }
  // Moves past white space even when the answer is false. At the end of the text it is false for
  // any c, so the loops below that wait for a closing bracket go on to a read that fails instead
  // of spinning.
  bool at(char c) {
    skip_space();
    return pos < text.size() && text[pos] == c;
  }
  bool take(char c) {
    if (!at(c)) return false;
    ++pos;
    return true;
  }
  // A string at the position, its escapes decoded; false when none.
  bool read_string(std::string& out) {
    if (!at('"')) return false;
    ++pos;
    out.clear();
    while (pos < text.size()) {
      const char c = text[pos++];
      if (c == '"') return true;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos >= text.size()) return false;
      const char e = text[pos++];
      switch (e) {
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          if (pos + 4 > text.size()) return false;
          const unsigned long cp = std::strtoul(text.substr(pos, 4).c_str(), nullptr, 16);
          pos += 4;
          // Only ASCII matters here (data URLs); others become a marker.
          out += cp < 0x80 ? char(cp) : '?';
          break;
        }
        // Quote, backslash and slash stand for themselves, so a data URL written with image\/png
        // is read as image/png.
        default: out += e;
      }
    }
    return false;
  }
  // Skips one value of any kind; false at malformed text. Nesting is
  // counted, not recursed into.
  bool skip_value() {
    skip_space();
    if (pos >= text.size()) return false;
    const char c = text[pos];
    if (c == '"') {
      std::string ignored;
      return read_string(ignored);
    }
    // A number, true, false or null runs to the next separator; its spelling is not checked.
    if (c != '{' && c != '[') {
      while (pos < text.size() && !std::strchr(",]} \t\r\n", text[pos])) ++pos;
      return true;
    }
    // Closers still awaited, innermost last. pos is still on the opening bracket, so the first
    // turn pushes its closer. For [{"a":1}] the stack holds ], then ] }, then ] again, then
    // nothing, which ends the value.
    std::vector<char> closers;
    while (pos < text.size()) {
      const char d = text[pos];
      // Strings are read whole, so a bracket inside one is not counted.
      if (d == '"') {
        std::string ignored;
        if (!read_string(ignored)) return false;
        continue;
      }
      ++pos;
      if (d == '{')
        closers.push_back('}');
      else if (d == '[')
        closers.push_back(']');
      else if (d == '}' || d == ']') {
        if (closers.empty() || closers.back() != d) return false;
        closers.pop_back();
        if (closers.empty()) return true;
      }
    }
    return false;
  }

  // A reference, not a copy: the document must outlive the cursor.
  const std::string& text;
  size_t pos = 0;
};

// One image asset's members that the rewrite touches.
struct image_asset {
  size_t open = 0;  // just past its "{"
  span p, u, e;
  bool has_u = false, has_e = false;
  std::string path;
};

// The picture the hooks make of a data URL, as a PNG data URL; the empty
// picture when they make none.
std::string embedded_picture(const std::string& path) {
  static const std::string empty = "data:image/png;base64,";
  const size_t comma = path.find(',');
  if (path.compare(0, 5, "data:") != 0 || comma == std::string::npos) return empty;
  if (path.substr(0, comma).find(";base64") == std::string::npos) return empty;
  tool::array<unsigned char> bytes;
  tool::mem_stream_o<unsigned char> sink(bytes);
  tool::base64_decode(tool::slice<char>(path.data() + comma + 1, uint32_t(path.size() - comma - 1)), sink);
  int w = 0, h = 0, channels = 0;
  unsigned char* block =
      lottie_hook_load_data(reinterpret_cast<const char*>(bytes.head()), bytes.size(), &w, &h, &channels, 4);
  if (!block) return empty;
  tool::handle<gool::bitmap> b = new gool::bitmap(gool::geom::size_t<int>(w, h), true, true);
  const tool::writable_slice<uint8_t> px = b->writable_pixels();
  // Copied only when both buffers have the same size, so neither is overrun. The block is released
  // before the next early return, so that path does not leak it.
  if (px.length == uint32_t(size_t(w) * size_t(h) * 4u)) std::memcpy(px.start, block, px.length);
  lottie_hook_free(block);
  tool::array<uint8_t> png;
  if (!px.length || !gool::image::save(b, png, gool::IMAGE_PNG, 0)) return empty;
  tool::array<char> text;
  tool::mem_stream_o<char> out(text);
  tool::base64_encode(tool::slice<unsigned char>(png.head(), uint32_t(png.size())), out);
  std::string url = empty;
  // A JSON string holds no raw line feeds.
  for (int i = 0; i < text.size(); ++i)
    if (text[i] != '\n') url += text[i];
  return url;
}

}  // namespace

std::string lottie_embed_images(const std::string& json) {
  json_cursor c(json);
  std::vector<image_asset> assets;
  if (!c.take('{')) return json;
  while (!c.at('}')) {
    std::string key;
    if (!c.read_string(key) || !c.take(':')) return json;
    if (key == "assets" && c.at('[')) {
      c.take('[');
      while (!c.at(']')) {
        if (c.at('{')) {
          c.take('{');
          image_asset a;
          a.open = c.pos;
          bool has_p = false;
          while (!c.at('}')) {
            std::string name;
            if (!c.read_string(name) || !c.take(':')) return json;
            c.skip_space();
            // Taken after the white space, so the range holds the value alone. For a string it
            // includes both quotes, which is why the replacement texts bring their own.
            const size_t from = c.pos;
            std::string text;
            const bool is_text = c.at('"');
            if (is_text ? !c.read_string(text) : !c.skip_value()) return json;
            const span s{from, c.pos};
            if (name == "p" && is_text) {
              has_p = true;
              a.p = s;
              a.path = text;
            } else if (name == "u") {
              a.has_u = true;
              a.u = s;
            } else if (name == "e") {
              a.has_e = true;
              a.e = s;
            }
            if (!c.take(',')) break;
          }
          if (!c.take('}')) return json;
          if (has_p) assets.push_back(a);
        } else if (!c.skip_value())
          return json;
        if (!c.take(',')) break;
      }
      if (!c.take(']')) return json;
    } else if (!c.skip_value())
      return json;
    if (!c.take(',')) break;
  }
  if (!c.take('}') || assets.empty()) return json;

  // The edits, in document order: each replaces a range by a text.
  struct edit {
    span range;
    std::string text;
  };
  std::vector<edit> edits;
  for (const image_asset& a : assets) {
    std::vector<edit> own;
    // The inserted member can end in a comma because p is known to follow it. Taken alone,
    // {"p":"x.png","u":"img/"} gets an insertion at 1 and replacements of 5 to 12 and 17 to 23,
    // giving {"e":1,"p":"data:image/png;base64,","u":""}.
    if (!a.has_e) own.push_back({{a.open, a.open}, "\"e\":1,"});
    own.push_back({a.p, "\"" + embedded_picture(a.path) + "\""});
    if (a.has_u) own.push_back({a.u, "\"\""});
    if (a.has_e) own.push_back({a.e, "1"});
    // Members may come in any order, but the splice below needs rising ranges: its unsigned
    // e.range.from - at would wrap if an edit began before the end of the previous one.
    std::sort(own.begin(), own.end(), [](const edit& x, const edit& y) { return x.range.from < y.range.from; });
    edits.insert(edits.end(), own.begin(), own.end());
  }
  std::string out;
  out.reserve(json.size());
  size_t at = 0;
  for (const edit& e : edits) {
    out.append(json, at, e.range.from - at);
    out += e.text;
    at = e.range.to;
  }
  out.append(json, at, std::string::npos);
  return out;
}

}  // namespace html::behavior
