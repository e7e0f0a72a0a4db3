// The resources dvapp's own executable carries, which a packed copy's
// rewriting matches (dvapp_assemble_exe.h): the icon images as icons 1 to
// n with the group 107 listing them, and the version block 1 with the one
// string table "040004b0" (language 0x0400, UTF-16) and its translation
// entry. In that table "CompanyName", "LegalCopyright" and "ProductName"
// are padded with spaces to 65 characters, the longest text a rewriting
// can put there; "FileDescription" holds 42 characters and
// "ProductVersion" 13.
//
// The build stamps them onto the linked program (dvapp_stamp_resources):
// the program's file then ends with its resource block
// (platform/kernel/pl_exe_resources.h) and stays runnable.
#pragma once

#include <cstdint>

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"

namespace dravin {

// The version block: its fixed part says version 1.0.0.1 of an application.
tool::array<uint8_t> dvapp_version_block();

// Puts the icons of the ICO file's bytes and the version block into the
// executable's resources; false when the file's update cannot be begun.
bool stamp_dvapp_resources(const tool::ustring& exe, tool::slice<uint8_t> ico);

}  // namespace dravin
