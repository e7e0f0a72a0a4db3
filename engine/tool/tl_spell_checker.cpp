// Spell checking over hunspell; words are cut with ICU's word-break rules.
#include "engine/tool/tl_spell_checker.h"

#include <hunspell/hunspell.h>
#include <unicode/ubrk.h>
#include <unistd.h>

#include "engine/tool/tl_charsets.h"
#include "engine/tool/tl_ustring.h"

namespace tool {

namespace {

// Where the system's dictionaries are: "<folder>/<name>.aff" and ".dic".
const char* const dictionary_folder = "/usr/share/hunspell";

bool is_tag_char(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_';
}

bool dictionary_exists(const string& name) {
  const string base = string(dictionary_folder) + make_slice("/") + name.chars();
  return ::access((base + make_slice(".aff")).c_str(), R_OK) == 0 &&
         ::access((base + make_slice(".dic")).c_str(), R_OK) == 0;
}

// The dictionary of a tag: "en-US" looks for "en_US", then for "en". The
// tag names a file, so only letters, digits, "-" and "_" are accepted.
string dictionary_for(const ustring& tag) {
  if (!tag.length()) return string();
  for (char16_t c : tag.chars())
    if (!is_tag_char(c)) return string();
  string name = to_utf8(tag);
  name.replace('-', '_');
  if (dictionary_exists(name)) return name;
  // Tags are case-blind ("en-us" is "en-US"); the dictionaries are named
  // with a lower-case language and an upper-case region.
  string canonical(name.c_str(), name.length());
  bool region = false;
  char* chars = canonical.buffer();
  for (uint32_t i = 0; i < canonical.length(); ++i) {
    char& c = chars[i];
    if (c == '_') region = true;
    if (region && c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (!region && c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  if (dictionary_exists(canonical)) return canonical;
  name = canonical;
  const int sep = name.chars().index_of('_');
  if (sep > 0) {
    const string language(name.c_str(), uint32_t(sep));
    if (dictionary_exists(language)) return language;
  }
  return string();
}

class spell_checker_impl : public spell_checker {
 public:
  spell_checker_impl(Hunhandle* h, const string& locale) : _hunspell(h), _locale(locale) {
    const char* encoding = Hunspell_get_dic_encoding(h);
    _utf8 = !encoding || make_slice(encoding) == make_slice("UTF-8") || make_slice(encoding) == make_slice("utf-8");
    if (!_utf8) _encoding = encoding;
  }
  ~spell_checker_impl() override { Hunspell_destroy(_hunspell); }

  bool check(const ustring& text, const callback& on_error) override {
    if (!text.length()) return true;
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* words = ubrk_open(UBRK_WORD, _locale.c_str(), text.c_str(), text.length(), &status);
    if (U_FAILURE(status)) return true;  // no word rules: nothing is reported
    bool clean = true;
    int32_t start = ubrk_first(words);
    for (int32_t end = ubrk_next(words); end != UBRK_DONE; start = end, end = ubrk_next(words)) {
      const int32_t kind = ubrk_getRuleStatus(words);
      if (kind < UBRK_WORD_LETTER || kind >= UBRK_WORD_LETTER_LIMIT) continue;  // numbers, spaces, symbols
      const slice<char16_t> word = text.chars()(start, end);
      if (correct(word)) continue;
      clean = false;
      if (on_error) on_error(CORRECTIVE_ACTION_GET_SUGGESTIONS, uint32_t(start), uint32_t(end - start), ustring());
    }
    ubrk_close(words);
    return clean;
  }

  array<ustring> suggest(const ustring& word) override {
    array<ustring> out;
    string bytes;
    if (!encode(word.chars(), bytes)) return out;
    char** list = nullptr;
    const int n = Hunspell_suggest(_hunspell, &list, bytes.c_str());
    for (int i = 0; i < n; ++i) out.push(decode(list[i]));
    if (list) Hunspell_free_list(_hunspell, &list, n);
    return out;
  }

 private:
  bool correct(slice<char16_t> word) {
    string bytes;
    // A word the dictionary's character set cannot hold is not its word.
    if (!encode(word, bytes)) return false;
    return Hunspell_spell(_hunspell, bytes.c_str()) != 0;
  }
  bool encode(slice<char16_t> word, string& out) {
    if (_utf8) {
      out = to_utf8(word);
      return true;
    }
    array<unsigned char> bytes;
    if (!encode_text(word, bytes, _encoding.chars())) return false;
    out = string(reinterpret_cast<const char*>(bytes.head()), uint32_t(bytes.size()));
    return true;
  }
  ustring decode(const char* bytes) {
    const slice<unsigned char> b(reinterpret_cast<const unsigned char*>(bytes), text_length(bytes));
    if (_utf8) return from_utf8(b);
    ustring out;
    decode_text(b, out, _encoding.chars());
    return out;
  }

  Hunhandle* _hunspell;
  string _locale;
  bool _utf8 = true;
  string _encoding;
};

class spell_checker_factory_impl : public spell_checker_factory {
 public:
  handle<spell_checker> create(const ustring& language) override {
    const string name = dictionary_for(language);
    if (!name.length()) return handle<spell_checker>();
    const string base = string(dictionary_folder) + make_slice("/") + name.chars();
    Hunhandle* h = Hunspell_create((base + make_slice(".aff")).c_str(), (base + make_slice(".dic")).c_str());
    if (!h) return handle<spell_checker>();
    return handle<spell_checker>(new spell_checker_impl(h, name));
  }
};

}  // namespace

handle<spell_checker_factory> system_spell_checker_factory() {
  return handle<spell_checker_factory>(new spell_checker_factory_impl());
}

}  // namespace tool
