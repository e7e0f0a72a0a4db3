/*
 * Scans markup from left to right and hands each start or end tag, with its attributes and offsets
 * into the text, to a callback until that returns false. It builds no tree and doesn't match end
 * tags to start tags. Names are cut from a lowered copy and values from the text itself, so both
 * strings must keep the same offsets.
 */
#include "tools/reftest/rt_markup.h"

#include "tools/reftest/rt_text.h"

#include <cctype>

namespace reftest {

namespace {

bool space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

bool name_char(char c) { return !space(c) && c != '>' && c != '/' && c != '='; }

// The end of the raw text of a script or style element that starts at
// `from`: the start of its end tag, or the end of the text.
size_t raw_text_end(const std::string& s, const std::string& lowered, size_t from, const std::string& name) {
  for (size_t at = lowered.find("</" + name, from); at != std::string::npos; at = lowered.find("</" + name, at + 1)) {
    const size_t after = at + 2 + name.size();
    // For "style", "</styles>" is passed over, while "</style >" ends the raw text.
    if (after >= s.size() || !name_char(s[after]) || s[after] == '/') return at;
  }
  return s.size();
}

}  // namespace

// The match is exact and stored names are lower case, so `n` must be too; the first of duplicates
// wins.
const markup_attribute* markup_tag::attribute(const std::string& n) const {
  for (const markup_attribute& a : attributes)
    if (a.name == n) return &a;
  return nullptr;
}

void each_tag(const std::string& s, const std::function<bool(const markup_tag&)>& each) {
  const std::string lowered = lower_case(s);
  size_t i = 0;
  while ((i = s.find('<', i)) != std::string::npos) {
    if (s.compare(i, 4, "<!--") == 0) {
      const size_t close = s.find("-->", i + 4);
      i = close == std::string::npos ? s.size() : close + 3;
      continue;
    }
    if (i + 1 < s.size() && (s[i + 1] == '!' || s[i + 1] == '?')) {
      const size_t close = s.find('>', i);
      i = close == std::string::npos ? s.size() : close + 1;
      continue;
    }
    markup_tag t;
    t.start = i;
    size_t j = i + 1;
    if (j < s.size() && s[j] == '/') {
      t.closing = true;
      ++j;
    }
    // A '<' with no letter next, as in "a < b", is plain text.
    if (j >= s.size() || !std::isalpha(static_cast<unsigned char>(s[j]))) {
      i = j;
      continue;
    }
    const size_t name_start = j;
    while (j < s.size() && name_char(s[j])) ++j;
    t.name = lowered.substr(name_start, j - name_start);
    t.name_end = j;
    for (;;) {
      while (j < s.size() && (space(s[j]) || s[j] == '/')) ++j;
      if (j >= s.size() || s[j] == '>') break;
      markup_attribute a;
      a.start = j;
      while (j < s.size() && name_char(s[j])) ++j;
      // Without this step the loop would never get past the "=".
      if (j == a.start) {  // a stray "="
        ++j;
        continue;
      }
      a.name = lowered.substr(a.start, j - a.start);
      // `k` looks ahead so that, with no "=" found, `a.end` stays at the name's end, before the
      // spaces.
      size_t k = j;
      while (k < s.size() && space(s[k])) ++k;
      if (k < s.size() && s[k] == '=') {
        ++k;
        while (k < s.size() && space(s[k])) ++k;
        if (k < s.size() && (s[k] == '"' || s[k] == '\'')) {
          const char quote = s[k];
          const size_t close = s.find(quote, k + 1);
          a.value = s.substr(k + 1, close == std::string::npos ? std::string::npos : close - k - 1);
          j = close == std::string::npos ? s.size() : close + 1;
        } else {
          // A '/' doesn't end an unquoted value: "a=b/>" gives "b/".
          const size_t value_start = k;
          while (k < s.size() && !space(s[k]) && s[k] != '>') ++k;
          a.value = s.substr(value_start, k - value_start);
          j = k;
        }
      }
      a.end = j;
      t.attributes.push_back(a);
    }
    t.end = j < s.size() ? j + 1 : s.size();
    if (!each(t)) return;
    i = t.end;
    // Stops at the end tag, not after it, so that the next turn reports it; a '<' in a script is
    // never taken for a tag.
    if (!t.closing && (t.name == "script" || t.name == "style")) i = raw_text_end(s, lowered, i, t.name);
  }
}

}  // namespace reftest
