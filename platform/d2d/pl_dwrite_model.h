// What the DirectWrite area's objects are made of (internal to
// platform/d2d): the bytes of a font file, one face of it opened with
// FreeType on demand, the fonts and families of a collection, and the
// reference-counting base of the area's objects.
//
// A face_source is shared by every font and font face made of it; its
// FreeType face is opened at most once and used under its own lock. The
// bytes of a file read through a loader's stream stay mapped (the stream
// and its fragment held) until the last face_source of the file goes.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/d2d/pl_dwrite.h"

typedef struct _FcCharSet FcCharSet;
typedef struct FT_LibraryRec_* FT_Library;

namespace platform::dwrite {

// IUnknown for an object serving the interface I and the ids of its bases.
template <class I, class... Bases> class unknown : public I {
 public:
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == IUnknown::iid || riid == I::iid || ((riid == Bases::iid) || ...)) {
      *out = static_cast<I*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++count_; }
  ULONG Release() override {
    const ULONG n = --count_;
    if (n == 0) delete this;
    return n;
  }

 protected:
  virtual ~unknown() = default;

 private:
  std::atomic<ULONG> count_{1};
};

// A counted interface pointer of the area's own code.
template <class I> class ref {
 public:
  ref() = default;
  explicit ref(I* p, bool add = true) : p_(p) {
    if (p_ && add) p_->AddRef();
  }
  ref(const ref& o) : ref(o.p_) {}
  ref& operator=(const ref& o) {
    ref t(o);
    std::swap(p_, t.p_);
    return *this;
  }
  ~ref() {
    if (p_) p_->Release();
  }
  I* get() const { return p_; }
  I* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  I** out() {
    ref().swap(*this);
    return &p_;
  }
  void swap(ref& o) { std::swap(p_, o.p_); }
  // Hands the reference over.
  I* detach() {
    I* p = p_;
    p_ = nullptr;
    return p;
  }

 private:
  I* p_ = nullptr;
};

// The process's FreeType library and the lock that opening and closing
// faces hold.
FT_Library freetype();
std::mutex& freetype_lock();

// The bytes of a font file read through a loader's stream; released (the
// fragment, then the stream) when the last holder goes.
struct file_bytes {
  ~file_bytes();
  IDWriteFontFileStream* stream = nullptr;
  const void* start = nullptr;
  void* context = nullptr;
  UINT64 size = 0;
};

// One face of a font file.
class face_source {
 public:
  face_source(std::string path, int index);
  face_source(std::shared_ptr<file_bytes> bytes, int index);
  ~face_source();
  face_source(const face_source&) = delete;
  face_source& operator=(const face_source&) = delete;

  // The face opened on the first call (null when FreeType cannot read it);
  // callers hold lock() while they use it.
  FT_Face face();
  std::mutex& lock() { return lock_; }
  // A second FreeType face of the same bytes, owned by the caller (for a
  // drawing library that uses it on its own); null on failure.
  FT_Face open_another();
  void close_another(FT_Face f);
  // Font-wide design metrics, computed when the face is first opened.
  const DWRITE_FONT_METRICS& metrics();
  // The charset (fontconfig's of the system font, else read from the
  // face's cmap on first use); may be null.
  FcCharSet* charset();
  void set_charset(FcCharSet* owned);

 private:
  FT_Face open_face();
  std::string path_;
  std::shared_ptr<file_bytes> bytes_;
  int index_;
  std::mutex lock_;
  FT_Face face_ = nullptr;
  bool tried_ = false;
  bool measured_ = false;
  DWRITE_FONT_METRICS metrics_{};
  FcCharSet* charset_ = nullptr;
};

// The design metrics of an open face (see pl_dwrite.h).
// The face's design units per em: FreeType's for an outline face, the font
// header's for a face of bitmaps alone (FreeType gives those 0); 0 when
// the face has neither.
unsigned units_per_em(FT_Face f);
DWRITE_FONT_METRICS design_metrics(FT_Face f);

struct font_entry {
  DWRITE_FONT_WEIGHT weight = DWRITE_FONT_WEIGHT_NORMAL;
  DWRITE_FONT_STRETCH stretch = DWRITE_FONT_STRETCH_NORMAL;
  DWRITE_FONT_STYLE style = DWRITE_FONT_STYLE_NORMAL;
  std::shared_ptr<face_source> source;
};

struct family_entry {
  std::u16string name;  // the "en-us" name
  std::vector<font_entry> fonts;
};

// What a collection holds: its families in order, and what its fonts'
// bytes depend on (the files and loaders of a custom collection).
struct collection_data {
  std::vector<family_entry> families;
  std::vector<ref<IUnknown>> keep_alive;
};

// A new collection object over the data (one reference).
IDWriteFontCollection* make_collection(collection_data data);
// A new font face over the source; null when FreeType cannot open it.
IDWriteFontFace* make_font_face(std::shared_ptr<face_source> source);
// The index of the font that GetFirstMatchingFont answers; -1 for none.
int match_font(const std::vector<font_entry>& fonts, DWRITE_FONT_WEIGHT weight, DWRITE_FONT_STRETCH stretch,
               DWRITE_FONT_STYLE style);
// The families of the system (fontconfig's list, see pl_dwrite.h).
collection_data system_families();
// The fonts of an open face as a custom collection sees them: name,
// weight, stretch and style from the file itself.
std::u16string face_family_name(FT_Face f);
font_entry face_entry(FT_Face f, std::shared_ptr<face_source> source);

// Equality ignoring ASCII case.
bool equal_nocase(const std::u16string& a, const WCHAR* b);
std::u16string from_utf8(const char* s);
// Writes `s` and its terminator into the buffer: E_INVALIDARG (an empty
// string when there is room) when it does not fit.
HRESULT copy_string(const std::u16string& s, WCHAR* buffer, UINT32 size);

}  // namespace platform::dwrite
