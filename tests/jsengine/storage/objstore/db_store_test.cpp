/*
 * Checks the store's public behaviour through files on disk and, where a failure has to be timed,
 * through an in-memory disk. Tests open a store, change it, close or abandon it, then judge the
 * outcome by raw header and index words, by a second store on the same bytes, or by the file
 * checker. Errors reported by a store gather in one shared list, which tests compare as code and
 * message. The order of calls matters: close saves pending changes, while destroying an open store
 * drops them and leaves the file marked dirty for the next open to recover.
 */
#include "engine/jsengine/storage/objstore/db_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/jsengine/storage/objstore/db_checksum.h"
#include "tests/support/objstore_fault_file.h"
#include "tests/support/objstore_fsck.h"
#include "tests/support/objstore_helpers.h"

namespace {

using namespace objstore_test;

// Reads four bytes, lowest first, whatever the byte order of the host: 00 60 01 00 gives 90112.
// Each byte is widened before its shift, so a high top byte cannot overflow a signed int. Nothing
// checks the range; at + 3 must lie inside b.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
// The inverse of le32, with the same precondition: it overwrites four existing bytes and never
// grows the vector.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
// Gives a header page its checksum again after a change.
void reseal(std::vector<uint8_t>& b) {
  // The sum is taken while the old checksum still stands in the page. That works only because the
  // value of those eight bytes does not enter the sum; the layout test relies on the same thing
  // when it recomputes the sum over a finished header.
  const uint64_t sum = dbHeaderChecksum(b.data());
  put32(b, dbHeaderChecksumOffset, uint32_t(sum));
  put32(b, dbHeaderChecksumOffset + 4, uint32_t(sum >> 32));
}

// The error list outlives a test, so it is emptied before each one. dir must stay declared before
// path, because members are initialized in declaration order and path is built from dir.
struct StoreTest : ::testing::Test {
  void SetUp() override { errors().clear(); }
  temp_dir dir;
  std::string path = dir.file("test.db");
};

// Pins the format byte by byte, so a change of layout shows here even if the store could still
// read its own files.
TEST_F(StoreTest, NewFileLayoutWithTheInterfaceSettings) {
  auto s = make_store();
  ASSERT_TRUE(s->open(path.c_str(), dbFile::no_buffering)) << error_text();
  // Before any change the file is exactly what creation wrote.
  const std::vector<uint8_t> f = read_file(path);
  // One header page, two indexes of 10240 four-byte entries and one bitmap page: 4096 + 2 * 40960
  // + 4096 = 90112. The indexes therefore start at 4096 and 45056, and the bitmap at 86016.
  ASSERT_EQ(f.size(), 90112u);
  EXPECT_EQ(le32(f, 0), 0u);  // rootIndex
  EXPECT_EQ(le32(f, 4), 1u);  // dirty
  EXPECT_EQ(le32(f, 8), 1u);  // initialized
  for (int r = 0; r < 2; ++r) {
    // Three words precede the roots, and a root is ten words long, so the roots start at 12 and 52
    // and end at 92, where the format version follows.
    const size_t at = 12 + 40 * r;
    SCOPED_TRACE(r);
    EXPECT_EQ(le32(f, at), 90112u);                  // fileSize
    // The two roots name the same pair of indexes in opposite roles: the index of one is the
    // shadow of the other.
    EXPECT_EQ(le32(f, at + 4), r ? 45056u : 4096u);  // indexPos
    EXPECT_EQ(le32(f, at + 8), r ? 4096u : 45056u);  // shadowIndexPos
    EXPECT_EQ(le32(f, at + 12), 10240u);             // indexCapacity
    EXPECT_EQ(le32(f, at + 16), 10240u);             // shadowIndexCapacity
    EXPECT_EQ(le32(f, at + 20), 4099u);              // handlesUsed
    EXPECT_EQ(le32(f, at + 24), 0u);                 // freeHandleList
    // The single bitmap page has handle 3, as the index entries below show, so the end, one past
    // the last bitmap page in use, is 4.
    EXPECT_EQ(le32(f, at + 28), 4u);                 // bitmapPageEnd
    EXPECT_EQ(le32(f, at + 32), 0u);                 // rootOid
    EXPECT_EQ(le32(f, at + 36), 0u);                 // classChain
  }
  EXPECT_EQ(le32(f, 92), dbFormatVersion);
  const uint64_t sum = dbHeaderChecksum(f.data());
  EXPECT_EQ(le32(f, 96), uint32_t(sum));
  EXPECT_EQ(le32(f, 100), uint32_t(sum >> 32));
  // No commit pages listed; the rest of the page is zero.
  for (size_t i = 104; i < 4096; ++i) ASSERT_EQ(f[i], 0) << i;
  for (uint32_t index : {4096u, 45056u}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(le32(f, index), 4u);
    EXPECT_EQ(le32(f, index + 4), 0u);
    EXPECT_EQ(le32(f, index + 8), 0u);
    // The bitmap page at 86016 is a committed page object: its uncommitted
    // flag was cleared once the image was in place.
    EXPECT_EQ(le32(f, index + 12), 86016u + dbPageObjectFlag);
    // Handles 4 to 4098 are set aside for further bitmap pages and share one filler value. User
    // handles begin at 4099, and their entries start as zero.
    for (uint32_t h = 4; h < 4099; ++h) ASSERT_EQ(le32(f, index + 4 * h), 4u) << h;
    for (uint32_t h = 4099; h < 5120; ++h) ASSERT_EQ(le32(f, index + 4 * h), 0u) << h;
  }
  // One bit stands for 32 bytes. The new file of 90112 bytes has 2816 such units, which fill 352
  // bytes of ones: everything created so far is in use, the bitmap page itself included.
  for (size_t i = 0; i < 4096; ++i) ASSERT_EQ(f[86016 + i], i < 352 ? 0xFF : 0) << i;
  EXPECT_TRUE(fsck_file(path).empty()) << describe(fsck_file(path));
  s->close();
  // The dirty word was 1 from creation on, as checked above; only the close puts it to 0.
  EXPECT_EQ(le32(read_file(path), 4), 0u);  // a clean close
  EXPECT_TRUE(fsck_file(path, {.copies_equal = true}).empty());

  // An initial capacity of 100 gives the least index, 5120 entries.
  auto small = make_store(true, 64, 100);
  ASSERT_TRUE(small->open(dir.file("small.db").c_str(), dbFile::no_buffering));
  EXPECT_EQ(small->getHeader().root[0].indexCapacity, 5120u);
  // 5120 entries take 20480 bytes, so the second index starts at 24576 and the file ends at 4096 +
  // 40960 + 4096 = 49152.
  EXPECT_EQ(small->getHeader().root[1].indexPos, 4096u + 4 * 5120);
  EXPECT_EQ(small->getHeader().root[0].fileSize, 4096u + 8 * 5120 + 4096);
  EXPECT_TRUE(errors().empty()) << error_text();
}

// Each row is written to the same path and opened by a fresh store. Comparing the bytes afterwards
// proves that the refusal comes before anything is written, so a foreign file given by mistake
// survives.
TEST_F(StoreTest, OpeningRefusesWhatIsNoDatabaseAndLeavesItUntouched) {
  // A database to damage.
  {
    auto s = make_store();
    ASSERT_TRUE(s->open(path.c_str(), dbFile::no_buffering));
    s->close();
  }
  const std::vector<uint8_t> good = read_file(path);
  struct row {
    const char* what;
    std::vector<uint8_t> bytes;
    bool writable;
    const char* error;
  };
  std::vector<row> rows;
  // A field changed and the header's checksum made to fit, so that the row
  // shows the check of that field; `sealed` false leaves the checksum.
  auto damaged = [&](size_t at, uint32_t v, bool sealed = true) {
    // Works on a copy of the good file, so the damage of one row never carries over into another.
    std::vector<uint8_t> b = good;
    put32(b, at, v);
    if (sealed) reseal(b);
    return b;
  };
  // Writes the count of listed pages at 104 and one page position at 120. damaged() has already
  // sealed the page, but the second change makes that checksum stale, so it is sealed again.
  auto listing = [&](uint32_t count, offs_t page) {
    std::vector<uint8_t> b = damaged(104, count);
    put32(b, 120, page);
    reseal(b);
    return b;
  };
  std::vector<uint8_t> firstFormatWithMore = damaged(92, 0, false);
  firstFormatWithMore[300] = 1;
  std::string text = "Hello, this is somebody else's file and it must survive.\n";
  rows.push_back({"a foreign text file", std::vector<uint8_t>(text.begin(), text.end()), true,
                  "Database file was corrupted: invalid root index"});
  std::vector<uint8_t> binary(10000);
  for (size_t i = 0; i < binary.size(); ++i) binary[i] = uint8_t(i * 37 + 11);
  // A root index of 1 is valid and gets this file past the check that stops the text file above,
  // so the checks of the other header fields have to refuse it.
  put32(binary, 0, 1);
  rows.push_back({"a foreign binary file", binary, true, "Header of database file is corrupted"});
  rows.push_back({"rootIndex 2", damaged(0, 2), true, "Database file was corrupted: invalid root index"});
  rows.push_back({"initialized 0", damaged(8, 0), true, "Header of database file is corrupted"});
  // The first root starts at 12, so 12 + 20 is its handlesUsed, 12 + 4 its indexPos and 12 + 16
  // its shadowIndexCapacity. The last is set to 20480 while indexCapacity stays at 10240.
  rows.push_back({"handlesUsed below 4099", damaged(12 + 20, 100), true, "Header of database file is corrupted"});
  rows.push_back({"index beyond the file", damaged(12 + 4, 1u << 30), true, "Header of database file is corrupted"});
  rows.push_back({"capacities differ", damaged(12 + 16, 20480), true, "Header of database file is corrupted"});
  rows.push_back({"dirty word 7", damaged(4, 7), true, "Header of database file is corrupted"});
  // Three pages of zeros are refused, while zeros shorter than two pages count as an interrupted
  // creation and are built anew, as the next test shows.
  rows.push_back(
      {"a long run of zeros", std::vector<uint8_t>(3 * 4096, 0), true, "Header of database file is corrupted"});
  // 1 is a legal dirty word, and the good file holds 0 after its clean close, so only the checksum
  // can give this change away.
  rows.push_back(
      {"a field changed under the checksum", damaged(4, 1, false), true, "Header of database file is corrupted"});
  rows.push_back({"a damaged checksum", damaged(96, 12345, false), true, "Header of database file is corrupted"});
  rows.push_back({"a newer format", damaged(92, dbFormatVersion + 1), true, "Database file has a newer format"});
  rows.push_back({"format word 1", damaged(92, 1), true, "Header of database file is corrupted"});
  rows.push_back({"a first-format header with bytes after its fields", firstFormatWithMore, true,
                  "Header of database file is corrupted"});
  // The page position 4096 is inside the file and on a page boundary, so the count alone is wrong
  // here. The two rows after the next line keep a count of 1 and spoil the position instead.
  rows.push_back({"more pages listed than a header holds", listing(dbMaxCommitPages + 1, 4096), true,
                  "Header of database file is corrupted"});
  rows.push_back(
      {"a listed page outside the file", listing(1, 1u << 30), true, "Header of database file is corrupted"});
  rows.push_back({"a listed page off a page boundary", listing(1, 4100), true, "Header of database file is corrupted"});
  // A writable open of an empty file would create a database in it. A reading store may not write,
  // so it has to fail.
  rows.push_back({"empty, read-only", {}, false, "Can not open uninitialized file in read only mode"});
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    errors().clear();
    write_file(path, r.bytes);
    auto s = make_store(r.writable);
    EXPECT_FALSE(s->open(path.c_str(), dbFile::no_buffering));
    ASSERT_EQ(errors().size(), 1u) << error_text();
    EXPECT_EQ(errors()[0].code, dbOpenError);
    EXPECT_EQ(errors()[0].message, r.error);
    // The refused store still exists at this point, so the comparison covers what the open did,
    // not what a later destructor might do.
    EXPECT_EQ(read_file(path), r.bytes);
    EXPECT_FALSE(s->isOpened());
  }
  errors().clear();
  auto s = make_store(false);
  EXPECT_FALSE(s->open(dir.file("missing.db").c_str(), dbFile::no_buffering));
  EXPECT_EQ(error_text(), "2 Failed to create database file");
}

// Where the refusal test protects files with foreign content, this one makes sure that a creation
// which was cut short does not lock the user out of the path for good.
TEST_F(StoreTest, BlankFilesAndInterruptedCreationsAreCreatedAgain) {
  // What a creation cut short can leave: nothing, zeros shorter than two
  // pages, or the first header alone (with or without the rest).
  std::vector<uint8_t> firstHeader;
  {
    auto disk = std::make_shared<fault_disk>();
    auto s = make_store();
    disk->fail_flush_at = 0;  // stops creation right after its first write
    EXPECT_FALSE(s->open(new fault_file(disk), 0));
    // The failed flush kept the write from becoming durable, so the header is taken from the
    // disk's current contents.
    firstHeader = disk->current.bytes();
    ASSERT_EQ(firstHeader.size(), 4096u);
    // Initialized 0 together with dirty 1 is the mark of an unfinished creation. The finished
    // layout has initialized at 1.
    EXPECT_EQ(le32(firstHeader, 8), 0u);
    EXPECT_EQ(le32(firstHeader, 4), 1u);
  }
  std::vector<uint8_t> withJunk = firstHeader;
  // resize fills only the bytes after the header, so the header stays valid while everything
  // behind it is junk that the new creation must replace.
  withJunk.resize(90112, 0xAA);
  const std::vector<std::vector<uint8_t>> starts = {
      {},      std::vector<uint8_t>(100, 0), std::vector<uint8_t>(4096, 0), std::vector<uint8_t>(6000, 0), firstHeader,
      withJunk};
  for (const auto& start : starts) {
    SCOPED_TRACE(start.size());
    errors().clear();
    write_file(path, start);
    auto s = make_store();
    ASSERT_TRUE(s->open(path.c_str(), dbFile::no_buffering)) << error_text();
    s->close();
    EXPECT_TRUE(fsck_file(path, {.copies_equal = true}).empty()) << describe(fsck_file(path));
  }
}

// A second copy of an application opening the store the first has open
// is told that the file is in use, not that it could not be created.
TEST_F(StoreTest, ASecondWriterIsRefused) {
  // An open writer shuts out readers too, and both refusals carry code 6. Once it has closed, the
  // very store object that was refused can open the file, and two readers may share it.
  auto a = make_store();
  ASSERT_TRUE(a->open(path.c_str(), dbFile::no_buffering));
  auto b = make_store();
  EXPECT_FALSE(b->open(path.c_str(), dbFile::no_buffering));
  auto r = make_store(false);
  EXPECT_FALSE(r->open(path.c_str(), dbFile::no_buffering));
  EXPECT_EQ(error_text(), "6 Database file is in use by another program; 6 Database file is in use by another program");
  a->close();
  EXPECT_TRUE(r->open(path.c_str(), dbFile::no_buffering));
  auto r2 = make_store(false);
  EXPECT_TRUE(r2->open(path.c_str(), dbFile::no_buffering));
}

// A closed store reports code 1 and returns 0 or false where there is a result. It does not throw:
// the calls are not guarded, so an exception would fail the test.
TEST_F(StoreTest, EveryOperationNeedsAnOpenStore) {
  auto s = make_store();
  record_builder rec("thing");
  dbLoadHandle h;
  dbPutTie tie;
  struct row {
    const char* what;
    std::function<void()> call;
  } rows[] = {
      {"close", [&] { s->close(); }},
      {"commit", [&] { s->commit(); }},
      {"rollback", [&] { s->rollback(); }},
      {"allocateHandle", [&] { EXPECT_EQ(s->allocateHandle(), 0u); }},
      {"storeObject", [&] { rec.store(*s, 4099); }},
      {"loadObject", [&] { EXPECT_FALSE(s->loadObject(4099, h)); }},
      {"freeObject", [&] { s->freeObject(4099); }},
      {"setRootObject", [&] { s->setRootObject(4099); }},
      {"collectGarbage", [&] { s->collectGarbage(); }},
      {"writeNewRecord", [&] { EXPECT_EQ(s->writeNewRecord(rec.body().data(), 8), 0u); }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    errors().clear();
    r.call();
    EXPECT_EQ(error_text(), "1 Database not opened");
  }
  EXPECT_EQ(s->getRootObject(), 0u);
}

TEST_F(StoreTest, ObjectsSurviveReopeningWithTheirDescriptors) {
  oid_t a, b, c;
  {
    auto s = make_store();
    ASSERT_TRUE(s->open(path.c_str(), dbFile::no_buffering));
    a = s->allocateHandle();
    b = s->allocateHandle();
    c = s->allocateHandle();
    EXPECT_EQ(a, 4099u);
    record_builder("point").integer("x", 1).integer("y", 2).store(*s, a);
    record_builder("point").integer("x", 3).integer("y", 4).store(*s, b);
    record_builder("label").text("text", std::string(300, 'z')).ref("at", a).store(*s, c);
    s->setRootObject(c);
    // No commit came before this; the close itself saves the transaction, as the second store
    // shows.
    s->close();
  }
  // The root c refers to a alone, so b cannot be reached and the checker is told not to ask for
  // that. Closing collects nothing, and b still loads below.
  EXPECT_TRUE(fsck_file(path, {.all_reachable = false, .copies_equal = true}).empty()) << describe(fsck_file(path));
  auto s = make_store(false);
  ASSERT_TRUE(s->open(path.c_str(), dbFile::no_buffering));
  EXPECT_EQ(s->getRootObject(), c);
  std::string name;
  EXPECT_EQ(load_body(*s, b, &name), record_builder("point").integer("x", 3).integer("y", 4).body());
  EXPECT_EQ(name, "point");
  EXPECT_EQ(load_body(*s, c, &name), record_builder("label").text("text", std::string(300, 'z')).ref("at", a).body());
  EXPECT_EQ(name, "label");
  // Two classes: two descriptors, newest first, with their field names.
  dbClassDescriptor* d = s->firstDescriptor();
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->name, "label");
  ASSERT_EQ(d->fields.size(), 2);
  EXPECT_STREQ(d->fields[0], "text");
  EXPECT_STREQ(d->fields[1], "at");
  ASSERT_NE(d->next, nullptr);
  EXPECT_STREQ(d->next->name, "point");
  EXPECT_EQ(d->next->next, nullptr);
  EXPECT_TRUE(errors().empty()) << error_text();
}

// Records take whole units of 32 bytes. A new version that needs the same number of units keeps
// its place, and one that needs more gets a new position.
TEST_F(StoreTest, AnEqualRoundedSizeIsRewrittenInPlace) {
  auto s = make_store();
  ASSERT_TRUE(s->open(path.c_str(), dbFile::no_buffering));
  const oid_t h = s->allocateHandle();
  record_builder("r").text("t", "abc").store(*s, h);  // 8 + 5 bytes: 32
  const offs_t first = s->getPos(h);
  record_builder("r").text("t", "abcdefghij").store(*s, h);  // 8 + 12: still 32
  // Both versions belong to one transaction, so the bytes overwritten here were never committed
  // and a crash loses nothing by it.
  EXPECT_EQ(s->getPos(h), first);
  record_builder("r").text("t", std::string(40, 'x')).store(*s, h);  // 64: moves
  EXPECT_NE(s->getPos(h), first);
  // getPos returns the raw index entry, with flags in the low bits that the 32-byte alignment
  // leaves free. Mask them off before using the value as a file position.
  EXPECT_EQ(s->getPos(h) & dbUncommittedFlag, dbUncommittedFlag);
  s->close();
  EXPECT_TRUE(fsck_file(path).empty()) << describe(fsck_file(path));
}

// A bad handle is both reported and thrown. The store stays usable afterwards: the loop goes on
// with the same one, and its file passes the check after the close.
TEST_F(StoreTest, BadHandlesAreRefusedWithCode4) {
  auto s = make_store();
  ASSERT_TRUE(s->open(path.c_str(), dbFile::no_buffering));
  const oid_t a = s->allocateHandle(), freed = s->allocateHandle();
  record_builder("r").integer("v", 1).store(*s, a);
  record_builder("r").integer("v", 2).store(*s, freed);
  s->freeObject(freed);
  s->commit();
  struct row {
    const char* what;
    oid_t oid;
    const char* error;
  } rows[] = {
      {"handle 0", 0, "Bad object handle"},           {"a reserved class word", 1, "Bad object handle"},
      {"a bitmap page", 3, "Bad object handle"},      {"an unused bitmap handle", 100, "Bad object handle"},
      {"a freed handle", freed, "Bad object handle"}, {"beyond the handles in use", 999999, "Bad object handle"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    errors().clear();
    dbLoadHandle h;
    try {
      s->loadObject(r.oid, h);
      ADD_FAILURE() << "loaded";
    } catch (const dbException& e) {
      EXPECT_EQ(e.getErrCode(), dbBadObject);
    }
    EXPECT_EQ(error_text(), std::string("4 ") + r.error);
  }
  // A handle with no record yet, freed, and a double free.
  errors().clear();
  // A handle without a record may be freed once without any report; the second call finds it free
  // already and throws. The single error in the list proves that the first call was silent.
  const oid_t empty = s->allocateHandle();
  s->freeObject(empty);
  EXPECT_THROW(s->freeObject(empty), dbException);
  EXPECT_EQ(error_text(), "4 Bad object handle");
  s->close();
  EXPECT_TRUE(fsck_file(path).empty()) << describe(fsck_file(path));
}

TEST_F(StoreTest, HandDamagedFilesFailCleanly) {
  oid_t a, b;
  {
    auto s = make_store();
    ASSERT_TRUE(s->open(path.c_str(), dbFile::no_buffering));
    a = s->allocateHandle();
    b = s->allocateHandle();
    record_builder("one").integer("v", 1).store(*s, a);
    record_builder("two").integer("v", 2).store(*s, b);
    s->close();
  }
  const std::vector<uint8_t> good = read_file(path);
  // The first header word selects the current root, and positions are then read relative to it: +4
  // is the committed index, +8 the working one and +36 the handle of the newest class descriptor.
  const uint32_t k = le32(good, 0);
  const uint32_t committedIndex = le32(good, 12 + 40 * k + 4), workingIndex = le32(good, 12 + 40 * k + 8);
  const uint32_t posA = le32(good, committedIndex + 4 * a);
  const uint32_t chain = le32(good, 12 + 40 * k + 36);
  // The entry of a descriptor can carry flags in its low five bits, so they are cleared to get the
  // file position. The entry of a is used as it is, since it carries no flags once committed.
  const uint32_t posChain = le32(good, committedIndex + 4 * chain) & ~31u;
  struct row {
    const char* what;
    size_t at;
    uint32_t value;
    const char* openError;  // null: opens, and loading a fails with code 4
  } rows[] = {
      {"an entry beyond the file", committedIndex + 4 * a, 0x7FFFFF00, nullptr},
      {"a record size beyond the file", posA + 4, 0x10000000, nullptr},
      {"a record size below its header", posA + 4, 3, nullptr},
      {"a descriptor chain in a circle", posChain + 8, chain, "Class descriptors of database file are corrupted"},
      {"a descriptor that is no descriptor", posChain, 77, "Class descriptors of database file are corrupted"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    errors().clear();
    std::vector<uint8_t> bad = good;
    put32(bad, r.at, r.value);
    // An index entry is damaged in both copies.
    if (r.at == committedIndex + 4 * a) put32(bad, workingIndex + 4 * a, r.value);
    write_file(path, bad);
    auto s = make_store();
    const bool opened = s->open(path.c_str(), dbFile::no_buffering);
    // Descriptors are read during open, so damage to them fails the open. Damage to a record or
    // its index entry shows only when that record is loaded.
    if (r.openError) {
      EXPECT_FALSE(opened);
      EXPECT_EQ(error_text(), std::string("2 ") + r.openError);
      continue;
    }
    ASSERT_TRUE(opened) << error_text();
    EXPECT_THROW(load_body(*s, a), dbException);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0].code, dbBadObject);
    // The damage stays confined to a: its neighbour loads from the same store right after the
    // failure.
    EXPECT_EQ(load_body(*s, b), record_builder("two").integer("v", 2).body());
  }
}

TEST_F(StoreTest, ARecordOfAnUnknownClassLoadsWithoutDescriptor) {
  auto s = make_store();
  ASSERT_TRUE(s->open(path.c_str(), dbFile::no_buffering));
  const oid_t h = s->allocateHandle();
  record_builder("known").integer("v", 5).store(*s, h);
  {
    // The class word names a handle that holds no descriptor (its checksum
    // made again: the record is whole, only its class is unknown).
    dbPutTie tie;
    s->objectForUpdate(h, tie);
    // h holds an ordinary record, so naming it as the class gives a handle that is valid but leads
    // to no descriptor.
    tool::put_le32(tie.get(), h | dbCheckedRecordFlag);
    const uint32_t size = tool::get_le32(tie.get() + 4);
    // The checksum covers the header along with the body, so changing the class word alone would
    // make the record look damaged and the load would fail for another reason.
    const uint64_t sum = dbRecordChecksum(tie.get(), tie.get() + dbCheckedHeaderSize, size - dbCheckedHeaderSize);
    tool::put_le32(tie.get() + 8, uint32_t(sum));
    tool::put_le32(tie.get() + 12, uint32_t(sum >> 32));
    tie.reset();
  }
  dbLoadHandle loaded;
  // The load succeeds and hands out the body, yet reports code 4 without throwing, so callers have
  // to check desc for null.
  ASSERT_TRUE(s->loadObject(h, loaded));
  EXPECT_EQ(loaded.desc, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(loaded.cursor, loaded.end), record_builder("known").integer("v", 5).body());
  EXPECT_EQ(error_text(), "4 Bad object descriptor");
  // The handle's hold on the record ends before the transaction is rolled back. The rollback then
  // drops the altered record, which the close would otherwise save.
  loaded.tie.reset();
  s->rollback();
  s->close();
}

TEST_F(StoreTest, AnAbandonedStoreIsRecoveredToItsLastCommit) {
  oid_t kept, lost;
  {
    auto s = make_store();
    ASSERT_TRUE(s->open(path.c_str(), dbFile::no_buffering));
    kept = s->allocateHandle();
    record_builder("r").text("t", "committed").store(*s, kept);
    s->setRootObject(kept);
    s->commit();
    lost = s->allocateHandle();
    record_builder("r").text("t", "changed").store(*s, kept);
    record_builder("r").text("t", "never committed").store(*s, lost);
    s->setRootObject(lost);
    // Destroyed without commit or close: the process went away.
  }
  const std::vector<uint8_t> left = read_file(path);
  EXPECT_EQ(le32(left, 4), 1u);
  // A reading open shows the last commit and leaves the file as it was.
  {
    auto ro = make_store(false);
    ASSERT_TRUE(ro->open(path.c_str(), dbFile::no_buffering)) << error_text();
    EXPECT_EQ(ro->getRootObject(), kept);
    EXPECT_EQ(load_body(*ro, kept), record_builder("r").text("t", "committed").body());
    // lost was the first handle allocated after the commit, so it equals the number of handles the
    // committed state had in use.
    EXPECT_EQ(ro->getUsedHandles(), lost);
    ro->close();
    EXPECT_TRUE(errors().empty()) << error_text();
    EXPECT_EQ(read_file(path), left);
  }
  auto s = make_store();
  ASSERT_TRUE(s->open(path.c_str(), dbFile::no_buffering)) << error_text();
  EXPECT_EQ(s->getRootObject(), kept);
  EXPECT_EQ(load_body(*s, kept), record_builder("r").text("t", "committed").body());
  EXPECT_EQ(s->getUsedHandles(), lost);
  EXPECT_EQ(s->allocateHandle(), lost);  // handed out again
  s->close();
  EXPECT_TRUE(fsck_file(path, {.copies_equal = true}).empty()) << describe(fsck_file(path));
}

// Setting the root touches no record, so it needs its own step to mark the file dirty. Otherwise a
// crash during the commit would leave a file that looks cleanly closed, and the next open would
// not recover it.
TEST_F(StoreTest, ARootOnlyTransactionMarksTheFileDirty) {
  oid_t a;
  {
    auto s = make_store();
    ASSERT_TRUE(s->open(path.c_str(), dbFile::no_buffering));
    a = s->allocateHandle();
    record_builder("r").integer("v", 1).store(*s, a);
    s->close();
  }
  // A clean file; the only change is the root.
  auto disk = std::make_shared<fault_disk>();
  {
    std::vector<uint8_t> bytes = read_file(path);
    disk->current.write(0, bytes.data(), bytes.size());
    // The copied file counts as fully flushed, so whatever becomes durable later comes from the
    // store under test.
    disk->durable = disk->current;
    disk->arm_fence();
  }
  auto s = make_store();
  ASSERT_TRUE(s->open(new fault_file(disk), 0));
  s->setRootObject(a);
  // The dirty word reached the disk before the commit began.
  EXPECT_EQ(disk->durable.le32(4), 1u);
  s->commit();
  // A commit leaves the dirty word set; the file counts as clean only after a close.
  EXPECT_EQ(disk->durable.le32(4), 1u);
  s.reset();  // abandoned after the commit
  auto again = make_store();
  ASSERT_TRUE(again->open(new fault_file(disk), 0));
  EXPECT_EQ(again->getRootObject(), a);
  EXPECT_TRUE(disk->violations.empty()) << disk->violations[0];
}

TEST_F(StoreTest, SegmentedAndStripedStores) {
  // The configuration's path is the whole database path, "@" included; the
  // segment names are as written (here relative to the working folder).
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // The segment names are relative, so the files land in the temporary folder only after this
  // change. It applies to the whole process, which is why the old folder is saved first and
  // restored at the end.
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  struct row {
    const char* config;
    std::vector<const char*> files;
  } rows[] = {
      {"seg1 16\nseg2", {"seg1", "seg2"}},
      {"ra rb rc", {"ra"}},  // the whole database fits in the first 1 MiB block
      {".RaidBlockSize 8192 sa sb", {"sa", "sb"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.config);
    errors().clear();
    write_file("@db", std::vector<uint8_t>(r.config, r.config + strlen(r.config)));
    std::vector<oid_t> oids;
    {
      auto s = make_store(true, 64);
      // A new database has 22 pages. With 16 pages in seg1 the rest spills into seg2, and with
      // 8192-byte blocks the stripes alternate every two pages, so both files of those rows get
      // data.
      ASSERT_TRUE(s->open("@db", dbFile::no_buffering)) << error_text();
      for (int i = 0; i < 50; ++i) {
        oids.push_back(s->allocateHandle());
        record_builder("r").integer("i", i).text("pad", std::string(500, char('a' + i % 26))).store(*s, oids.back());
      }
      s->setRootObject(oids[7]);
      s->close();
    }
    for (const char* f : r.files) EXPECT_FALSE(read_file(f).empty()) << f;
    auto s = make_store(false);
    ASSERT_TRUE(s->open("@db", dbFile::no_buffering)) << error_text();
    EXPECT_EQ(s->getRootObject(), oids[7]);
    for (int i = 0; i < 50; ++i) {
      EXPECT_EQ(load_body(*s, oids[i]),
                record_builder("r").integer("i", i).text("pad", std::string(500, char('a' + i % 26))).body());
    }
    EXPECT_TRUE(errors().empty()) << error_text();
  }
  // Configuration errors fail the open with code 2.
  errors().clear();
  // The text is "a 10 b 0": a size of 0 for the last segment is refused, although leaving that
  // size out would be allowed.
  write_file("@bad", {'a', ' ', '1', '0', ' ', 'b', ' ', '0'});
  auto s = make_store();
  EXPECT_FALSE(s->open("@bad", dbFile::no_buffering));
  EXPECT_FALSE(s->open("@missing", dbFile::no_buffering));
  EXPECT_EQ(error_text(), "2 Invalid segment size; 2 Failed to open database configuration file");
  ASSERT_EQ(chdir(cwd), 0);
}

}  // namespace
