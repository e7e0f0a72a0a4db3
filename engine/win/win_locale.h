// The legacy code page of a locale, as the font fall-back asks it.
#pragma once

#include "platform/base/pl_types.h"

namespace mswin {

// The locale's default ANSI code page (1252 for English, 1251 for Russian,
// 932 for Japanese, ...); 0 for an unknown locale and for a language that
// only Unicode writes.
int locale_ansi_code_page(LCID locale);

}  // namespace mswin
