// Test support: the lines another layout engine broke the text pages into
// (tests/xgl/data/text_pages/lines.json, written by
// tools/block_boxes/chromium_lines.py), and what of a laid-out flow is
// compared with them.
#pragma once

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "engine/html/dom/html_element.h"
#include "engine/html/layout/text/html_text_flow.h"
#include "engine/tool/tl_ustring.h"

namespace dravin_test {

struct peer_line {
  std::string first_word;
  int top;
};
using peer_paragraph = std::vector<peer_line>;

struct peer_layout {
  std::string page;
  int width;
  std::vector<peer_paragraph> paragraphs;
};

inline std::string pages_dir() {
  const char* src = std::getenv("DRAVIN_SOURCE_DIR");
  return std::string(src ? src : ".") + "/tests/xgl/data/text_pages";
}

// The stored file, as the tool writes it: a page name opening each page, a
// width opening each layout, one paragraph a line.
inline std::vector<peer_layout> read_peer_lines() {
  std::vector<peer_layout> out;
  std::ifstream in(pages_dir() + "/lines.json");
  const std::regex page_line(R"re(^ "([^"]+\.html)": \{)re"), width_line(R"re(^  "(\d+)": \[)re");
  const std::regex word(R"re(\["([^"]*)", (-?\d+)\])re");
  std::string page, line;
  std::smatch m;
  while (std::getline(in, line)) {
    if (std::regex_search(line, m, page_line)) {
      page = m[1];
    } else if (std::regex_search(line, m, width_line)) {
      out.push_back(peer_layout{page, std::stoi(m[1]), {}});
    } else if (line.rfind("   [", 0) == 0 && !out.empty()) {
      peer_paragraph p;
      for (std::sregex_iterator i(line.begin(), line.end(), word), end; i != end; ++i)
        p.push_back(peer_line{(*i)[1], std::stoi((*i)[2])});
      out.back().paragraphs.push_back(p);
    }
  }
  return out;
}

inline void collect_paragraphs(html::element* e, std::vector<html::element*>& out) {
  if (e->tag.val() == html::tag::T_P) out.push_back(e);
  for (const tool::handle<html::node>& c : e->children)
    if (c->is_element()) collect_paragraphs(static_cast<html::element*>(c.ptr()), out);
}

inline bool is_blank(char16_t c) { return c == u' ' || c == u'\n' || c == u'\t'; }

// The first word of a line: its text from the line's start, white space
// skipped, up to the next white space or the line's end.
inline std::string first_word(const html::tflow::text_flow& f, const gool::tflow::text_line& l) {
  uint32_t i = l.start;
  while (i < l.end && is_blank(f.text[int(i)])) ++i;
  std::u16string w;
  while (i < l.end && !is_blank(f.text[int(i)])) w += f.text[int(i++)];
  return tool::to_utf8(tool::ustring(tool::slice<char16_t>(w.data(), uint32_t(w.size())))).c_str();
}

}  // namespace dravin_test
