#include "engine/tool/tl_zip.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <string>
#include <vector>

#include "engine/tool/tl_endian.h"
#include "tests/support/report_recorder.h"
#include "tests/tool/archive_test_support.h"

namespace {

using bytes = std::vector<uint8_t>;
using archive_test::run;

bytes S(const std::string& s) { return bytes(s.begin(), s.end()); }
tool::slice<uint8_t> SL(const bytes& b) { return tool::slice<uint8_t>(b.data(), uint32_t(b.size())); }
tool::array<uint8_t> A(const bytes& b) { return tool::array<uint8_t>(SL(b)); }
bytes B(const tool::array<uint8_t>& a) { return bytes(a.head(), a.head() + a.size()); }

bool have_tools() {
  return archive_test::has_program("zip") && archive_test::has_program("unzip") && archive_test::has_program("gzip");
}

// The item of a name, or null.
tool::cabinet::item* find(tool::cabinet& c, const std::string& name) {
  const int i = c.items.get_index(tool::string(name.c_str()), false);
  return i < 0 ? nullptr : c.items.values()[i].ptr();
}

int load(tool::cabinet& c, const bytes& zip, const char* prefix = "", const char* password = nullptr) {
  tool::array<uint8_t> data = A(zip);
  const int n = c.load_zip(data, tool::string(prefix), password);
  EXPECT_EQ(data.size(), 0);  // taken over
  return n;
}

TEST(Zip, IsZip) {
  bytes sig = {0x50, 0x4B, 0x03, 0x04, 0, 0, 0, 0, 0, 0};
  EXPECT_FALSE(tool::is_zip(SL(sig)));
  sig.push_back(0);
  EXPECT_TRUE(tool::is_zip(SL(sig)));
  bytes empty_zip(22, 0);
  empty_zip[0] = 0x50, empty_zip[1] = 0x4B, empty_zip[2] = 0x05, empty_zip[3] = 0x06;
  EXPECT_FALSE(tool::is_zip(SL(empty_zip)));
  EXPECT_FALSE(tool::is_zip(tool::slice<uint8_t>()));
}

TEST(Zip, MemFile) {
  tool::array<uint8_t> a = A(S("abcdef"));
  tool::zip_mem_file f(a);
  uint8_t buf[8] = {};
  EXPECT_EQ(f.read(buf, 4), 4u);
  EXPECT_EQ(f.read(buf, 8), 2u);
  EXPECT_EQ(f.read(buf, 8), 0u);
  EXPECT_EQ(f.seek(-1, 2), 0);
  EXPECT_EQ(f.tell(), 5);
  EXPECT_EQ(f.seek(1, 1), 0);
  EXPECT_EQ(f.seek(1, 1), -1);
  EXPECT_EQ(f.seek(-7, 2), -1);
  EXPECT_EQ(f.seek(0, 3), -1);
  EXPECT_EQ(f.tell(), 6);
  EXPECT_EQ(f.seek(4, 0), 0);
  EXPECT_EQ(f.write("XYZ", 3), 3u);  // overwrites and extends
  EXPECT_EQ(B(a), S("abcdXYZ"));
  EXPECT_EQ(f.tell(), 7);
  EXPECT_EQ(f.error(), 0);
}

// A folder of files zipped by the system's tool: stored and deflated
// entries and folder entries.
struct zip_fixture {
  archive_test::temp_dir dir;
  bytes text = archive_test::text_bytes(30000, 1);
  bytes noise = archive_test::random_bytes(5000, 2);
  bytes make(const std::string& options) {
    archive_test::write_file(dir / "in/docs/a.txt", text);
    archive_test::write_file(dir / "in/docs/noise.bin", noise);
    archive_test::write_file(dir / "in/empty.txt", bytes());
    archive_test::write_file(dir / "in/top.htm", S("<p>hi</p>"));
    ::remove((dir / "out.zip").c_str());
    EXPECT_EQ(run("cd " + dir / "in" + " && zip -q -X " + options + " " + dir / "out.zip" +
                  " docs/ docs/a.txt docs/noise.bin empty.txt top.htm"),
              0);
    return archive_test::read_file(dir / "out.zip");
  }
};

TEST(Zip, LoadsArchivesOfTheZipTool) {
  if (!have_tools()) GTEST_SKIP() << "zip, unzip or gzip is not installed";
  for (const char* options : {"", "-0", "-9"}) {
    zip_fixture fx;
    const bytes zip = fx.make(options);
    ASSERT_TRUE(tool::is_zip(SL(zip)));
    tool::cabinet c;
    EXPECT_EQ(load(c, zip), 5) << options;
    tool::cabinet::item* folder = find(c, "docs/");
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->folder, 1);
    EXPECT_EQ(folder->data.size(), 0);
    tool::cabinet::item* a = find(c, "docs/a.txt");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->folder, 0);
    EXPECT_EQ(B(a->data), fx.text);
    EXPECT_NE(a->attributes, 0);  // the tool records Unix modes in the high bits
    EXPECT_EQ(B(find(c, "docs/noise.bin")->data), fx.noise);
    EXPECT_EQ(find(c, "empty.txt")->data.size(), 0);
    EXPECT_EQ(B(find(c, "top.htm")->data), S("<p>hi</p>"));
    EXPECT_TRUE(c.has_item("top.htm"));
    EXPECT_FALSE(c.has_item("top"));
  }
}

TEST(Zip, PasswordsAndPrefixes) {
  if (!have_tools()) GTEST_SKIP() << "zip, unzip or gzip is not installed";
  zip_fixture fx;
  const bytes locked = fx.make("-P secret");
  {
    tool::cabinet c;
    EXPECT_EQ(load(c, locked, "", "secret"), 5);
    EXPECT_EQ(B(find(c, "docs/a.txt")->data), fx.text);
  }
  for (const char* pw : {static_cast<const char*>(nullptr), "", "wrong"}) {
    // The folder comes first and needs no password; the first file stops
    // the loading and is left out.
    dravin_test::report_recorder rec;
    tool::cabinet c;
    EXPECT_EQ(load(c, locked, "", pw), 1);
    EXPECT_TRUE(rec.only("false"));
    EXPECT_EQ(find(c, "docs/a.txt"), nullptr);
  }

  const bytes zip = fx.make("");
  tool::cabinet c;
  EXPECT_EQ(load(c, zip), 5);
  find(c, "top.htm")->data.clear();
  EXPECT_EQ(load(c, zip), 5);  // empty prefix: the first load's items stay
  EXPECT_EQ(find(c, "top.htm")->data.size(), 0);
  EXPECT_EQ(load(c, zip, "http://x/a.zip/"), 5);  // otherwise a later load replaces them
  EXPECT_EQ(B(find(c, "top.htm")->data), S("<p>hi</p>"));
}

TEST(Zip, DamagedArchives) {
  if (!have_tools()) GTEST_SKIP() << "zip, unzip or gzip is not installed";
  zip_fixture fx;
  const bytes zip = fx.make("");
  // Entry order: docs/, docs/a.txt, docs/noise.bin, empty.txt, top.htm.
  const size_t noise_at = std::search(zip.begin(), zip.end(), fx.noise.begin(), fx.noise.begin() + 16) - zip.begin();
  ASSERT_LT(noise_at, zip.size());

  {
    // A changed stored byte fails the CRC check: the entry and the ones
    // after it are left out, the ones before stay.
    bytes bad = zip;
    bad[noise_at + 100] ^= 1;
    dravin_test::report_recorder rec;
    tool::cabinet c;
    EXPECT_EQ(load(c, bad), 2);
    EXPECT_EQ(find(c, "docs/noise.bin"), nullptr);
    EXPECT_NE(find(c, "docs/a.txt"), nullptr);
    EXPECT_EQ(rec.size(), 0u);
  }
  {
    // Damaged deflate data: a read error.
    bytes bad = zip;
    const size_t a_at = 30 + 5 + 30 + 10;  // inside docs/a.txt's deflated bytes
    for (size_t i = 0; i < 40; ++i) bad[a_at + i] = uint8_t(0xFF - i);
    dravin_test::report_recorder rec;
    tool::cabinet c;
    EXPECT_EQ(load(c, bad), 1);
    EXPECT_EQ(find(c, "docs/a.txt"), nullptr);
    EXPECT_EQ(rec.count("false"), 1u);
  }
  {
    // No end record: nothing is read.
    dravin_test::report_recorder rec;
    tool::cabinet c;
    EXPECT_EQ(load(c, bytes(zip.begin(), zip.end() - 22)), 0);
    EXPECT_TRUE(rec.only("err == UNZ_OK"));
    EXPECT_EQ(load(c, S("PK\x03\x04 not a zip at all")), 0);
  }
  {
    // An end record that claims 65,535 entries: the walk stops at the
    // directory's end.
    bytes bad = zip;
    tool::put_le16(bad.data() + bad.size() - 22 + 8, 0xFFFF);
    tool::put_le16(bad.data() + bad.size() - 22 + 10, 0xFFFF);
    dravin_test::report_recorder rec;
    tool::cabinet c;
    EXPECT_EQ(load(c, bad), 5);
    EXPECT_TRUE(rec.only("false"));
  }
  {
    // A directory offset beyond the bytes.
    bytes bad = zip;
    tool::put_le32(bad.data() + bad.size() - 22 + 16, 0xFFFFFF00u);
    dravin_test::report_recorder rec;
    tool::cabinet c;
    EXPECT_EQ(load(c, bad), 0);
    EXPECT_TRUE(rec.only("err == UNZ_OK"));
  }
  {
    // A recorded size larger than the content: the entry is left out.
    bytes bad = zip;
    const uint32_t cd = tool::get_le32(bad.data() + bad.size() - 22 + 16);
    const uint32_t first_len = 46 + tool::get_le16(bad.data() + cd + 28) + tool::get_le16(bad.data() + cd + 30) +
                               tool::get_le16(bad.data() + cd + 32);
    tool::put_le32(bad.data() + cd + first_len + 24, uint32_t(fx.text.size() + 1));
    tool::cabinet c;
    EXPECT_EQ(load(c, bad), 1);
  }
  {
    // Bytes in front of the archive (a self-extracting stub) are skipped.
    bytes prefixed = S("#!/bin/sh\nexit 0\n");
    prefixed.insert(prefixed.end(), zip.begin(), zip.end());
    tool::cabinet c;
    EXPECT_EQ(load(c, prefixed), 5);
    EXPECT_EQ(B(find(c, "docs/a.txt")->data), fx.text);
  }
  // The empty archive.
  bytes empty_zip(22, 0);
  tool::put_le32(empty_zip.data(), 0x06054b50);
  tool::cabinet c;
  EXPECT_EQ(load(c, empty_zip), 0);
}

TEST(Zip, WrittenArchivesPassUnzip) {
  if (!have_tools()) GTEST_SKIP() << "zip, unzip or gzip is not installed";
  struct entry {
    std::string name;
    bytes data;
    uint32_t attributes;
  };
  const std::vector<entry> entries = {
      {"docs/", {}, 0x10},
      {"docs/a.txt", archive_test::text_bytes(40000, 3), 0x20},
      {"noise.bin", archive_test::random_bytes(3000, 4), 0},
      {"empty", {}, 0},
  };
  size_t next = 0;
  const tool::array<uint8_t> zip = tool::zip_items([&](tool::string& name, tool::array<uint8_t>& data, uint32_t& attr) {
    if (next == entries.size()) return false;
    name = entries[next].name.c_str();
    data = SL(entries[next].data);
    if (entries[next].attributes) attr = entries[next].attributes;
    ++next;
    return true;
  });
  ASSERT_TRUE(tool::is_zip(zip));
  archive_test::temp_dir dir;
  ASSERT_TRUE(archive_test::write_file(dir / "w.zip", B(zip)));
  EXPECT_EQ(run("unzip -tqq " + dir / "w.zip" + " > /dev/null"), 0);
  ASSERT_EQ(run("cd " + dir.path() + " && unzip -qq w.zip -d out"), 0);
  EXPECT_EQ(archive_test::read_file(dir / "out/docs/a.txt"), entries[1].data);
  EXPECT_EQ(archive_test::read_file(dir / "out/noise.bin"), entries[2].data);

  tool::cabinet c;
  EXPECT_EQ(load(c, B(zip)), 4);
  EXPECT_EQ(find(c, "docs/")->folder, 1);
  EXPECT_EQ(find(c, "docs/")->attributes, 0x10);
  EXPECT_EQ(find(c, "docs/a.txt")->attributes, 0x20);
  EXPECT_EQ(B(find(c, "docs/a.txt")->data), entries[1].data);
  EXPECT_EQ(B(find(c, "noise.bin")->data), entries[2].data);

  // No items: an archive of just its end record.
  const tool::array<uint8_t> none =
      tool::zip_items([](tool::string&, tool::array<uint8_t>&, uint32_t&) { return false; });
  EXPECT_EQ(none.size(), 22);
}

// A strict load reads its stop flag: unset (or none) it loads every entry;
// set, it loads nothing and fails as "stopped".
TEST(Zip, AStrictLoadStopsWhenAsked) {
  const bytes zeros(1 << 20, 0);
  int made = 0;
  const tool::array<uint8_t> zip = tool::zip_items([&](tool::string& name, tool::array<uint8_t>& data, uint32_t&) {
    if (made == 2) return false;
    name = made++ ? "b" : "a";
    data = SL(zeros);
    return true;
  });
  struct row {
    const char* what;
    bool given, set, loads;
  } rows[] = {{"no flag", false, false, true}, {"unset", true, false, true}, {"set", true, true, false}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    tool::cabinet c;
    tool::array<uint8_t> data = zip;
    std::atomic<bool> stop{r.set};
    tool::string error;
    EXPECT_EQ(c.load_zip_strict(data, tool::string(), nullptr, uint64_t(4) << 20, error, r.given ? &stop : nullptr),
              r.loads);
    EXPECT_EQ(std::string(error.c_str()), r.loads ? "" : "stopped");
    EXPECT_EQ(c.items.values().size(), r.loads ? 2 : 0);
    if (r.loads) EXPECT_EQ(B(find(c, "b")->data), zeros);
  }
}

TEST(Deflate, ZlibProcessRoundTrips) {
  if (!have_tools()) GTEST_SKIP() << "zip, unzip or gzip is not installed";
  archive_test::temp_dir dir;
  for (size_t n : {0, 1, 1000, 300000}) {
    const bytes data = archive_test::mixed_bytes(n, n + 7);
    // Ours -> gzip.
    tool::array<uint8_t> gz;
    ASSERT_TRUE(tool::zlib_process(true, SL(data), gz, false)) << n;
    ASSERT_TRUE(archive_test::write_file(dir / "a.gz", B(gz)));
    ASSERT_EQ(run("gzip -dc " + dir / "a.gz" + " > " + dir / "a.out"), 0);
    EXPECT_EQ(archive_test::read_file(dir / "a.out"), data);
    // gzip -> ours.
    ASSERT_TRUE(archive_test::write_file(dir / "b", data));
    ASSERT_EQ(run("gzip -c " + dir / "b" + " > " + dir / "b.gz"), 0);
    tool::array<uint8_t> back;
    EXPECT_TRUE(tool::zlib_process(false, SL(archive_test::read_file(dir / "b.gz")), back, false));
    EXPECT_EQ(B(back), data);
    // The zlib format against the library's own one-shot functions.
    tool::array<uint8_t> z;
    ASSERT_TRUE(tool::zlib_process(true, SL(data), z, true));
    uLongf len = uLongf(n + 1);
    bytes plain(n + 1);
    ASSERT_EQ(uncompress(plain.data(), &len, z.head(), uLong(z.size())), Z_OK);
    plain.resize(len);
    EXPECT_EQ(plain, data);
    tool::array<uint8_t> zb;
    EXPECT_TRUE(tool::zlib_process(false, SL(B(z)), zb, true));
    EXPECT_EQ(B(zb), data);
    // Appends to what the output holds.
    tool::array<uint8_t> appended = A(S("keep"));
    EXPECT_TRUE(tool::zlib_process(false, SL(B(z)), appended, true));
    EXPECT_EQ(appended.size(), int(n) + 4);
  }
  tool::array<uint8_t> out;
  EXPECT_FALSE(tool::zlib_process(false, tool::slice<uint8_t>(), out, false));
  // Truncated and damaged streams fail.
  const bytes text = archive_test::text_bytes(50000, 5);
  tool::array<uint8_t> gz;
  ASSERT_TRUE(tool::zlib_process(true, SL(text), gz, false));
  bytes cut = B(gz);
  cut.resize(cut.size() - 5);
  out.clear();
  EXPECT_FALSE(tool::zlib_process(false, SL(cut), out, false));
  bytes crc_bad = B(gz);
  crc_bad[crc_bad.size() - 6] ^= 0x40;
  out.clear();
  EXPECT_FALSE(tool::zlib_process(false, SL(crc_bad), out, false));
}

TEST(Deflate, Gunzip) {
  if (!have_tools()) GTEST_SKIP() << "zip, unzip or gzip is not installed";
  archive_test::temp_dir dir;
  const bytes data = archive_test::text_bytes(200000, 6);
  ASSERT_TRUE(archive_test::write_file(dir / "t", data));
  ASSERT_EQ(run("gzip -9 -c " + dir / "t" + " > " + dir / "t.gz"), 0);
  const bytes gz = archive_test::read_file(dir / "t.gz");
  tool::array<uint8_t> out = A(S("old"));
  EXPECT_TRUE(tool::gunzip(SL(gz), out));
  EXPECT_EQ(B(out), data);

  // Truncated: false, with what was decoded before the cut.
  const bytes cut(gz.begin(), gz.begin() + gz.size() / 2);
  EXPECT_FALSE(tool::gunzip(SL(cut), out));
  EXPECT_GT(out.size(), 0);
  EXPECT_LT(out.size(), int(data.size()));
  EXPECT_TRUE(std::equal(out.head(), out.head() + out.size(), data.begin()));
  // Damaged trailer.
  bytes bad = gz;
  bad[bad.size() - 3] ^= 1;
  EXPECT_FALSE(tool::gunzip(SL(bad), out));
  // Not gzip at all.
  EXPECT_FALSE(tool::gunzip(SL(S("hello, world")), out));
  // One byte of input can produce at most one byte.
  EXPECT_FALSE(tool::gunzip(SL(bytes(1, 0x1F)), out));
  EXPECT_LE(out.size(), 1);
  // Empty input: true, empty output.
  EXPECT_TRUE(tool::gunzip(tool::slice<uint8_t>(), out));
  EXPECT_EQ(out.size(), 0);

  // A stream that expands far (16 MiB of zeros in about 16 KiB) is decoded
  // whole when the bound allows it, and refused beyond the bound.
  tool::array<uint8_t> zeros;
  zeros.size(16 << 20);
  tool::array<uint8_t> bomb;
  ASSERT_TRUE(tool::zlib_process(true, zeros, bomb, false));
  EXPECT_LT(bomb.size(), 32 << 10);
  EXPECT_TRUE(tool::gunzip(bomb, out));
  EXPECT_EQ(out.size(), 16 << 20);
  EXPECT_FALSE(tool::gunzip(bomb, out, 1 << 20));
  EXPECT_EQ(out.size(), 1 << 20);
  EXPECT_TRUE(tool::gunzip(bomb, out, 16 << 20));
  EXPECT_FALSE(tool::gunzip(bomb, out, (16 << 20) - 1));
}

}  // namespace
