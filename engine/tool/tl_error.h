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

// A broken precondition of an operation that cannot continue (a tree
// edit asked of nodes of the wrong kind): the failed expression, cut to
// 255 bytes. The engine's callers of such operations catch it; it never
// crosses a C boundary or a libuv callback.
class exception : public error {
 public:
  explicit exception(const char* expression) : error(cut(expression).c_str()) {}

 private:
  static string cut(const char* text) {
    string s(text ? text : "");
    return s.length() > 255 ? string(s.c_str(), 255) : s;
  }
};

}  // namespace tool
