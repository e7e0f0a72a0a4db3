/*
 * Serves font bytes from memory to DirectWrite through a key that goes out with a collection
 * request and comes back as an index into `fonts`. load() appends a block and asks for its
 * collection; DirectWrite passes the key to the collection loader, whose enumerator makes a file
 * reference with the same key, and the file loader turns that into a stream over the block.
 * Registration has to succeed before any of this, which is why load() begins with
 * ensure_registered().
 */
#include "engine/d2d/d2d_font_loader.h"

#include <cstring>
#include <new>

namespace d2d {

// --- the loader objects -----------------------------------------------------------------------------
HRESULT ResourceFontCollectionLoader::CreateEnumeratorFromKey(IDWriteFactory*, const void* key, UINT32 key_size,
                                                              IDWriteFontFileEnumerator** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  com::asset<ResourceFontFileEnumerator> e(new (std::nothrow) ResourceFontFileEnumerator(owner));
  if (!e) return E_OUTOFMEMORY;
  // The pointer is kept and the bytes are not copied, so they have to stay valid until MoveNext
  // has used them.
  e->key = key;
  e->key_size = key_size;
  // This reference is the caller's. Without it the local asset's release on return would bring the
  // count to 0 and delete the object.
  e->AddRef();
  *out = e.get();
  return S_OK;
}

HRESULT ResourceFontFileEnumerator::MoveNext(BOOL* has_current) {
  if (!has_current) return E_INVALIDARG;
  *has_current = FALSE;
  // Dropped first, so that past the end GetCurrentFontFile finds no file.
  current.reset();
  // key_size doubles as the end mark: it is zeroed after the first attempt, even a failed one, and
  // the next call then answers S_OK with no file.
  if (key_size == 0) return S_OK;
  if (!owner->factory) return E_FAIL;
  const HRESULT hr = owner->factory->CreateCustomFontFileReference(key, key_size, owner->file_loader.get(), &current);
  // One file per collection.
  key_size = 0;
  if (SUCCEEDED(hr)) *has_current = TRUE;
  return hr;
}

HRESULT ResourceFontFileEnumerator::GetCurrentFontFile(IDWriteFontFile** out) {
  if (!out) return E_INVALIDARG;
  *out = current.get();
  if (!*out) return E_FAIL;
  (*out)->AddRef();
  return S_OK;
}

HRESULT ResourceFontFileLoader::CreateStreamFromKey(const void* key, UINT32 key_size, IDWriteFontFileStream** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (key_size != 4 || !key) return E_INVALIDARG;
  uint32_t index = 0;
  // Copied out because a key pointer carries no promise of alignment for a 32-bit read.
  std::memcpy(&index, key, 4);
  // Keys are the loader's own; one past its blocks is a programming error
  // that the array reports (and answers its empty element for).
  tool::handle<custom_font_data> block = owner->fonts[int(index)];
  // A slot emptied by unload() ends here.
  if (!block) return E_INVALIDARG;
  auto* s = new (std::nothrow) ResourceFontFileStream(block);
  if (!s) return E_OUTOFMEMORY;
  // Objects start at count 0, so this makes the one reference the caller owns.
  s->AddRef();
  *out = s;
  return S_OK;
}

HRESULT ResourceFontFileStream::ReadFileFragment(const void** start, UINT64 offset, UINT64 size, void** context) {
  if (context) *context = nullptr;
  if (!start) return E_INVALIDARG;
  const UINT64 total = UINT64(block->bytes.size());
  // Comparing the offset first keeps total - offset from wrapping, and offset + size, which could
  // overflow, is never formed. With 100 bytes, offset 40 allows sizes up to 60, and offset 100
  // only size 0.
  if (offset <= total && size <= total - offset) {
    *start = block->bytes.head() + offset;
    return S_OK;
  }
  *start = nullptr;
  return E_FAIL;
}

HRESULT ResourceFontFileStream::GetFileSize(UINT64* size) {
  if (!size) return E_INVALIDARG;
  *size = UINT64(block->bytes.size());
  return S_OK;
}

HRESULT ResourceFontFileStream::GetLastWriteTime(UINT64* time) {
  if (time) *time = 0;
  return E_NOTIMPL;
}

// --- the memory font loader ------------------------------------------------------------------------
HRESULT memory_font_loader::ensure_registered(IDWriteFactory* f) {
  // 1 stands for "not tried yet". The result replaces it, failures included, and later calls then
  // ignore `f`.
  if (state == 1) state = register_loaders(f);
  return state;
}

HRESULT memory_font_loader::register_loaders(IDWriteFactory* f) {
  factory = f;
  collection_loader = new (std::nothrow) ResourceFontCollectionLoader(this);
  file_loader = new (std::nothrow) ResourceFontFileLoader(this);
  if (!collection_loader || !file_loader) return E_FAIL;
  if (!factory) return E_FAIL;
  const HRESULT hr = factory->RegisterFontFileLoader(file_loader.get());
  if (FAILED(hr)) return hr;
  return factory->RegisterFontCollectionLoader(collection_loader.get());
}

HRESULT memory_font_loader::create_collection(uint32_t key, com::asset<IDWriteFontCollection>& out) {
  out.reset();
  if (!factory) {
    TOOL_REPORT("factory");
    return E_FAIL;
  }
  return factory->CreateCustomFontCollection(collection_loader.get(), &key, 4, &out);
}

void memory_font_loader::unregister_loaders() {
  // The factory is reset below, so the destructor's call after an explicit one does nothing.
  if (!factory) return;
  fonts.clear();
  // The loaders are unregistered in the reverse of their registration order, while the members
  // still hold them.
  factory->UnregisterFontCollectionLoader(collection_loader.get());
  factory->UnregisterFontFileLoader(file_loader.get());
  collection_loader.reset();
  file_loader.reset();
  factory.reset();
}

bool memory_font_loader::load(IDWriteFactory* f, gool::application::memory_font& mf) {
  if (FAILED(ensure_registered(f))) return false;
  // Read before the push, so it equals the index the block is about to get: 2 when two blocks are
  // there. unload() leaves its slot in the array, so an emptied slot still counts.
  const uint32_t key = uint32_t(fonts.size());
  tool::handle<custom_font_data> block = new custom_font_data();
  block->bytes = mf.data;
  fonts.push(block);
  com::asset<IDWriteFontCollection> collection;
  // A failure here leaves the block in the array and mf.face untouched.
  if (FAILED(create_collection(key, collection))) return false;
  tool::handle<memory_font_collection> holder = new memory_font_collection();
  holder->collection = collection;
  holder->key = key;
  mf.face = holder.ptr();
  return true;
}

void memory_font_loader::unload(const gool::application::memory_font& mf) {
  const auto* holder = dynamic_cast<const memory_font_collection*>(mf.face.ptr());
  // Removing the slot instead would shift the later blocks, and their keys would then name the
  // wrong bytes.
  if (holder && int(holder->key) < fonts.size()) fonts[int(holder->key)] = nullptr;
}

}  // namespace d2d
