// tool::error: the base of the exceptions that cross the few edges where
// the engine throws (the script bindings). It carries its own copy of a
// UTF-8 message.
#pragma once

#include "engine/tool/tl_string_t.h"

namespace tool {

class error {
 public:
  explicit error(const char* message) : _message(message ? message : "") {}
  error(const error&) = default;
  error& operator=(const error&) = default;
  virtual ~error() = default;
  virtual const char* what() const { return _message.c_str(); }

 private:
  string _message;
};

} // namespace tool
