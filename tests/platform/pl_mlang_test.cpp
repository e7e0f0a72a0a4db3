// Font linking: the code-page sets of characters against Python's codecs
// (computed once and written into the table), the runs of text one set
// writes, the pages' scripts, and the families of a script against
// fontconfig's own listing (fc-list).
#include "platform/mlang/pl_mlang.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "platform/base/pl_text.h"

namespace {

// Asks one IMLangFontLink2 object about characters, runs of text, code pages and scripts, and
// compares the answers with tables or with what fc-list prints. SetUp registers the class, creates
// the object and keeps one interface pointer in link, which the tests call through and TearDown
// releases. The helpers wrap the calls that need seeded outputs or two passes: pages_of returns a
// set of code-page bits, and families returns the names of a script's fonts, to be held against
// those from fc_list.
class FontLink : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registration comes first, so that CoCreateInstance has a class to find.
    platform::register_multi_language_class();
    void* ml = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_CMultiLanguage, nullptr, CLSCTX_ALL, IMultiLanguage::iid, &ml), S_OK);
    ASSERT_EQ(static_cast<IMultiLanguage*>(ml)->QueryInterface(IMLangFontLink2::iid, reinterpret_cast<void**>(&link)),
              S_OK);
    // QueryInterface took a reference of its own for link, so dropping the first one leaves the
    // object alive until TearDown.
    static_cast<IMultiLanguage*>(ml)->Release();
  }
  void TearDown() override {
    // googletest runs TearDown even when an ASSERT ended SetUp early, and link is still null then.
    if (link) link->Release();
  }
  DWORD pages_of(const std::u16string& s, DWORD priority = 0, LONG* taken = nullptr) {
    // Neither seed is an answer the tables expect, so a call that returns S_OK without writing its
    // outputs still fails the comparison.
    DWORD set = 0xDEAD;
    LONG n = -1;
    EXPECT_EQ(link->GetStrCodePages(s.data(), LONG(s.size()), priority, &set, &n), S_OK);
    if (taken) *taken = n;
    return set;
  }
  // The first family name of each font fontconfig lists for the pattern.
  static std::set<std::string> fc_list(const char* pattern) {
    std::set<std::string> out;
    // The single quotes keep the shell from reading the pattern, so a pattern must not contain one
    // itself.
    const std::string cmd = std::string("fc-list '") + pattern + "' family 2>/dev/null";
    FILE* f = popen(cmd.c_str(), "r");
    // No pipe gives an empty set, and so does a missing fc-list, since the shell then prints
    // nothing. The caller takes an empty Hebrew set as a reason to skip.
    if (!f) return out;
    char line[512];
    while (fgets(line, sizeof line, f)) {
      std::string s(line);
      // A font with several names is printed as "Name,Other name", and the cut at the first comma
      // or line end keeps "Name". Fonts that share a family fall together in the set.
      s = s.substr(0, s.find_first_of(",\n"));
      if (!s.empty()) out.insert(s);
    }
    pclose(f);
    return out;
  }
  std::set<std::string> families(SCRIPT_ID sid, DWORD flags) {
    UINT count = 0;
    EXPECT_EQ(link->GetScriptFontInfo(sid, flags, &count, nullptr), S_OK);
    // One record more than counted: a second call that finds more fonts than the first shows up as
    // filled != count, and data() is not null even when the count is zero, so the call cannot be
    // mistaken for another count query.
    std::vector<SCRIPTFONTINFO> fonts(count + 1);
    UINT filled = count + 1;
    EXPECT_EQ(link->GetScriptFontInfo(sid, flags, &filled, fonts.data()), S_OK);
    EXPECT_EQ(filled, count) << "the count alone agrees with the records filled";
    std::set<std::string> out;
    for (UINT i = 0; i < filled; ++i) {
      // A script id is a bit position in the record's set: the record must carry the bit of the
      // script asked for and no other.
      EXPECT_EQ(fonts[i].scripts, SCRIPT_IDS(1) << sid);
      EXPECT_EQ(fonts[i].wszFont[MAX_MIMEFACE_NAME - 1], 0) << "terminated inside the record";
      out.insert(platform::to_utf8(fonts[i].wszFont));
    }
    return out;
  }
  IMLangFontLink2* link = nullptr;
};

// Python: for each page, ch.encode(page).decode(page) == ch. One known
// difference: Python's cp950 carries the ETEN additions (kana, Cyrillic),
// glibc's does not, so those rows drop FS_CHINESETRAD.
constexpr DWORD eten = FS_CHINESETRAD;

TEST_F(FontLink, CodePageSetsOfCharacters) {
  // The sets are FS_ bits joined together. The row for U+0416 expects 0x3e0004 without
  // FS_CHINESETRAD (0x100000), which is 0x2e0004: Cyrillic and four East Asian pages. The last row
  // is half of a surrogate pair standing alone, which no page writes.
  const struct {
    char16_t ch;
    DWORD set;
  } rows[] = {
      {u'A', 0x3f01ff},
      {u'\u00e9', 0x401d3},
      {u'\u0151', FS_LATIN2},
      {u'\u0416', 0x3e0004 & ~eten},
      {u'\u03b1', 0x3e0008},
      {u'\u05d0', FS_HEBREW},
      {u'\u0634', FS_ARABIC},
      {u'\u0e01', FS_THAI},
      {u'\u3042', 0x3e0000 & ~eten},
      {u'\u4e2d', 0x3e0000},
      {u'\ud55c', FS_WANSUNG | FS_JOHAB},
      {u'\u20ab', FS_VIETNAMESE},
      {u'\u00a0', 0x101ff},
      {char16_t(0xD83D), 0},
  };
  for (const auto& r : rows) EXPECT_EQ(pages_of(std::u16string(1, r.ch)), r.set) << std::hex << unsigned(r.ch);
}

TEST_F(FontLink, RunsThatOneSetWrites) {
  // The answer is the intersection of the characters' sets for as long as it stays usable. U+0416
  // (0x2e0004) and U+03B1 (0x3e0008) share 0x2e0000, so both are taken; with FS_CYRILLIC as
  // priority the second would clear bit 4, so the run ends after one.
  const struct {
    const char16_t* text;
    DWORD priority;
    DWORD set;
    LONG taken;
    const char* why;
  } rows[] = {
      {u"A\u00e9", 0, 0x401d3, 2, "the sets narrow"},
      {u"\u0416\u03b1", 0, 0x3e0000 & ~eten, 2, "only the East Asian pages write both"},
      {u"\u0416\u03b1", FS_CYRILLIC, 0x3e0004 & ~eten, 1, "the priority page would be lost"},
      {u"\u05d0\u0634", 0, FS_HEBREW, 1, "no page writes both"},
      {u"\U0001F600", 0, 0, 1, "a surrogate pair: no legacy page"},
  };
  for (const auto& r : rows) {
    LONG taken = 0;
    EXPECT_EQ(pages_of(r.text, r.priority, &taken), r.set) << r.why;
    EXPECT_EQ(taken, r.taken) << r.why;
  }
  DWORD set = 1;
  // Zero length and a null text are both refused, here with no place for the count either.
  EXPECT_EQ(link->GetStrCodePages(u"A", 0, 0, &set, nullptr), E_INVALIDARG);
  EXPECT_EQ(link->GetStrCodePages(nullptr, 1, 0, &set, nullptr), E_INVALIDARG);
}

TEST_F(FontLink, PagesAndScripts) {
  const struct {
    UINT page;
    HRESULT hr;
    DWORD set;
    SCRIPT_ID sid;
  } rows[] = {
      {1252, S_OK, FS_LATIN1, sidLatin},  {1251, S_OK, FS_CYRILLIC, sidCyrillic}, {1255, S_OK, FS_HEBREW, sidHebrew},
      {874, S_OK, FS_THAI, sidThai},      {932, S_OK, FS_JISJAPAN, sidKana},      {936, S_OK, FS_CHINESESIMP, sidHan},
      {949, S_OK, FS_WANSUNG, sidHangul}, {65001, E_FAIL, 0, sidDefault},         {0, E_FAIL, 0, sidDefault},
      {0x3e0000, E_FAIL, 0, sidDefault},
  };
  for (const auto& r : rows) {
    // The seeds differ from the expected answers, so the E_FAIL rows prove that a refused page
    // still writes an empty set and sidDefault. The last row passes a set of page bits where a
    // page number belongs.
    DWORD set = 7;
    SCRIPT_ID sid = 99;
    EXPECT_EQ(link->CodePageToCodePages(r.page, &set), r.hr) << r.page;
    EXPECT_EQ(set, r.set) << r.page;
    EXPECT_EQ(link->CodePageToScriptID(r.page, &sid), r.hr) << r.page;
    EXPECT_EQ(sid, r.sid) << r.page;
  }
}

TEST_F(FontLink, FamiliesOfAScriptAsFontconfigListsThem) {
  const std::set<std::string> hebrew = fc_list(":lang=he"), mono = fc_list(":spacing=mono");
  if (hebrew.empty()) GTEST_SKIP() << "fc-list lists no font for Hebrew";
  const std::set<std::string> proportional = families(sidHebrew, SCRIPTCONTF_PROPORTIONAL_FONT);
  const std::set<std::string> fixed = families(sidHebrew, SCRIPTCONTF_FIXED_FONT);
  EXPECT_FALSE(proportional.empty());
  for (const std::string& f : proportional) EXPECT_TRUE(hebrew.count(f)) << f;
  for (const std::string& f : fixed) {
    EXPECT_TRUE(hebrew.count(f)) << f;
    EXPECT_TRUE(mono.count(f)) << f << " is listed as fixed-pitch";
  }
  for (const std::string& f : hebrew) {
    // A name needs room for its closing zero in the record, so longer ones are not demanded.
    // size() counts UTF-8 bytes, which are never fewer than the UTF-16 units stored, so the limit
    // errs towards leaving a name out.
    if (f.size() < size_t(MAX_MIMEFACE_NAME)) {
      EXPECT_TRUE(proportional.count(f) || fixed.count(f)) << f << " is missing";
    }
  }
  // The default script takes every family.
  EXPECT_GE(families(sidDefault, SCRIPTCONTF_PROPORTIONAL_FONT).size(), proportional.size());
  // The second record is zeroed and lies outside the room given, so a write past the first would
  // show in it.
  SCRIPTFONTINFO one[2] = {};
  UINT room = 1;
  EXPECT_EQ(link->GetScriptFontInfo(sidHebrew, SCRIPTCONTF_PROPORTIONAL_FONT, &room, one), S_OK);
  EXPECT_EQ(room, 1u);
  EXPECT_EQ(one[1].wszFont[0], 0) << "nothing beyond the room given";
  EXPECT_EQ(link->GetScriptFontInfo(sidHebrew, 0, nullptr, one), E_INVALIDARG);
}

}  // namespace
