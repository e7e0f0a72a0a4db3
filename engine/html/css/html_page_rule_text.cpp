/*
 * Turns the text of a @page block into a page size and margins in points. The text is lower-cased
 * and freed of comments first, then cut at semicolons, and each declaration is split at its first
 * colon and passed to the size or the margin reader, which share one length parser. Each
 * declaration works on a copy of the rule, so it is taken whole or not at all, and a later one
 * overrides an earlier one. Rejected declarations are listed in their normalised text, not as
 * written.
 */
#include "engine/html/css/html_page_rule_text.h"

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace html {

namespace {

// Lower-cased ASCII of the block, comments left out; any other character becomes a mark no
// name or number holds, so that it can only make its declaration fail.
std::string page_rule_ascii(tool::slice<char16_t> s) {
  std::string out;
  out.reserve(s.length);
  for (uint32_t i = 0; i < s.length; ++i) {
    const char16_t c = s[i];
    if (c == '/' && i + 1 < s.length && s[i + 1] == '*') {
      // A comment reads as a space.
      uint32_t j = i + 2;
      while (j + 1 < s.length && !(s[j] == '*' && s[j + 1] == '/')) ++j;
      // Leaves the index on the closing slash for the loop to step past. A comment that is never
      // closed puts it at or beyond the end, which finishes the scan.
      i = j + 1;
      out.push_back(' ');
      continue;
    }
    if (c >= 'A' && c <= 'Z')
      out.push_back(char(c - 'A' + 'a'));
    else if (c < 0x80)
      out.push_back(char(c));
    else
      out.push_back('\x01');
  }
  return out;
}

std::string page_rule_trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\n' || s[b] == '\r' || s[b] == '\f')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\n' || s[e - 1] == '\r' || s[e - 1] == '\f'))
    --e;
  return s.substr(b, e - b);
}

// Runs of blanks separate words without producing empty ones, so the word count can be used to
// check a declaration.
std::vector<std::string> page_rule_words(const std::string& s) {
  std::vector<std::string> words;
  std::string w;
  for (char c : s) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
      if (!w.empty()) words.push_back(w);
      w.clear();
    } else {
      w.push_back(c);
    }
  }
  if (!w.empty()) words.push_back(w);
  return words;
}

// An absolute length in points; false for anything else.
bool page_rule_length(const std::string& word, float& pt) {
  const char* begin = word.c_str();
  char* end = nullptr;
  // Whatever follows the number must be exactly a unit: "1.5in" gives 1.5 and "in", which makes
  // 108 points, while "1.5inch" matches no unit and fails.
  const double n = std::strtod(begin, &end);
  if (end == begin) return false;
  const std::string unit(end);
  double per = 0;
  if (unit == "pt")
    per = 1;
  else if (unit == "in")
    per = 72;
  else if (unit == "cm")
    per = 72 / 2.54;
  else if (unit == "mm")
    per = 72 / 25.4;
  else if (unit == "q")
    per = 72 / 101.6;
  else if (unit == "pc")
    per = 12;
  else if (unit == "px")
    per = 0.75;
  else if (unit.empty() && n == 0)
    per = 1;
  else
    return false;
  // strtod also accepts "nan" and "inf" spellings; NaN is the one value unequal to itself, and
  // infinity falls to the range test.
  if (!(n == n) || n > 1e6 || n < -1e6) return false;
  pt = float(n * per);
  return true;
}

struct page_rule_paper {
  const char* name;
  float width_pt;
  float height_pt;
};

// Points per millimetre, about 2.835, which makes a4 roughly 595 by 842 points.
constexpr float page_rule_mm = 72.0f / 25.4f;

const page_rule_paper page_rule_papers[] = {
    {"a3", 297 * page_rule_mm, 420 * page_rule_mm},
    {"a4", 210 * page_rule_mm, 297 * page_rule_mm},
    {"a5", 148 * page_rule_mm, 210 * page_rule_mm},
    {"b4", 250 * page_rule_mm, 353 * page_rule_mm},
    {"b5", 176 * page_rule_mm, 250 * page_rule_mm},
    {"jis-b4", 257 * page_rule_mm, 364 * page_rule_mm},
    {"jis-b5", 182 * page_rule_mm, 257 * page_rule_mm},
    {"letter", 612, 792},
    {"legal", 612, 1008},
    {"ledger", 792, 1224},
};

bool page_rule_size(const std::vector<std::string>& words, page_rule& r) {
  if (words.size() == 1 && words[0] == "auto") {
    // Only the flag is cleared; the stored width and height keep their old numbers, so they mean
    // something only while has_size is true.
    r.has_size = false;
    return true;
  }
  float w = 0, h = 0;
  int lengths = 0;
  bool named = false;
  int orientation = 0;  // 1 portrait, 2 landscape
  for (const std::string& word : words) {
    float pt = 0;
    if (word == "portrait" || word == "landscape") {
      if (orientation) return false;
      orientation = word == "portrait" ? 1 : 2;
    } else if (page_rule_length(word, pt)) {
      // Lengths cannot follow a paper name or an orientation, cannot number more than two and must
      // be above zero. An orientation after them is accepted.
      if (named || lengths == 2 || orientation || pt <= 0) return false;
      (lengths++ ? h : w) = pt;
    } else {
      bool found = false;
      // A name is matched only while no other name and no length has been seen; "landscape a4"
      // works as well as "a4 landscape".
      for (const page_rule_paper& p : page_rule_papers)
        if (word == p.name && !named && !lengths) {
          w = p.width_pt;
          h = p.height_pt;
          named = found = true;
        }
      if (!found) return false;
    }
  }
  if (lengths == 1) h = w;
  if (!named && !lengths) {
    // An orientation alone turns the printer's paper, which the rule does
    // not know: it is not taken.
    return false;
  }
  // The sides are swapped only when they disagree with the orientation: "8in 11in landscape" turns
  // 576 by 792 into 792 by 576, and a square is left alone.
  if (orientation == 2 && h > w) std::swap(w, h);
  if (orientation == 1 && w > h) std::swap(w, h);
  r.has_size = true;
  r.width_pt = w;
  r.height_pt = h;
  return true;
}

bool page_rule_margin(const std::string& name, const std::vector<std::string>& words, page_rule& r) {
  static const char* const sides[4] = {"margin-top", "margin-right", "margin-bottom", "margin-left"};
  std::vector<float> v;
  for (const std::string& word : words) {
    float pt = 0;
    // One bad word fails the whole declaration before any side is written.
    if (!page_rule_length(word, pt) || pt < 0) return false;
    v.push_back(pt);
  }
  if (name == "margin") {
    if (v.empty() || v.size() > 4) return false;
    const float top = v[0];
    // Missing sides copy others: "10pt 20pt" gives top 10, right 20, bottom 10, left 20, and with
    // three values the left side follows the right.
    const float right = v.size() > 1 ? v[1] : top;
    const float bottom = v.size() > 2 ? v[2] : top;
    const float left = v.size() > 3 ? v[3] : right;
    const float all[4] = {top, right, bottom, left};
    for (int i = 0; i < 4; ++i) {
      r.has_margin[i] = true;
      r.margin_pt[i] = all[i];
    }
    return true;
  }
  for (int i = 0; i < 4; ++i)
    if (name == sides[i]) {
      // A single side takes exactly one length; a property name matching no side ends at the final
      // false.
      if (v.size() != 1) return false;
      r.has_margin[i] = true;
      r.margin_pt[i] = v[0];
      return true;
    }
  return false;
}

}  // namespace

void read_page_rule_block(tool::slice<char16_t> block, page_rule& into, tool::string& skipped) {
  const std::string text = page_rule_ascii(block);
  size_t at = 0;
  // The last piece sets `at` to one past the size, which ends the loop. After a trailing semicolon
  // there is one more, empty piece, and it is passed over without being reported.
  while (at <= text.size()) {
    size_t end = text.find(';', at);
    if (end == std::string::npos) end = text.size();
    const std::string decl = page_rule_trim(text.substr(at, end - at));
    at = end + 1;
    if (decl.empty()) continue;
    const size_t colon = decl.find(':');
    bool ok = false;
    if (colon != std::string::npos) {
      const std::string name = page_rule_trim(decl.substr(0, colon));
      std::string value = page_rule_trim(decl.substr(colon + 1));
      // "!important" changes nothing here: the page has one rule.
      const size_t bang = value.find("!important");
      if (bang != std::string::npos) value = page_rule_trim(value.substr(0, bang));
      const std::vector<std::string> words = page_rule_words(value);
      page_rule trial = into;
      // The word test comes first, so "size:" with nothing after it is rejected without calling a
      // reader.
      ok = !words.empty() && (name == "size" ? page_rule_size(words, trial) : page_rule_margin(name, words, trial));
      if (ok) into = trial;
    }
    if (!ok) {
      skipped += tool::string(decl.c_str(), uint32_t(decl.size()));
      skipped += tool::string("; ");
    }
  }
}

}  // namespace html
