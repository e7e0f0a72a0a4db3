// The engine's one check-and-report hook.
//
// Every "report and go on" of the engine goes through tool::assert_report:
// the check's expression text, the source file's stem (its path from the
// source root without the extension, "engine/tool/tl_array") and the line.
// The default hook writes one line to stderr for the first report of each
// site (file and line) and nothing for the ones after it, so a check that
// fails in a loop reports its cause once; the operation that reported then
// continues with its documented safe result. Release builds keep the
// checks.
#pragma once

namespace tool {

using assert_hook_t = void (*)(const char* expr, const char* file_stem, unsigned line);

// Installs a hook; null restores the default one. Returns the previous hook.
// Safe to call from any thread.
assert_hook_t set_assert_hook(assert_hook_t hook) noexcept;

// The stem of a __FILE__ path: leading "./" and "../" parts and the extension
// dropped, so a path relative to a build folder inside the checkout names the
// file from the source root as well. Returns the number of characters written
// to `out` (always zero-terminated, cut at `out_size`-1).
unsigned file_stem(const char* path, char* out, unsigned out_size) noexcept;

// Reports a failed check through the installed hook.
void assert_report(const char* expr, const char* file, unsigned line) noexcept;

}  // namespace tool

// Checks `cond`; when it is false the expression text is reported. The
// macro's value is the condition, so callers can branch on it:
//   if (!TOOL_ASSERT(index < size)) return spare();
#define TOOL_ASSERT(cond) ((cond) ? true : (::tool::assert_report(#cond, __FILE__, __LINE__), false))

// Reports a given text (for checks whose text is not the tested expression).
#define TOOL_REPORT(text) ::tool::assert_report(text, __FILE__, __LINE__)
