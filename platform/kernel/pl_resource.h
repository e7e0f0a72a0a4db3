// The program's resources: a table of named blocks of bytes that the
// program compiles in and installs once (platform::set_resource_table)
// before it asks for any. Resources are found by type and name as the
// original platform finds them in a module: names are strings (compared
// without regard to ASCII case) or 16-bit numbers (MAKEINTRESOURCEW);
// types likewise. The only module is the program's own
// (GetModuleHandleW(nullptr); a null module means it too).
//
// Icons (type RT_ICON_BYTES) hold the bytes of one icon image, a PNG or a
// DIB, as CreateIconFromResourceEx reads them; an icon group
// (RT_GROUP_ICON_BYTES) lists images by id; "res:" URLs name blocks of
// type RT_RCDATA_NAME or RT_HTML_NAME by their name. Resources named by
// numbers that the table lacks come from the block the program's own file
// carries (pl_exe_resources.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/pl_types.h"
#include "platform/cursor/pl_cursor.h"

struct HRSRC__;
typedef HRSRC__* HRSRC;
typedef void* HGLOBAL;

// The resource types this program's table uses.
inline const LPCWSTR RT_ICON_BYTES = MAKEINTRESOURCEW(3);
inline const LPCWSTR RT_GROUP_ICON_BYTES = MAKEINTRESOURCEW(14);
inline const LPCWSTR RT_VERSION_BYTES = MAKEINTRESOURCEW(16);
inline const LPCWSTR RT_RCDATA_NAME = MAKEINTRESOURCEW(10);
inline const LPCWSTR RT_HTML_NAME = MAKEINTRESOURCEW(23);

namespace platform {

struct resource_entry {
  LPCWSTR type;  // a string or MAKEINTRESOURCEW(number)
  LPCWSTR name;  // likewise
  const uint8_t* data;
  size_t size;
};
// Installs the program's table (kept, not copied; null clears it).
void set_resource_table(const resource_entry* entries, size_t count);
// The first block named `name` of any of the types given (null-ended),
// with its size; null when there is none.
const uint8_t* find_named_resource(LPCWSTR name, const LPCWSTR* types, size_t* size);

}  // namespace platform

// The program's own module.
HMODULE GetModuleHandleW(LPCWSTR name);
// Null for another module or when the table has no such resource.
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
void* LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);
// An icon of the program's icon resources, at its own size; a group gives
// its image nearest the standard icon size (SM_CXICON: that size, else the
// smallest larger, else the largest). Null when there is none or its bytes
// do not decode. LoadIconW(nullptr, ...) names
// the system's icons, of which there are none here.
HICON LoadIconW(HINSTANCE instance, LPCWSTR name);
