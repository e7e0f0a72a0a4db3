// CSS string values written from any text: the text in single quotation
// marks, with every character that would end or bend the string (a
// quotation mark, a backslash, a line break or another control character)
// written as a CSS escape, so that the selector reader reads back exactly
// the text. Used wherever text from a document or a script becomes part of
// a selector ("[id='...']").
#pragma once

#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"

namespace html {

// 'text', with "'" and '"' and "\" escaped by a backslash, U+0000 written
// as "\fffd ", and other characters below U+0020 and U+007F as hexadecimal
// escapes ("\a " for a line feed).
tool::ustring css_string(tool::slice<char16_t> text);
// The pattern with css_string(text) written in place of each "%s": a
// quotation mark in a name can neither break the selector nor widen it.
tool::ustring css_selector_with(const char16_t* pattern, tool::slice<char16_t> text);

}  // namespace html
