/*
 * Turns two pictures into a mask of where they part, writes and reads masks as lines of text, and
 * measures an engine failure against one. A mask travels from mask_of through peer_mask_line into
 * the stored text, and from there through parse_peer_masks to judge_by_peer. Every step shares one
 * layout: pixel (x, y) is bit y * width + x of `near`, so the index is only valid once width and
 * height are set and `near` is sized to them.
 */
#include "tools/reftest/rt_peer.h"

#include "tools/reftest/rt_text.h"

#include <cstdlib>
#include <sstream>

namespace reftest {

namespace {

// Digits only: no sign, blank or empty string passes. Nine digits at most keep the value below
// 10^9, so a sum of two counts fits 32 bits and a product of two fits a 64-bit long.
bool read_count(const std::string& s, long* out) {
  if (s.empty() || s.size() > 9) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  *out = std::strtol(s.c_str(), nullptr, 10);
  return true;
}

}  // namespace

namespace {

// The columns of one row of the area: [start, end) spans.
using spans = std::vector<std::pair<int, int>>;

// Each span runs as far as it can, so two spans of a row never touch and equal rows give equal
// lists. A row 0,1,1,0,1 gives [1,3) and [4,5); a row without set bits gives an empty list.
spans row_spans(const peer_mask& m, int y) {
  spans out;
  for (int x = 0; x < m.width;) {
    if (!m.near[size_t(y) * size_t(m.width) + size_t(x)]) {
      ++x;
      continue;
    }
    const int start = x;
    while (x < m.width && m.near[size_t(y) * size_t(m.width) + size_t(x)]) ++x;
    out.emplace_back(start, x);
  }
  return out;
}

// "Y+N:A-B,C-D" into the mask; false when it does not read or fit.
bool read_group(const std::string& g, peer_mask& m) {
  // "3+2:10-20" sets columns 10 to 19 in rows 3 and 4. Bits are only ever set, so overlapping
  // groups add up. A group that fails midway leaves its earlier spans in the mask, which the
  // caller then drops.
  const size_t colon = g.find(':'), plus = g.find('+');
  long y = 0, n = 0;
  if (colon == std::string::npos || plus == std::string::npos || plus > colon || !read_count(g.substr(0, plus), &y) ||
      !read_count(g.substr(plus + 1, colon - plus - 1), &n) || n <= 0 || y + n > m.height)
    return false;
  for (const std::string& span : split(g.substr(colon + 1), ',')) {
    const size_t dash = span.find('-');
    long a = 0, b = 0;
    if (dash == std::string::npos || !read_count(span.substr(0, dash), &a) || !read_count(span.substr(dash + 1), &b) ||
        a >= b || b > m.width)
      return false;
    for (long row = y; row < y + n; ++row)
      for (long x = a; x < b; ++x) m.near[size_t(row) * size_t(m.width) + size_t(x)] = true;
  }
  return true;
}

}  // namespace

// Masks are added to *out as their lines are read, so after a failure it still holds those of the
// lines before. Comments and blank lines count towards the line number in the message.
bool parse_peer_masks(const std::string& text, std::map<std::string, peer_mask>* out, std::string* error) {
  std::istringstream in(text);
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string path, rules, size, count, area, extra;
    words >> path >> rules >> size >> count >> area;
    const std::string where = std::to_string(number) + ": ";
    if (area.empty() || (words >> extra)) {
      *error = where + "a peer mask is written \"PATH RULES WIDTHxHEIGHT COUNT AREA\"";
      return false;
    }
    peer_mask m;
    m.rules = split(rules, ',');
    const size_t x = size.find('x');
    long w = 0, h = 0;
    // The limit of 16M pixels is checked before the mask is allocated, and it also lets both sides
    // fit an int. A 1024x768 page takes 786432.
    if (x == std::string::npos || !read_count(size.substr(0, x), &w) || !read_count(size.substr(x + 1), &h) || w <= 0 ||
        h <= 0 || w * h > 16L * 1024 * 1024) {
      *error = where + "\"" + size + "\" is no picture size";
      return false;
    }
    m.width = int(w);
    m.height = int(h);
    if (!read_count(count, &m.count) || m.count > w * h) {
      *error = where + "\"" + count + "\" is no count of pixels";
      return false;
    }
    m.near.assign(size_t(w * h), false);
    if (area != "-")
      for (const std::string& g : split(area, ';'))
        if (!read_group(g, m)) {
          *error = where + "\"" + g + "\" is no group of rows of the picture";
          return false;
        }
    // A second line for the same path is refused; the first one's mask stays in the map.
    if (!out->emplace(path, std::move(m)).second) {
      *error = where + path + " is given twice";
      return false;
    }
  }
  return true;
}

// The mask needs at least one rule: without it the line has four fields and parse_peer_masks
// refuses it. mask_of leaves the rules empty, so they are filled in before writing. Equal
// neighbouring rows fold into one group, and empty ones are passed over: columns 2 and 3 set in
// rows 5 to 7 give "5+3:2-4".
std::string peer_mask_line(const std::string& path, const peer_mask& m) {
  std::string rules;
  for (const std::string& r : m.rules) rules += (rules.empty() ? "" : ",") + r;
  std::string area;
  for (int y = 0; y < m.height;) {
    const spans row = row_spans(m, y);
    int n = 1;
    while (y + n < m.height && row_spans(m, y + n) == row) ++n;
    if (!row.empty()) {
      area += (area.empty() ? "" : ";") + std::to_string(y) + "+" + std::to_string(n) + ":";
      for (size_t i = 0; i < row.size(); ++i)
        area += (i ? "," : "") + std::to_string(row[i].first) + "-" + std::to_string(row[i].second);
    }
    y += n;
  }
  return path + " " + rules + " " + std::to_string(m.width) + "x" + std::to_string(m.height) + " " +
         std::to_string(m.count) + " " + (area.empty() ? "-" : area);
}

peer_mask mask_of(const picture& a, const picture& b) {
  peer_mask m;
  m.width = a.width;
  m.height = a.height;
  std::vector<bool> differing(a.pixels.size(), false);
  const bool same_size = a.width == b.width && a.height == b.height;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    // The size test comes first, so `b` is never indexed when its size differs; all of a's pixels
    // then count as differing.
    differing[i] = !same_size || pixels_differ(a.pixels[i], b.pixels[i]);
    m.count += differing[i];
  }
  // the area within peer_near of a differing pixel: along the rows, then
  // down the columns
  std::vector<bool> along(differing.size(), false);
  // The spread goes into a vector of its own, since bits written back into `differing` would be
  // spread again. The bounds on x + dx keep it from running into the neighbouring row. After both
  // passes a lone pixel at (10, 10) has marked the square from 8 to 12 each way.
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x)
      if (differing[size_t(y) * size_t(m.width) + size_t(x)])
        for (int dx = -peer_near; dx <= peer_near; ++dx)
          if (x + dx >= 0 && x + dx < m.width) along[size_t(y) * size_t(m.width) + size_t(x + dx)] = true;
  m.near.assign(differing.size(), false);
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x)
      if (along[size_t(y) * size_t(m.width) + size_t(x)])
        for (int dy = -peer_near; dy <= peer_near; ++dy)
          if (y + dy >= 0 && y + dy < m.height) m.near[size_t(y + dy) * size_t(m.width) + size_t(x)] = true;
  return m;
}

peer_judgement judge_by_peer(const peer_mask& peer, const picture& test, const picture& reference) {
  peer_judgement j;
  j.peer_fails = peer.count > 0;
  const bool same_size = test.width == reference.width && test.height == reference.height;
  // A mask of another size is never indexed: no pixel then counts as near, share() stays 0 and the
  // failure is not explained.
  const bool fits = peer.width == test.width && peer.height == test.height;
  for (size_t i = 0; i < test.pixels.size(); ++i) {
    if (same_size && !pixels_differ(test.pixels[i], reference.pixels[i])) continue;
    ++j.engine_pixels;
    j.near_pixels += fits && peer.near[i];
  }
  long area = 0;
  for (bool b : peer.near) area += b;
  j.area_share = peer.near.empty() ? 0.0 : double(area) / double(peer.near.size());
  return j;
}

}  // namespace reftest
