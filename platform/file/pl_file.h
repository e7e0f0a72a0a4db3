// The file area of the platform layer: the attributes of a path.
#pragma once

#include "platform/base/pl_types.h"

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x00000002;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;
constexpr DWORD FILE_ATTRIBUTE_DEVICE = 0x00000040;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

// The attributes of what the path names, through stat (links followed): a
// folder is FILE_ATTRIBUTE_DIRECTORY, a character or block device
// FILE_ATTRIBUTE_DEVICE; a name starting with "." adds FILE_ATTRIBUTE_HIDDEN
// and one the process may not write FILE_ATTRIBUTE_READONLY; anything with
// none of these is FILE_ATTRIBUTE_NORMAL. INVALID_FILE_ATTRIBUTES when the
// path does not exist or cannot be reached.
DWORD GetFileAttributesW(LPCWSTR path);
