// Event objects of the kernel area: a signalled or not signalled state
// that threads wait for. A manual-reset event stays signalled until it is
// reset; an auto-reset one releases one waiter and returns to not signalled.
// Handles come from CreateEventW and go with CloseHandle (which answers
// FALSE for any other handle); the names and security attributes of the
// Windows functions are not used (named events are not shared between
// processes). Safe from any thread.
#pragma once

#include "platform/base/pl_types.h"
#include "platform/window/pl_window.h"

HANDLE CreateEventW(void* attributes, BOOL manual_reset, BOOL initially_signalled, LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
// WAIT_OBJECT_0 when the event was (or became) signalled within the time
// (INFINITE: no limit), WAIT_TIMEOUT otherwise, WAIT_FAILED for a handle
// that is no event. Waits are never alertable.
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
DWORD WaitForSingleObjectEx(HANDLE event, DWORD milliseconds, BOOL alertable);
BOOL CloseHandle(HANDLE event);
