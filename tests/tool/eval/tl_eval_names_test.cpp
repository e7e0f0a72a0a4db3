// The process-wide name table of the expression language.
#include "engine/tool/eval/tl_eval_names.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/tool/eval/eval_test_support.h"

using namespace tool::eval;
using eval_test::s16;
using eval_test::sl;

namespace {
const char16_t* const builtins[] = {u"unknown", u"length",  u"toUpper", u"toLower", u"int",  u"float",
                                    u"min",     u"max",     u"limit",   u"substr",  u"rgb",  u"rgba",
                                    u"pixels",  u"compare", u"toUrl",   u"var",     u"color"};
}

TEST(EvalNames, BuiltinsHaveFixedIds) {
  for (int i = 0; i < BUILTIN_ID_COUNT; ++i) {
    EXPECT_EQ(name_id(sl(builtins[i])), i);
    EXPECT_EQ(s16(name_of(i)), builtins[i]);
  }
  const int id = name_id(sl(u"some-new-name"));
  EXPECT_GE(id, BUILTIN_ID_COUNT);
  EXPECT_EQ(name_id(sl(u"some-new-name")), id);
  EXPECT_EQ(s16(name_of(id)), u"some-new-name");
  // Names are case-sensitive; unknown ids have no text.
  EXPECT_NE(name_id(sl(u"Length")), ID_LENGTH);
  EXPECT_EQ(s16(name_of(-1)), u"");
  EXPECT_EQ(s16(name_of(1 << 30)), u"");
}

TEST(EvalNames, HostDefaultsAnswerNotHandled) {
  struct bare : tool::object {};
  tool::handle<bare> o(new bare());
  tool::value v;
  int px = 0;
  EXPECT_FALSE(o->get_constant(sl(u"a"), v));
  EXPECT_FALSE(o->get_variable(sl(u"a"), v));
  EXPECT_FALSE(o->get_attribute(sl(u"a"), v));
  EXPECT_FALSE(o->set_attribute(sl(u"a"), v));
  EXPECT_FALSE(o->get_property(sl(u"a"), v));
  EXPECT_FALSE(o->set_property(sl(u"a"), v));
  EXPECT_FALSE(o->get_state(sl(u"a"), v));
  EXPECT_FALSE(o->set_state(sl(u"a"), v));
  EXPECT_FALSE(o->call(sl(u"a"), 0, nullptr, v));
  EXPECT_FALSE(o->length_to_pixels(tool::value(1), px));
  // Through the language: every use of a bare host fails or is undefined.
  eval_test::outcome r = eval_test::evaluate(u"x");
  EXPECT_TRUE(r.acc.is_undefined());
}

// Run in a process of its own (see CMakeLists.txt), where the table is still
// empty: eight threads that meet it at once must fill it once.
TEST(EvalNamesFresh, DISABLED_ConcurrentFirstUse) {
  constexpr int threads = 8, per_thread = 200;
  std::vector<std::map<std::u16string, int>> seen(threads);
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([t, &seen] {
      for (int i = 0; i < per_thread; ++i) {
        // Every thread interns the same names, in a different order.
        const std::u16string n =
            u"n" + std::u16string(1, char16_t(u'a' + (i * (t + 1)) % 26)) + std::u16string(1, char16_t(u'a' + i % 7));
        seen[t][n] = name_id(sl(n));
      }
    });
  for (std::thread& t : pool) t.join();
  for (int i = 0; i < BUILTIN_ID_COUNT; ++i) EXPECT_EQ(name_id(sl(builtins[i])), i);
  std::map<std::u16string, int> ids;
  std::map<int, std::u16string> names;
  for (const auto& m : seen)
    for (const auto& [n, id] : m) {
      auto [it, fresh] = ids.emplace(n, id);
      EXPECT_EQ(it->second, id);  // one id per name
      auto [jt, new_id] = names.emplace(id, n);
      EXPECT_EQ(jt->second, n);  // one name per id
      EXPECT_GE(id, BUILTIN_ID_COUNT);
    }
}
