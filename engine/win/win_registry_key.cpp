#include "engine/win/win_registry_key.h"

namespace mswin {

registry_key::registry_key(HKEY root, const char16_t* sub_key, REGSAM access) {
  if (RegOpenKeyExW(root, sub_key, 0, access, &key) != ERROR_SUCCESS) key = nullptr;
}

DWORD registry_key::read_dword(const char16_t* name, DWORD def) const {
  if (!key) return def;
  BYTE data[4] = {};
  DWORD size = sizeof data, type = REG_NONE;
  if (RegQueryValueExW(key, name, nullptr, &type, data, &size) != ERROR_SUCCESS || size > 4) return def;
  return DWORD(data[0]) | DWORD(data[1]) << 8 | DWORD(data[2]) << 16 | DWORD(data[3]) << 24;
}

void registry_key::close() {
  if (key) RegCloseKey(key);
  key = nullptr;
}

}  // namespace mswin
