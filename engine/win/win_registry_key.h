// mswin::registry_key: one key of the registry opened for reading, closed
// with the object. What the desktop's settings give (platform/registry)
// is read through it: the accent colour and the theme of the window media.
//
// A key that cannot be opened is no error: is_open() is false and every
// read answers its default. Not thread-safe; one owner.
#pragma once

#include "platform/registry/pl_registry.h"

namespace mswin {

class registry_key {
 public:
  // Opens `sub_key` of `root` with the access rights (RegOpenKeyExW,
  // options 0).
  registry_key(HKEY root, const char16_t* sub_key, REGSAM access);
  ~registry_key() { close(); }
  registry_key(const registry_key&) = delete;
  registry_key& operator=(const registry_key&) = delete;

  bool is_open() const { return key != nullptr; }
  // A REG_DWORD value of at most 4 bytes; `def` when the key is not open,
  // the value is missing, or its data do not fit 4 bytes.
  DWORD read_dword(const char16_t* name, DWORD def) const;
  // Closes the key (nothing when it is not open).
  void close();

 private:
  HKEY key = nullptr;
};

// The paths of the keys the window layer reads.
inline constexpr char16_t dwm_key_path[] = u"Software\\Microsoft\\Windows\\DWM";
inline constexpr char16_t personalize_key_path[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

}  // namespace mswin
