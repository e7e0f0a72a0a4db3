/*
 * Finds the declarations of a style text in one scan by character and splices in the answers a
 * callback gives for them. rewrite_declarations keeps a stack that tells rule levels from
 * declaration blocks, and read_declaration cuts a stretch of a block into name, value and offsets.
 * A block's declarations are gathered until its end, so the callback sees them together, and the
 * text is changed only after the scan. value_items and declaration_text help a callback take a
 * value apart and write a declaration again.
 */
#include "tools/reftest/rt_sheet.h"

#include "tools/reftest/rt_text.h"

#include <algorithm>
#include <cctype>

#include "tools/reftest/rt_markup.h"

namespace reftest {

namespace {

// The cast matters: std::isspace is undefined for a negative char, which a byte above 0x7F can be.
bool space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Past the comment or string that starts at i, or i when none does.
size_t skip_opaque(const std::string& s, size_t i) {
  if (s.compare(i, 2, "/*") == 0) {
    const size_t close = s.find("*/", i + 2);
    return close == std::string::npos ? s.size() : close + 2;
  }
  if (s[i] == '"' || s[i] == '\'') {
    const char quote = s[i];
    for (size_t j = i + 1; j < s.size(); ++j) {
      if (s[j] == '\\') {
        ++j;
      } else if (s[j] == quote || s[j] == '\n') {
        // A string left open ends with its line, so one missing quote can't hide the rest of the
        // sheet.
        return j + 1;
      }
    }
    return s.size();
  }
  return i;
}

// The declaration in [start, end), or nothing when it has no name. The
// comments before its name (after the ";" that ended the one before it)
// are no part of it.
std::optional<css_declaration> read_declaration(const std::string& s, size_t start, size_t end) {
  for (;;) {
    while (start < end && space(s[start])) ++start;
    if (start >= end || s.compare(start, 2, "/*") != 0) break;
    start = std::min(end, skip_opaque(s, start));
  }
  size_t colon = std::string::npos;
  for (size_t i = start; i < end; ++i) {
    const size_t past = skip_opaque(s, i);
    if (past != i) {
      i = past - 1;
      continue;
    }
    if (s[i] == ':') {
      colon = i;
      break;
    }
  }
  if (colon == std::string::npos) return std::nullopt;
  css_declaration d;
  d.name = lower_case(trimmed(s.substr(start, colon - start)));
  if (d.name.empty()) return std::nullopt;
  d.value = trimmed(s.substr(colon + 1, end - colon - 1));
  const std::string low = lower_case(d.value);
  if (low.size() >= 10 && low.compare(low.size() - 9, 9, "important") == 0) {
    // For "red ! important" bang starts at 6, steps back to 5, finds the "!" at 4, and the value
    // becomes "red". The offset is found in the lowered copy and used on the original, so both
    // must have the same length.
    size_t bang = low.size() - 9;
    while (bang > 0 && space(low[bang - 1])) --bang;
    if (bang > 0 && low[bang - 1] == '!') {
      d.important = true;
      d.value = trimmed(d.value.substr(0, bang - 1));
    }
  }
  d.start = start;
  while (d.start < end && space(s[d.start])) ++d.start;
  // White space before the ";" or "}" stays outside the range, so a replacement leaves it in
  // place.
  d.end = end;
  while (d.end > d.start && space(s[d.end - 1])) --d.end;
  return d;
}

bool rules_inside(const std::string& prelude) {
  const std::string p = lower_case(trimmed(prelude));
  for (const char* at : {"@media", "@supports", "@document", "@-moz-document", "@if", "@else"})
    if (p.compare(0, std::char_traits<char>::length(at), at) == 0) return true;
  return false;
}

}  // namespace

std::vector<std::string> value_items(const std::string& value) {
  std::vector<std::string> out;
  std::string item;
  int depth = 0;
  for (size_t i = 0; i < value.size(); ++i) {
    const size_t past = skip_opaque(value, i);
    if (past != i) {
      item += value.substr(i, past - i);
      i = past - 1;
      continue;
    }
    const char c = value[i];
    if (c == '(') ++depth;
    if (c == ')' && depth > 0) --depth;
    if (space(c) && depth == 0) {
      if (!item.empty()) out.push_back(item);
      item.clear();
    } else {
      item += c;
    }
  }
  if (!item.empty()) out.push_back(item);
  return out;
}

std::string declaration_text(const std::string& name, const std::string& value, bool important) {
  return name + ": " + value + (important ? " !important" : "");
}

std::string rewrite_declarations(const std::string& css, bool list, const declaration_rewrite& rewrite) {
  struct replacement {
    size_t start, end;
    std::string with;
  };
  std::vector<replacement> out;
  std::vector<css_declaration> block;
  auto finish_block = [&]() {
    for (const css_declaration& d : block)
      if (std::optional<std::string> r = rewrite(d, block)) out.push_back(replacement{d.start, d.end, *r});
    block.clear();
  };
  // true for a level of rules, false for a block of declarations
  std::vector<bool> levels = {!list};
  std::string selector;  // of the block being read
  size_t start = 0;      // of the current statement or declaration
  int depth = 0;         // brackets inside a declaration
  for (size_t i = 0; i < css.size(); ++i) {
    const size_t past = skip_opaque(css, i);
    if (past != i) {
      i = past - 1;
      continue;
    }
    const char c = css[i];
    const bool rules = levels.back();
    // A ";" in brackets ends nothing: "url(data:image/png;base64,x)" stays in one declaration.
    if (!rules && (c == '(' || c == '[')) ++depth;
    if (!rules && (c == ')' || c == ']') && depth > 0) --depth;
    if (c == '{') {
      if (rules) {
        levels.push_back(rules_inside(css.substr(start, i - start)));
        selector = trimmed(css.substr(start, i - start));
      } else {
        levels.push_back(false);  // a block inside declarations: nothing the lifts read
      }
      depth = 0;
      start = i + 1;
    } else if (c == '}' || (c == ';' && depth == 0)) {
      if (!rules)
        if (std::optional<css_declaration> d = read_declaration(css, start, i)) {
          d->selector = selector;
          block.push_back(*d);
        }
      if (c == '}') {
        if (!rules) finish_block();
        // The bottom level stays, so a stray "}" can't empty the stack that levels.back() reads.
        if (levels.size() > 1) levels.pop_back();
        depth = 0;
      }
      start = i + 1;
    }
  }
  // Text that ends inside a block has no "}" to finish it: a style attribute, or a rule cut short.
  if (!levels.back()) {
    if (std::optional<css_declaration> d = read_declaration(css, start, css.size())) block.push_back(*d);
    finish_block();
  }
  std::string text = css;
  // Replaced from the back, because a new text of another length moves all that follows it; the
  // offsets before it still hold.
  std::sort(out.begin(), out.end(), [](const replacement& a, const replacement& b) { return a.start > b.start; });
  for (const replacement& r : out) text.replace(r.start, r.end - r.start, r.with);
  return text;
}

}  // namespace reftest
