// SVG path data into path segments: text rows (relative and absolute
// commands, smooth reflections, repetition, closing and what follows it,
// numbers run together, failures keeping what came before) read into a
// recording path, counted without one, and the same grammar over path(...)
// values.
#include "engine/html/markup/html_svg_path_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/recording_graphics.h"

namespace {

using dravin_test::recording_path;

struct path_row {
  const char* data;
  bool ok;
  const char* segments;  // the recording path's text
};

std::u16string wide(const char* s) { return std::u16string(s, s + std::char_traits<char>::length(s)); }

std::string read(const char* data, bool* ok) {
  recording_path p;
  const std::u16string w = wide(data);
  *ok = html::svg_parse_path_data(p, tool::slice<char16_t>(w.data(), uint32_t(w.size())));
  return p.text();
}

TEST(SvgPathData, TextRows) {
  const path_row rows[] = {
      {"M10 10 20 20", true, "M 10,10 L 20,20"},
      {"m10 10 20 20", true, "M 10,10 L 30,30"},
      {"M10,10L20,10L20,20z", true, "M 10,10 L 20,10 L 20,20 Z"},
      // after z the pairs start a new figure, relative as the z was
      {"M10,10L20,10L20,20z 5 5", true, "M 10,10 L 20,10 L 20,20 Z M 15,15"},
      {"M10,10L20,10L20,20Z 5 5", true, "M 10,10 L 20,10 L 20,20 Z M 5,5"},
      {"M0 0 C0 10 10 10 10 0 S20 -10 20 0", true, "M 0,0 C 0,10 10,10 10,0 C 10,-10 20,-10 20,0"},
      {"M0 0 Q 5 10 10 0 T 20 0", true, "M 0,0 Q 5,10 10,0 Q 15,-10 20,0"},
      // after a line or an arc a smooth curve starts at the current point
      {"M0 0 L10 0 S20 10 30 0", true, "M 0,0 L 10,0 C 10,0 20,10 30,0"},
      {"M0 0 H10 T20 0", true, "M 0,0 L 10,0 Q 10,0 20,0"},
      {"M0 0 A5 5 0 0 1 10 0 T20 0", true, "M 0,0 A 5,5 0 01 10,0 Q 10,0 20,0"},
      {"M5 5 h10 v10 H0 V0", true, "M 5,5 L 15,5 L 15,15 L 0,15 L 0,0"},
      {"M5 5 c1 1 2 2 3 3 s1 1 2 2", true, "M 5,5 C 6,6 7,7 8,8 C 9,9 9,9 10,10"},
      {"M5 5 q1 1 2 2 t2 2", true, "M 5,5 Q 6,6 7,7 Q 8,8 9,9"},
      {"M10 10 A 5 5 0 0 1 10 10", true, "M 10,10"},
      {"M0 0 a5 5 0 1 0 10 10", true, "M 0,0 A 5,5 0 10 10,10"},
      // one flag is one whole integer: "11" is a true flag, not two
      {"M0 0 A5 5 0 11 0 10 0", true, "M 0,0 A 5,5 0 10 10,0"},
      {"M0 0 A5 5 0 11 10 0", false, "M 0,0"},
      {"M10-5", true, "M 10,-5"},
      {"M.5.5", true, "M 0.5,0.5"},
      {"M1e1 2E-1", true, "M 10,0.2"},
      {"M 1 2   ", true, "M 1,2"},
      {"  ", true, ""},
      {"10 10", false, ""},
      {"M 10 10 X 5", false, "M 10,10"},
      {"M 10 10 L 5", false, "M 10,10"},
      {"M 10 10 L -", false, "M 10,10"},
      // a coordinate beyond the float range is not read: nothing infinite
      // reaches the path
      {"M 10 10 L 1e39 0", false, "M 10,10"},
      {"M 10 10 L 1e2000 0", false, "M 10,10"},
  };
  for (const path_row& r : rows) {
    bool ok = false;
    EXPECT_EQ(read(r.data, &ok), r.segments) << r.data;
    EXPECT_EQ(ok, r.ok) << r.data;
    // Counting without a path carries out what a bound reading does, to
    // the same command and the same cut.
    const std::u16string w = wide(r.data);
    const tool::slice<char16_t> text(w.data(), uint32_t(w.size()));
    for (uint64_t limit : {UINT64_MAX, uint64_t(20), uint64_t(0)}) {
      recording_path p;
      html::svg_path_bound bound;
      bound.limit = limit;
      html::svg_parse_path_data(p, text, &bound);
      bool cut = false;
      EXPECT_EQ(html::svg_path_data_bytes(text, limit, &cut), bound.bytes) << r.data << " within " << limit;
      EXPECT_EQ(cut, bound.cut) << r.data << " within " << limit;
      EXPECT_LE(bound.bytes, limit) << r.data;
    }
  }
}

// A reading counts what a path record keeps of each command, repetitions
// included, and stops before the command that would pass its limit.
TEST(SvgPathData, ReadingsCountTheBytesOfTheRecord) {
  const std::u16string w = u"M0 0 1 1 H2 V3 C0 0 1 1 2 2 S3 3 4 4 Q5 5 6 6 T7 7 A1 1 0 0 1 9 9 Z";
  const tool::slice<char16_t> text(w.data(), uint32_t(w.size()));
  const uint64_t whole = 9 + 9 + 9 + 9 + 25 * 4 + 100 + 1;
  EXPECT_EQ(html::svg_path_data_bytes(text), whole);
  bool cut = false;
  EXPECT_EQ(html::svg_path_data_bytes(text, whole - 1, &cut), whole - 1 - 0) << "all but the close";
  EXPECT_TRUE(cut);
  EXPECT_EQ(html::svg_path_data_bytes(text, 30, &cut), 27u) << "the move, its repeated line and the H";
  EXPECT_TRUE(cut);
}

// The rotation goes over as single-precision radians.
TEST(SvgPathData, ArcRotationInRadians) {
  struct rotation_path : recording_path {
    float rotation = 0;
    void arc_to(gool::pointf end, gool::sizef r, float rot, bool large, bool sweep, bool rel) override {
      rotation = rot;
      recording_path::arc_to(end, r, rot, large, sweep, rel);
    }
  } p;
  const std::u16string w = u"M0 0 A10 20 30 0 0 5 5";
  ASSERT_TRUE(html::svg_parse_path_data(p, tool::slice<char16_t>(w.data(), uint32_t(w.size()))));
  EXPECT_EQ(p.rotation, 30.0f / 180.0f * float(M_PI));
}

// The oracle's form of the segments (tools/svg_path_oracle): arcs as their
// direction and end only, since the oracle reports radii it has already
// grown to reach the end.
struct oracle_form_path : recording_path {
  void arc_to(gool::pointf end, gool::sizef, float, bool, bool sweep, bool rel) override {
    recording_path::line_to(end, rel);
    ops.back() = std::string("A ") + (sweep ? "1 " : "0 ") + dravin_test::fmt_point(end);
  }
};

// Splits "M 1,2 L 3,4" into its letters and numbers.
std::vector<std::string> tokens_of(const std::string& s) {
  std::vector<std::string> out;
  std::string t;
  for (char c : s + " ") {
    if (c == ' ' || c == ',') {
      if (!t.empty()) out.push_back(t);
      t.clear();
    } else {
      t += c;
    }
  }
  return out;
}

bool same_segments(const std::string& a, const std::string& b) {
  const std::vector<std::string> x = tokens_of(a), y = tokens_of(b);
  if (x.size() != y.size()) return false;
  for (size_t i = 0; i < x.size(); ++i) {
    const bool letter = std::isalpha(static_cast<unsigned char>(x[i][0])) != 0;
    if (letter ? x[i] != y[i] : std::fabs(std::atof(x[i].c_str()) - std::atof(y[i].c_str())) > 1e-4) return false;
  }
  return true;
}

// An independent reader (python3-svgelements, stored in
// data/svg_path_oracle.txt) on a corpus of path data: every segment within
// 1e-4. Known difference, by the engine's own rule: a flag is one whole
// decimal integer, so "1110" is one true flag where the oracle reads four
// digits as two flags and a number.
TEST(SvgPathData, MatchesAnIndependentReader) {
  const std::set<std::string> known_differences = {"M0 0 A10 10 0 1110 10"};
  const char* src = std::getenv("DRAVIN_SOURCE_DIR");
  std::ifstream in(std::string(src ? src : ".") + "/tests/html/data/svg_path_oracle.txt");
  ASSERT_TRUE(in.good()) << "tests/html/data/svg_path_oracle.txt";
  std::string line;
  int compared = 0;
  while (std::getline(in, line)) {
    const size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    const std::string data = line.substr(0, tab), expected = line.substr(tab + 1);
    oracle_form_path p;
    const std::u16string w = wide(data.c_str());
    const bool ok = html::svg_parse_path_data(p, tool::slice<char16_t>(w.data(), uint32_t(w.size())));
    if (known_differences.count(data)) {
      EXPECT_FALSE(ok && same_segments(p.text(), expected)) << "no longer differs: " << data;
      continue;
    }
    EXPECT_TRUE(ok) << data;
    EXPECT_TRUE(same_segments(p.text(), expected)) << data << "\n  engine: " << p.text() << "\n  oracle: " << expected;
    ++compared;
  }
  EXPECT_GE(compared, 25);
}

tool::value path_of(std::initializer_list<tool::value> items) {
  tool::value v = tool::value::make_function(tool::ustring(u"path"));
  int i = 0;
  for (const tool::value& item : items) v.set_item(tool::value(i++), item);
  return v;
}

tool::value cmd(const char16_t* s) { return tool::value(tool::ustring(s)); }

tool::value array_of(std::vector<tool::value> items) {
  return tool::value::make_array(tool::slice<tool::value>(items.data(), uint32_t(items.size())));
}

TEST(SvgPathData, ValueRows) {
  struct row {
    const char* why;
    tool::value v;
    bool ok;
    const char* segments;
  } rows[] = {
      {"commands and numbers",
       path_of({cmd(u"M"), tool::value(1), tool::value(2.5), cmd(u"l"), tool::value(1), tool::value(1), cmd(u"Z")}),
       true, "M 1,2.5 L 2,3.5 Z"},
      {"an array of operands is opened", path_of({cmd(u"M"), array_of({tool::value(3), tool::value(4)})}), true,
       "M 3,4"},
      {"an arc with integer flags",
       path_of({cmd(u"M"), tool::value(0), tool::value(0), cmd(u"A"), tool::value(5), tool::value(5), tool::value(0),
                tool::value(1), tool::value(0), tool::value(10), tool::value(0)}),
       true, "M 0,0 A 5,5 0 10 10,0"},
      {"no repetition: a number where a command is due",
       path_of({cmd(u"M"), tool::value(1), tool::value(2), tool::value(3), tool::value(4)}), false, "M 1,2"},
      {"a command of two letters", path_of({cmd(u"ML"), tool::value(1), tool::value(2)}), false, ""},
      {"a flag that is not an integer",
       path_of({cmd(u"M"), tool::value(0), tool::value(0), cmd(u"A"), tool::value(5), tool::value(5), tool::value(0),
                tool::value(0.5), tool::value(0), tool::value(10), tool::value(0)}),
       false, "M 0,0"},
      {"another function", tool::value::make_function(tool::ustring(u"line")), false, ""},
      {"not a call", tool::value(5), false, ""},
  };
  for (const row& r : rows) {
    recording_path p;
    EXPECT_EQ(html::svg_path_from_value(p, r.v), r.ok) << r.why;
    EXPECT_EQ(p.text(), r.segments) << r.why;
  }
}

}  // namespace
