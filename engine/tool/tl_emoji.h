// Emoji presentation: which characters are drawn as emoji (in colour) by
// default, and which characters continue an emoji sequence, from the
// Unicode emoji data (Emoji_Presentation, the presentation selectors,
// modifiers, keycaps, tags and the zero-width joiner).
//
// Answers come from a constant table; any code point may be asked.
#pragma once

#include <cstdint>

namespace tool {

// The character has the Emoji_Presentation property: drawn as an emoji
// unless a text presentation selector (U+FE0E) follows it.
bool is_emoji_presentation(uint32_t cp);
// The character belongs to the emoji sequence before it: the emoji
// presentation selector U+FE0F, the zero-width joiner, a skin-tone
// modifier, the combining keycap or a tag character.
bool continues_emoji(uint32_t cp);

constexpr uint32_t emoji_presentation_selector = 0xFE0F;
constexpr uint32_t text_presentation_selector = 0xFE0E;
constexpr uint32_t zero_width_joiner = 0x200D;

}  // namespace tool
