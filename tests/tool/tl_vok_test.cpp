/*
 * Tests the archive class from both ends: pack_items and pack_folder produce bytes, and a second
 * tool::vok built over those bytes answers lookups. The damage tests pack a good archive first and
 * then overwrite single little-endian fields at computed offsets, which ties them to the layout
 * that the golden test spells out byte by byte. Errors that are reported rather than returned are
 * counted by a report_recorder, constructed before the call under test. Small helpers turn slices
 * and strings into standard containers that compare by content.
 */
#include "engine/tool/tl_vok.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "engine/tool/tl_endian.h"
#include "engine/tool/tl_lzf.h"
#include "engine/tool/tl_ternary_tree.h"
#include "engine/tool/tl_ustring.h"
#include "tests/support/report_recorder.h"
#include "tests/tool/archive_test_support.h"

namespace {

using bytes = std::vector<uint8_t>;
using tool::ustring;

// The result owns its UTF-16 units, so it stays usable after the temporary ustring w is gone.
std::u16string U(const std::string& s) {
  std::u16string r;
  tool::ustring w = tool::utf8_to_ustring(tool::make_slice(s.c_str()));
  return std::u16string(w.c_str(), size_t(w.length()));
}
// Copies the slice, so that results compare by content. A failed lookup and an item without bytes
// both come out as an empty vector.
bytes B(tool::slice<uint8_t> s) { return bytes(s.start, s.start + s.length); }
bytes S(const std::string& s) { return bytes(s.begin(), s.end()); }

// Packs (name, bytes) pairs through pack_items into one byte vector.
bytes pack(const std::vector<std::pair<std::string, bytes>>& items, tool::vok* into = nullptr) {
  tool::vok local{tool::slice<uint8_t>()};
  tool::vok& v = into ? *into : local;
  size_t next = 0;
  bytes out;
  // The first callback hands over one item per call until it returns false. The second receives
  // the archive piece by piece and returns how many bytes it took; the packer derives the item
  // offsets from these numbers, so a writer has to append and report the same length.
  v.pack_items(
      [&](ustring& name, tool::array<uint8_t>& data) {
        if (next == items.size()) return false;
        name = tool::utf8_to_ustring(tool::make_slice(items[next].first.c_str()));
        data = tool::slice<uint8_t>(items[next].second.data(), uint32_t(items[next].second.size()));
        ++next;
        return true;
      },
      [&](tool::slice<uint8_t> piece) {
        out.insert(out.end(), piece.start, piece.start + piece.length);
        return piece.length;
      });
  return out;
}

// The string from U lives until the end of the full expression, long enough for get to read the
// path and for B to copy the bytes.
bytes get(tool::vok& v, const std::string& path) { return B(v.get(U(path).c_str())); }

// Item numbers start at 1, which leaves 0 free to mean not found. Case is ignored for non-ASCII
// letters too, so ÄBC is found as äbc. Prefixes and extensions of a key, such as main.ht and
// main.htmx, must miss.
TEST(TernaryTree, FindAndInsert) {
  tool::ternary_tree<char16_t, int> t;
  EXPECT_EQ(t.insert(u"main.htm"), 1u);
  EXPECT_EQ(t.insert(u"main.css"), 2u);
  EXPECT_EQ(t.insert(u"Main.HTM"), 1u);  // equal after lower-casing: the same item
  EXPECT_EQ(t.insert(u"ÄBC"), 3u);
  EXPECT_EQ(t.items.size(), 3);
  struct row {
    const char16_t* key;
    uint32_t want;
  } rows[] = {{u"main.htm", 1}, {u"MAIN.css", 2}, {u"main", 0},      {u"main.htmx", 0},
              {u"main.ht", 0},  {u"äbc", 3},      {u"/main.htm", 0}, {u"", 0}};
  for (const row& r : rows) EXPECT_EQ(t.find(r.key), r.want);
  // Every link points to a node created later.
  for (int i = 0; i < t.nodes.size(); ++i) {
    // In lo and hi, 0xFFFF stands for no link. eq is a link only while split is nonzero; on a
    // terminal node, whose split is 0, it carries the item number, so comparing it with i would
    // mean nothing there.
    const auto& n = t.nodes[i];
    for (uint16_t l : {n.lo, n.hi}) EXPECT_TRUE(l == 0xFFFF || l > i);
    if (n.split) {
      EXPECT_GT(n.eq, i);
    }
  }
  // After three distinct inserts the valid numbers are 1 to 3, so 0 and 4 lie just outside on
  // either side.
  dravin_test::report_recorder rec;
  t.get_item(0);
  t.get_item(4);
  EXPECT_EQ(rec.count("0"), 2u);
}

// Fixes the byte layout: magic, node count N at byte 4, N nodes of 8 bytes, item count M, M
// records of 12 bytes, then the data. With N = 2 and M = 1 the data starts at 4 + 4 + 16 + 4 + 12
// = 40. A node is four 16-bit little-endian values: character, lo, eq and hi. The patch positions
// in the damage tests follow from this.
TEST(Vok, GoldenOneItemArchive) {
  const bytes a = pack({{"a", S("x")}});
  const bytes want = {'V', 'o', 'k',  0,                                   //
                      2,   0,   0,    0,                                   // N
                      'a', 0,   0xFF, 0xFF, 1, 0, 0xFF, 0xFF,              // node 0
                      0,   0,   0xFF, 0xFF, 1, 0, 0xFF, 0xFF,              // node 1: terminal, item 1
                      1,   0,   0,    0,                                   // M
                      40,  0,   0,    0,    1, 0, 0,    0,    0, 0, 0, 0,  // offset 40, size 1, stored
                      'x'};
  EXPECT_EQ(a, want);
  tool::vok v(tool::slice<uint8_t>(a.data(), uint32_t(a.size())));
  EXPECT_TRUE(v.is_valid());
  // The stored key is the lower-case a, so the path is folded on lookup. #0 reaches the same item
  // by its zero-based position, while the terminal node stores the one-based number 1.
  EXPECT_EQ(get(v, "A"), S("x"));
  EXPECT_EQ(get(v, "#0"), S("x"));
}

TEST(Vok, LookupRules) {
  const bytes text = archive_test::text_bytes(5000, 3);
  // The order of this list fixes the positions used by the # paths: 0 is index.htm, 2 is Logo.PNG
  // and 4 is the empty item, so 5 is the first position out of range.
  const bytes a = pack({{"index.htm", S("<html>")},
                        {"images\\logo.png", archive_test::text_bytes(3000, 1)},
                        {"Logo.PNG", text},
                        {"#1x", S("hash")},
                        {"empty", {}}});
  tool::vok v(tool::slice<uint8_t>(a.data(), uint32_t(a.size())));
  ASSERT_TRUE(v.is_valid());
  // A ".png" item stays stored, "Logo.PNG" is compressed.
  EXPECT_EQ(v.index.items[1].value.unpacked_size, 0u);
  // unpacked_size doubles as the compression flag: 0 means the bytes are stored as they are,
  // another value is the length after decompression.
  EXPECT_EQ(v.index.items[2].value.unpacked_size, 5000u);
  // A # path counts as an index only if a number follows and nothing comes after it; a blank
  // before the number is accepted. 4294967296 is 2^32 and would turn into index 0 if cut to 32
  // bits, which would wrongly return the bytes of index.htm.
  struct row {
    const char* path;
    bytes want;
  } rows[] = {
      {"index.htm", S("<html>")},
      {"Index.HTM", S("<html>")},
      {"images/logo.png", archive_test::text_bytes(3000, 1)},
      {"IMAGES/LOGO.PNG", archive_test::text_bytes(3000, 1)},
      {"logo.png", text},
      {"#0", S("<html>")},
      {"# 2", text},
      {"#1x", S("hash")},   // not an index: looked up as a name
      {"#2 ", {}},          // trailing text: a name, not packed
      {"#5", {}},           // index out of range
      {"#4294967296", {}},  // beyond 32 bits
      {"#", {}},
      {"index", {}},
      {"index.htmx", {}},
      {"/index.htm", {}},
      {"./index.htm", {}},
      {"empty", {}},
      {"", {}},
  };
  for (const row& r : rows) EXPECT_EQ(get(v, r.path), r.want) << r.path;
  EXPECT_TRUE(v.get(nullptr).length == 0);
  EXPECT_TRUE(v.get_item(-1).length == 0);
  EXPECT_TRUE(v.get_item(5).length == 0);
}

// Decompression waits for the first get, and the result stays in the item's cache slot. The slot
// belongs to the item and not to the spelling of the path, so the lookup in upper case must return
// the same start pointer.
TEST(Vok, CompressedItemsDecompressOnce) {
  const bytes text = archive_test::text_bytes(20000, 8);
  const bytes a = pack({{"t.txt", text}});
  tool::vok v(tool::slice<uint8_t>(a.data(), uint32_t(a.size())));
  ASSERT_GT(v.index.items[0].value.unpacked_size, 0u);
  EXPECT_EQ(v.cache[0].size(), 0);
  const tool::slice<uint8_t> first = v.get(u"t.txt");
  EXPECT_EQ(B(first), text);
  const tool::slice<uint8_t> second = v.get(u"T.TXT");
  EXPECT_EQ(first.start, second.start);  // the cached bytes, not decoded again
  EXPECT_EQ(first.start, v.cache[0].head());
}

TEST(Vok, CaseEqualNamesShareOneItem) {
  const bytes a = pack({{"Readme.txt", S("first")}, {"README.TXT", S("second")}, {"b", S("b")}});
  tool::vok v(tool::slice<uint8_t>(a.data(), uint32_t(a.size())));
  // Three pairs give two items: the later spelling takes over item 1, whose record then points to
  // its bytes.
  EXPECT_EQ(v.index.items.size(), 2);
  EXPECT_EQ(get(v, "readme.txt"), S("second"));
  // The earlier bytes stay in the data area, unreferenced, before the later.
  const std::string all(a.begin(), a.end());
  EXPECT_LT(all.find("first"), all.find("second"));
  // The search for b starts at the position of second, because the letter also occurs earlier as a
  // key character in the node table.
  EXPECT_LT(all.find("second"), all.find("b", all.find("second")));
}

TEST(Vok, EmptyAndNonArchives) {
  // An empty collection: magic, N = 0, M = 0.
  const bytes empty = pack({});
  EXPECT_EQ(empty, (bytes{'V', 'o', 'k', 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  tool::vok e(tool::slice<uint8_t>(empty.data(), uint32_t(empty.size())));
  // These 12 bytes are well formed, yet an archive without items counts as not valid, so a reader
  // turns down what packing an empty set produces.
  EXPECT_FALSE(e.is_valid());
  // Only an empty item: valid, but its bytes are empty.
  const bytes only = pack({{"nothing", {}}});
  tool::vok o(tool::slice<uint8_t>(only.data(), uint32_t(only.size())));
  EXPECT_TRUE(o.is_valid());
  EXPECT_TRUE(get(o, "nothing").empty());
  // An empty item still gets a record, with size 0. get alone cannot tell it from an unknown name;
  // the index can.
  EXPECT_EQ(o.index.items[0].value.size, 0u);
  // The magic's zero byte counts.
  bytes bad = pack({{"a", S("x")}});
  bad[3] = '!';
  tool::vok b(tool::slice<uint8_t>(bad.data(), uint32_t(bad.size())));
  EXPECT_FALSE(b.is_valid());
  EXPECT_TRUE(get(b, "a").empty());
  for (size_t n : {0, 3, 4, 7}) {
    tool::vok t(tool::slice<uint8_t>(bad.data(), uint32_t(n)));
    EXPECT_FALSE(t.is_valid());
  }
}

// Hostile or damaged archives fail fast, without large allocations (a
// request for gigabytes would stop the sanitizer build).
TEST(Vok, HostileArchives) {
  const bytes good = pack({{"ab", S("hello")}, {"ac", S("world")}});
  auto open = [](const bytes& a) {
    tool::vok v(tool::slice<uint8_t>(a.data(), uint32_t(a.size())));
    return v.is_valid();
  };
  ASSERT_TRUE(open(good));

  bytes n_huge = good;
  tool::put_le32(n_huge.data() + 4, 0xFFFFFFF0u);
  EXPECT_FALSE(open(n_huge));
  // The item count sits behind the nodes, at 8 + 8 * n, and the records begin 4 bytes later. n is
  // read from the undamaged archive because it depends on how the names share their leading
  // characters.
  const uint32_t n = tool::get_le32(good.data() + 4);
  bytes m_huge = good;
  tool::put_le32(m_huge.data() + 8 + 8 * n, 0xFFFFFFFFu);
  EXPECT_FALSE(open(m_huge));
  bytes m_one_more = good;
  // Behind the item count 34 bytes remain: two records of 12 and the 10 bytes of hello and world.
  // 34 / 12 is 2, so the patched count is 4, which would need 48 bytes.
  tool::put_le32(m_one_more.data() + 8 + 8 * n, 2 + uint32_t((good.size() - 12 - 8 * n) / 12));
  EXPECT_FALSE(open(m_one_more));
  // Cut inside the item records.
  EXPECT_FALSE(open(bytes(good.begin(), good.begin() + 12 + 8 * n + 5)));

  // Links back to the node itself or to an earlier node (a cycle).
  for (int field : {2, 4, 6}) {
    // Patches node 1, where bytes 2, 4 and 6 are lo, eq and hi. lo and hi are pointed at node 1
    // itself, eq at node 0. Links that only lead forward are what makes every lookup end.
    bytes cyclic = good;
    tool::put_le16(cyclic.data() + 8 + 8 * 1 + field, field == 4 ? 0 : 1);
    EXPECT_FALSE(open(cyclic)) << field;
  }
  // A link beyond the nodes is "no node": lookups through it fail.
  bytes beyond = good;
  // Byte 4 of node 0 is its eq link; 0x7000 is 28,672, far past this small table. Unlike a
  // backward link, this does not make the archive invalid.
  tool::put_le16(beyond.data() + 8 + 4, 0x7000);
  {
    tool::vok v(tool::slice<uint8_t>(beyond.data(), uint32_t(beyond.size())));
    EXPECT_TRUE(v.is_valid());
    EXPECT_TRUE(get(v, "ab").empty());
  }

  // A record reaching beyond the bytes gives the clamped part.
  bytes far = good;
  const size_t rec = 12 + 8 * n;
  // The record of ab now claims 1000 bytes from the start of hello. Only 10 follow, so get returns
  // them all, including those that belong to ac.
  tool::put_le32(far.data() + rec + 4, 1000);
  {
    tool::vok v(tool::slice<uint8_t>(far.data(), uint32_t(far.size())));
    EXPECT_EQ(get(v, "ab"), S("helloworld"));
  }
  // Offset and size are both close to 2^32, and their sum in 32 bits wraps to 0xFFFFFFE0, so a
  // range check cannot rely on that sum. With the offset past the end there is nothing to return.
  tool::put_le32(far.data() + rec, 0xFFFFFFF0u);
  tool::put_le32(far.data() + rec + 4, 0xFFFFFFF0u);
  {
    tool::vok v(tool::slice<uint8_t>(far.data(), uint32_t(far.size())));
    EXPECT_TRUE(get(v, "ab").empty());
  }
}

TEST(Vok, DamagedCompressedItems) {
  const bytes text = archive_test::text_bytes(4000, 2);
  const bytes good = pack({{"t", text}});
  const uint32_t n = tool::get_le32(good.data() + 4);
  const size_t rec = 12 + 8 * n;
  const uint32_t stored = tool::get_le32(good.data() + rec + 4);

  // A declared length larger than the block's content: reported, the rest
  // zero, not decoded again.
  bytes longer = good;
  // Bytes 8 to 11 of a record hold the unpacked length. With 4100 instead of 4000 the block leaves
  // the last 100 bytes unfilled. The second get below finds the cached buffer, so the number of
  // reports stays at 1.
  tool::put_le32(longer.data() + rec + 8, 4100);
  {
    tool::vok v(tool::slice<uint8_t>(longer.data(), uint32_t(longer.size())));
    dravin_test::report_recorder rec_;
    const bytes got = get(v, "t");
    EXPECT_TRUE(rec_.only("r == uint(ud.length())"));
    ASSERT_EQ(got.size(), 4100u);
    EXPECT_TRUE(std::equal(text.begin(), text.end(), got.begin()));
    EXPECT_EQ(got[4050], 0);
    get(v, "t");
    EXPECT_EQ(rec_.size(), 1u);
  }
  // A length no block of this size can produce gets no buffer.
  bytes impossible = good;
  // The best ratio in LZF comes from a long back reference, 3 bytes that expand to at most 264, so
  // a block of this size yields no more than stored * 88 bytes. One byte more is refused.
  tool::put_le32(impossible.data() + rec + 8, stored * 88 + 1);
  {
    tool::vok v(tool::slice<uint8_t>(impossible.data(), uint32_t(impossible.size())));
    dravin_test::report_recorder rec_;
    EXPECT_TRUE(get(v, "t").empty());
    EXPECT_EQ(rec_.size(), 1u);
    EXPECT_EQ(v.cache[0].size(), 0);
  }
  // A damaged block decodes partly.
  bytes broken = good;
  // Overwrites the block's first control byte. The top three bits of 0x3F, 001, announce a
  // reference of 3 bytes, and the low five bits put its source at least 31 * 256 + 1 = 7937 bytes
  // back, while no output exists yet. The result still has the declared 4000 bytes.
  broken[tool::get_le32(good.data() + rec)] = 0x3F;  // a reference into nothing
  {
    tool::vok v(tool::slice<uint8_t>(broken.data(), uint32_t(broken.size())));
    dravin_test::report_recorder rec_;
    EXPECT_EQ(get(v, "t").size(), 4000u);
    EXPECT_TRUE(rec_.only("r == uint(ud.length())"));
  }
}

// An archive is intact only when every item is whole: the damage that get()
// answers in part (a cut record, a broken or overlong block) makes it
// not intact, and the check reports nothing and caches nothing.
TEST(Vok, IntactOnlyWhenEveryItemIsWhole) {
  const bytes text = archive_test::text_bytes(4000, 2);
  const bytes good = pack({{"a.htm", S("<p>stored</p>")}, {"t.txt", text}});
  const uint32_t n = tool::get_le32(good.data() + 4);
  const size_t rec = 12 + 8 * n;       // the first item's record
  const size_t packed_rec = rec + 12;  // the compressed one's
  const uint32_t block = tool::get_le32(good.data() + packed_rec);
  const uint32_t block_size = tool::get_le32(good.data() + packed_rec + 4);
  // The block damage below needs a compressed item: in a stored one 0x3F would be just another
  // byte and the archive would stay intact.
  ASSERT_GT(tool::get_le32(good.data() + packed_rec + 8), 0u) << "the text is stored compressed";
  // Each change works on a fresh copy of good, so a row shows the effect of a single defect.
  auto damaged = [&](auto change) {
    bytes b = good;
    change(b);
    return b;
  };
  // Setting the first record's size to the length of the whole archive is enough to overrun it,
  // because the offset is above 0. The last row flips the lowest bit of a stored byte, turning <
  // into =. Intact therefore means complete and decodable, not unchanged.
  struct row {
    bytes archive;
    bool intact;
    const char* why;
  } rows[] = {
      {good, true, "a packed archive"},
      {pack({}), false, "an archive of no items is not valid"},
      {bytes(good.begin(), good.end() - 10), false, "cut inside the last block"},
      {damaged([&](bytes& b) { tool::put_le32(b.data() + rec + 4, uint32_t(good.size())); }), false,
       "a record beyond the bytes"},
      {damaged([&](bytes& b) { b[block] = 0x3F; }), false, "a block whose reference points into nothing"},
      {damaged([&](bytes& b) { tool::put_le32(b.data() + packed_rec + 8, 4100); }), false,
       "a block shorter than its declared length"},
      {damaged([&](bytes& b) { tool::put_le32(b.data() + packed_rec + 8, block_size * 88 + 1); }), false,
       "a length no block of its size can produce"},
      {damaged([&](bytes& b) { b[tool::get_le32(good.data() + rec)] ^= 0x01; }), true,
       "a changed byte of a stored item: the format has no checksum"},
  };
  for (const row& r : rows) {
    tool::vok v(tool::slice<uint8_t>(r.archive.data(), uint32_t(r.archive.size())));
    dravin_test::report_recorder reports;
    EXPECT_EQ(v.is_intact(), r.intact) << r.why;
    EXPECT_EQ(reports.size(), 0u) << r.why;
    for (int i = 0; i < v.cache.size(); ++i) EXPECT_EQ(v.cache[i].size(), 0) << r.why;
  }
}

TEST(Vok, WriterShortfallShiftsOffsets) {
  // The data area is located by what the writer reports it wrote.
  tool::vok v{tool::slice<uint8_t>()};
  bool first = true;
  bytes out;
  v.pack_items(
      [&](ustring& name, tool::array<uint8_t>& data) {
        if (!first) return false;
        first = false;
        name = u"a";
        data = tool::slice<uint8_t>(reinterpret_cast<const uint8_t*>("x"), 1);
        return true;
      },
      [&](tool::slice<uint8_t> piece) {
        out.insert(out.end(), piece.start, piece.start + piece.length);
        // The first piece is the 4-byte magic. All of it goes into out, but the callback claims 3,
        // so the packer's count runs one byte behind.
        return piece.length == 4 && out.size() == 4 ? 3u : piece.length;
      });
  // Byte 28 is the offset field of the only record, behind 8 header bytes, 2 nodes and the item
  // count. It is 40 in the golden archive, and the missing byte makes it 39.
  EXPECT_EQ(tool::get_le32(out.data() + 28), 39u);
}

// The first name takes 11 nodes, ten characters and the terminal. Each later one adds at least 6,
// as its new digit is followed by .txt and a terminal of its own, so 30000 names would need more
// than 180,000 nodes.
TEST(Vok, IndexFullLeavesItemsOut) {
  // 16-bit links: at most 65,535 nodes. Names that need more are left out
  // and reported; the archive stays readable.
  const uint32_t count = 30000;
  uint32_t next = 0;
  tool::vok v{tool::slice<uint8_t>()};
  bytes out;
  dravin_test::report_recorder rec;
  v.pack_items(
      [&](ustring& name, tool::array<uint8_t>&) {
        if (next == count) return false;
        name = ustring::format(u"f%05u.txt", next++);
        return true;
      },
      [&](tool::slice<uint8_t> piece) {
        out.insert(out.end(), piece.start, piece.start + piece.length);
        return piece.length;
      });
  const int kept = v.index.items.size();
  EXPECT_GT(kept, 1000);
  EXPECT_LT(kept, int(count));
  EXPECT_EQ(rec.count("archive index full: item left out"), count - uint32_t(kept));
  EXPECT_LE(v.index.nodes.size(), 65535);
  tool::vok r(tool::slice<uint8_t>(out.data(), uint32_t(out.size())));
  EXPECT_EQ(r.index.items.size(), kept);
  // Numbers are handed out in packing order from 1, so f00000 is item 1 and the name made from
  // kept - 1 is item kept. The name made from kept is the first that did not fit.
  EXPECT_EQ(r.index.find(u"F00000.TXT"), 1u);
  EXPECT_EQ(r.index.find(ustring::format(u"f%05u.txt", uint32_t(kept - 1)).c_str()), uint32_t(kept));
  EXPECT_EQ(r.index.find(ustring::format(u"f%05u.txt", uint32_t(kept)).c_str()), 0u);
}

// Captures what the packer prints.
struct packed_folder {
  bytes archive;
  std::string report;
};
// GoogleTest allows one stdout capture at a time, so nothing between the two capture calls may
// start another. folder is a named variable because the slice only points to its characters, which
// have to last through the pack_folder call.
packed_folder pack_dir(const std::string& dir, const char16_t* include = u"", const char16_t* exclude = u"") {
  packed_folder r;
  tool::vok v{tool::slice<uint8_t>()};
  const std::u16string folder = U(dir);
  testing::internal::CaptureStdout();
  v.pack_folder(tool::slice<char16_t>(folder.data(), uint32_t(folder.size())), tool::make_slice(include),
                tool::make_slice(exclude), [&](tool::slice<uint8_t> piece) {
                  r.archive.insert(r.archive.end(), piece.start, piece.start + piece.length);
                  return piece.length;
                });
  r.report = testing::internal::GetCapturedStdout();
  return r;
}

TEST(Vok, PackFolderRoundTrip) {
  archive_test::temp_dir dir;
  std::map<std::string, bytes> files;
  archive_test::rng r(77);
  const char* exts[] = {".htm", ".css", ".js", ".png", ".txt", ".bin", ".JPG"};
  for (int i = 0; i < 200; ++i) {
    std::string name = (i % 3 == 0   ? ""
                        : i % 3 == 1 ? "sub/"
                                     : "sub/deeper/") +
                       std::string("File") + std::to_string(i) + exts[i % 7];
    // The 1 added keeps each file from being empty; an empty one would be left out and the count
    // of 200 would not hold.
    const size_t n = 1 + r.below(6000);
    files[name] = i % 4 == 0 ? archive_test::random_bytes(n, uint64_t(i)) : archive_test::text_bytes(n, uint64_t(i));
    ASSERT_TRUE(archive_test::write_file(dir / name, files[name]));
  }
  ASSERT_TRUE(archive_test::write_file(dir / ".hidden", S("no")));
  ASSERT_TRUE(archive_test::write_file(dir / "sub/.git/config", S("no")));
  // An empty file cannot be mapped: it is left out, without a report line.
  ASSERT_TRUE(archive_test::write_file(dir / "sub/empty.txt", bytes()));

  const packed_folder p = pack_dir(dir.path());
  tool::vok v(tool::slice<uint8_t>(p.archive.data(), uint32_t(p.archive.size())));
  ASSERT_EQ(v.index.items.size(), 200);
  EXPECT_TRUE(get(v, ".hidden").empty());
  EXPECT_TRUE(get(v, "sub/.git/config").empty());
  EXPECT_EQ(v.index.find(u"sub/empty.txt"), 0u);
  EXPECT_EQ(p.report.find("empty.txt"), std::string::npos);
  int compressed = 0;
  for (const auto& [name, content] : files) {
    std::string upper = name;
    // toupper is undefined for negative values other than EOF, hence the cast to unsigned char.
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(get(v, upper), content) << name;
    // find gives the one-based item number, while # paths and the items array count from 0, hence
    // the subtractions below.
    const uint32_t number = v.index.find(U(name).c_str());
    ASSERT_GT(number, 0u);
    EXPECT_EQ(get(v, "#" + std::to_string(number - 1)), content);
    const auto& rec = v.index.items[int(number) - 1].value;
    if (rec.unpacked_size) {
      ++compressed;
      // States size / unpacked_size < 80% in 64-bit integers, so nothing is rounded and the
      // products cannot overflow.
      EXPECT_LT(uint64_t(rec.size) * 10, uint64_t(rec.unpacked_size) * 8) << name;
      EXPECT_NE(name.substr(name.size() - 4), ".png");
    }
  }
  EXPECT_GT(compressed, 50);
  // Item offsets are absolute and the data follows without gaps.
  uint64_t expect = 12 + 8ull * uint64_t(v.index.nodes.size()) + 12ull * 200;
  // expect starts at the end of the records and grows by each item's size. Ending exactly at the
  // archive's length rules out padding and trailing bytes.
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(v.index.items[i].value.offset, expect);
    expect += v.index.items[i].value.size;
  }
  EXPECT_EQ(expect, p.archive.size());
  // One line per file and the total.
  EXPECT_NE(p.report.find("File0.htm "), std::string::npos);
  EXPECT_NE(p.report.find("sub/deeper/File2.js "), std::string::npos);
  EXPECT_NE(p.report.find(" compressed to "), std::string::npos);
  EXPECT_NE(
      p.report.find("-----------------------------\ncompressed size " + std::to_string(p.archive.size()) + " bytes\n"),
      std::string::npos);
}

// Compression has to save more than a fifth: 800 of 1000 bytes is exactly 80% and the item stays
// stored, 799 is kept compressed, and the report cuts 79.9 down to 79%.
TEST(Vok, PackFolderFiltersAndThreshold) {
  archive_test::temp_dir dir;
  // Bytes whose LZF block has exactly 800 and 799 bytes for 1000: noise
  // followed by a run, the run's start moved until the size fits.
  // Noise, a run, a little more noise, another run: the two noise lengths
  // move the block's size in steps of one or two bytes.
  auto block_of = [](size_t noise, uint64_t more) {
    bytes b = archive_test::random_bytes(noise, 1);
    b.resize(noise + 100, 'z');
    const bytes tail = archive_test::random_bytes(more, 2);
    b.insert(b.end(), tail.begin(), tail.end());
    // noise is at most 779 and more at most 7, so b holds no more than 886 bytes here and resize
    // fills up with y rather than cutting.
    b.resize(1000, 'y');
    return b;
  };
  auto lzf_size = [](const bytes& b) {
    bytes out(1500);
    return tool::lzf_compress(b.data(), 1000, out.data(), 1500);
  };
  bytes at800, at799;
  for (uint64_t more = 0; more < 8 && (at800.empty() || at799.empty()); ++more) {
    for (size_t k = 650; k < 780; ++k) {
      const bytes b = block_of(k, more);
      if (lzf_size(b) == 800 && at800.empty()) at800 = b;
      if (lzf_size(b) == 799 && at799.empty()) at799 = b;
    }
  }
  ASSERT_FALSE(at800.empty());
  ASSERT_FALSE(at799.empty());
  const bytes text = archive_test::text_bytes(2000, 4);
  ASSERT_TRUE(archive_test::write_file(dir / "k800.txt", at800));
  ASSERT_TRUE(archive_test::write_file(dir / "k799.txt", at799));
  ASSERT_TRUE(archive_test::write_file(dir / "main.htm", text));
  ASSERT_TRUE(archive_test::write_file(dir / "style.css", text));
  ASSERT_TRUE(archive_test::write_file(dir / "a.html", text));
  ASSERT_TRUE(archive_test::write_file(dir / "readme.txt", text));
  ASSERT_TRUE(archive_test::write_file(dir / "pic.png", text));
  ASSERT_TRUE(archive_test::write_file(dir / "Logo.PNG", text));
  ASSERT_TRUE(archive_test::write_file(dir / "tests/a.js", text));
  ASSERT_TRUE(archive_test::write_file(dir / "sub/tests/a.js", text));

  {
    const packed_folder p = pack_dir(dir.path());
    tool::vok v(tool::slice<uint8_t>(p.archive.data(), uint32_t(p.archive.size())));
    // The name has to be in the archive: find gives 0 for an unknown one, and the index would
    // become -1.
    auto rec = [&](const char16_t* name) { return v.index.items[int(v.index.find(name)) - 1].value; };
    EXPECT_EQ(rec(u"k800.txt").unpacked_size, 0u);
    EXPECT_EQ(rec(u"k799.txt").unpacked_size, 1000u);
    EXPECT_NE(p.report.find("k799.txt 1000 compressed to 799 (79%)\n"), std::string::npos);
    EXPECT_NE(p.report.find("k800.txt 1000\n"), std::string::npos);
    EXPECT_NE(p.report.find("pic.png 2000\n"), std::string::npos);
    EXPECT_EQ(rec(u"pic.png").unpacked_size, 0u);
    EXPECT_GT(rec(u"Logo.PNG").unpacked_size, 0u);
  }
  {
    const packed_folder p = pack_dir(dir.path(), u".htm;.css");
    tool::vok v(tool::slice<uint8_t>(p.archive.data(), uint32_t(p.archive.size())));
    // Filter entries are separated by semicolons and match as substrings, so .htm lets a.html
    // through as well.
    EXPECT_EQ(v.index.items.size(), 3);
    EXPECT_FALSE(get(v, "main.htm").empty());
    EXPECT_FALSE(get(v, "style.css").empty());
    EXPECT_FALSE(get(v, "a.html").empty());
    EXPECT_TRUE(get(v, "readme.txt").empty());
  }
  {
    const packed_folder p = pack_dir(dir.path(), u"", u"/tests/;k8");
    tool::vok v(tool::slice<uint8_t>(p.archive.data(), uint32_t(p.archive.size())));
    EXPECT_TRUE(get(v, "sub/tests/a.js").empty());
    // Filters see the path relative to the folder. tests/a.js has no slash in front and so does
    // not contain /tests/, while sub/tests/a.js does. k8 removes k800.txt, which leaves 8 of the
    // 10 files.
    EXPECT_FALSE(get(v, "tests/a.js").empty());
    EXPECT_TRUE(get(v, "k800.txt").empty());
    EXPECT_EQ(v.index.items.size(), 8);
  }
  // A folder that cannot be listed gives the empty archive.
  const packed_folder none = pack_dir(dir / "missing");
  EXPECT_EQ(none.archive.size(), 12u);
  EXPECT_NE(none.report.find("compressed size 12 bytes"), std::string::npos);
}

TEST(Vok, ScanFolderSkipsHiddenAndLinkedFolders) {
  archive_test::temp_dir dir;
  ASSERT_TRUE(archive_test::write_file(dir / "b/x.txt", S("1")));
  ASSERT_TRUE(archive_test::write_file(dir / "a.txt", S("2")));
  ASSERT_TRUE(archive_test::write_file(dir / ".h/y.txt", S("3")));
  // loop points back to the folder that contains it, so following it would descend again and
  // again. A link to a plain file is listed like a file, which makes c.txt the third entry.
  ASSERT_EQ(symlink((dir / "b").c_str(), (dir / "b/loop").c_str()), 0);
  ASSERT_EQ(symlink((dir / "a.txt").c_str(), (dir / "c.txt").c_str()), 0);
  std::vector<std::string> seen;
  const std::u16string folder = U(dir.path());
  // The callback gets full paths; skipping the folder's length and one slash leaves the relative
  // part. Comparing whole vectors checks the order as well.
  const uint32_t n = tool::scan_folder(
      tool::slice<char16_t>(folder.data(), uint32_t(folder.size())),
      [&](tool::slice<char16_t> p) { seen.push_back(tool::to_utf8(p).c_str() + dir.path().size() + 1); });
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(seen, (std::vector<std::string>{"a.txt", "b/x.txt", "c.txt"}));
}

}  // namespace
