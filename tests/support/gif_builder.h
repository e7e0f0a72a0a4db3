// Test support: GIF files written block by block, for the decoder's tests
// and the fuzz corpus.
//
// gif_lzw compresses colour indices the way GIF encoders do (variable code
// sizes from min_code_size + 1 up to 12 bits, a clear code when the table
// fills). gif_builder writes the header and logical screen, then whatever
// blocks are asked for in order: graphic control, NETSCAPE2.0 loop count,
// comment, plain text or any other extension, pictures (their rows written
// in interlaced order when asked), raw bytes; bytes() adds the trailer
// unless told not to.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace dravin_test {

// A minimum code size above 12 is written as given, the codes as for 12.
inline std::vector<uint8_t> gif_lzw(const std::vector<uint8_t>& indices, int stated_code_size) {
  const int min_code_size = stated_code_size < 12 ? stated_code_size : 12;
  std::vector<uint8_t> data;
  uint32_t acc = 0;
  int nbits = 0;
  int size = min_code_size + 1;
  const int clear = 1 << min_code_size, end = clear + 1;
  auto emit = [&](int code) {
    acc |= uint32_t(code) << nbits;
    nbits += size;
    while (nbits >= 8) {
      data.push_back(uint8_t(acc));
      acc >>= 8;
      nbits -= 8;
    }
  };
  std::map<std::pair<int, int>, int> table;
  int next = clear + 2;
  int run = 0;  // codes since the last clear code
  emit(clear);
  int prefix = -1;
  for (uint8_t k : indices) {
    if (prefix < 0) {
      prefix = k;
      continue;
    }
    auto it = table.find({prefix, k});
    if (it != table.end()) {
      prefix = it->second;
      continue;
    }
    emit(prefix);
    ++run;
    if (next < 4095) {
      table[{prefix, k}] = next++;
      if (next > (1 << size) && size < 12) ++size;
    } else {
      emit(clear);  // the table is full: start again
      table.clear();
      next = clear + 2;
      size = min_code_size + 1;
      run = 0;
    }
    prefix = k;
  }
  if (prefix >= 0) {
    emit(prefix);
    // The decoder, one entry behind, adds an entry for this code too
    // (unless it is the first since a clear code) and may grow its code
    // size before it reads the end code.
    if (run > 0 && next < 4095 && ++next > (1 << size) && size < 12) ++size;
  }
  emit(end);
  if (nbits > 0) data.push_back(uint8_t(acc));

  std::vector<uint8_t> out = {uint8_t(stated_code_size)};
  for (size_t i = 0; i < data.size(); i += 255) {
    const size_t n = data.size() - i < 255 ? data.size() - i : 255;
    out.push_back(uint8_t(n));
    out.insert(out.end(), data.begin() + long(i), data.begin() + long(i + n));
  }
  out.push_back(0);
  return out;
}

class gif_builder {
 public:
  // `global` holds red, green, blue triples (empty: no global table); its
  // size code is chosen to hold them unless `size_code` is given.
  gif_builder(int width, int height, const std::vector<uint8_t>& global = {}, int size_code = -1,
              const char* version = "89a") {
    _b = {'G', 'I', 'F', uint8_t(version[0]), uint8_t(version[1]), uint8_t(version[2])};
    le16(width);
    le16(height);
    const int code = size_code >= 0 ? size_code : code_for(int(global.size() / 3));
    _b.push_back(uint8_t((global.empty() ? 0 : 0x80) | 0x70 | code));
    _b.push_back(0);
    _b.push_back(0);
    if (!global.empty()) table(global, code);
  }

  gif_builder& control(int disposal, int delay, int transparent = -1) {
    _b.insert(_b.end(), {'!', 0xF9, 4, uint8_t((disposal << 2) | (transparent >= 0 ? 1 : 0))});
    le16(delay);
    _b.push_back(uint8_t(transparent >= 0 ? transparent : 0));
    _b.push_back(0);
    return *this;
  }
  gif_builder& loop(int count) {
    const char app[] = "NETSCAPE2.0";
    _b.insert(_b.end(), {'!', 0xFF, 11});
    _b.insert(_b.end(), app, app + 11);
    _b.insert(_b.end(), {3, 1});
    le16(count);
    _b.push_back(0);
    return *this;
  }
  // Any extension with one sub-block of text.
  gif_builder& extension(uint8_t label, const std::string& text) {
    _b.insert(_b.end(), {'!', label, uint8_t(text.size())});
    _b.insert(_b.end(), text.begin(), text.end());
    _b.push_back(0);
    return *this;
  }
  // A picture of w x h indices, row by row; `local` as for the global
  // table.
  gif_builder& image(int left, int top, int w, int h, const std::vector<uint8_t>& indices, bool interlaced = false,
                     const std::vector<uint8_t>& local = {}, int min_code_size = 8) {
    _b.push_back(',');
    le16(left);
    le16(top);
    le16(w);
    le16(h);
    const int code = code_for(int(local.size() / 3));
    _b.push_back(uint8_t((local.empty() ? 0 : 0x80) | (interlaced ? 0x40 : 0) | (local.empty() ? 0 : code)));
    if (!local.empty()) table(local, code);
    std::vector<uint8_t> rows;
    if (interlaced) {
      static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
      for (int p = 0; p < 4; ++p)
        for (int y = start[p]; y < h; y += step[p])
          rows.insert(rows.end(), indices.begin() + long(y) * w, indices.begin() + long(y + 1) * w);
    } else {
      rows = indices;
    }
    const std::vector<uint8_t> data = gif_lzw(rows, min_code_size);
    _b.insert(_b.end(), data.begin(), data.end());
    return *this;
  }
  gif_builder& raw(const std::vector<uint8_t>& bytes) {
    _b.insert(_b.end(), bytes.begin(), bytes.end());
    return *this;
  }
  std::vector<uint8_t> bytes(bool trailer = true) const {
    std::vector<uint8_t> out = _b;
    if (trailer) out.push_back(';');
    return out;
  }

 private:
  static int code_for(int colors) {
    int code = 0;
    while ((2 << code) < colors && code < 7) ++code;
    return code;
  }
  void le16(int v) {
    _b.push_back(uint8_t(v));
    _b.push_back(uint8_t(v >> 8));
  }
  void table(const std::vector<uint8_t>& rgb, int code) {
    std::vector<uint8_t> t(size_t(2 << code) * 3, 0);
    for (size_t i = 0; i < rgb.size() && i < t.size(); ++i) t[i] = rgb[i];
    _b.insert(_b.end(), t.begin(), t.end());
  }
  std::vector<uint8_t> _b;
};

}  // namespace dravin_test
