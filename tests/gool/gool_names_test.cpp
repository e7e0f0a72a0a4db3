#include "engine/gool/gool_names.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/support/report_recorder.h"

namespace {

using gool::symbol;
using gool::symbol_name;
using gool::symbol_of;

std::string name_of(symbol s) { return symbol_name(s).c_str(); }

// The table is process-wide and only grows, so its whole life is one test:
// nothing else in this program interns names.
TEST(NameTable, InternsFoldsCaseAndReadsBack) {
  {
    // An empty table has no first name.
    dravin_test::report_recorder rec;
    EXPECT_EQ(name_of(symbol()), "");
    EXPECT_TRUE(rec.only("0"));
  }

  const symbol title = symbol_of("Title");
  EXPECT_EQ(title.id(), 0);
  EXPECT_EQ(symbol_of("TITLE"), title);
  EXPECT_EQ(symbol_of("title"), title);
  EXPECT_EQ(name_of(title), "Title");  // the first spelling stays

  const symbol width = symbol_of(tool::string("width"));
  EXPECT_EQ(width.id(), 1);
  EXPECT_EQ(symbol_of("WiDtH"), width);
  EXPECT_EQ(symbol("width"), width);
  EXPECT_EQ(symbol_of("Title").id(), 0);  // re-interning never changes an id
  EXPECT_EQ(name_of(width), "width");
  EXPECT_EQ(symbol(1), width);

  // Names that share a prefix, and the empty name, are names of their own.
  EXPECT_EQ(symbol_of("widths").id(), 2);
  EXPECT_EQ(symbol_of("wid").id(), 3);
  EXPECT_EQ(symbol_of("").id(), 4);
  EXPECT_EQ(name_of(symbol(2)), "widths");
  EXPECT_EQ(name_of(symbol(3)), "wid");
  EXPECT_EQ(name_of(symbol(4)), "");
  EXPECT_EQ(symbol_of("widtH"), width);

  // Undefined, special and out-of-table ids read as the first name.
  EXPECT_EQ(name_of(symbol()), "Title");
  EXPECT_EQ(name_of(symbol(-2)), "Title");
  EXPECT_EQ(name_of(symbol(5)), "Title");  // the number of names
  EXPECT_EQ(name_of(symbol(-7)), "Title");
  EXPECT_FALSE(symbol().is_defined());

  // Slices must be zero-terminated just past their end.
  {
    dravin_test::report_recorder rec;
    const char text[] = "height";
    EXPECT_EQ(symbol_of(tool::slice<char>(text, 6u)).id(), 5);
    EXPECT_EQ(rec.size(), 0u);
    const char longer[] = "heightX";
    EXPECT_EQ(symbol_of(tool::slice<char>(longer, 6u)).id(), 5);
    EXPECT_TRUE(rec.only("name.start[name.length] == 0"));
    EXPECT_EQ(rec.reports()[0].file, "engine/gool/gool_names");
    const char other[] = "colorful";
    EXPECT_EQ(name_of(symbol_of(tool::slice<char>(other, 5u))), "color");
  }

  // Many threads interning the same names agree on their ids.
  {
    std::vector<std::string> names;
    for (int i = 0; i < 200; ++i) names.push_back("attr-" + std::to_string(i * 7919));
    std::vector<std::vector<int>> ids(4, std::vector<int>(200, -1));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < 200; ++i) {
          const int k = (t % 2) ? 199 - i : i;  // half the threads go backwards
          ids[t][k] = symbol_of(names[k].c_str()).id();
          (void)symbol_name(symbol(ids[t][k]));
        }
      });
    }
    for (auto& th : threads) th.join();
    for (int t = 1; t < 4; ++t) EXPECT_EQ(ids[t], ids[0]);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(name_of(symbol(ids[0][i])), names[i]);
  }

  // Names asked again are answered from what the thread remembers: more
  // names than it remembers, asked in turns, keep their own ids; names that
  // differ past the longest remembered length or only in case are told apart
  // or joined as the table does.
  {
    std::vector<std::string> names;
    std::vector<int> first;
    for (int i = 0; i < 300; ++i) {
      names.push_back("k" + std::to_string(i));
      first.push_back(symbol_of(names.back().c_str()).id());
    }
    for (int round = 0; round < 3; ++round)
      for (int i = 0; i < 300; ++i) {
        const int k = round == 1 ? 299 - i : (i * 37) % 300;
        EXPECT_EQ(symbol_of(names[k].c_str()).id(), first[k]) << names[k];
      }
    for (int i = 0; i < 300; ++i) EXPECT_EQ(name_of(symbol(first[i])), names[i]);

    const std::string stem(26, 'q');
    const int shorter = symbol_of(stem.c_str()).id();
    const int longer = symbol_of((stem + "q").c_str()).id();
    const int longest = symbol_of((stem + "qq").c_str()).id();
    EXPECT_NE(shorter, longer);
    EXPECT_NE(longer, longest);
    EXPECT_EQ(symbol_of((stem + "q").c_str()).id(), longer);
    EXPECT_EQ(symbol_of(stem.c_str()).id(), shorter);
    EXPECT_EQ(name_of(symbol(longest)), stem + "qq");

    const int mixed = symbol_of("Data-K").id();
    EXPECT_EQ(symbol_of("data-k").id(), mixed);
    EXPECT_EQ(symbol_of("Data-K").id(), mixed);
    EXPECT_EQ(name_of(symbol(mixed)), "Data-K");

    // Another thread, which remembers nothing yet, gets the same ids.
    std::vector<int> seen(300, -1);
    std::thread other([&] {
      for (int i = 0; i < 300; ++i) seen[i] = symbol_of(names[i].c_str()).id();
    });
    other.join();
    EXPECT_EQ(seen, first);
  }

  // The tree's 16-bit links bound it; a name that no longer fits gives the
  // undefined symbol and the table stays usable.
  {
    int last = -1;
    std::string name;
    for (int i = 0; i < 2000; ++i) {
      name = "zz" + std::to_string(i) + std::string(100, char('a' + i % 26));
      last = symbol_of(name.c_str()).id();
      if (last < 0) break;
    }
    EXPECT_EQ(last, -1);
    EXPECT_EQ(symbol_of("TITLE").id(), 0);
    EXPECT_EQ(name_of(symbol(last)), "Title");
  }
}

TEST(NameTable, GraphicsBackendCodes) {
  struct row {
    const char* name;
    int code;
  };
  const row rows[] = {
      {"raster", 1},    {"software", 1}, {"direct2d-warp", 2}, {"direct2d", 3}, {"opengl", 5},
      {"vulkan", 5},    {"metal", 7},    {"gpu", 9},           {"Direct2D", 0}, {"GPU", 0},
      {"direct2d-", 0}, {"", 0},         {"gpu ", 0},          {"skia", 0},
  };
  for (const row& r : rows) EXPECT_EQ(gool::graphics_backend_code(tool::make_slice(r.name)), r.code) << r.name;
}

}  // namespace
