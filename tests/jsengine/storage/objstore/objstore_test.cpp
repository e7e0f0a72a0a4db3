// The database interface: packed values byte for byte, reading records back
// value by value, and records whose lengths and counts lie.
#include "engine/jsengine/storage/objstore/objstore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/objstore_fixture.h"

namespace {

using namespace objstore_test;
using bytes = std::vector<uint8_t>;

// The parts are appended in the order given, so an expected body reads as it lies in the record:
// tag first, then payload.
bytes cat(std::initializer_list<bytes> parts) {
  bytes out;
  for (const bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// Parentheses pick the count-and-value constructor; braces would be read as a list of two
// elements.
bytes fill(size_t n, uint8_t c) { return bytes(n, c); }

struct ObjstoreTest : memory_store_test {
  // Writes one field "." of a type (and, for arrays and maps, the given
  // elements as integers) under a fresh handle; answers its body.
  bytes packed(uint32_t type, const bytes& value, uint32_t length, const std::vector<int32_t>& elements = {}) {
    // A fresh handle per call gives each row its own record, so no row reads back what another
    // wrote.
    const oid_t h = objstore_new_handle(store.get());
    objstore_store_handle* s = objstore_store_begin(store.get(), h, "c");
    objstore_store_field(s, ".", type, value.data(), length);
    // Elements follow their field at once. For a map the list alternates key and value, so a
    // length of 2 goes with four integers here.
    for (int32_t e : elements) objstore_store_element(s, objstore_integer_type, &e, 4);
    EXPECT_TRUE(objstore_store_end(s));
    return load_body(*store, h);
  }
  // Stores a record of raw body bytes under class "c" with the given fields.
  oid_t raw(const bytes& body, const std::string& classBody = std::string("c\0.\0", 4)) {
    // The body goes to the store without passing through the field writer, which lets a test plant
    // lengths and counts that disagree with the data. The default class text is the name "c" and
    // one field name ".", each ended by a NUL; the explicit length 4 keeps std::string from
    // stopping at the first NUL.
    const oid_t h = objstore_new_handle(store.get());
    store->storeObject(h, reinterpret_cast<const uint8_t*>(classBody.data()), uint32_t(classBody.size()), body.data(),
                       uint32_t(body.size()));
    return h;
  }
};

TEST_F(ObjstoreTest, PackedValuesByteForByte) {
  const int32_t one = 1;
  // 15 is the largest length that fits the tag's upper four bits: 15 << 4 | 7 is 0xF7. At 16 those
  // bits are zero and a u32 follows, 10 00 00 00. A length of 0 takes the same long form, because
  // zero upper bits already mean that a u32 comes next.
  const bytes s15 = fill(15, 'a'), s16 = fill(16, 'b');
  struct row {
    const char* why;
    uint32_t type;
    bytes value;
    uint32_t length;
    std::vector<int32_t> elements;
    bytes want;
  } rows[] = {
      {"a 15-byte string carries its length in the tag", 7, s15, 15, {}, cat({{0xF7}, s15})},
      {"a 16-byte string has a u32 length", 7, s16, 16, {}, cat({{0x07, 0x10, 0, 0, 0}, s16})},
      {"the empty string has a u32 length of 0", 7, {}, 0, {}, {0x07, 0, 0, 0, 0}},
      {"a byte string of 2", 11, {9, 8}, 2, {}, {0x2B, 9, 8}},
      {"an array of 3 elements", 8, {}, 3, {1, 2, 3}, {0x38, 4, 1, 0, 0, 0, 4, 2, 0, 0, 0, 4, 3, 0, 0, 0}},
      {"the empty array", 8, {}, 0, {}, {0x08, 0, 0, 0, 0}},
      {"a map of 2 entries", 9, {}, 2, {1, 10, 2, 20}, {0x29, 4, 1, 0, 0, 0, 4,  10, 0, 0, 0,
                                                        4,    2, 0, 0, 0, 4, 20, 0,  0, 0}},
      {"the integer 1",
       4,
       bytes(reinterpret_cast<const uint8_t*>(&one), reinterpret_cast<const uint8_t*>(&one) + 4),
       0,
       {},
       {0x04, 1, 0, 0, 0}},
      {"true", 3, {1}, 0, {}, {0x03, 1}},
      {"a date is 8 bytes", 5, {1, 2, 3, 4, 5, 6, 7, 0x80}, 0, {}, {0x05, 1, 2, 3, 4, 5, 6, 7, 0x80}},
      {"an object reference", 0, {0x03, 0x10, 0, 0}, 0, {}, {0x00, 0x03, 0x10, 0, 0}},
  };
  // Tags with a short count follow the same sum: 2 << 4 | 11 is 0x2B, 3 << 4 | 8 is 0x38 and 2 <<
  // 4 | 9 is 0x29. Fixed-size types keep their upper bits zero, and the length passed in for them
  // is 0.
  for (const row& r : rows) EXPECT_EQ(packed(r.type, r.value, r.length, r.elements), r.want) << r.why;
}

TEST_F(ObjstoreTest, ArraysShareOneClassDescriptor) {
  // Both records have the same empty class name and the same field ".", so the second must find
  // the descriptor that the first one made.
  for (int i = 0; i < 2; ++i) {
    const oid_t h = objstore_new_handle(store.get());
    objstore_store_handle* s = objstore_store_begin(store.get(), h, "");
    objstore_store_field(s, ".", objstore_array_type, nullptr, 0);
    ASSERT_TRUE(objstore_store_end(s));
  }
  int descriptors = 0;
  for (dbClassDescriptor* d = store->firstDescriptor(); d; d = d->next) {
    ++descriptors;
    // The body is the empty class name's NUL, then "." and its NUL.
    EXPECT_EQ(bytes(d->body, d->body + d->bodySize), (bytes{0x00, 0x2E, 0x00}));
  }
  EXPECT_EQ(descriptors, 1);
}

TEST_F(ObjstoreTest, ReadingBackValueByValue) {
  const oid_t h = objstore_new_handle(store.get());
  objstore_store_handle* s = objstore_store_begin(store.get(), h, "Point");
  const double x = 2.5;
  // The length is 0 because the type already fixes the size at 8 bytes.
  objstore_store_field(s, "x", objstore_float_type, &x, 0);
  // The count of 1 promises one entry, which the next call supplies as a key and a value together.
  objstore_store_field(s, "tags", objstore_map_type, nullptr, 1);
  objstore_store_map_entry(s, objstore_string_type, "k", 1, objstore_bytes_type, "\x01\x02\x03", 3);
  ASSERT_TRUE(objstore_store_end(s));

  objstore_load_handle* l = objstore_load_begin(store.get(), h);
  ASSERT_NE(l, nullptr);
  EXPECT_STREQ(objstore_load_class_name(l), "Point");
  uint32_t type, length;
  const void* value;
  EXPECT_STREQ(objstore_load_next_field(l), "x");
  objstore_load_value(l, &type, &value, &length);
  EXPECT_EQ(type, objstore_float_type);
  // Comparing the raw bytes shows that the double came back bit for bit.
  EXPECT_EQ(std::memcmp(value, &x, 8), 0);
  EXPECT_STREQ(objstore_load_next_field(l), "tags");
  // For a map the return value is the number of entries, not of keys and values.
  EXPECT_EQ(objstore_load_value(l, &type, &value, &length), 1u);
  EXPECT_EQ(type, objstore_map_type);
  // Reading splits an entry in two: one step reaches the key and a second step reaches its value.
  ASSERT_TRUE(objstore_load_next_element(l));
  objstore_load_value(l, &type, &value, &length);
  // Building the string from pointer and length keeps the check independent of a terminator.
  EXPECT_EQ(std::string(static_cast<const char*>(value), length), "k");
  ASSERT_TRUE(objstore_load_next_element(l));
  objstore_load_value(l, &type, &value, &length);
  EXPECT_EQ(type, objstore_bytes_type);
  EXPECT_EQ(length, 3u);
  // After the last field the handle is freed: it is not ended again (the
  // leak and double-free checks see to it).
  EXPECT_EQ(objstore_load_next_field(l), nullptr);
}

TEST_F(ObjstoreTest, LengthsAndCountsAreCheckedAgainstTheRecord) {
  struct row {
    const char* why;
    bytes body;
    // The field itself counts as one value. In the last row 0x38 announces three elements, but the
    // bytes hold one whole integer and the start of another, so the field and the first element
    // give 2.
    int valuesRead;  // values decoded before the failure
  } rows[] = {
      {"a string longer than the record", {0x07, 0xFF, 0xFF, 0xFF, 0xFF, 'a'}, 0},
      {"a short string cut off", {0xF7, 'a', 'b'}, 0},
      {"a u32 length cut off", {0x07, 0x01, 0x00}, 0},
      {"an integer cut off", {0x04, 0x01, 0x02}, 0},
      {"an array counting more elements than bytes", {0x08, 0xF0, 0xFF, 0xFF, 0xFF, 0x04}, 0},
      {"a map of 10 entries in 5 bytes", {0xA9, 0x13, 0x03, 0x01, 0x13, 0x03}, 0},
      {"an array whose elements run out", {0x38, 0x04, 1, 0, 0, 0, 0x04, 2}, 2},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    const oid_t h = raw(r.body);
    errors().clear();
    objstore_load_handle* l = objstore_load_begin(store.get(), h);
    // Opening succeeds even for a bad body, since the first value is decoded by the call for the
    // next field.
    ASSERT_NE(l, nullptr);
    int read = 0;
    if (objstore_load_next_field(l)) {
      ++read;
      uint32_t type, length;
      const void* value;
      objstore_load_value(l, &type, &value, &length);
      while (objstore_load_next_element(l)) ++read;
      // A failure among the elements leaves the handle open, so it is ended here. When the call
      // for the field returned null there is no handle left to end.
      objstore_load_end(l);
    }
    EXPECT_EQ(read, r.valuesRead);
    // The exact text shows that one bad record gives a single report.
    EXPECT_EQ(error_text(), "4 Bad object record");
  }
  errors().clear();
}

TEST_F(ObjstoreTest, MoreValuesThanFieldNamesEndTheReading) {
  // Two whole integers stand under a class that names one field, so the second value has no name
  // to go with.
  const oid_t h = raw({0x04, 1, 0, 0, 0, 0x04, 2, 0, 0, 0});
  errors().clear();
  objstore_load_handle* l = objstore_load_begin(store.get(), h);
  ASSERT_NE(l, nullptr);
  EXPECT_STREQ(objstore_load_next_field(l), ".");
  EXPECT_EQ(objstore_load_next_field(l), nullptr);
  EXPECT_EQ(error_text(), "4 Bad object record");
  errors().clear();
}

TEST_F(ObjstoreTest, TagsAboveElevenCarryNoPayload) {
  // The low four bits of 0x1C are 12, past the known types. The byte is reported whole as the
  // type, and its upper bits are not taken as a length of 1.
  const oid_t h = raw({0x1C});
  objstore_load_handle* l = objstore_load_begin(store.get(), h);
  ASSERT_NE(l, nullptr);
  ASSERT_STREQ(objstore_load_next_field(l), ".");
  uint32_t type;
  objstore_load_value(l, &type, nullptr, nullptr);
  EXPECT_EQ(type, 0x1Cu);
  // A null without an error is the normal end: the tag byte was the whole value.
  EXPECT_EQ(objstore_load_next_field(l), nullptr);
  EXPECT_TRUE(errors().empty()) << error_text();
}

TEST_F(ObjstoreTest, AClosedStoreAnswersFailureValues) {
  // The index is made while the store is open, so the insert below fails because of the closed
  // store and not because of a bad index.
  const oid_t index = objstore_index_create(store.get(), objstore_integer_type, true);
  store->close();
  errors().clear();
  const int32_t k = 1;
  EXPECT_EQ(objstore_new_handle(store.get()), 0u);
  EXPECT_EQ(objstore_store_begin(store.get(), 5000, "c"), nullptr);
  EXPECT_EQ(objstore_load_begin(store.get(), 5000), nullptr);
  EXPECT_EQ(objstore_index_create(store.get(), objstore_integer_type, true), 0u);
  EXPECT_FALSE(objstore_index_insert(store.get(), index, &k, objstore_integer_type, 4, 1, false));
  EXPECT_FALSE(objstore_commit_store(store.get()));
  // Six calls, six reports: each call reports once and returns its own failure value.
  EXPECT_EQ(errors().size(), 6u);
  for (const reported& r : errors()) EXPECT_EQ(r.code, dbNotOpened) << r.message;
  errors().clear();
}

}  // namespace
