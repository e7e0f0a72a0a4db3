// Test support: the text marks of every character of a text as one string
// - the names of each character's set joined by "+", "." for none,
// characters apart by " " - so a test compares a whole text's marks at once.
#pragma once

#include <string>

#include "engine/html/dom/html_text.h"
#include "engine/html/layout/text/html_text_marks.h"

namespace test {

inline std::string marks_of(const html::text* t) {
  std::string s;
  for (int i = 0; i < t->chars.size(); ++i) {
    if (i) s += ' ';
    const tool::array<tool::string> n = html::span_class_names(t->char_marks(i));
    if (!n.size()) s += '.';
    for (int k = 0; k < n.size(); ++k) s += (k ? "+" : "") + std::string(n[k].c_str());
  }
  return s;
}

}  // namespace test
