// Spell checking with the system's en_US dictionary.
#include "engine/tool/tl_spell_checker.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// One callback of check(), copied into standard types so that it outlives the call and whole lists
// can be compared with ==.
struct error {
  int action;
  uint32_t start, length;
  std::u16string replacement;
  bool operator==(const error& o) const {
    return action == o.action && start == o.start && length == o.length && replacement == o.replacement;
  }
};

// Runs check() and gathers its callbacks in order; clean receives its return value. The lambda
// fills a local vector by reference, so this relies on the callbacks being made before check()
// returns.
std::vector<error> errors_of(tool::spell_checker* c, const std::u16string& text, bool& clean) {
  std::vector<error> out;
  clean = c->check(tool::ustring(text.c_str()),
                   [&](tool::SPELL_CORRECTIVE_ACTION a, uint32_t s, uint32_t n, const tool::ustring& r) {
                     out.push_back({int(a), s, n, std::u16string(r.c_str(), size_t(r.length()))});
                   });
  return out;
}

class SpellChecker : public ::testing::Test {
 protected:
  // A missing dictionary skips the test, since that is a matter of the machine. Once the file is
  // there, a missing factory or checker is a failure. Either way the test body does not run, so
  // the bodies can use both handles unchecked.
  void SetUp() override {
    if (::access("/usr/share/hunspell/en_US.dic", R_OK) != 0) GTEST_SKIP() << "the en_US dictionary is not installed";
    factory = tool::system_spell_checker_factory();
    ASSERT_TRUE(factory);
    checker = factory->create(tool::ustring(u"en-US"));
    ASSERT_TRUE(checker);
  }
  tool::handle<tool::spell_checker_factory> factory;
  tool::handle<tool::spell_checker> checker;
};

}  // namespace

TEST_F(SpellChecker, ReportsMisspelledWordsInTextOrderInUtf16Units) {
  // The emoji before the words takes two UTF-16 units.
  const std::u16string text = u"\U0001F600 Thiss is a tesst.";
  bool clean = true;
  const std::vector<error> errors = errors_of(checker, text, clean);
  EXPECT_FALSE(clean);
  const std::vector<error> expected = {
      {tool::CORRECTIVE_ACTION_GET_SUGGESTIONS, uint32_t(text.find(u"Thiss")), 5, u""},
      {tool::CORRECTIVE_ACTION_GET_SUGGESTIONS, uint32_t(text.find(u"tesst")), 5, u""},
  };
  EXPECT_EQ(errors, expected);
  // Two units for the emoji and one for the space; counting code points would give 2.
  EXPECT_EQ(expected[0].start, 3u);
}

TEST_F(SpellChecker, CleanTextsReportNothing) {
  // Empty text, correct words, numbers, punctuation and symbols.
  for (const std::u16string& text :
       {std::u16string(), std::u16string(u"Hello, world! 1234 don't \u20ac5 \U0001F600")}) {
    bool clean = false;
    EXPECT_TRUE(errors_of(checker, text, clean).empty());
    EXPECT_TRUE(clean);
  }
}

TEST_F(SpellChecker, SuggestsCorrections) {
  const tool::array<tool::ustring> s = checker->suggest(tool::ustring(u"helo"));
  bool hello = false;
  // Only the presence of "hello" is asked for, as the rest of the list and its order depend on the
  // installed dictionary.
  for (const tool::ustring& w : s) hello |= w == u"hello";
  EXPECT_TRUE(hello);
}

TEST_F(SpellChecker, LanguagesWithoutADictionaryGiveNoChecker) {
  // Unknown languages, and tags that are no names of dictionary files.
  for (const char16_t* tag : {u"xx-YY", u"", u"../hunspell/en_US", u"en_US/../en_US", u"en US"})
    EXPECT_FALSE(factory->create(tool::ustring(tag))) << std::u16string(tag).size();
  // The tag's separator may be either; each call makes a checker of its own.
  tool::handle<tool::spell_checker> other = factory->create(tool::ustring(u"en_US"));
  ASSERT_TRUE(other);
  // Compares the addresses of the objects, so a factory that handed out one cached checker would
  // fail.
  EXPECT_NE(other.ptr(), checker.ptr());
}

TEST_F(SpellChecker, TagsAreCaseBlind) {
  // The document's "lang" arrives lower-cased; the dictionary's name is not.
  for (const char16_t* tag : {u"en-us", u"EN-US", u"en-Us", u"En_us"}) {
    tool::handle<tool::spell_checker> c = factory->create(tool::ustring(tag));
    ASSERT_TRUE(c) << std::u16string(tag).size();
    // A misspelled word must be refused, which shows that the checker has a working dictionary
    // behind it. No callback is given, as only the answer matters.
    EXPECT_FALSE(c->check(tool::ustring(u"teh"), nullptr));
  }
  EXPECT_FALSE(factory->create(tool::ustring(u"xx-yy")));
}
