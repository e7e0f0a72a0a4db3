// Test support for the object database: temporary folders, an error handler
// that records what stores report, and records built from packed values.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/jsengine/storage/objstore/db_store.h"

namespace objstore_test {

// A fresh folder under $TMPDIR (or /tmp), removed with its content at the end.
class temp_dir {
 public:
  temp_dir();
  ~temp_dir();
  temp_dir(const temp_dir&) = delete;
  temp_dir& operator=(const temp_dir&) = delete;
  const std::string& path() const { return dir; }
  std::string file(const std::string& name) const { return dir + "/" + name; }

 private:
  std::string dir;
};

// What stores with the handler record_error reported, in order.
struct reported {
  int code;
  std::string message;
};
std::vector<reported>& errors();
void record_error(int code, const char* message);
// The messages reported since the last clear, joined with "; ".
std::string error_text();

// The settings the database interface uses: extension quantum 512 KiB,
// an index of 10240 entries.
std::unique_ptr<dbStore> make_store(bool writable = true, uint32_t poolPages = 256, uint32_t capacity = 10240);

// A record of packed values: the class body names the class and its fields,
// the record holds an 8-byte header (filled by the store) and the values.
class record_builder {
 public:
  explicit record_builder(const std::string& className);
  record_builder& ref(const std::string& field, uint32_t oid);
  record_builder& text(const std::string& field, const std::string& s);
  record_builder& integer(const std::string& field, int32_t v);
  // Stores the record under a handle.
  void store(dbStore& s, oid_t oid);
  const std::vector<uint8_t>& body() const { return bodyBytes; }
  const std::vector<uint8_t>& class_body() const { return classBody; }

 private:
  void field(const std::string& name);
  std::vector<uint8_t> classBody;
  std::vector<uint8_t> bodyBytes;
};

// The body of a stored record and its class name ("?" when the store knows
// no descriptor for it).
std::vector<uint8_t> load_body(dbStore& s, oid_t oid, std::string* className = nullptr);

// A file's bytes (empty when it cannot be read).
std::vector<uint8_t> read_file(const std::string& path);
void write_file(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace objstore_test
