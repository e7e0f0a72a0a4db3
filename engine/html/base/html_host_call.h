// html::host_call: the edge where the engine calls the host's own code
// (its element procedures, its window callback, its comparators).
//
// A host written in C++ may let an exception out of such a call. It must
// not cross the engine's frames (they are not all written to be unwound,
// and some are noexcept: the process would end). At this edge it ends as a
// failed call: the call answers `failed` (for the procedures, "not
// handled"), and one line on the engine's debug output (error severity)
// names what threw and, for a std::exception, its text.
//
// Costs: a try block around the call. Misuse: none; the wrapped call may
// be anything the host supplied.
#pragma once

#include <exception>
#include <utility>

namespace html {

// Writes the line for an exception that reached the edge of `what`.
void report_host_exception(const char* what, const std::exception* e) noexcept;

template <class R, class F> R host_call(const char* what, R failed, F&& call) noexcept {
  try {
    return std::forward<F>(call)();
  } catch (const std::exception& e) {
    report_host_exception(what, &e);
  } catch (...) {
    report_host_exception(what, nullptr);
  }
  return failed;
}

}  // namespace html
