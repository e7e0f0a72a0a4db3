// Fonts given as bytes on the Direct2D back end: the memory font loader
// driven by the DirectWrite layer's factory, its keys, its loader objects
// and its registration.
#include "engine/d2d/d2d_font_loader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/report_recorder.h"

namespace {

// Asks fontconfig's fc-list through the shell and keeps the first line it prints, so with several
// matches the order of its output decides. The result is empty when the command cannot start or
// nothing matches. The pattern is pasted between single quotes, so it must not contain one itself.
std::string font_file(const char* pattern) {
  const std::string cmd = std::string("fc-list --format '%{file}\\n' '") + pattern + "' 2>/dev/null";
  // The pipe is closed by pclose on each return path; unique_ptr does not call its deleter on a
  // null pointer, so a failed popen needs no extra handling.
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
  char line[4096] = {};
  if (!p || !fgets(line, sizeof line, p.get())) return {};
  std::string s(line);
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// Reads the whole file in binary mode. A path that cannot be opened gives empty data rather than
// an error. The face is not set here; the tests pass the result to load, which fills it.
gool::application::memory_font memory_font_of(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(f), {}};
  gool::application::memory_font mf;
  mf.data.push(tool::slice<uint8_t>(bytes.data(), uint32_t(bytes.size())));
  return mf;
}

com::asset<IDWriteFactory> shared_factory() {
  IUnknown* u = nullptr;
  EXPECT_EQ(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, IDWriteFactory::iid, &u), S_OK);
  com::asset<IDWriteFactory> f(static_cast<IDWriteFactory*>(u));
  // The asset took a reference of its own, so the one handed out by DWriteCreateFactory is given
  // back here; without this the factory would leak.
  u->Release();
  return f;
}

// The pointer is borrowed from the object held in mf.face, so it must not be used after that face
// is dropped unless the caller takes a reference. The cast holds only for a face set by the
// Direct2D loader; null means no face.
IDWriteFontCollection* collection_of(const gool::application::memory_font& mf) {
  auto* m = static_cast<d2d::memory_font_collection*>(mf.face.ptr());
  return m ? m->collection.get() : nullptr;
}

class MemoryFonts : public ::testing::Test {
 protected:
  void SetUp() override {
    book = font_file("DejaVu Sans:style=Book");
    bold = font_file("DejaVu Sans:style=Bold");
    // A fatal failure in SetUp keeps the test body from running, so the tests may rely on both
    // paths being filled.
    ASSERT_FALSE(book.empty() || bold.empty()) << "the DejaVu fonts are not installed";
    factory = shared_factory();
  }
  std::string book, bold;
  com::asset<IDWriteFactory> factory;
  // Declared after factory and so destroyed before it, while the fixture still holds its factory
  // reference.
  d2d::memory_font_loader loader;
};

TEST_F(MemoryFonts, EachBlockIsAKeyAndACollectionOfItsOwn) {
  // 1 is the value before any load; the first load replaces it with the result of the
  // registration.
  EXPECT_EQ(loader.state, 1);
  gool::application::memory_font regular = memory_font_of(book), heavy = memory_font_of(bold);
  ASSERT_TRUE(loader.load(factory.get(), regular));
  EXPECT_EQ(loader.state, S_OK);
  EXPECT_EQ(loader.factory.get(), factory.get());
  ASSERT_TRUE(loader.collection_loader && loader.file_loader);
  // Registering a second time is used as a probe: DirectWrite refuses a loader object it already
  // knows.
  EXPECT_EQ(factory->RegisterFontFileLoader(loader.file_loader.get()), DWRITE_E_ALREADYREGISTERED)
      << "the first font registered both loaders";
  EXPECT_EQ(factory->RegisterFontCollectionLoader(loader.collection_loader.get()), DWRITE_E_ALREADYREGISTERED);
  ASSERT_TRUE(loader.load(factory.get(), heavy)) << "the second reuses them";
  ASSERT_EQ(loader.fonts.size(), 2);
  IDWriteFontCollection* first = collection_of(regular);
  IDWriteFontCollection* second = collection_of(heavy);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
  for (IDWriteFontCollection* c : {first, second}) ASSERT_EQ(c->GetFontFamilyCount(), 1u);
  com::asset<IDWriteFontFamily> fam;
  ASSERT_EQ(second->GetFontFamily(0, &fam), S_OK);
  ASSERT_EQ(fam->GetFontCount(), 1u) << "one file per collection";
  com::asset<IDWriteFont> font;
  ASSERT_EQ(fam->GetFont(0, &font), S_OK);
  EXPECT_EQ(font->GetWeight(), DWRITE_FONT_WEIGHT_BOLD) << "key 1 is the second block";

  // A block DirectWrite cannot read keeps its key; the next font gets the
  // following one.
  gool::application::memory_font junk;
  // 64 bytes of value 7, with no font header for DirectWrite to recognise.
  junk.data.push(uint8_t(7), 64);
  EXPECT_FALSE(loader.load(factory.get(), junk));
  EXPECT_FALSE(junk.face);
  EXPECT_EQ(loader.fonts.size(), 3);
  gool::application::memory_font again = memory_font_of(book);
  ASSERT_TRUE(loader.load(factory.get(), again));
  EXPECT_EQ(loader.fonts.size(), 4);
  EXPECT_EQ(loader.fonts[3]->bytes.size(), again.data.size());

  // The release: blocks dropped, loaders unregistered, the state kept.
  com::asset<IDWriteFontFileLoader> kept_file(loader.file_loader.get());
  // These extra references keep both loader objects alive after the release, so they can still be
  // passed to the factory below.
  com::asset<IDWriteFontCollectionLoader> kept_collection(loader.collection_loader.get());
  loader.unregister_loaders();
  EXPECT_EQ(loader.fonts.size(), 0);
  EXPECT_FALSE(loader.factory);
  EXPECT_EQ(loader.state, S_OK);
  // Unregistering a loader the factory does not know fails, which shows that the release had
  // already removed it.
  EXPECT_EQ(factory->UnregisterFontFileLoader(kept_file.get()), E_INVALIDARG);
  EXPECT_EQ(factory->UnregisterFontCollectionLoader(kept_collection.get()), E_INVALIDARG);
  loader.unregister_loaders();  // again: nothing
}

// The fault mended: blocks went with the final release while faces could
// still read them. A stream holds its block, so a face made before the
// release reads valid bytes after it (the sanitizer sees any stale read).
TEST_F(MemoryFonts, FacesOutliveTheRelease) {
  gool::application::memory_font mf = memory_font_of(book);
  ASSERT_TRUE(loader.load(factory.get(), mf));
  com::asset<IDWriteFontFamily> fam;
  ASSERT_EQ(collection_of(mf)->GetFontFamily(0, &fam), S_OK);
  com::asset<IDWriteFont> font;
  ASSERT_EQ(
      fam->GetFirstMatchingFont(DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STRETCH_NORMAL, DWRITE_FONT_STYLE_NORMAL, &font),
      S_OK);
  com::asset<IDWriteFontFace> face;
  ASSERT_EQ(font->CreateFontFace(&face), S_OK);
  com::asset<IDWriteFontFileStream> stream;
  const uint32_t key = 0;
  // The stream has to be opened before the release, because key 0 is looked up among the loader's
  // blocks and these are dropped next.
  ASSERT_EQ(loader.file_loader->CreateStreamFromKey(&key, 4, &stream), S_OK);
  loader.unregister_loaders();
  mf.face = nullptr;
  fam.reset();
  font.reset();
  const UINT32 text[] = {'Q', 'u', 0x00E9};
  UINT16 glyphs[3] = {};
  ASSERT_EQ(face->GetGlyphIndices(text, 3, glyphs), S_OK);
  // Glyph 0 is the font's missing glyph, so a nonzero index means the character map was really
  // read.
  for (UINT16 g : glyphs) EXPECT_NE(g, 0);
  DWRITE_GLYPH_METRICS m[3] = {};
  ASSERT_EQ(face->GetDesignGlyphMetrics(glyphs, 3, m, FALSE), S_OK);
  EXPECT_GT(m[0].advanceWidth, 0u);
  UINT64 size = 0;
  ASSERT_EQ(stream->GetFileSize(&size), S_OK);
  const void* start = nullptr;
  void* context = &size;
  ASSERT_EQ(stream->ReadFileFragment(&start, 0, 4, &context), S_OK);
  EXPECT_EQ(std::memcmp(start, mf.data.head(), 4), 0);
  EXPECT_EQ(context, nullptr);
}

TEST_F(MemoryFonts, StreamsServeFragmentsInsideTheirBytes) {
  tool::handle<d2d::custom_font_data> block = new d2d::custom_font_data();
  // The block is put into the list directly, without a factory, so key 0 resolves although the
  // bytes are no font.
  block->bytes.push(uint8_t(1), 10);
  loader.fonts.push(block);
  com::asset<d2d::ResourceFontFileLoader> files(new d2d::ResourceFontFileLoader(&loader));
  EXPECT_EQ(files->count, 1u) << "made at 0, one reference held here";
  com::asset<IDWriteFontFileStream> stream;
  const uint32_t key = 0;
  const uint64_t long_key = 0;
  // The key's value would be valid; its size of 8 bytes instead of 4 is what gets it refused.
  EXPECT_EQ(files->CreateStreamFromKey(&long_key, 8, &stream), E_INVALIDARG);
  EXPECT_FALSE(stream);
  ASSERT_EQ(files->CreateStreamFromKey(&key, 4, &stream), S_OK);
  // The block has 10 bytes: 3 + 7 ends exactly at 10 and passes, 3 + 8 = 11 fails. An empty read
  // may start at 10 but not at 11. The last two rows wrap: 1 + (2^64 - 1) is 0 in 64 bits, so a
  // plain test of offset + size against 10 would let them through.
  struct row {
    UINT64 offset, size;
    HRESULT hr;
  } rows[] = {
      {0, 10, S_OK}, {10, 0, S_OK},  {10, 1, E_FAIL},         {11, 0, E_FAIL},
      {3, 7, S_OK},  {3, 8, E_FAIL}, {1, ~UINT64(0), E_FAIL}, {~UINT64(0), 1, E_FAIL},
  };
  int size_of_nothing = 0;
  for (const row& r : rows) {
    // Both outputs start non-null, so finding null afterwards proves that the call wrote them, on
    // failure too.
    const void* start = &r;
    void* context = &size_of_nothing;
    EXPECT_EQ(stream->ReadFileFragment(&start, r.offset, r.size, &context), r.hr) << r.offset << "+" << r.size;
    // A fragment points straight into the block and is no copy, which is why a stream must keep
    // its block alive.
    EXPECT_EQ(start, r.hr == S_OK ? block->bytes.head() + r.offset : nullptr);
    EXPECT_EQ(context, nullptr);
  }
  UINT64 t = 5, size = 0;
  EXPECT_EQ(stream->GetLastWriteTime(&t), E_NOTIMPL);
  EXPECT_EQ(t, 0u);
  EXPECT_EQ(stream->GetFileSize(&size), S_OK);
  EXPECT_EQ(size, 10u);
  {
    // A key past the blocks is the loader's own mistake: reported.
    dravin_test::report_recorder reports;
    const uint32_t beyond = 5;
    com::asset<IDWriteFontFileStream> none;
    EXPECT_EQ(files->CreateStreamFromKey(&beyond, 4, &none), E_INVALIDARG);
    EXPECT_TRUE(reports.only("index >= 0 && index < sz"));
  }
  // The objects' counts start at 0 and answer only their own faces.
  auto* fresh = new d2d::ResourceFontFileStream(block);
  EXPECT_EQ(fresh->count, 0u);
  void* face = nullptr;
  EXPECT_EQ(fresh->QueryInterface(IDWriteFontFileLoader::iid, &face), E_NOINTERFACE);
  EXPECT_EQ(face, nullptr);
  // This takes the first reference, from 0 to 1, so the Release below returns 0 and fresh must not
  // be used after it.
  ASSERT_EQ(fresh->QueryInterface(IUnknown::iid, &face), S_OK);
  EXPECT_EQ(fresh->Release(), 0u);
}

TEST_F(MemoryFonts, TheEnumeratorYieldsOneFile) {
  gool::application::memory_font mf = memory_font_of(book);
  ASSERT_TRUE(loader.load(factory.get(), mf));
  const uint32_t key = 0;
  com::asset<IDWriteFontFileEnumerator> e;
  ASSERT_EQ(loader.collection_loader->CreateEnumeratorFromKey(factory.get(), &key, 4, &e), S_OK);
  com::asset<IDWriteFontFile> file;
  EXPECT_EQ(e->GetCurrentFontFile(&file), E_FAIL) << "before the first MoveNext";
  EXPECT_FALSE(file);
  BOOL more = FALSE;
  ASSERT_EQ(e->MoveNext(&more), S_OK);
  EXPECT_TRUE(more);
  ASSERT_EQ(e->GetCurrentFontFile(&file), S_OK);
  const void* k = nullptr;
  UINT32 size = 0;
  ASSERT_EQ(file->GetReferenceKey(&k, &size), S_OK);
  ASSERT_EQ(size, 4u);
  EXPECT_EQ(std::memcmp(k, &key, 4), 0);
  ASSERT_EQ(e->MoveNext(&more), S_OK);
  EXPECT_FALSE(more);
  // Past the end the enumerator answers as it did before the first MoveNext: there is no current
  // file.
  EXPECT_EQ(e->GetCurrentFontFile(&file), E_FAIL);
}

// A factory whose file loader registration fails.
class refusing_factory final : public IDWriteFactory {
 public:
  HRESULT QueryInterface(REFIID, void** out) override { return *out = nullptr, E_NOINTERFACE; }
  // Fixed counts, since the object lives on the test's stack and must not be destroyed by a
  // Release.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT GetSystemFontCollection(IDWriteFontCollection**, BOOL) override { return E_NOTIMPL; }
  HRESULT CreateCustomFontCollection(IDWriteFontCollectionLoader*, const void*, UINT32,
                                     IDWriteFontCollection**) override {
    return E_NOTIMPL;
  }
  // Succeeds, so that the file loader's registration is the one step that fails.
  HRESULT RegisterFontCollectionLoader(IDWriteFontCollectionLoader*) override { return S_OK; }
  HRESULT UnregisterFontCollectionLoader(IDWriteFontCollectionLoader*) override { return S_OK; }
  HRESULT CreateCustomFontFileReference(const void*, UINT32, IDWriteFontFileLoader*, IDWriteFontFile**) override {
    return E_NOTIMPL;
  }
  // The comma expression counts the call, then returns the refusal.
  HRESULT RegisterFontFileLoader(IDWriteFontFileLoader*) override { return ++registrations, refusal; }
  HRESULT UnregisterFontFileLoader(IDWriteFontFileLoader*) override { return S_OK; }
  int registrations = 0;
  HRESULT refusal = HRESULT(0x80070005u);
};

TEST_F(MemoryFonts, AFailedRegistrationRefusesEveryLaterFont) {
  // Declared before the loader, so it is still alive when the loader is destroyed.
  refusing_factory refusing;
  d2d::memory_font_loader l;
  gool::application::memory_font mf = memory_font_of(book);
  EXPECT_FALSE(l.load(&refusing, mf));
  EXPECT_EQ(l.state, refusing.refusal);
  EXPECT_FALSE(l.load(&refusing, mf));
  // A working factory does not help: the loader keeps the first failure in state.
  EXPECT_FALSE(l.load(factory.get(), mf)) << "never registered again";
  EXPECT_EQ(refusing.registrations, 1);
  // No block is stored when registration fails, unlike an unreadable font, which fails later and
  // keeps its key.
  EXPECT_EQ(l.fonts.size(), 0);
  // Without registered loaders a collection is a programming error.
  d2d::memory_font_loader unregistered;
  dravin_test::report_recorder reports;
  com::asset<IDWriteFontCollection> c;
  EXPECT_EQ(unregistered.create_collection(0, c), E_FAIL);
  EXPECT_TRUE(reports.only("factory"));
  l.unregister_loaders();
}

}  // namespace
