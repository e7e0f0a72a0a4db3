#include "engine/html/style/html_intrinsic_styles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/html/base/html_names.h"
#include "engine/html/css/html_style_prop_list.h"
#include "tests/support/css_fixture.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/report_recorder.h"

namespace {

std::string source_dir() {
  const char* d = std::getenv("DRAVIN_SOURCE_DIR");
  return d ? d : ".";
}

// Every built-in tag's list, one line a tag: "name: declarations".
std::string dump_all() {
  std::string out;
  for (int t = 0; t < html::tag::start_up_count; ++t) {
    tool::handle<html::style_prop_list> l = html::tag::intrinsic_style_of(t, true);
    out += std::string(html::tag::symbol_name(t).c_str()) + ": " + (l ? dravin_test::dump_list(l) : "null") + "\n";
  }
  return out;
}

class IntrinsicStyles : public ::testing::Test, public dravin_test::dom_fixture {};

// The whole table against its reviewed dump: any change of an entry, its
// order or its value form shows as a line of difference.
TEST_F(IntrinsicStyles, GoldenDumpOfEveryTag) {
  const std::string path = source_dir() + "/tests/html/data/intrinsic_styles.txt";
  if (std::getenv("DRAVIN_WRITE_GOLDEN")) std::ofstream(path) << dump_all();
  std::ifstream in(path);
  ASSERT_TRUE(in.good()) << path;
  std::stringstream golden;
  golden << in.rdbuf();
  EXPECT_EQ(dump_all(), golden.str());
}

// The cases the table must show however it is printed.
TEST_F(IntrinsicStyles, EntriesThatMatter) {
  struct entry_case {
    const char* why;
    int tag;
    const char* has;  // a fragment of the list's dump
  };
  const std::vector<entry_case> cases = {
      {"bold is the integer 700, not a keyword", html::tag::T_STRONG, "font-weight: 700"},
      {"input's own width replaces the model's", html::tag::T_INPUT, "width: <min-content>"},
      {"line-through is code 4 of the decoration table", html::tag::T_DEL,
       "text-decoration-line: enum(text-decoration:4)"},
      {"underline is code 1", html::tag::T_INS, "text-decoration-line: enum(text-decoration:1)"},
      {"sub shrinks to 0.83em", html::tag::T_SUB, "font-size: 0.83em"},
      {"the body does not clip, nor grow past the window: overflow visible", html::tag::T_BODY,
       "overflow: enum(overflow:0)"},
      {"row groups name their flow", html::tag::T_TBODY, "flow: table-body"},
      {"blockquote gives margin two values at once", html::tag::T_BLOCKQUOTE, "margin: [1em 40px]0"},
  };
  for (const entry_case& c : cases) {
    SCOPED_TRACE(c.why);
    tool::handle<html::style_prop_list> l = html::tag::intrinsic_style_of(c.tag, true);
    ASSERT_TRUE(l);
    EXPECT_NE(dravin_test::dump_list(l).find(c.has), std::string::npos) << dravin_test::dump_list(l);
  }
  // A tag made at run time falls back to the inline list of tag 0.
  const html::tag_id added = html::tag::symbol_of(tool::make_slice("intrinsic-test-tag"), true);
  EXPECT_EQ(html::tag::intrinsic_style_of(added, false).ptr(), html::tag::intrinsic_style_of(0, true).ptr());
}

TEST_F(IntrinsicStyles, UnknownModelAddsNothing) {
  dravin_test::report_recorder reports;
  tool::handle<html::style_prop_list> l = new html::style_prop_list;
  html::tag::model_intrinsic_style(9, l);
  EXPECT_EQ(l->normal.size(), 0);
  EXPECT_TRUE(reports.only("false"));
}

}  // namespace
