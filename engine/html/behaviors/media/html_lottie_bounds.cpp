#include "engine/html/behaviors/media/html_lottie_bounds.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "engine/tool/tl_ustring.h"

namespace html::behavior {

namespace {

// Weights saturate here, well past the bound and far from overflow.
constexpr double weight_ceiling = double(lottie_max_objects) * 4.0;

double saturated(double w) { return std::min(w, weight_ceiling); }

struct layer_record {
  bool precomp = false;
  std::string ref;
  double weight = 1;  // the copies its shapes make, at least 1
};

struct comp_record {
  std::vector<layer_record> layers;
};

// A reader of the JSON text that interprets the members the bounds need
// and skips the rest; recursion is counted and stops at the JSON bound.
class reader {
 public:
  explicit reader(const std::string& t) : p(t.data()), end(t.data() + t.size()) {}

  bool bad = false, too_deep = false;
  comp_record root;
  std::vector<std::pair<std::string, comp_record>> assets;

  void document() {
    if (!take('{')) return fail();
    members([&](const std::string& key) {
      if (key == "layers")
        layer_list(root);
      else if (key == "assets")
        asset_list();
      else
        skip();
    });
  }

 private:
  const char* p;
  const char* end;
  uint32_t depth = 0;

  void fail() { bad = true; }
  void space() {
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')) ++p;
  }
  bool at(char c) {
    space();
    return p < end && *p == c;
  }
  bool take(char c) {
    if (!at(c)) return false;
    ++p;
    return true;
  }
  // Enters a nested value; false (and failed) past the JSON bound.
  bool enter() {
    if (++depth > lottie_max_json_depth) {
      too_deep = true;
      fail();
      return false;
    }
    return true;
  }

  // Calls f(key) for each member of the object just opened, with the
  // reader at the member's value; consumes the closing brace.
  template <class F> void members(F&& f) {
    if (!enter()) return;
    if (!take('}')) {
      for (;;) {
        std::string key;
        if (!string_value(&key) || !take(':')) return fail();
        f(key);
        if (bad) return;
        if (take(',')) continue;
        if (!take('}')) return fail();
        break;
      }
    }
    --depth;
  }
  // Calls f() for each element of the array just opened, the reader at the
  // element; consumes the closing bracket.
  template <class F> void elements(F&& f) {
    if (!enter()) return;
    if (!take(']')) {
      for (;;) {
        f();
        if (bad) return;
        if (take(',')) continue;
        if (!take(']')) return fail();
        break;
      }
    }
    --depth;
  }

  static void put_utf8(std::string& out, uint32_t cp) {
    char16_t units[2] = {char16_t(cp), 0};
    uint32_t n = 1;
    if (cp >= 0x10000) {
      units[0] = char16_t(0xD800 + ((cp - 0x10000) >> 10));
      units[1] = char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
      n = 2;
    }
    out += tool::to_utf8(tool::slice<char16_t>(units, n)).c_str();
  }
  bool hex4(uint32_t& cp) {
    if (end - p < 4) return false;
    cp = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = *p++;
      const int d = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
      if (d < 0) return false;
      cp = cp * 16 + uint32_t(d);
    }
    return true;
  }
  // A string, its escapes decoded into `out` when given (names compare as
  // the library reads them, however they are escaped).
  bool string_value(std::string* out) {
    if (!take('"')) return false;
    while (p < end) {
      const char c = *p++;
      if (c == '"') return true;
      if (c != '\\') {
        if (out) *out += c;
        continue;
      }
      if (p >= end) return false;
      const char e = *p++;
      uint32_t cp = 0;
      switch (e) {
        case 'b': cp = '\b'; break;
        case 'f': cp = '\f'; break;
        case 'n': cp = '\n'; break;
        case 'r': cp = '\r'; break;
        case 't': cp = '\t'; break;
        case 'u':
          if (!hex4(cp)) return false;
          if (cp >= 0xD800 && cp < 0xDC00 && end - p >= 6 && p[0] == '\\' && p[1] == 'u') {
            const char* back = p;
            p += 2;
            uint32_t low = 0;
            if (hex4(low) && low >= 0xDC00 && low < 0xE000)
              cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            else
              p = back;
          }
          break;
        default: cp = uint32_t(uint8_t(e));
      }
      if (out) put_utf8(*out, cp);
    }
    return false;
  }
  bool number(double& out) {
    space();
    const char* from = p;
    while (p < end && ((*p && std::strchr("+-.eE", *p)) || (*p >= '0' && *p <= '9'))) ++p;
    if (p == from) return false;
    out = std::strtod(std::string(from, p).c_str(), nullptr);
    return true;
  }
  void skip() {
    if (at('{')) {
      ++p;
      members([&](const std::string&) { skip(); });
    } else if (at('[')) {
      ++p;
      elements([&] { skip(); });
    } else if (at('"')) {
      if (!string_value(nullptr)) fail();
    } else {
      space();
      const char* from = p;
      while (p < end && *p && !std::strchr(",]} \t\r\n", *p)) ++p;
      if (p == from) fail();
    }
  }
  // The largest number of the value: itself, the largest of an array's
  // items, a keyframe object's start and end values ("s", "e").
  double largest() {
    double best = 0;
    if (at('[')) {
      ++p;
      elements([&] { best = std::max(best, largest()); });
    } else if (at('{')) {
      ++p;
      members([&](const std::string& key) {
        if (key == "s" || key == "e" || key == "k")
          best = std::max(best, largest());
        else
          skip();
      });
    } else if (at('"') || at('t') || at('f') || at('n')) {
      skip();
    } else {
      double d = 0;
      if (!number(d)) return fail(), 0.0;
      if (d == d) best = d;
    }
    return best;
  }

  void asset_list() {
    if (!take('[')) return skip();
    elements([&] {
      if (!take('{')) return skip();
      std::string id;
      comp_record comp;
      bool has_layers = false;
      members([&](const std::string& key) {
        if (key == "id" && at('"')) {
          if (!string_value(&id)) fail();
        } else if (key == "layers") {
          has_layers = true;
          layer_list(comp);
        } else {
          skip();
        }
      });
      if (has_layers) assets.emplace_back(std::move(id), std::move(comp));
    });
  }

  void layer_list(comp_record& comp) {
    if (!take('[')) return skip();
    elements([&] {
      if (!take('{')) return skip();
      layer_record l;
      double type = -1;
      members([&](const std::string& key) {
        if (key == "ty" && !at('"') && !at('{') && !at('[')) {
          if (!number(type)) fail();
        } else if (key == "refId" && at('"')) {
          if (!string_value(&l.ref)) fail();
        } else if (key == "shapes") {
          l.weight = std::max(1.0, shape_list());
        } else {
          skip();
        }
      });
      l.precomp = type == 0;
      comp.layers.push_back(std::move(l));
    });
  }

  // The weight of a shape list (see the header).
  double shape_list() {
    if (!take('[')) return skip(), 0.0;
    double sum = 0, copies = 1;
    elements([&] {
      if (!take('{')) return skip();
      std::string type;
      double inner = 1, c = 1;
      members([&](const std::string& key) {
        if (key == "ty" && at('"')) {
          if (!string_value(&type)) fail();
        } else if (key == "it") {
          inner = shape_list();
        } else if (key == "c" && at('{')) {
          c = largest();
        } else {
          skip();
        }
      });
      if (type == "rp")
        copies = saturated(copies * std::max(1.0, std::ceil(c)));
      else
        sum = saturated(sum + (type == "gr" ? inner : 1.0));
    });
    return saturated(sum * copies);
  }
};

// Depth and weight of a composition, expanded through the assets.
class expander {
 public:
  explicit expander(reader& r) : _r(r) {
    for (size_t i = 0; i < r.assets.size(); ++i) _by_id[r.assets[i].first].push_back(i);
    _memo.assign(r.assets.size(), {});
    _on_path.assign(r.assets.size(), false);
  }

  struct result {
    uint32_t depth = 0;
    double weight = 0;
    bool known = false;
  };

  // `level` is the comp's own depth; past the bound, expansion stops with
  // the depth alone (already refused).
  result of(const comp_record& comp, uint32_t level) {
    result out;
    for (const layer_record& l : comp.layers) {
      out.weight = saturated(out.weight + l.weight);
      if (!l.precomp) continue;
      const auto found = _by_id.find(l.ref);
      if (found == _by_id.end()) continue;
      for (size_t index : found->second) {
        if (_on_path[index]) continue;
        if (level + 1 > lottie_max_depth) {
          out.depth = std::max(out.depth, level + 1);
          continue;
        }
        if (!_memo[index].known) {
          _on_path[index] = true;
          result inner = of(_r.assets[index].second, level + 1);
          _on_path[index] = false;
          // Stored relative to the comp itself, so that other callers at
          // other levels add their own.
          inner.depth = inner.depth > level + 1 ? inner.depth - (level + 1) : 0;
          inner.known = true;
          _memo[index] = inner;
        }
        out.depth = std::max(out.depth, level + 1 + _memo[index].depth);
        out.weight = saturated(out.weight + _memo[index].weight);
      }
    }
    return out;
  }

 private:
  reader& _r;
  std::unordered_map<std::string, std::vector<size_t>> _by_id;
  std::vector<result> _memo;
  std::vector<bool> _on_path;
};

}  // namespace

lottie_measure lottie_measure_of(const std::string& json) {
  lottie_measure m;
  reader r(json);
  r.document();
  if (r.too_deep) {
    m.json_too_deep = true;
    return m;
  }
  // Broken text is the library's to refuse; what was read before the
  // break still counts.
  expander x(r);
  const expander::result whole = x.of(r.root, 0);
  m.depth = whole.depth;
  m.objects = uint64_t(whole.weight);
  return m;
}

bool lottie_fits(const lottie_measure& m) {
  return !m.json_too_deep && m.depth <= lottie_max_depth && m.objects <= lottie_max_objects;
}

}  // namespace html::behavior
