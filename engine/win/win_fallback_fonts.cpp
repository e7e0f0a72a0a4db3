// The families the multi-language service links to a character: the
// service's object is made on first use (and asked for again after a
// failure) and kept for the life of the process.
#include <cstring>

#include "engine/tool/tl_assert.h"
#include "engine/tool/tl_com.h"
#include "engine/tool/tl_locale.h"
#include "engine/win/win_application.h"
#include "engine/win/win_locale.h"
#include "platform/mlang/pl_mlang.h"

namespace mswin {

namespace {

IMLangFontLink2* font_link() {
  // Never destroyed: the object outlives every caller.
  static com::asset<IMLangFontLink2>* held = new com::asset<IMLangFontLink2>();
  if (!*held) {
    com::asset<IMultiLanguage> ml;
    if (SUCCEEDED(CoCreateInstance(CLSID_CMultiLanguage, nullptr, CLSCTX_ALL, IMultiLanguage::iid, ml.out())))
      ml->QueryInterface(IMLangFontLink2::iid, held->out());
  }
  return held->get();
}

constexpr UINT max_script_fonts = 64;

}  // namespace

bool application::get_fallback_font_families(tool::slice<char16_t> language, int, uint32_t char_code,
                                             tool::array<tool::ustring>& out) {
  TOOL_ASSERT(char_code);
  if (!char_code || char_code > 0x10FFFF) return false;
  IMLangFontLink2* link = font_link();
  if (!link) return false;
  WCHAR units[2];
  LONG count = 1;
  if (char_code >= 0x10000) {
    units[0] = WCHAR(0xD800 + ((char_code - 0x10000) >> 10));
    units[1] = WCHAR(0xDC00 + ((char_code - 0x10000) & 0x3FF));
    count = 2;
  } else {
    units[0] = WCHAR(char_code);
  }
  const int ansi_page = locale_ansi_code_page(tool::locale_name_to_lcid(language));
  DWORD priority = 0, char_pages = 0;
  LONG processed = 0;
  if (FAILED(link->CodePageToCodePages(UINT(ansi_page), &priority))) return false;
  if (FAILED(link->GetStrCodePages(units, count, priority, &char_pages, &processed))) return false;
  SCRIPT_ID script = sidDefault;
  // The set itself is handed over as the page: a set that names no page
  // leaves the default script.
  if (FAILED(link->CodePageToScriptID(UINT(char_pages), &script))) script = sidDefault;
  SCRIPTFONTINFO fonts[max_script_fonts];
  UINT found = max_script_fonts;
  if (FAILED(link->GetScriptFontInfo(script, SCRIPTCONTF_PROPORTIONAL_FONT, &found, fonts))) return false;
  for (UINT i = 0; i < found && i < max_script_fonts; ++i) {
    const WCHAR* name = fonts[i].wszFont;
    uint32_t n = 0;
    while (n < uint32_t(MAX_MIMEFACE_NAME) && name[n]) ++n;
    out.push(tool::ustring(name, n));
  }
  return true;
}

}  // namespace mswin
