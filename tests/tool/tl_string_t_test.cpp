/*
 * Exercises the narrow and the wide string, whose copies share one counted block until a holder
 * writes. The tests look below the text: equal get_data() pointers prove sharing, refs() counts
 * the holders and capacity() shows whether a block was reused or replaced. Empty strings share one
 * permanent block, which must never be written to. s8 and s16 copy the text out for comparison,
 * and a report_recorder catches the reports that misuse should cause.
 */
#include "engine/tool/tl_string_t.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/tool/tl_hash.h"
#include "tests/support/report_recorder.h"

namespace {

using tool::string;
using tool::ustring;

// Copies by length, not up to the first zero, so that embedded zeros show in comparisons.
std::string s8(const string& s) { return std::string(s.c_str(), size_t(s.length())); }
std::u16string s16(const ustring& s) { return std::u16string(s.c_str(), size_t(s.length())); }

template <class S> int32_t refs(const S& s) { return S::ref_count_of(s.get_data()); }
// Counts characters without the closing zero: a fresh "hello" has 5.
template <class S> uint32_t capacity(const S& s) { return s.get_data()->allocated; }

TEST(String, EveryEmptyFormHoldsTheSharedEmptyBlock) {
  // The typed variable picks the text constructor; a bare nullptr could also mean a block pointer.
  const char* null_text = nullptr;
  const string forms[] = {string(),
                          string(tool::slice<char>()),
                          string(null_text),
                          string("abc", 0u),
                          string('x', 0u),
                          string(""),
                          string(tool::make_slice("")) + tool::slice<char>()};
  for (const string& s : forms) {
    EXPECT_TRUE(s.is_empty());
    EXPECT_FALSE(s.is_defined());
    EXPECT_FALSE(bool(s));
    // The same pointer for all the forms shows that none of them allocated a block of its own.
    EXPECT_EQ(s.get_data(), string::null_data());
    ASSERT_NE(s.c_str(), nullptr);
    EXPECT_EQ(s.c_str()[0], 0);
    EXPECT_EQ(s.length(), 0);
  }
  const ustring w(static_cast<const char16_t*>(nullptr));
  EXPECT_EQ(w.get_data(), ustring::null_data());
  EXPECT_EQ(w.c_str()[0], 0);
}

TEST(String, ConstructsFromEveryForm) {
  EXPECT_EQ(s8(string("hello")), "hello");
  EXPECT_EQ(s8(string("hello", 3u)), "hel");
  EXPECT_EQ(s8(string('z', 4u)), "zzzz");
  EXPECT_EQ(s8(string(tool::make_slice("ab"), tool::make_slice("cd"))), "abcd");
  const char embedded[] = {'a', 0, 'b'};
  const string e(embedded, 3u);  // a count copies exactly, zeros included
  EXPECT_EQ(e.length(), 3);
  EXPECT_EQ(e.c_str()[3], 0);
  // The first block of a string has no spare room.
  EXPECT_EQ(capacity(string("hello")), 5u);
  EXPECT_EQ(s16(ustring(u"\u00e9t\u00e9")), u"\u00e9t\u00e9");
}

TEST(String, CopiesShareTheBlockAndWritesUnshareIt) {
  string a("hello");
  string b = a;
  EXPECT_EQ(a.get_data(), b.get_data());
  EXPECT_EQ(refs(a), 2);
  // Indexing a string that is not const takes a private copy first, since the reference handed out
  // may be written through.
  b[0] = 'j';
  EXPECT_EQ(s8(a), "hello");
  EXPECT_EQ(s8(b), "jello");
  EXPECT_NE(a.get_data(), b.get_data());
  EXPECT_EQ(refs(a), 1);
  EXPECT_EQ(capacity(b), 5u);  // the copy is exact
  // buffer() unshares too.
  string c = a;
  c.buffer()[4] = '!';
  EXPECT_EQ(s8(a), "hello");
  EXPECT_EQ(s8(c), "hell!");
  // Moving leaves the source empty and takes the block.
  string::block* blk = c.get_data();
  string d(std::move(c));
  EXPECT_TRUE(c.is_empty());
  EXPECT_EQ(d.get_data(), blk);
  c = std::move(d);
  EXPECT_EQ(c.get_data(), blk);
  EXPECT_TRUE(d.is_empty());
  // Self-assignment and assignment between sharers change nothing.
  string e = c;
  e = c;
  c = *&c;
  // The two holders are c and e; a self-assignment that released before it added would have lost
  // the block or miscounted.
  EXPECT_EQ(refs(c), 2);
  c.clear();
  EXPECT_TRUE(c.is_empty());
  EXPECT_EQ(refs(e), 1);
}

TEST(String, AssigningASliceOfItselfWorksSharedOrNot) {
  for (bool shared : {false, true}) {
    string s("abcdefg");
    string other;
    if (shared) other = s;
    // The slice points into the string's own block, so its characters must be taken before that
    // block is released or overwritten. An unshared block is shortened in place and keeps its
    // capacity of 7; a shared one is left to the other holder, and the three characters go into a
    // new block.
    s = s.chars()(2, 5);  // "cde"
    EXPECT_EQ(s8(s), "cde") << shared;
    if (shared) {
      EXPECT_EQ(s8(other), "abcdefg");
      EXPECT_EQ(capacity(s), 3u);
    } else {
      EXPECT_EQ(capacity(s), 7u);  // shortened in place
    }
    string t("xyz");
    string keep;
    if (shared) keep = t;
    t = t.chars()(1, 1);
    EXPECT_TRUE(t.is_empty()) << shared;
  }
  // A zero-terminated text and a slice from elsewhere.
  string s("abc");
  s = "longer text";
  EXPECT_EQ(s8(s), "longer text");
  s = tool::make_slice("x");
  EXPECT_EQ(s8(s), "x");
  s = tool::slice<char>();
  EXPECT_TRUE(s.is_empty());
}

TEST(String, AppendingGrowsByHalfAndKeepsAnUnsharedBlock) {
  string s("a");
  std::vector<uint32_t> caps{capacity(s)};
  for (int i = 0; i < 24; ++i) {
    s += 'b';
    if (capacity(s) != caps.back()) caps.push_back(capacity(s));
  }
  // A full block is replaced by one half again as large as the length now needed, rounded down: 2
  // gives 3, 4 gives 6, 7 gives 10, 11 gives 16 and 17 gives 25. The 24 appends thus allocate only
  // five times.
  EXPECT_EQ(caps, (std::vector<uint32_t>{1, 3, 6, 10, 16, 25}));
  EXPECT_EQ(s.length(), 25);
  // With room, the block stays.
  string t("ab");
  t += 'c';  // capacity 3 now
  string::block* b = t.get_data();
  // Shortening keeps the block and its room, so the two characters appended next fit without a new
  // one.
  t = t.chars()(0, 1);
  t += tool::make_slice("yz");
  EXPECT_EQ(t.get_data(), b);
  EXPECT_EQ(s8(t), "ayz");
  // Appending to a shared block leaves the other holder alone.
  string u = t;
  u += tool::make_slice("!");
  EXPECT_EQ(s8(t), "ayz");
  EXPECT_EQ(s8(u), "ayz!");
  // An empty slice changes nothing.
  u += tool::slice<char>();
  EXPECT_EQ(s8(u), "ayz!");
}

TEST(String, AppendingItsOwnCharactersSurvivesTheMove) {
  string s("0123456789");
  // The appended slice points into the block being replaced, which must therefore live until its
  // characters are copied. Six doublings of 10 give 640.
  for (int i = 0; i < 6; ++i) s += s.chars();  // grows into a new block each time
  EXPECT_EQ(s.length(), 640);
  EXPECT_EQ(s8(s).substr(630), "0123456789");
  ustring w(u"ab");
  ustring shared = w;
  w += w.chars()(1, 2);
  EXPECT_EQ(s16(w), u"abb");
  EXPECT_EQ(s16(shared), u"ab");
}

TEST(String, ConcatenationSharesWhereItCan) {
  const string a("left"), empty;
  // When one side is empty the result is the other string's block with one more holder, not a
  // copy.
  EXPECT_EQ((empty + a).get_data(), a.get_data());
  EXPECT_EQ((a + empty).get_data(), a.get_data());
  EXPECT_EQ((a + tool::slice<char>()).get_data(), a.get_data());
  EXPECT_EQ(s8(empty + tool::make_slice("x")), "x");
  EXPECT_EQ(s8(a + string("right")), "leftright");
  EXPECT_EQ(s8(a + tool::make_slice("-")), "left-");
}

TEST(String, IndexingCountsFromTheEndAndReportsOutside) {
  string s("abc");
  // -1 is the last character and, for three characters, -3 the first; -4 falls outside and is
  // reported.
  EXPECT_EQ(s[-1], 'c');
  EXPECT_EQ(s[-3], 'a');
  {
    dravin_test::report_recorder rec;
    char& spare = s[3];
    (void)spare;
    EXPECT_TRUE(rec.only("index >= 0 && index < size()"));
    EXPECT_EQ(rec.reports()[0].file, "engine/tool/tl_string_t");
  }
  {
    dravin_test::report_recorder rec;
    const string& cs = s;
    EXPECT_EQ(cs[-4], 0);
    EXPECT_EQ(rec.count("index >= 0 && index < size()"), 1u);
  }
  string e;
  {
    dravin_test::report_recorder rec;
    e[0] = 'x';  // lands on the spare character, never in the empty block
    EXPECT_TRUE(rec.only("index >= 0 && index < size()"));
  }
  EXPECT_TRUE(e.is_empty());
  // A write that reached the shared empty block would show up in the other empty strings, so its
  // zero is checked directly.
  EXPECT_EQ(string::null_data()->chars()[0], 0);
  tool::spare_element<char>() = 0;
}

TEST(String, AllocateFollowsItsRules) {
  string s("abcdef");
  // allocate() returns true when the string can hold the length asked for; the block and its
  // capacity of 6 stay.
  EXPECT_TRUE(s.allocate(3, false));  // shortens in place
  EXPECT_EQ(s8(s), "abc");
  EXPECT_EQ(capacity(s), 6u);
  // The text gets longer without new characters being supplied, so only the first three and the
  // closing zero are checked, not what lies at 3 and 4.
  EXPECT_TRUE(s.resize(5));  // room: the old characters before 5 stay
  EXPECT_EQ(s.c_str()[5], 0);
  EXPECT_EQ(std::string(s.c_str(), 3), "abc");
  // A length of 0 empties the string and answers false, so false does not always mean that memory
  // ran out.
  EXPECT_FALSE(s.allocate(0, true));
  EXPECT_TRUE(s.is_empty());
  // Growing a shared string copies what it can; a shorter copy is reported.
  string a("hello world");
  string b = a;
  {
    dravin_test::report_recorder rec;
    // The block is shared, so b gets a new one of five characters; the eleven old ones do not fit,
    // and the copy is cut and reported.
    EXPECT_TRUE(b.resize(5));
    EXPECT_TRUE(rec.only("n >= src.length"));
  }
  EXPECT_EQ(s8(b), "hello");
  EXPECT_EQ(s8(a), "hello world");
  EXPECT_TRUE(b.resize(7));
  EXPECT_EQ(std::string(b.c_str(), 5), "hello");
  // A length beyond the limit fails and leaves the string alone.
  EXPECT_FALSE(a.allocate(0x80000000u, true));
  EXPECT_EQ(s8(a), "hello world");
}

TEST(String, ReplaceStopsAtAZeroAndCounts) {
  const char raw[] = {'a', 'b', 'a', 0, 'a'};
  string s(raw, 5u);
  string shared = s;
  // The scan ends at the embedded zero: two replacements are counted and the 'a' behind it stays.
  // The other holder keeps the old text.
  EXPECT_EQ(s.replace('a', 'x'), 2);
  EXPECT_EQ(s8(s), std::string("xbx\0a", 5));
  EXPECT_EQ(s8(shared), std::string("aba\0a", 5));
  string e;
  EXPECT_EQ(e.replace('a', 'b'), 0);
}

TEST(String, CaseChangesInPlace) {
  string s("MiXeD \xC3\x89");
  string other = s;
  EXPECT_EQ(s8(s.to_lower()), "mixed \xC3\x89");  // bytes, ASCII letters only
  // This string shared its block with s before the line above; the full upper-case result shows
  // that it was not touched by that change.
  EXPECT_EQ(s8(other.to_upper()), "MIXED \xC3\x89");
  EXPECT_EQ(s8(string("MiXeD \xC3\x89")), "MiXeD \xC3\x89");
  // Each unit is replaced by exactly one, as a change in place requires: U+0130 becomes a plain
  // "i", without a combining dot.
  ustring w(u"\u00c0B\u0130\u03a3x");
  EXPECT_EQ(s16(w.to_lower()), u"\u00e0bi\u03c3x");
}

TEST(String, ComparesByBlockThenCharacters) {
  string a("same"), b("same"), c("Same");
  string a2 = a;
  EXPECT_TRUE(a == a2);
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a == c);
  EXPECT_TRUE(a == tool::make_slice("same"));
  EXPECT_TRUE(a == "same");
  char buf[] = "same";
  EXPECT_TRUE(a == static_cast<const char*>(buf));  // characters, not addresses
  EXPECT_TRUE(string() == "");
  EXPECT_TRUE(ustring(u"x") == u"x");
  // value_or() gives its argument only when the string is empty.
  EXPECT_EQ(s8(string().value_or(a)), "same");
  EXPECT_EQ(string("mine").value_or(a).get_data() != a.get_data(), true);
}

TEST(String, HashesLikeTheElfHash) {
  // Computes the expected hash independently: each character is added after a shift by four bits,
  // and whatever reaches the top four bits is folded back into bits 4 to 7 and then cleared. The
  // result stays below 2 to the power 28. The characters are signed so that negative bytes can be
  // passed.
  auto elf = [](const std::vector<int32_t>& cs) {
    uint32_t h = 0;
    for (int32_t c : cs) {
      h = (h << 4) + uint32_t(c);
      const uint32_t g = h & 0xF0000000u;
      if (g) h ^= g >> 24;
      h &= ~g;
    }
    return h;
  };
  // Sixteen characters shift by far more than 28 bits in all, so the folding step is certain to be
  // used.
  EXPECT_EQ(string("abcdefghijklmnop").hash(),
            elf({'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p'}));
  EXPECT_EQ(string("\xC3\xA9").hash(), elf({-61, -87}));  // narrow bytes are signed
  EXPECT_EQ(ustring(u"\u00e9\u4e2d").hash(), elf({0xE9, 0x4E2D}));
  const char raw[] = {'a', 0, 'b'};
  // Hashing stops at the first zero, so texts that differ only after it share a hash value.
  EXPECT_EQ(string(raw, 3u).hash(), string("a").hash());
  // Strings as hash-table keys.
  tool::hash_table<ustring, int> table(7);
  table[ustring(u"one")] = 1;
  table[ustring(u"two")] = 2;
  // With false the lookup does not add a missing key: "two" has index 1 as the second key entered,
  // and an absent key gives -1.
  EXPECT_EQ(table.get_index(ustring(u"two"), false), 1);
  EXPECT_EQ(table.get_index(ustring(u"three"), false), -1);
}

TEST(String, WildcardMatching) {
  EXPECT_TRUE(string("picture.png").like("*.png"));
  EXPECT_FALSE(string("picture.png").like("*.jpg"));
  // match_pos() gives the position of the match, so 0 means found at the start and -1 not found.
  EXPECT_EQ(string("a1").match_pos("a#"), 0);
  EXPECT_EQ(string("ab").match_pos("a#"), -1);
  EXPECT_TRUE(ustring(u"\u00e9t\u00e9").like(u"?t*"));
}

TEST(String, ConvertsBetweenWidthsAsUtf8) {
  const char* text = "na\xC3\xAFve \xE4\xB8\xAD \xF0\x9F\x98\x80";
  const ustring w(text);
  EXPECT_EQ(s16(w), u"na\u00efve \u4e2d \U0001F600");
  // Counts UTF-16 units: eight characters of one unit each and the emoji as a surrogate pair.
  EXPECT_EQ(w.length(), 10);
  const string back(w);
  EXPECT_EQ(s8(back), text);
  string n;
  n = w;
  EXPECT_EQ(s8(n), text);
  ustring u;
  u = "plain";
  EXPECT_EQ(s16(u), u"plain");
  u = tool::make_slice("x\xC3\xA9");
  EXPECT_EQ(s16(u), u"x\u00e9");
  u = string();
  EXPECT_TRUE(u.is_empty());
  // A byte-order mark is a character here, and survives the round trip.
  EXPECT_EQ(s16(ustring("\xEF\xBB\xBF"
                        "a")),
            u"\ufeffa");
  EXPECT_EQ(s8(string(ustring("\xEF\xBB\xBF"
                              "a"))),
            "\xEF\xBB\xBF"
            "a");
  // The narrow string's bytes.
  const tool::slice<unsigned char> bytes = back;
  EXPECT_EQ(bytes.length, uint32_t(back.length()));
  EXPECT_EQ(bytes[1], 'a');
}

TEST(String, BlocksPassBetweenHolders) {
  ustring s(u"secret");
  ustring::block* b = s.get_data();
  // A holder that is no string object has to add and release its reference by hand, each exactly
  // once.
  ustring::add_ref(b);  // a second holder, as a value keeps one
  {
    ustring again(b);
    // The three holders are s, the reference added by hand and the string built from the block,
    // which adds its own and drops it at the end of the scope.
    EXPECT_EQ(refs(s), 3);
    EXPECT_EQ(s16(again), u"secret");
  }
  s.clear();
  EXPECT_EQ(ustring::ref_count_of(b), 1);
  ustring::release(b, true);  // the last holder wipes and frees
  // The shared empty block and a null pointer go through the same calls, so a holder need not
  // treat them apart.
  ustring::add_ref(ustring::null_data());
  ustring::release(ustring::null_data(), false);
  ustring::release(nullptr, false);
  EXPECT_EQ(ustring(static_cast<ustring::block*>(nullptr)).get_data(), ustring::null_data());
  tool::string x("x"), y("y");
  swap(x, y);
  EXPECT_EQ(s8(x), "y");
}

TEST(String, CopiesLiveAndDieOnManyThreads) {
  const string shared("shared text");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&shared] {
      for (int i = 0; i < 20000; ++i) {
        string copy = shared;
        string other = copy;
        // The length is checked while other threads add and drop holders; a block freed too early
        // could show here.
        if (other.length() != 11) std::abort();
      }
    });
  }
  for (auto& t : threads) t.join();
  // Every copy is gone after the joins. A lost update of the count would leave another number than
  // 1.
  EXPECT_EQ(refs(shared), 1);
}

TEST(String, FormatsThroughTheEngineFormatter) {
  EXPECT_EQ(s8(string::format("%d-%s-%5.2f", 42, "x", 2.5)), "42-x- 2.50");
  // In a wide format %s takes wide text and %S narrow text, which is read as UTF-8: the bytes C3
  // A9 become one unit.
  EXPECT_EQ(s16(ustring::format(u"%s=%S", u"w", "n\xC3\xA9")), u"w=n\u00e9");
  EXPECT_TRUE(string::format("%ws").is_empty());
}

}  // namespace
