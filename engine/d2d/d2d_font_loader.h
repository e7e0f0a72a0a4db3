// d2d::memory_font_loader: how fonts given as bytes become DirectWrite font
// collections of their own on the Direct2D back end.
//
// Each block of font bytes registered through load_memory_font is copied
// into a d2d::custom_font_data and appended to `fonts`; its index there is
// its key (32 bits in the machine's byte order, 4 bytes), both as the
// collection key and as the font file's reference key, and one collection
// holds exactly the one file of its key. The four loader objects serve
// DirectWrite from memory:
//   ResourceFontCollectionLoader  key -> an enumerator of one file
//   ResourceFontFileEnumerator    yields CreateCustomFontFileReference(key)
//   ResourceFontFileLoader        key -> a stream over the block's bytes
//   ResourceFontFileStream        serves fragments of the bytes
// They keep plain interlocked counts that start at 0; the loaders and the
// enumerator point at the memory font loader without counting it.
//
// Invariants: the loaders are registered with the factory on the first
// load_memory_font and never again (a failed registration stays in
// `state`, so later loads fail at once); blocks are only appended, so a
// key names one block for the application's life, and a removed font's
// block is let go of in its place (its key then makes no stream). A stream holds its block, so
// fonts made from a collection read valid bytes even after
// unregister_loaders has emptied `fonts` at the application's final
// release.
//
// Concurrency: load_memory_font runs under the application lock (the
// caller's); the objects' counts are atomic, nothing else locks.
#pragma once

#include <atomic>

#include "engine/gool/gool_application.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_com.h"
#include "engine/tool/tl_handle.h"
#include "platform/d2d/pl_dwrite.h"

namespace d2d {

// One registered block of font bytes.
class custom_font_data : public tool::resource {
 public:
  tool::array<uint8_t> bytes;
};

// The platform font object of a memory font on this back end: its
// in-memory collection and the key of its block.
class memory_font_collection : public tool::resource {
  TOOL_CLASS_ID("memory_font_collection", tool::resource)

 public:
  com::asset<IDWriteFontCollection> collection;
  uint32_t key = 0;
};

class memory_font_loader;

// IUnknown of the loader objects: their own interlocked count from 0.
template <class I> class counted_object : public I {
 public:
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == IUnknown::iid || riid == I::iid) {
      *out = static_cast<I*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++count; }
  ULONG Release() override {
    const ULONG n = --count;
    if (n == 0) delete this;
    return n;
  }
  virtual ~counted_object() = default;

  std::atomic<ULONG> count{0};
};

class ResourceFontCollectionLoader : public counted_object<IDWriteFontCollectionLoader> {
 public:
  explicit ResourceFontCollectionLoader(memory_font_loader* owner) : owner(owner) {}
  HRESULT CreateEnumeratorFromKey(IDWriteFactory* factory, const void* key, UINT32 key_size,
                                  IDWriteFontFileEnumerator** out) override;
  memory_font_loader* owner;
};

class ResourceFontFileEnumerator : public counted_object<IDWriteFontFileEnumerator> {
 public:
  explicit ResourceFontFileEnumerator(memory_font_loader* owner) : owner(owner) {}
  // Yields the key's one file, then reports the end.
  HRESULT MoveNext(BOOL* has_current) override;
  // E_FAIL (and null) when there is no current file.
  HRESULT GetCurrentFontFile(IDWriteFontFile** out) override;
  memory_font_loader* owner;
  com::asset<IDWriteFontFile> current;
  const void* key = nullptr;
  UINT32 key_size = 0;
};

class ResourceFontFileLoader : public counted_object<IDWriteFontFileLoader> {
 public:
  explicit ResourceFontFileLoader(memory_font_loader* owner) : owner(owner) {}
  // E_INVALIDARG for a key that is not 4 bytes long.
  HRESULT CreateStreamFromKey(const void* key, UINT32 key_size, IDWriteFontFileStream** out) override;
  memory_font_loader* owner;
};

class ResourceFontFileStream : public counted_object<IDWriteFontFileStream> {
 public:
  explicit ResourceFontFileStream(custom_font_data* block) : block(block) {}
  // Fragments inside the bytes (offset <= size, length <= size - offset,
  // as 64-bit unsigned numbers): their address and S_OK; any other: null
  // and E_FAIL. The context is always null.
  HRESULT ReadFileFragment(const void** start, UINT64 offset, UINT64 size, void** context) override;
  void ReleaseFileFragment(void*) override {}
  HRESULT GetFileSize(UINT64* size) override;
  // Not known: 0 and E_NOTIMPL.
  HRESULT GetLastWriteTime(UINT64* time) override;
  tool::handle<custom_font_data> block;
};

class memory_font_loader {
 public:
  memory_font_loader() = default;
  ~memory_font_loader() { unregister_loaders(); }
  memory_font_loader(const memory_font_loader&) = delete;
  memory_font_loader& operator=(const memory_font_loader&) = delete;

  // Registers once (state 1 -> the registration's result); answers state.
  HRESULT ensure_registered(IDWriteFactory* f);
  HRESULT register_loaders(IDWriteFactory* f);
  // The collection of the block with the key; asserts "factory" when the
  // loaders are not registered.
  HRESULT create_collection(uint32_t key, com::asset<IDWriteFontCollection>& out);
  // Drops the blocks and unregisters both loaders; nothing when they are
  // not registered. `state` keeps its value.
  void unregister_loaders();
  // The block's key and its collection: a copy of the memory font's
  // bytes becomes the next block, its collection the memory font's
  // platform font object (a memory_font_collection). False when
  // registration failed (now or before) or the collection could not be
  // made (the block keeps its key).
  bool load(IDWriteFactory* f, gool::application::memory_font& mf);
  // Lets go of the block of a memory font that is removed: its key then
  // makes no stream (streams made before hold the block). Nothing for a
  // font this loader did not load.
  void unload(const gool::application::memory_font& mf);

  HRESULT state = 1;
  com::asset<IDWriteFactory> factory;
  tool::array<tool::handle<custom_font_data>> fonts;
  com::asset<ResourceFontCollectionLoader> collection_loader;
  com::asset<ResourceFontFileLoader> file_loader;
};

}  // namespace d2d
