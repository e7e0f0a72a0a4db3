/*
 * Gives tests a temporary folder, one list of reported errors shared by the stores from
 * make_store, and a builder that packs a class body and a value body in step. Nothing here clears
 * the error list; a test does so itself.
 */
#include "tests/support/objstore_helpers.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace objstore_test {

temp_dir::temp_dir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/objstore-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  // mkdtemp writes the final name over the X characters, so it needs a writable, zero-terminated
  // copy. If it fails, dir stays empty and the destructor removes nothing.
  buf.push_back(0);
  const char* made = ::mkdtemp(buf.data());
  dir = made ? made : "";
}

temp_dir::~temp_dir() {
  // With an error code remove_all reports a failed removal there instead of throwing a filesystem
  // error out of the destructor.
  std::error_code ec;
  if (!dir.empty()) std::filesystem::remove_all(dir, ec);
}

std::vector<reported>& errors() {
  static std::vector<reported> all;
  return all;
}

void record_error(int code, const char* message) { errors().push_back({code, message}); }

std::string error_text() {
  std::string s;
  for (const reported& r : errors()) s += (s.empty() ? "" : "; ") + std::to_string(r.code) + " " + r.message;
  return s;
}

std::unique_ptr<dbStore> make_store(bool writable, uint32_t poolPages, uint32_t capacity) {
  return std::make_unique<dbStore>(writable ? 1 : 0, record_error, poolPages, 524288, capacity);
}

record_builder::record_builder(const std::string& className) {
  classBody.assign(className.begin(), className.end());
  classBody.push_back(0);
}

void record_builder::field(const std::string& name) {
  classBody.insert(classBody.end(), name.begin(), name.end());
  classBody.push_back(0);
}

namespace {
void le32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}
}  // namespace

record_builder& record_builder::ref(const std::string& name, uint32_t oid) {
  field(name);
  bodyBytes.push_back(0);
  le32(bodyBytes, oid);
  return *this;
}

// Up to 15 bytes, the length shares the tag byte: "abc" gives 3 * 16 + 7 = 55 and three bytes. An
// empty text takes the long form, since a high half of 0 announces a length word.
record_builder& record_builder::text(const std::string& name, const std::string& s) {
  field(name);
  if (!s.empty() && s.size() <= 15) {
    bodyBytes.push_back(uint8_t(s.size() * 16 + 7));
  } else {
    bodyBytes.push_back(7);
    le32(bodyBytes, uint32_t(s.size()));
  }
  bodyBytes.insert(bodyBytes.end(), s.begin(), s.end());
  return *this;
}

record_builder& record_builder::integer(const std::string& name, int32_t v) {
  field(name);
  bodyBytes.push_back(4);
  le32(bodyBytes, uint32_t(v));
  return *this;
}

void record_builder::store(dbStore& s, oid_t oid) {
  s.storeObject(oid, classBody.data(), uint32_t(classBody.size()), bodyBytes.data(), uint32_t(bodyBytes.size()));
}

// A failed load gives an empty vector and leaves className untouched.
std::vector<uint8_t> load_body(dbStore& s, oid_t oid, std::string* className) {
  dbLoadHandle h;
  if (!s.loadObject(oid, h)) return {};
  if (className) *className = h.desc ? h.desc->name : "?";
  return std::vector<uint8_t>(h.cursor, h.end);
}

std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace objstore_test
