// Key code names: the physical-key names that script sees as the "code" of
// a keyboard event ("KeyA", "Digit1", "ArrowLeft", "NumpadEnter") and the
// engine's key codes they stand for.
//
// The engine's key codes are its own: a character key has the ASCII code of
// its character (upper-case letters, digits, space and punctuation), every
// other key a code from 256 upward.
#pragma once

#include <cstdint>

#include "engine/html/events/html_key_codes.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"

namespace html {

struct key_code_def {
  int32_t code;
  tool::slice<char> name;  // no terminator in the length
};

// The 117 records in their fixed order; names are unique ignoring ASCII case,
// and so are codes.
inline constexpr int key_code_def_count = 117;
extern const key_code_def key_code_defs[key_code_def_count];

// The code of the first record whose name equals `name` (equal lengths,
// ASCII case ignored); 0 when none does.
int key_code_by_name(tool::slice<char> name);
// The access-key text of a code with modifiers (key-state bits Control,
// Shift and Alt): "^" for Control, else "!" unless Alt is set; "_" for
// Shift; then the key's name. Empty for Shift alone, for KEY_ALT and for
// codes without a name.
tool::string key_code_name(int code, unsigned flags);
// The same as a wide string: the notation "accesskey" attributes use.
tool::ustring key_combination_name(int code, unsigned flags);
// The label a menu shows for an access-key notation: "^KeyS" is "Ctrl+S",
// "_F2" is "Shift+F2", "!Digit1" is "1", and a bare name means Alt
// ("KeyQ" is "Alt+Q"). Only the first character is read as a modifier.
tool::ustring access_key_label(tool::slice<char16_t> notation);

}  // namespace html
