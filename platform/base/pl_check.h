// Checks of the platform layer's own helpers: a broken contract of a caller
// (asking a delay-bound function for its address when it is not there) is
// reported through one replaceable hook, with the expression text, the file
// and the line, and the helper goes on with its documented safe result.
// The layer reports nothing by itself: the engine's utility library puts its
// own check hook here, so these reports reach the same place as the engine's.
#pragma once

namespace platform {

using check_hook_t = void (*)(const char* expr, const char* file, unsigned line);

// Installs a hook (null: none); returns the previous one. Safe to call from
// any thread.
check_hook_t set_check_hook(check_hook_t hook) noexcept;

// Reports through the installed hook, if any.
void check_failed(const char* expr, const char* file, unsigned line) noexcept;

}  // namespace platform

// Evaluates to cond; reports when it is false.
#define PL_CHECK(cond) ((cond) ? true : (::platform::check_failed(#cond, __FILE__, __LINE__), false))
