// Spell checking: the engine-side interfaces that the text-editing
// behaviors use to mark misspelled words and offer corrections, and the
// factory over the system's spell-checking service (hunspell with the
// dictionaries installed on the system).
//
// The process keeps one factory; each editor asks it for a checker for its
// element's language and keeps that checker for its own life. Positions and
// lengths are counted in UTF-16 units of the text given. Checkers and
// factories are used on the UI thread and add no locking.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_string_t.h"

namespace tool {

// The correction the service recommends for one error.
enum SPELL_CORRECTIVE_ACTION : int32_t {
  CORRECTIVE_ACTION_NONE = 0,
  CORRECTIVE_ACTION_GET_SUGGESTIONS = 1,
  CORRECTIVE_ACTION_REPLACE = 2,  // a replacement text is given
  CORRECTIVE_ACTION_DELETE = 3,
};

class spell_checker : public resource {
 public:
  // (action, start, length, replacement) of one error.
  using callback = std::function<void(SPELL_CORRECTIVE_ACTION, uint32_t, uint32_t, const ustring&)>;

  // Reports every misspelled word of the text, in text order; true when
  // there was none.
  virtual bool check(const ustring& text, const callback& on_error) = 0;
  // The service's corrections for a word, best first; empty when it has
  // none.
  virtual array<ustring> suggest(const ustring& word) = 0;
};

class spell_checker_factory : public resource {
 public:
  // A new checker for a language tag ("en-US"), or null when the service
  // has no dictionary for it.
  virtual handle<spell_checker> create(const ustring& language) = 0;
};

// The factory over the system's service, or null when there is none.
handle<spell_checker_factory> system_spell_checker_factory();

}  // namespace tool
