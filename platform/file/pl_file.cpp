/*
 * Derives a path's attribute bits from its stat mode, its last name and an access check.
 */
#include "platform/file/pl_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/base/pl_text.h"

DWORD GetFileAttributesW(LPCWSTR path) {
  if (!path || !*path) return INVALID_FILE_ATTRIBUTES;
  const std::string p = platform::to_utf8(path);
  struct stat st;
  if (stat(p.c_str(), &st) != 0) return INVALID_FILE_ATTRIBUTES;
  DWORD a = 0;
  if (S_ISDIR(st.st_mode))
    a |= FILE_ATTRIBUTE_DIRECTORY;
  else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
    a |= FILE_ATTRIBUTE_DEVICE;
  // The last name of the path, trailing slashes aside.
  size_t end = p.size();
  while (end > 1 && p[end - 1] == '/') --end;
  // For "/a/.cfg//" end is 7 and the slash found is at 2, so the name tested is ".cfg".
  const size_t slash = p.rfind('/', end - 1);
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  // For "/" start equals end: there is no name to test, and the root is not hidden.
  if (start < end && p[start] == '.' && p.compare(start, end - start, ".") != 0 &&
      p.compare(start, end - start, "..") != 0)
    a |= FILE_ATTRIBUTE_HIDDEN;
  if (access(p.c_str(), W_OK) != 0) a |= FILE_ATTRIBUTE_READONLY;
  return a ? a : FILE_ATTRIBUTE_NORMAL;
}
