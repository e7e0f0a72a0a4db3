/*
 * Exercises the growable array and the ring and inline buffers through one fixture, which compares
 * the number of live item objects before and after each test. Small helpers turn strings into
 * arrays and arrays back into strings, so many cases read as a start text, an operation and an
 * expected text. Calls that break a precondition run under a report_recorder, and the tests check
 * both the recorded condition and the state the array is left in. Some tests also read the block
 * behind the array to pin down capacity, sharing and reference counts.
 */
#include "engine/tool/tl_array.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/report_recorder.h"

namespace {

// An element type with a destructor, counting its live instances, and long
// enough to own heap memory (so a read of a freed element shows under ASan).
struct item {
  // Each constructor adds one and the destructor takes one away, while assignment leaves the count
  // alone. Declaring a copy constructor suppresses the implicit move, so moving an item copies it
  // and is counted as well.
  static int live;
  std::string s;
  item() : s() { ++live; }
  // The 40 dots follow the text, and name() gets the text back by cutting at the first dot: "a" is
  // stored as 41 characters and read as "a". A text with a dot of its own would come back
  // shortened.
  item(const char* t) : s(std::string(t) + std::string(40, '.')) { ++live; }
  item(const item& o) : s(o.s) { ++live; }
  item& operator=(const item& o) = default;
  ~item() { --live; }
  bool operator==(const item& o) const { return s == o.s; }
  std::string name() const { return s.substr(0, s.find('.')); }
};
int item::live = 0;

// The type of a[i] is decayed first because indexing a const array may give a const reference,
// which would never compare equal to plain item.
template <class A> std::string names(const A& a) {
  std::string r;
  for (int i = 0; i < a.size(); ++i) {
    if constexpr (std::is_same_v<std::decay_t<decltype(a[i])>, item>)
      r += a[i].name();
    else
      r += char(a[i]);
  }
  return r;
}
// Pushes letter by letter, so the capacity follows the growth steps: "ab" fills a block of 2,
// "abc" one of 3 and "abcd" one of 4. The tests that need a full array depend on this.
tool::array<item> items(const char* letters) {
  tool::array<item> a;
  for (const char* p = letters; *p; ++p) {
    char t[2] = {*p, 0};
    a.push(item(t));
  }
  return a;
}
tool::array<char> chars(const char* letters) {
  tool::array<char> a;
  a.push(letters, uint32_t(std::strlen(letters)));
  return a;
}

// A tree node holds an array of its own (incomplete) type.
struct tree_node {
  tool::array<tree_node> kids;
  int v = 0;
};

class ArrayTest : public ::testing::Test {
 protected:
  // The spare element is one more live item, built once and kept to the end.
  void SetUp() override {
    (void)tool::spare_element<item>();
    // Read after the spare exists; otherwise a test that touched it first would seem to leak one
    // item.
    baseline_ = item::live;
  }
  // Runs once the test body's locals are gone, so a count above the baseline means a leak and one
  // below it a double destruction.
  void TearDown() override { EXPECT_EQ(item::live, baseline_) << "elements leaked or destroyed twice"; }
  int baseline_ = 0;
};

TEST_F(ArrayTest, EmptyArrayAndCapacityGrowth) {
  tool::array<int> a;
  EXPECT_EQ(a.size(), 0);
  EXPECT_EQ(a.head(), nullptr);
  EXPECT_EQ(a.end(), nullptr);
  EXPECT_EQ(tool::slice<int>(a).start, nullptr);
  a.size(0);
  EXPECT_EQ(a.get_block(), nullptr);

  // Records each new capacity once. The first push allocates 2 places, then each step is the old
  // capacity times 3 / 2, rounded down: 9 gives 13, 13 gives 19, 19 gives 28. The 28th push fills
  // the last block exactly.
  std::vector<uint32_t> caps;
  for (int i = 0; i < 28; ++i) {
    a.push(i);
    uint32_t cap = a.get_block()->allocated;
    if (caps.empty() || caps.back() != cap) caps.push_back(cap);
  }
  EXPECT_EQ(caps, (std::vector<uint32_t>{2, 3, 4, 6, 9, 13, 19, 28}));
  for (int i = 0; i < 28; ++i) EXPECT_EQ(a[i], i);

  tool::array<int> five;
  // A direct request above the growth step is met exactly, so 5 from empty allocates 5, while a
  // request for 1 still gets the minimum of 2.
  five.size(5);
  EXPECT_EQ(five.get_block()->allocated, 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(five[i], 0);
  tool::array<int> one;
  one.size(1);
  EXPECT_EQ(one.get_block()->allocated, 2u);
  tool::array<char> c2;
  c2.size(3);
  c2.size(4);  // 3 * 3 / 2 = 4
  EXPECT_EQ(c2.get_block()->allocated, 4u);

  // Emptying keeps the block for reuse, whether by clear() or by a negative size, which counts as
  // zero.
  auto* blk = a.get_block();
  a.clear();
  EXPECT_EQ(a.size(), 0);
  EXPECT_EQ(a.get_block(), blk);
  a.push(7);
  EXPECT_EQ(a.get_block(), blk);
  a.size(-3);
  EXPECT_EQ(a.size(), 0);
  EXPECT_EQ(a.get_block(), blk);

  tool::array<tree_node> tree;
  tree.size(2);
  tree[1].kids.size(3);
  tree[1].kids[2].v = 5;
  EXPECT_EQ(tree[1].kids[2].v, 5);
}

TEST_F(ArrayTest, GrowthReinitialisesPlacesAfterShrinking) {
  tool::array<int> a;
  a.size(4);
  // The nines would show through if growing again only moved the size without writing the places.
  for (int i = 0; i < 4; ++i) a[i] = 9;
  a.size(1);
  a.size(4);  // within the capacity: the places come back as zeros
  EXPECT_EQ(a[1], 0);
  EXPECT_EQ(a[3], 0);
  tool::array<item> b = items("abc");
  b.size(1);
  // Shrinking destroys the dropped elements at once rather than when the block goes, so only "a"
  // is alive here.
  EXPECT_EQ(item::live, baseline_ + 1);
  b.size(3);
  EXPECT_EQ(b[2].s, "");
}

TEST_F(ArrayTest, AccessOutOfRangeReportsAndYieldsTheSpare) {
  tool::array<int> a;
  a.push(1);
  a.push(2);
  {
    dravin_test::report_recorder rec;
    // The write goes to the spare element instead of the array, which is why size and contents are
    // unchanged below.
    a[2] = 99;
    a[-1] = 98;
    // The recorder keeps the source text of the failed condition. The mutable and const operators
    // word theirs differently, so rewording a check in the header breaks these strings.
    EXPECT_EQ(rec.count("index >= 0 && index < sz"), 2u);
    EXPECT_EQ(rec.reports()[0].file, "engine/tool/tl_array");
    EXPECT_EQ(a.size(), 2);
    EXPECT_EQ(a[0], 1);
    EXPECT_EQ(a[1], 2);
    EXPECT_EQ(&a[5], &tool::spare_element<int>());
    // Out-of-range writes landed in this shared object, and ca[2] below expects to read zero.
    tool::spare_element<int>() = 0;
  }
  {
    const tool::array<int>& ca = a;
    dravin_test::report_recorder rec;
    EXPECT_EQ(ca[2], 0);
    EXPECT_TRUE(rec.only("index >= 0 && index < size()"));
  }
  {
    tool::array<item> empty;
    const tool::array<item>& ce = empty;
    dravin_test::report_recorder rec;
    EXPECT_EQ(&empty.first(), &tool::spare_element<item>());
    EXPECT_EQ(&empty.last(), &tool::spare_element<item>());
    EXPECT_EQ(rec.count("size() > 0"), 2u);
    rec.clear();
    EXPECT_EQ(&ce.first(), &tool::spare_element<item>());
    EXPECT_TRUE(rec.only("false"));
    rec.clear();
    EXPECT_EQ(&ce.last(), &tool::spare_element<item>());
    EXPECT_TRUE(rec.only("size() > 0"));
    // The overload with a fallback returns it for an empty array, and ignores it when there is a
    // last element, as the check on b shows.
    EXPECT_EQ(empty.last(item("fb")).name(), "fb");
  }
  tool::array<item> b = items("xy");
  EXPECT_EQ(b.first().name(), "x");
  EXPECT_EQ(b.last().name(), "y");
  EXPECT_EQ(b.last(item("fb")).name(), "y");
}

TEST_F(ArrayTest, PopForms) {
  tool::array<item> a = items("abcd");
  EXPECT_EQ(a.pop().name(), "d");
  item out;
  // This form hands the element out by reference and tells success by its result. On an empty
  // array it leaves the target alone, so out is still "c" at the later check.
  EXPECT_TRUE(a.pop(out));
  EXPECT_EQ(out.name(), "c");
  EXPECT_EQ(a.pop_front().name(), "a");
  EXPECT_EQ(names(a), "b");

  tool::array<item> e;
  dravin_test::report_recorder rec;
  EXPECT_EQ(e.pop().s, "");
  EXPECT_FALSE(e.pop(out));
  EXPECT_EQ(e.pop_front().s, "");
  EXPECT_EQ(rec.count("size() > 0"), 3u);
  EXPECT_EQ(out.name(), "c");

  // Popping too many reports and empties the array, a negative count reports and changes nothing,
  // and popping exactly the size is valid and silent.
  struct {
    const char* start;
    int n;
    const char* out;
    bool report;
  } cases[] = {
      {"abcd", 2, "ab", false},   {"abcd", 9, "", true},  {"abcd", -1, "abcd", true},
      {"abcd", 0, "abcd", false}, {"abcd", 4, "", false}, {"", 1, "", true},
  };
  for (auto& c : cases) {
    tool::array<char> ch = chars(c.start);
    rec.clear();
    ch.pop(c.n);
    EXPECT_EQ(names(ch), c.out) << c.start << " pop " << c.n;
    EXPECT_EQ(rec.count("n >= 0 && n <= size()"), c.report ? 1u : 0u) << c.start << " pop " << c.n;
  }
}

TEST_F(ArrayTest, RemoveTable) {
  tool::array<item> a = items("abcd");
  EXPECT_EQ(a.remove(1).name(), "b");
  EXPECT_EQ(names(a), "acd");

  dravin_test::report_recorder rec;
  const char* single = "index >= 0 && index < size()";
  // The range form has its own condition. From "abcd", (1, 10) fails it because 11 > 4, yet still
  // removes everything from place 1 on; a start outside the array reports and removes nothing.
  // Counts of 0 and -1 at a valid index pass the condition and do nothing.
  const char* range = "index >= 0 && ((index + count) <= length())";
  struct {
    int index, count;
    const char* out;
    const char* report;
  } cases[] = {
      {1, 10, "a", range},    {1, 2, "ad", nullptr},   {0, 4, "", nullptr},
      {3, 1, "abc", nullptr}, {-1, 2, "abcd", range},  {9, 1, "abcd", range},
      {4, 1, "abcd", range},  {2, 0, "abcd", nullptr}, {1, -1, "abcd", nullptr},
  };
  for (auto& c : cases) {
    tool::array<item> b = items("abcd");
    rec.clear();
    b.remove(c.index, c.count);
    EXPECT_EQ(names(b), c.out) << c.index << "," << c.count;
    EXPECT_EQ(rec.size(), c.report ? 1u : 0u) << c.index << "," << c.count;
    if (c.report) {
      EXPECT_TRUE(rec.only(c.report));
    }
  }
  // 4 is the first index past the end of "abcd". Both bad indexes give back an empty item and
  // leave the array whole.
  for (int bad : {-1, 4}) {
    tool::array<item> b = items("abcd");
    rec.clear();
    EXPECT_EQ(b.remove(bad).s, "");
    EXPECT_TRUE(rec.only(single));
    EXPECT_EQ(names(b), "abcd");
  }
}

TEST_F(ArrayTest, InsertTable) {
  const item xy[2] = {item("x"), item("y")};
  // The index is clamped to 0..size, so -5 inserts at the front and 10 appends. None of these rows
  // is an error.
  struct {
    int index;
    const char* out;
  } cases[] = {
      {1, "axybc"}, {0, "xyabc"}, {-5, "xyabc"}, {3, "abcxy"}, {10, "abcxy"},
  };
  for (auto& c : cases) {
    tool::array<item> a = items("abc");
    a.insert(c.index, xy, 2);
    EXPECT_EQ(names(a), c.out) << c.index;
  }
  tool::array<item> a = items("abc");
  // The result is the index really used: -2 becomes 0, and 99 becomes 5 because the array holds
  // five elements by then.
  EXPECT_EQ(a.insert(1, item("q")), 1);
  EXPECT_EQ(names(a), "aqbc");
  EXPECT_EQ(a.insert(-2, item("f")), 0);
  EXPECT_EQ(a.insert(99, item("z")), 5);
  EXPECT_EQ(names(a), "faqbcz");
  a.insert(2, item("k"), 3);
  EXPECT_EQ(names(a), "fakkkqbcz");
  a.insert(50, item("e"), 2);
  EXPECT_EQ(names(a), "fakkkqbczee");
  {
    dravin_test::report_recorder rec;
    // A zero count is reported by the pointer form but silently accepted by the form that repeats
    // one value.
    a.insert(1, xy, 0);
    EXPECT_TRUE(rec.only("count > 0"));
    rec.clear();
    a.insert(1, item("n"), 0);
    EXPECT_EQ(rec.size(), 0u);
    EXPECT_EQ(names(a), "fakkkqbczee");
  }
  a.insert(3, tool::slice<item>(xy));
  EXPECT_EQ(names(a), "fakxykkqbczee");
}

TEST_F(ArrayTest, AddingFromTheArrayItselfIsSafe) {
  // Each case grows the array past its capacity while reading the source
  // from the array's own elements: the old block must outlive the read.
  {
    tool::array<item> a = items("ab");  // capacity 2, full
    a.push(a[0]);
    EXPECT_EQ(names(a), "aba");
    a.push(a[2]);  // capacity 3, full again
    EXPECT_EQ(names(a), "abaa");
  }
  {
    tool::array<item> a = items("abc");
    a.size(3);
    // The array must be exactly full here, or the push would stay in its block and the case would
    // prove nothing.
    ASSERT_EQ(a.get_block()->allocated, 3u);
    a.push(a.head(), 3);
    EXPECT_EQ(names(a), "abcabc");
    a.push(tool::slice<item>(a));
    EXPECT_EQ(names(a), "abcabcabcabc");
  }
  {
    tool::array<item> a = items("abc");
    // The value used to fill the new places is a reference into the block being replaced.
    a.size(5, a[1]);
    EXPECT_EQ(names(a), "abcbb");
    a.push(a[4], 3);
    EXPECT_EQ(names(a), "abcbbbbb");
  }
  {
    // Growing inserts of the array's own elements, and non-growing ones
    // whose source the shift moves.
    tool::array<item> a = items("abcd");
    ASSERT_EQ(a.get_block()->allocated, 4u);
    a.insert(1, a[3]);
    EXPECT_EQ(names(a), "adbcd");
    // Room for 20 keeps the next inserts in the same block, where shifting moves their source
    // instead. In "adbcd", a[2] is "b"; inserting at 0 moves it to place 3, and the copy must
    // still be "b".
    a.reserve(20);
    a.insert(0, a[2]);
    EXPECT_EQ(names(a), "badbcd");
    a.insert(1, a.head() + 2, 3);
    EXPECT_EQ(names(a), "bdbcadbcd");
    a.insert(2, a[8], 2);
    EXPECT_EQ(names(a), "bdddbcadbcd");
  }
  {
    tool::array<item> a = items("abcd");
    a.insert(2, a.head(), 4);  // growth, and the source straddles the insertion point
    EXPECT_EQ(names(a), "ababcdcd");
  }
  {
    tool::array<int> a;
    a.push(1);
    a.push(2);
    // Repeats the check with a plain type: 1, 2 fills the block of 2, the third push grows it to
    // 3, and pushing all three again gives 1, 2, 2, 1, 2, 2.
    a.push(a[1]);
    a.push(a.head(), 3);
    EXPECT_EQ(a, (tool::array<int>(tool::slice<int>(std::vector<int>{1, 2, 2, 1, 2, 2}.data(), 6))));
  }
  {
    // Assignment of a slice of its own elements.
    tool::array<item> a = items("abcde");
    // The end of a slice is exclusive, so (1, 3) is places 1 and 2. The source lies in the array
    // being overwritten and must be read before its elements go.
    a = a(1, 3);
    EXPECT_EQ(names(a), "bc");
    tool::array<item> b = items("abc");
    b = tool::slice<item>(b);
    EXPECT_EQ(names(b), "abc");
    b = b;
    EXPECT_EQ(names(b), "abc");
  }
}

TEST_F(ArrayTest, FillReserveAndSlices) {
  tool::array<char> a = chars("abcdef");
  // Both ends are clamped to the array and the end is exclusive: (-2, 3) fills places 0 to 2, (4,
  // 100) fills 4 and 5, and the reversed range (5, 2) fills none.
  a.fill(-2, 3, 'z');
  EXPECT_EQ(names(a), "zzzdef");
  a.fill(4, 100, 'y');
  EXPECT_EQ(names(a), "zzzdyy");
  a.fill(5, 2, 'q');
  EXPECT_EQ(names(a), "zzzdyy");

  tool::array<item> r = items("ab");
  r.reserve(50);
  EXPECT_EQ(names(r), "ab");
  EXPECT_EQ(r.get_block()->allocated, 50u);
  r.reserve(1);
  EXPECT_EQ(names(r), "ab");

  tool::array<char> b = chars("hello");
  EXPECT_EQ(std::string(b(1, 3).start, 2), "el");
  tool::slice<char> s = b;
  EXPECT_EQ(s.length, 5u);
  // target() gives a writable view, so filling it changes the array itself.
  b.target().fill('w');
  EXPECT_EQ(names(b), "wwwww");
  tool::array<char> c(tool::make_slice("xyz"));
  EXPECT_EQ(names(c), "xyz");
  c = tool::make_slice("pq");
  EXPECT_EQ(names(c), "pq");
  c = tool::slice<char>();
  EXPECT_EQ(c.size(), 0);
  // An integer argument is a size, not a first element. The two values appended next therefore
  // land in places 3 and 4.
  tool::array<int> n(3);
  EXPECT_EQ(n.size(), 3);
  (n << 5) << 6;
  EXPECT_EQ(n[4], 6);
}

TEST_F(ArrayTest, CopiesAreIndependentSharedBlocksAreNot) {
  tool::array<item> a = items("abc");
  tool::array<item> b = a;
  b[0] = item("z");
  EXPECT_EQ(names(a), "abc");
  EXPECT_EQ(names(b), "zbc");
  tool::array<item> m = std::move(b);
  EXPECT_EQ(b.get_block(), nullptr);
  EXPECT_EQ(names(m), "zbc");
  m.swap(a);
  EXPECT_EQ(names(m), "abc");
  EXPECT_EQ(names(a), "zbc");

  // Two holders of one block see each other's writes...
  tool::array<char> bytes = chars("1234");
  tool::array<char> holder;
  holder.share(bytes);
  EXPECT_EQ(int(bytes.get_block()->ref_count), 2);
  holder[0] = 'X';
  EXPECT_EQ(bytes[0], 'X');
  holder.share(bytes);  // its own block again: nothing changes
  EXPECT_EQ(int(bytes.get_block()->ref_count), 2);
  {
    // Building an array from a block pointer takes a reference of its own and gives it back at the
    // end of the scope; the count of 1 further down depends on that.
    tool::array<char> over(bytes.get_block());
    EXPECT_EQ(int(bytes.get_block()->ref_count), 3);
  }
  // ...until one of them grows beyond the capacity.
  auto* old = bytes.get_block();
  // Four characters do not fit behind the four already there, so holder moves to a new block and
  // drops its reference. The "X" written while sharing stays visible in both.
  holder.push("5678", 4);
  EXPECT_NE(holder.get_block(), old);
  EXPECT_EQ(bytes.get_block(), old);
  EXPECT_EQ(int(old->ref_count), 1);
  EXPECT_EQ(names(bytes), "X234");
  EXPECT_EQ(names(holder), "X2345678");

  // The reference taken by hand brings the count to 2, the assignment drops it to 1, and release()
  // gives up the last one, so raw must not be used after it. Both functions accept null.
  tool::array<char>::block* raw = bytes.get_block();
  tool::array<char>::add_ref(raw);
  bytes = tool::array<char>();  // the raw holder keeps the block
  EXPECT_EQ(raw->size, 4u);
  tool::array<char>::release(raw);
  tool::array<char>::add_ref(nullptr);
  tool::array<char>::release(nullptr);
}

TEST_F(ArrayTest, FailedGrowthKeepsTheArray) {
  tool::array<uint64_t> a;
  a.push(1);
  dravin_test::report_recorder rec;
  // 0x20000000 elements of 8 bytes make 2^32 bytes, one more than 32 bits can hold. The array must
  // keep its old size and contents.
  a.size(0x20000000);  // 4 GiB of elements: over the block limit
  EXPECT_TRUE(rec.only("d"));
  EXPECT_EQ(a.size(), 1);
  EXPECT_EQ(a[0], 1u);
  rec.clear();
  tool::array<char> c = chars("ab");
  volatile uint32_t huge = 0xFFFFFFFFu;  // opaque, so no bounds warning on the copy never reached
  // In 32 bits, 2 + 0xFFFFFFFF wraps to 1, which would look as if it fitted the capacity. The
  // count must be refused before anything is read from the one-letter source.
  c.push("x", huge);
  EXPECT_TRUE(rec.only("d"));
  EXPECT_EQ(names(c), "ab");
  rec.clear();
  // Here the sum does not wrap, but 2 + 0x7FFFFFFF is beyond the largest int.
  c.push('z', 0x7FFFFFFF);
  EXPECT_TRUE(rec.only("d"));
  EXPECT_EQ(names(c), "ab");
}

TEST_F(ArrayTest, SearchAndCompare) {
  tool::array<int> a;
  for (int i = 0; i < 20; ++i) a.push(i * 3);
  EXPECT_EQ(a.get_index(57), 19);
  EXPECT_EQ(a.get_index(21), 7);
  EXPECT_EQ(a.get_index(58), -1);
  // A predicate gives the first match: place 13 holds 39 and place 14 holds 42.
  EXPECT_EQ(a.get_index([](const int& v) { return v > 40; }), 14);
  EXPECT_EQ(a.get_index([](const int& v) { return v < 0; }), -1);
  EXPECT_EQ(tool::array<int>().get_index(0), -1);

  tool::array<char> x = chars("abc"), y = chars("abc"), z = chars("abd");
  EXPECT_TRUE(x == y);
  EXPECT_TRUE(x != z);
  EXPECT_TRUE(x != chars("ab"));

  // Hash: seed = size, then each element's hash mixed in order.
  tool::array<int> h;
  h.push(1);
  h.push(2);
  // Starting from the size means an empty array hashes to 0, as the last check expects.
  uint32_t seed = 2;
  seed = tool::hash_combine(seed, tool::hash_uint32(1));
  seed = tool::hash_combine(seed, tool::hash_uint32(2));
  EXPECT_EQ(h.hash(), seed);
  EXPECT_EQ(tool::array<int>().hash(), 0u);
}

tool::array<int> path(const std::vector<int>& v) {
  tool::array<int> a;
  for (int x : v) a.push(x);
  return a;
}

// The first differing place decides. If one path is the start of the other, the next value of the
// longer one decides: {1} is below {1, 2} but above {1, -1}.
TEST_F(ArrayTest, OrderingOfIndexPaths) {
  struct {
    std::vector<int> l, r;
    bool gt, ge;
  } cases[] = {
      {{1, 2}, {1, 1}, true, true}, {{1}, {1, 2}, false, false},  {{1}, {1, -1}, true, true},
      {{1, 3}, {1}, true, true},    {{1, -3}, {1}, false, false}, {{1, 2}, {1, 2}, false, true},
      {{0, 9}, {1}, false, false},  {{2}, {1, 5}, true, true},
  };
  for (auto& c : cases) {
    tool::array<int> l = path(c.l), r = path(c.r);
    EXPECT_EQ(l > r, c.gt);
    EXPECT_EQ(l >= r, c.ge);
    EXPECT_EQ(l < r, !c.ge);
    EXPECT_EQ(l <= r, !c.gt);
  }
  dravin_test::report_recorder rec;
  // Comparing with an empty path is reported but still answered, the non-empty side being greater.
  EXPECT_TRUE(path({1}) > tool::array<int>());
  EXPECT_TRUE(rec.only("size() && rs.size()"));
}

struct node : tool::resource {
  explicit node(int v) : v(v) {}
  int v;
};

TEST_F(ArrayTest, HandleArraysSearchByObjectAndWalkSafely) {
  tool::array<tool::handle<node>> a;
  // The array's handles are the only owners of these two nodes, so the raw pointers stay valid
  // just as long as the array holds them.
  node* n1 = new node(1);
  node* n2 = new node(2);
  a.push(n1);
  a.push(n2);
  tool::handle<node> keep(new node(3));
  EXPECT_EQ(a.get_index(n2), 1);
  EXPECT_EQ(a.get_index(keep.ptr()), -1);
  // The temporary handle adds a reference and drops it again, so the count is back to 1 on the
  // next line.
  EXPECT_EQ(a.get_index(tool::handle<node>(n1)), 0);
  EXPECT_EQ(int(n1->_ref_cntr), 1);

  // The callback grows the array (a new block) and removes from it; the
  // walk goes on over the block it holds.
  int seen = 0;
  bool found = a.any([&](const tool::handle<node>& h) {
    ++seen;
    if (h->v == 1) {
      for (int i = 0; i < 10; ++i) a.push(keep);
    }
    return h->v == 3;
  });
  EXPECT_FALSE(found);  // the walk saw only the two elements of the old block
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(a.size(), 12);
  EXPECT_TRUE(a.any([](const tool::handle<node>& h) { return h->v == 3; }));
  EXPECT_FALSE(tool::array<tool::handle<node>>().any([](const tool::handle<node>&) { return true; }));

  // A removal through the callback is seen by the walk.
  tool::array<tool::handle<node>> b;
  b.push(new node(10));
  b.push(new node(11));
  b.push(new node(12));
  seen = 0;
  b.any([&](const tool::handle<node>& h) {
    ++seen;
    // This removal stays in the block being walked, so the walk must read the size again at each
    // step instead of keeping the first one.
    if (h->v == 10) b.remove(1);
    return false;
  });
  EXPECT_EQ(seen, 2);  // 10, then 12 moved into place 1
  // One reference is keep itself and ten are the copies the callback pushed into a.
  EXPECT_EQ(int(keep->_ref_cntr), 11);
}

TEST_F(ArrayTest, RingBuffer) {
  tool::ring_buffer<item> r(3);
  r.push(item("a"));
  r.push(item("b"));
  EXPECT_FALSE(r._full);
  r.push(item("c"));
  EXPECT_TRUE(r._full);
  EXPECT_EQ(r[0].name(), "a");
  // A push into a full ring replaces the oldest element and leaves the size at 3. Indexes count
  // from the oldest, not from the start of the storage.
  r.push(item("d"));
  EXPECT_EQ(r._size, 3);
  EXPECT_EQ(r[0].name(), "b");  // the oldest, after wrapping
  EXPECT_EQ(r[1].name(), "c");
  EXPECT_EQ(r[2].name(), "d");
  EXPECT_EQ(r.pop().name(), "b");
  EXPECT_FALSE(r._full);
  EXPECT_EQ(r[0].name(), "c");
  EXPECT_EQ(r[1].name(), "d");
  EXPECT_EQ(r.pop().name(), "c");
  EXPECT_EQ(r.pop().name(), "d");
  {
    dravin_test::report_recorder rec;
    EXPECT_EQ(r.pop().s, "");
    EXPECT_TRUE(rec.only("_size > 0"));
  }
  // Four pushes and three pops have left the ring empty but not at its first place, so this checks
  // that indexing follows the moved start.
  r.push(item("e"));
  r.push(item("f"));
  EXPECT_EQ(r[0].name(), "e");
  EXPECT_EQ(r[1].name(), "f");
  r.clear();
  EXPECT_EQ(r._size, 0);
  r.push(item("g"));
  EXPECT_EQ(r.pop().name(), "g");

  // A ring without places stores nothing: push gives back 0 rather than the 5 passed in.
  tool::ring_buffer<int> zero(0);
  EXPECT_EQ(zero.push(5), 0);
  dravin_test::report_recorder rec;
  EXPECT_EQ(zero.pop(), 0);
  EXPECT_TRUE(rec.saw("super::size()"));
  rec.clear();
  tool::ring_buffer<int> small(2);
  small.push(1);
  EXPECT_EQ(small[5], 0);  // beyond the places: reported, never read out of bounds
  EXPECT_TRUE(rec.only("index >= 0 && index < sz"));
}

TEST_F(ArrayTest, InlineBufferSwitchesStorage) {
  tool::inline_buffer<int, 64> buf(64);
  // Compares addresses as integers, because ordering pointers into different objects has no
  // specified result in C++.
  auto inside = [&buf](const int* p) {
    auto a = reinterpret_cast<uintptr_t>(p), lo = reinterpret_cast<uintptr_t>(&buf);
    return a >= lo && a < lo + sizeof(buf);
  };
  EXPECT_EQ(buf.size(), 64u);
  EXPECT_TRUE(inside(buf.head()));
  buf[63] = 7;
  // One element more than the 64 inline places moves the buffer to heap storage; shrinking to 10
  // brings it back inside the object.
  buf.size(65);
  EXPECT_EQ(buf.size(), 65u);
  EXPECT_FALSE(inside(buf.head()));
  int* heap = buf.head();
  buf.view()[64] = 3;
  buf.size(10);
  EXPECT_TRUE(inside(buf.head()));
  EXPECT_EQ(buf.size(), 10u);
  buf.size(65);
  EXPECT_EQ(buf.head(), heap);  // the heap array kept its block
  tool::slice<int> s = buf;
  EXPECT_EQ(s.length, 65u);
  // With item as the element type, the fixture's live count also checks that the inline elements
  // are destroyed.
  tool::inline_buffer<item, 4> ib(2);
  ib[1] = item("q");
  EXPECT_EQ(ib[1].name(), "q");
}

}  // namespace
