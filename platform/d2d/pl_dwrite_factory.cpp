// The DirectWrite factory: loader registrations, font file references, the
// system collection and custom collections.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>

#include "platform/d2d/pl_d2d_glyphs.h"
#include "platform/d2d/pl_dwrite_model.h"

namespace platform::dwrite {

namespace {

// A file named by its loader's key; no bytes are read here. The key is copied, so the caller's
// buffer may go once the object is made.
class font_file final : public unknown<IDWriteFontFile> {
 public:
  font_file(const void* key, UINT32 size, IDWriteFontFileLoader* loader)
      : key_(static_cast<const uint8_t*>(key), static_cast<const uint8_t*>(key) + size), loader_(loader) {}

  // The pointer leads into key_ and is good only while this object lives; add_file uses it while
  // its caller holds the file.
  HRESULT GetReferenceKey(const void** key, UINT32* size) override {
    if (!key || !size) return E_INVALIDARG;
    *key = key_.data();
    *size = UINT32(key_.size());
    return S_OK;
  }
  HRESULT GetLoader(IDWriteFontFileLoader** out) override {
    if (!out) return E_INVALIDARG;
    *out = ref<IDWriteFontFileLoader>(loader_).detach();
    return S_OK;
  }

 private:
  std::vector<uint8_t> key_;
  ref<IDWriteFontFileLoader> loader_;
};

// Registered loaders are the gate to custom fonts: a file reference or a collection is made only
// with a loader in the matching list, compared by pointer.
class factory final : public unknown<IDWriteFactory4, IDWriteFactory> {
 public:
  HRESULT TranslateColorGlyphRun(D2D1_POINT_2F origin, const DWRITE_GLYPH_RUN* run, const DWRITE_GLYPH_RUN_DESCRIPTION*,
                                 DWRITE_GLYPH_IMAGE_FORMATS formats, DWRITE_MEASURING_MODE, const DWRITE_MATRIX*,
                                 UINT32 palette, IDWriteColorGlyphRunEnumerator1** runs) override {
    return platform::d2d::translate_color_glyph_run(origin, run, formats, palette, runs);
  }
  HRESULT GetSystemFontCollection(IDWriteFontCollection** out, BOOL) override {
    if (!out) return E_INVALIDARG;
    std::lock_guard<std::mutex> g(lock_);
    // Built on the first request, under the lock, so that concurrent callers wait and share one
    // collection. It is then kept for as long as the factory lives.
    if (!system_) *system_.out() = make_collection(system_families());
    *out = ref<IDWriteFontCollection>(system_).detach();
    return S_OK;
  }

  HRESULT CreateCustomFontCollection(IDWriteFontCollectionLoader* loader, const void* key, UINT32 key_size,
                                     IDWriteFontCollection** out) override;

  HRESULT RegisterFontCollectionLoader(IDWriteFontCollectionLoader* loader) override {
    return add(collection_loaders_, loader);
  }
  HRESULT UnregisterFontCollectionLoader(IDWriteFontCollectionLoader* loader) override {
    return remove(collection_loaders_, loader);
  }
  HRESULT RegisterFontFileLoader(IDWriteFontFileLoader* loader) override { return add(file_loaders_, loader); }
  HRESULT UnregisterFontFileLoader(IDWriteFontFileLoader* loader) override { return remove(file_loaders_, loader); }

  HRESULT CreateCustomFontFileReference(const void* key, UINT32 key_size, IDWriteFontFileLoader* loader,
                                        IDWriteFontFile** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    // A null key is accepted with size 0 and gives an empty key.
    if ((!key && key_size) || !registered(file_loaders_, loader)) return E_INVALIDARG;
    *out = new font_file(key, key_size, loader);
    return S_OK;
  }

 private:
  // The list holds a reference, so a registered loader lives at least until it is removed.
  // Refusing duplicates means one removal is enough.
  template <class I> HRESULT add(std::vector<ref<I>>& list, I* loader) {
    if (!loader) return E_INVALIDARG;
    std::lock_guard<std::mutex> g(lock_);
    for (const ref<I>& r : list)
      if (r.get() == loader) return DWRITE_E_ALREADYREGISTERED;
    list.emplace_back(loader);
    return S_OK;
  }
  template <class I> HRESULT remove(std::vector<ref<I>>& list, I* loader) {
    // Declared before the guard, hence destroyed after it: the last release may run the loader's
    // own code, and a call from there back into the factory would need lock_, which is not
    // recursive.
    ref<I> dropped;  // released after the lock
    std::lock_guard<std::mutex> g(lock_);
    for (auto it = list.begin(); it != list.end(); ++it)
      if (it->get() == loader) {
        dropped = *it;
        list.erase(it);
        return S_OK;
      }
    return E_INVALIDARG;
  }
  // Takes lock_ itself, so it must not be called with the lock held.
  template <class I> bool registered(const std::vector<ref<I>>& list, I* loader) {
    if (!loader) return false;
    std::lock_guard<std::mutex> g(lock_);
    return std::any_of(list.begin(), list.end(), [&](const ref<I>& r) { return r.get() == loader; });
  }
  // Reads the file through its loader's stream and adds its faces.
  HRESULT add_file(IDWriteFontFile* file, collection_data& data);

  // Guards system_ and both loader lists.
  std::mutex lock_;
  ref<IDWriteFontCollection> system_;
  std::vector<ref<IDWriteFontCollectionLoader>> collection_loaders_;
  std::vector<ref<IDWriteFontFileLoader>> file_loaders_;
};

// On failure data may already hold some of the file's faces; the caller then drops the whole of
// it.
HRESULT factory::add_file(IDWriteFontFile* file, collection_data& data) {
  const void* key = nullptr;
  UINT32 key_size = 0;
  ref<IDWriteFontFileLoader> loader;
  HRESULT hr = file->GetReferenceKey(&key, &key_size);
  if (SUCCEEDED(hr)) hr = file->GetLoader(loader.out());
  if (FAILED(hr)) return hr;
  if (!registered(file_loaders_, loader.get())) return E_INVALIDARG;
  // Shared by every face of the file. The stream and its fragment are given back by the destructor
  // once the last face_source lets go, also on the early returns below.
  auto bytes = std::make_shared<file_bytes>();
  hr = loader->CreateStreamFromKey(key, key_size, &bytes->stream);
  if (FAILED(hr)) return hr;
  if (!bytes->stream) return E_FAIL;
  hr = bytes->stream->GetFileSize(&bytes->size);
  if (SUCCEEDED(hr)) hr = bytes->stream->ReadFileFragment(&bytes->start, 0, bytes->size, &bytes->context);
  if (FAILED(hr)) {
    // A failed read gave no fragment, and a null start keeps the destructor from releasing one.
    bytes->start = nullptr;
    return hr;
  }
  if (!bytes->start) return E_FAIL;
  // Every face of the file (a collection file holds several).
  long faces = 1;
  // The count is known only once a face is open: a file of three starts with faces = 1, learns 3
  // from face 0 and goes on to 1 and 2.
  for (long i = 0; i < faces; ++i) {
    auto source = std::make_shared<face_source>(bytes, int(i));
    // face() wants the source's lock held while the FT_Face is in use. The guard is declared after
    // source, so it unlocks before source can be destroyed.
    std::lock_guard<std::mutex> g(source->lock());
    FT_Face f = source->face();
    // One face that does not open refuses the whole file.
    if (!f) return DWRITE_E_FILEFORMAT;
    faces = f->num_faces;
    const std::u16string name = face_family_name(f);
    font_entry entry = face_entry(f, source);
    // Faces whose family names differ only in ASCII case share one family, under the spelling met
    // first.
    auto fam = std::find_if(data.families.begin(), data.families.end(),
                            [&](const family_entry& e) { return equal_nocase(e.name, name.c_str()); });
    if (fam == data.families.end()) {
      data.families.push_back(family_entry{name, {}});
      // push_back may move the array, so the iterator is taken afresh.
      fam = data.families.end() - 1;
    }
    fam->fonts.push_back(std::move(entry));
  }
  return S_OK;
}

// All or nothing: any failing step returns with *out null, and the faces gathered so far go with
// data.
HRESULT factory::CreateCustomFontCollection(IDWriteFontCollectionLoader* loader, const void* key, UINT32 key_size,
                                            IDWriteFontCollection** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (!registered(collection_loaders_, loader)) return E_INVALIDARG;
  ref<IDWriteFontFileEnumerator> files;
  // The loader gets this factory to make its file references with. No lock is held here, as
  // CreateCustomFontFileReference takes lock_ itself.
  HRESULT hr = loader->CreateEnumeratorFromKey(this, key, key_size, files.out());
  if (FAILED(hr)) return hr;
  if (!files) return E_FAIL;
  collection_data data;
  // Travels with the data into the collection, so the loader is still held there after it has been
  // unregistered.
  data.keep_alive.emplace_back(loader);
  for (;;) {
    BOOL more = FALSE;
    // The enumerator starts before its first file, so MoveNext comes ahead of each
    // GetCurrentFontFile.
    hr = files->MoveNext(&more);
    if (FAILED(hr)) return hr;
    if (!more) break;
    ref<IDWriteFontFile> file;
    hr = files->GetCurrentFontFile(file.out());
    if (FAILED(hr)) return hr;
    if (!file) return E_FAIL;
    hr = add_file(file.get(), data);
    if (FAILED(hr)) return hr;
    data.keep_alive.emplace_back(file.get());
  }
  *out = make_collection(std::move(data));
  return S_OK;
}

factory* shared_factory() {
  // Made once and never released: the shared factory lives as long as the
  // process, whatever its callers' counts do.
  static factory* f = new factory();
  return f;
}

}  // namespace

}  // namespace platform::dwrite

HRESULT DWriteCreateFactory(DWRITE_FACTORY_TYPE type, REFIID iid, IUnknown** out) {
  using namespace platform::dwrite;
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (type != DWRITE_FACTORY_TYPE_SHARED && type != DWRITE_FACTORY_TYPE_ISOLATED) return E_INVALIDARG;
  // f holds the factory until QueryInterface has given the caller a count. If the interface is
  // refused, an isolated factory goes away with f, while the shared one stays.
  ref<factory> f(type == DWRITE_FACTORY_TYPE_SHARED ? shared_factory() : nullptr);
  // An isolated factory starts with loader lists and a system collection of its own.
  if (!f) *f.out() = new factory();
  void* face = nullptr;
  const HRESULT hr = f->QueryInterface(iid, &face);
  if (FAILED(hr)) return hr;
  *out = static_cast<IUnknown*>(face);
  return S_OK;
}
