/*
 * Asks the system for a locale's code page as a binary number, so no digits need parsing.
 */
#include "engine/win/win_locale.h"

#include <cstring>

#include "platform/nls/nls.h"

namespace mswin {

int locale_ansi_code_page(LCID locale) {
  WCHAR word[2] = {};
  // With LOCALE_RETURN_NUMBER the 32-bit value fills two WCHARs, so success returns 2.
  if (GetLocaleInfoW(locale, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER, word, 2) != 2) return 0;
  uint32_t page = 0;
  std::memcpy(&page, word, sizeof page);
  return int(page);
}

}  // namespace mswin
