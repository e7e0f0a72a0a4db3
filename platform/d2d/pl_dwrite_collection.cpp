// The collection, family, font and name objects of the DirectWrite area.
#include <fontconfig/fontconfig.h>

#include <utility>

#include "platform/d2d/pl_dwrite_model.h"

namespace platform::dwrite {

namespace {

// Goes out with exists FALSE from both name searches, so a caller that ignores the flag holds an
// index the other methods refuse.
constexpr UINT32 no_index = 0xFFFFFFFFu;

// Pairs of locale name and text, fixed at construction. family::GetFamilyNames fills it with a
// single en-us entry.
class localized_strings final : public unknown<IDWriteLocalizedStrings> {
 public:
  explicit localized_strings(std::vector<std::pair<std::u16string, std::u16string>> entries)
      : entries_(std::move(entries)) {}

  UINT32 GetCount() override { return UINT32(entries_.size()); }
  // A locale that is not found, or a null one, is still S_OK with exists FALSE; only a missing out
  // pointer is an error.
  HRESULT FindLocaleName(const WCHAR* locale, UINT32* index, BOOL* exists) override {
    if (!index || !exists) return E_INVALIDARG;
    for (size_t i = 0; i < entries_.size(); ++i)
      if (equal_nocase(entries_[i].first, locale)) {
        *index = UINT32(i);
        *exists = TRUE;
        return S_OK;
      }
    *index = no_index;
    *exists = FALSE;
    return S_OK;
  }
  HRESULT GetLocaleNameLength(UINT32 index, UINT32* length) override { return length_of(index, length, true); }
  HRESULT GetLocaleName(UINT32 index, WCHAR* buffer, UINT32 size) override {
    if (index >= entries_.size()) return E_INVALIDARG;
    return copy_string(entries_[index].first, buffer, size);
  }
  HRESULT GetStringLength(UINT32 index, UINT32* length) override { return length_of(index, length, false); }
  HRESULT GetString(UINT32 index, WCHAR* buffer, UINT32 size) override {
    if (index >= entries_.size()) return E_INVALIDARG;
    return copy_string(entries_[index].second, buffer, size);
  }

 private:
  // Lengths leave out the terminating zero that copy_string needs room for: "en-us" gives 5 here,
  // while GetLocaleName needs a size of at least 6.
  HRESULT length_of(UINT32 index, UINT32* length, bool locale) {
    if (!length) return E_INVALIDARG;
    if (index >= entries_.size()) {
      *length = 0;
      return E_INVALIDARG;
    }
    *length = UINT32(locale ? entries_[index].first.size() : entries_[index].second.size());
    return S_OK;
  }
  std::vector<std::pair<std::u16string, std::u16string>> entries_;
};

// Declared ahead because font points to family and family to collection. The bodies that call into
// these owners stand after collection, where both types are complete.
class collection;
class family;

// Holds its own copy of the entry, sharing the entry's source, and a counted reference to its
// family. The family holds the collection in the same way, so one font keeps the whole chain
// alive.
class font final : public unknown<IDWriteFont1, IDWriteFont> {
 public:
  font(family* owner, const font_entry& entry);
  ~font() override;

  HRESULT GetFontFamily(IDWriteFontFamily** out) override;
  DWRITE_FONT_WEIGHT GetWeight() override { return entry_.weight; }
  DWRITE_FONT_STRETCH GetStretch() override { return entry_.stretch; }
  DWRITE_FONT_STYLE GetStyle() override { return entry_.style; }
  void GetMetrics(DWRITE_FONT_METRICS* m) override {
    if (m) *m = entry_.source->metrics();
  }
  HRESULT HasCharacter(UINT32 code_point, BOOL* exists) override {
    if (!exists) return E_INVALIDARG;
    // The set still belongs to the source and is not destroyed here. Without a set, every
    // character is reported as absent.
    FcCharSet* cs = entry_.source->charset();
    *exists = cs && FcCharSetHasChar(cs, code_point) ? TRUE : FALSE;
    return S_OK;
  }
  HRESULT CreateFontFace(IDWriteFontFace** out) override {
    if (!out) return E_INVALIDARG;
    *out = make_font_face(entry_.source);
    // make_font_face gives null when FreeType could not open the source.
    return *out ? S_OK : DWRITE_E_FILEFORMAT;
  }
  HRESULT GetUnicodeRanges(UINT32 max, DWRITE_UNICODE_RANGE* ranges, UINT32* actual) override;

 private:
  family* owner_;
  font_entry entry_;
};

// Answers both as the family and as its font list. It keeps an index instead of a copy: data()
// reads through the collection, whose data_ does not change after construction, and
// collection::GetFontFamily has checked the index.
class family final : public unknown<IDWriteFontFamily, IDWriteFontList> {
 public:
  family(collection* owner, UINT32 index);
  ~family() override;

  UINT32 GetFontCount() override { return UINT32(data().fonts.size()); }
  HRESULT GetFont(UINT32 index, IDWriteFont** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (index >= data().fonts.size()) return E_INVALIDARG;
    *out = new font(this, data().fonts[index]);
    return S_OK;
  }
  HRESULT GetFamilyNames(IDWriteLocalizedStrings** out) override {
    if (!out) return E_INVALIDARG;
    *out = new localized_strings({{u"en-us", data().name}});
    return S_OK;
  }
  HRESULT GetFirstMatchingFont(DWRITE_FONT_WEIGHT weight, DWRITE_FONT_STRETCH stretch, DWRITE_FONT_STYLE style,
                               IDWriteFont** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    const int i = match_font(data().fonts, weight, stretch, style);
    // Negative only for a family without fonts; otherwise the nearest font is given, however far
    // it is from the request.
    if (i < 0) return DWRITE_E_NOFONT;
    *out = new font(this, data().fonts[size_t(i)]);
    return S_OK;
  }

 private:
  const family_entry& data() const;
  collection* owner_;
  UINT32 index_;
};

class collection final : public unknown<IDWriteFontCollection> {
 public:
  explicit collection(collection_data data) : data_(std::move(data)) {}

  UINT32 GetFontFamilyCount() override { return UINT32(data_.families.size()); }
  // Makes a new family object on each call, so the same index asked twice gives two different
  // pointers.
  HRESULT GetFontFamily(UINT32 index, IDWriteFontFamily** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (index >= data_.families.size()) return E_INVALIDARG;
    *out = new family(this, index);
    return S_OK;
  }
  HRESULT FindFamilyName(const WCHAR* name, UINT32* index, BOOL* exists) override {
    if (!index || !exists) return E_INVALIDARG;
    for (size_t i = 0; i < data_.families.size(); ++i)
      if (equal_nocase(data_.families[i].name, name)) {
        *index = UINT32(i);
        *exists = TRUE;
        return S_OK;
      }
    *index = no_index;
    *exists = FALSE;
    return S_OK;
  }

  const collection_data& data() const { return data_; }

 private:
  collection_data data_;
};

font::font(family* owner, const font_entry& entry) : owner_(owner), entry_(entry) { owner_->AddRef(); }
font::~font() { owner_->Release(); }

HRESULT font::GetFontFamily(IDWriteFontFamily** out) {
  if (!out) return E_INVALIDARG;
  // The caller gets a count of its own, apart from the one the destructor drops. The object is the
  // very family that made this font.
  owner_->AddRef();
  *out = owner_;
  return S_OK;
}

// Counts every run but writes only the first max, so a call with max 0 and null ranges learns the
// size needed. With A to C and a in the set and max 1, it writes {0x41, 0x43}, sets actual to 2
// and returns E_NOT_SUFFICIENT_BUFFER.
HRESULT font::GetUnicodeRanges(UINT32 max, DWRITE_UNICODE_RANGE* ranges, UINT32* actual) {
  if (!actual || (max && !ranges)) return E_INVALIDARG;
  *actual = 0;
  FcCharSet* cs = entry_.source->charset();
  if (!cs) return S_OK;
  // The charset's pages of 256 code points, each with its bitmap, joined
  // into runs of set bits.
  UINT32 count = 0;
  bool open = false;
  DWRITE_UNICODE_RANGE run{};
  auto close_run = [&] {
    if (!open) return;
    if (count < max) ranges[count] = run;
    ++count;
    open = false;
  };
  FcChar32 map[FC_CHARSET_MAP_SIZE];
  FcChar32 next = 0;
  for (FcChar32 base = FcCharSetFirstPage(cs, map, &next); base != FC_CHARSET_DONE;
       base = FcCharSetNextPage(cs, map, &next)) {
    for (UINT32 i = 0; i < 256; ++i) {
      const UINT32 cp = base + i;
      // A page is 256 bits in 32-bit words: 0x141 lies in the page at 0x100 with i = 65, so it is
      // bit 1 of word 2.
      if (map[i / 32] & (1u << (i % 32))) {
        // The run stays open from page to page, so 0xFF and 0x100 join; after a skipped page the
        // numbers no longer follow on and a new run begins.
        if (open && run.last + 1 == cp) {
          run.last = cp;
        } else {
          close_run();
          run = {cp, cp};
          open = true;
        }
      }
    }
  }
  // The last run has no later bit to close it. For an empty set nothing is open and the count
  // stays 0.
  close_run();
  *actual = count;
  return count > max ? E_NOT_SUFFICIENT_BUFFER : S_OK;
}

family::family(collection* owner, UINT32 index) : owner_(owner), index_(index) { owner_->AddRef(); }
family::~family() { owner_->Release(); }
const family_entry& family::data() const { return owner_->data().families[index_]; }

}  // namespace

IDWriteFontCollection* make_collection(collection_data data) { return new collection(std::move(data)); }

}  // namespace platform::dwrite
