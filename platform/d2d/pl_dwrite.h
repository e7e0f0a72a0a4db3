// The DirectWrite area of the Direct2D-shaped layer: the factory, font
// collections, families, fonts, font faces and the loader interfaces
// through which custom collections read font bytes.
//
// The layer is written over fontconfig and FreeType:
// - The system collection is fontconfig's list of installed faces, grouped
//   by each face's first family name; every family has one name, under the
//   locale "en-us". Families are in name order (ignoring ASCII case), the
//   fonts of a family by stretch, style, weight, then file. The collection
//   is made at the first GetSystemFontCollection and kept for the process
//   (installing fonts later changes nothing, as a collection taken without
//   checking for updates does).
// - A font's weight, stretch and style come from fontconfig's weight,
//   width and slant (custom collections: from the file's OS/2 table and
//   style flags); HasCharacter and GetUnicodeRanges read the font's
//   charset (the cmap as fontconfig reads it).
// - Design metrics come from the font file: the OS/2 table's Windows
//   ascent and descent (its typographic ones when the font asks for them),
//   else the horizontal header's; cap height and x-height from OS/2 when
//   it has them (version 2 on), else the ink height of "H" and "x".
// - Custom collections are driven exactly as DirectWrite drives a
//   collection loader: CreateCustomFontCollection asks the registered
//   loader for an enumerator from the key, walks MoveNext and
//   GetCurrentFontFile, and reads each file through its registered file
//   loader's stream (GetFileSize, then one ReadFileFragment of the whole
//   file, released when the last face of the file goes). A collection
//   keeps its files, streams and loaders referenced while any of its
//   objects lives.
//
// Every object is reference counted (IUnknown); counts change atomically,
// so objects may be released on any thread. The font objects are
// immutable after creation; a face serialises its FreeType calls with a
// lock of its own. Interface ids are this layer's own.
//
// Misuse: null out-pointers answer E_INVALIDARG (E_POINTER for
// QueryInterface); indexes past the end answer E_INVALIDARG and a null
// out-value.
#pragma once

#include <cstdint>

#include "platform/base/pl_declared.h"
#include "platform/base/pl_types.h"
#include "platform/com/pl_com.h"
#include "platform/d2d/pl_d2d_types.h"

typedef float FLOAT;
typedef int16_t INT16;
typedef uint16_t UINT16;
typedef int32_t INT32;
typedef uint32_t UINT32;
typedef uint64_t UINT64;

struct ID2D1SimplifiedGeometrySink;
// Glyph outlines are handed to a Direct2D sink (platform/d2d/pl_d2d_geometry.h).
typedef ID2D1SimplifiedGeometrySink IDWriteGeometrySink;

inline constexpr HRESULT DWRITE_E_FILEFORMAT = HRESULT(0x88985000u);
inline constexpr HRESULT DWRITE_E_NOFONT = HRESULT(0x88985002u);
inline constexpr HRESULT DWRITE_E_ALREADYREGISTERED = HRESULT(0x88985006u);

enum DWRITE_FACTORY_TYPE : int {
  DWRITE_FACTORY_TYPE_SHARED = 0,
  DWRITE_FACTORY_TYPE_ISOLATED = 1,
};

enum DWRITE_FONT_WEIGHT : int {
  DWRITE_FONT_WEIGHT_THIN = 100,
  DWRITE_FONT_WEIGHT_EXTRA_LIGHT = 200,
  DWRITE_FONT_WEIGHT_LIGHT = 300,
  DWRITE_FONT_WEIGHT_SEMI_LIGHT = 350,
  DWRITE_FONT_WEIGHT_NORMAL = 400,
  DWRITE_FONT_WEIGHT_MEDIUM = 500,
  DWRITE_FONT_WEIGHT_SEMI_BOLD = 600,
  DWRITE_FONT_WEIGHT_BOLD = 700,
  DWRITE_FONT_WEIGHT_EXTRA_BOLD = 800,
  DWRITE_FONT_WEIGHT_BLACK = 900,
  DWRITE_FONT_WEIGHT_EXTRA_BLACK = 950,
};

enum DWRITE_FONT_STRETCH : int {
  DWRITE_FONT_STRETCH_UNDEFINED = 0,
  DWRITE_FONT_STRETCH_ULTRA_CONDENSED = 1,
  DWRITE_FONT_STRETCH_EXTRA_CONDENSED = 2,
  DWRITE_FONT_STRETCH_CONDENSED = 3,
  DWRITE_FONT_STRETCH_SEMI_CONDENSED = 4,
  DWRITE_FONT_STRETCH_NORMAL = 5,
  DWRITE_FONT_STRETCH_SEMI_EXPANDED = 6,
  DWRITE_FONT_STRETCH_EXPANDED = 7,
  DWRITE_FONT_STRETCH_EXTRA_EXPANDED = 8,
  DWRITE_FONT_STRETCH_ULTRA_EXPANDED = 9,
};

// Declared once here: the glyph runs and the text analyser both name it.
enum DWRITE_READING_DIRECTION : int32_t {
  DWRITE_READING_DIRECTION_LEFT_TO_RIGHT = 0,
  DWRITE_READING_DIRECTION_RIGHT_TO_LEFT = 1,
};
enum DWRITE_FONT_STYLE : int {
  DWRITE_FONT_STYLE_NORMAL = 0,
  DWRITE_FONT_STYLE_OBLIQUE = 1,
  DWRITE_FONT_STYLE_ITALIC = 2,
};

// Font-wide metrics in design units (y up from the baseline; descent and
// the positions below the baseline are positive downwards).
struct DWRITE_FONT_METRICS {
  UINT16 designUnitsPerEm;
  UINT16 ascent;
  UINT16 descent;
  INT16 lineGap;
  UINT16 capHeight;
  UINT16 xHeight;
  INT16 underlinePosition;
  UINT16 underlineThickness;
  INT16 strikethroughPosition;
  UINT16 strikethroughThickness;
};

// One glyph's metrics in design units. A font without vertical metrics
// gets an advance height of ascent + descent and its vertical origin at
// the ascent.
struct DWRITE_GLYPH_METRICS {
  INT32 leftSideBearing;
  UINT32 advanceWidth;
  INT32 rightSideBearing;
  INT32 topSideBearing;
  UINT32 advanceHeight;
  INT32 bottomSideBearing;
  INT32 verticalOriginY;
};

struct DWRITE_GLYPH_OFFSET {
  FLOAT advanceOffset;
  FLOAT ascenderOffset;
};

// x' = x*m11 + y*m21 + dx, y' = x*m12 + y*m22 + dy.
struct DWRITE_MATRIX {
  FLOAT m11;
  FLOAT m12;
  FLOAT m21;
  FLOAT m22;
  FLOAT dx;
  FLOAT dy;
};

// The code points first..last, both included.
struct DWRITE_UNICODE_RANGE {
  UINT32 first;
  UINT32 last;
};

struct IDWriteFactory;
struct IDWriteFontCollection;
struct IDWriteFontFamily;
struct IDWriteFont;
struct IDWriteFontFace;
struct IDWriteFontFile;
struct IDWriteFontFileLoader;
struct IDWriteTextAnalyzer;

// Strings by locale name.
struct IDWriteLocalizedStrings : IUnknown {
  static constexpr GUID iid = {0x64770001, 0x7772, 0x6974, {0x65, 0, 0, 0, 0, 0, 0, 0x01}};
  virtual UINT32 GetCount() = 0;
  // The index of the locale (compared ignoring ASCII case); exists FALSE
  // and index UINT32_MAX when it has no string.
  virtual HRESULT FindLocaleName(const WCHAR* locale, UINT32* index, BOOL* exists) = 0;
  // Lengths exclude the terminator; a buffer must hold length + 1.
  virtual HRESULT GetLocaleNameLength(UINT32 index, UINT32* length) = 0;
  virtual HRESULT GetLocaleName(UINT32 index, WCHAR* buffer, UINT32 size) = 0;
  virtual HRESULT GetStringLength(UINT32 index, UINT32* length) = 0;
  // E_INVALIDARG (and an empty buffer when it has room) when the string
  // and its terminator do not fit.
  virtual HRESULT GetString(UINT32 index, WCHAR* buffer, UINT32 size) = 0;
};

// The bytes of one font file, served by a file loader.
struct IDWriteFontFileStream : IUnknown {
  static constexpr GUID iid = {0x64770002, 0x7772, 0x6974, {0x65, 0, 0, 0, 0, 0, 0, 0x02}};
  virtual HRESULT ReadFileFragment(const void** start, UINT64 offset, UINT64 size, void** context) = 0;
  virtual void ReleaseFileFragment(void* context) = 0;
  virtual HRESULT GetFileSize(UINT64* size) = 0;
  virtual HRESULT GetLastWriteTime(UINT64* time) = 0;
};

// Turns a font file reference key into a stream.
struct IDWriteFontFileLoader : IUnknown {
  static constexpr GUID iid = {0x64770003, 0x7772, 0x6974, {0x65, 0, 0, 0, 0, 0, 0, 0x03}};
  virtual HRESULT CreateStreamFromKey(const void* key, UINT32 key_size, IDWriteFontFileStream** stream) = 0;
};

// A font file: its loader and its reference key (a copy kept by the file).
struct IDWriteFontFile : IUnknown {
  static constexpr GUID iid = {0x64770004, 0x7772, 0x6974, {0x65, 0, 0, 0, 0, 0, 0, 0x04}};
  virtual HRESULT GetReferenceKey(const void** key, UINT32* key_size) = 0;
  virtual HRESULT GetLoader(IDWriteFontFileLoader** loader) = 0;
};

// Walks the files of one custom collection: MoveNext first, then
// GetCurrentFontFile while it answers TRUE.
struct IDWriteFontFileEnumerator : IUnknown {
  static constexpr GUID iid = {0x64770005, 0x7772, 0x6974, {0x65, 0, 0, 0, 0, 0, 0, 0x05}};
  virtual HRESULT MoveNext(BOOL* has_current) = 0;
  virtual HRESULT GetCurrentFontFile(IDWriteFontFile** file) = 0;
};

// Turns a collection key into an enumerator of its files.
struct IDWriteFontCollectionLoader : IUnknown {
  static constexpr GUID iid = {0x64770006, 0x7772, 0x6974, {0x65, 0, 0, 0, 0, 0, 0, 0x06}};
  virtual HRESULT CreateEnumeratorFromKey(IDWriteFactory* factory, const void* key, UINT32 key_size,
                                          IDWriteFontFileEnumerator** enumerator) = 0;
};

struct IDWriteFontCollection : IUnknown {
  static constexpr GUID iid = {0x64770007, 0x7772, 0x6974, {0x65, 0, 0, 0, 0, 0, 0, 0x07}};
  virtual UINT32 GetFontFamilyCount() = 0;
  virtual HRESULT GetFontFamily(UINT32 index, IDWriteFontFamily** family) = 0;
  // The family whose name (any locale) equals `name` ignoring ASCII case;
  // exists FALSE and index UINT32_MAX when there is none. S_OK either way.
  virtual HRESULT FindFamilyName(const WCHAR* name, UINT32* index, BOOL* exists) = 0;
};

// The fonts of a family, in the collection's order.
struct IDWriteFontList : IUnknown {
  static constexpr GUID iid = {0x64770008, 0x7772, 0x6974, {0x65, 0, 0, 0, 0, 0, 0, 0x08}};
  virtual UINT32 GetFontCount() = 0;
  virtual HRESULT GetFont(UINT32 index, IDWriteFont** font) = 0;
};

struct IDWriteFontFamily : IDWriteFontList {
  static constexpr GUID iid = {0x64770009, 0x7772, 0x6974, {0x65, 0, 0, 0, 0, 0, 0, 0x09}};
  virtual HRESULT GetFamilyNames(IDWriteLocalizedStrings** names) = 0;
  // The font nearest the request by the rules of CSS font matching:
  // stretch first (normal and narrower asks for the nearest narrower, then
  // wider; wider asks the other way), then style (italic falls to oblique,
  // oblique to italic, both then to normal; normal to oblique, then
  // italic), then weight (from 400 to 500: heavier ones up to 500, then
  // lighter ones downwards, then heavier; below 400 lighter first, above
  // 500 heavier first). The earliest listed font wins a tie.
  virtual HRESULT GetFirstMatchingFont(DWRITE_FONT_WEIGHT weight, DWRITE_FONT_STRETCH stretch, DWRITE_FONT_STYLE style,
                                       IDWriteFont** font) = 0;
};

struct IDWriteFont : IUnknown {
  static constexpr GUID iid = {0x6477000A, 0x7772, 0x6974, {0x65, 0, 0, 0, 0, 0, 0, 0x0A}};
  virtual HRESULT GetFontFamily(IDWriteFontFamily** family) = 0;
  virtual DWRITE_FONT_WEIGHT GetWeight() = 0;
  virtual DWRITE_FONT_STRETCH GetStretch() = 0;
  virtual DWRITE_FONT_STYLE GetStyle() = 0;
  // All zero for a file FreeType cannot read.
  virtual void GetMetrics(DWRITE_FONT_METRICS* metrics) = 0;
  virtual HRESULT HasCharacter(UINT32 code_point, BOOL* exists) = 0;
  // DWRITE_E_FILEFORMAT when FreeType cannot open the face.
  virtual HRESULT CreateFontFace(IDWriteFontFace** face) = 0;
};

struct IDWriteFont1 : IDWriteFont {
  static constexpr GUID iid = {0x6477000B, 0x7772, 0x6974, {0x65, 0, 0, 0, 0, 0, 0, 0x0B}};
  // The ranges of the charset in ascending order, at most `max` of them
  // written; `actual` is the full number. E_NOT_SUFFICIENT_BUFFER when
  // they do not fit.
  virtual HRESULT GetUnicodeRanges(UINT32 max, DWRITE_UNICODE_RANGE* ranges, UINT32* actual) = 0;
};

inline constexpr HRESULT E_NOT_SUFFICIENT_BUFFER = HRESULT(0x8007007Au);

// One face of a font file at design size.
struct IDWriteFontFace : IUnknown {
  static constexpr GUID iid = {0x6477000C, 0x7772, 0x6974, {0x65, 0, 0, 0, 0, 0, 0, 0x0C}};
  virtual void GetMetrics(DWRITE_FONT_METRICS* metrics) = 0;
  virtual UINT16 GetGlyphCount() = 0;
  // Unhinted metrics of each glyph; E_INVALIDARG for a glyph id past the
  // font's glyphs.
  virtual HRESULT GetDesignGlyphMetrics(const UINT16* glyphs, UINT32 count, DWRITE_GLYPH_METRICS* metrics,
                                        BOOL sideways) = 0;
  // 0 for a code point the font does not map.
  virtual HRESULT GetGlyphIndices(const UINT32* code_points, UINT32 count, UINT16* glyphs) = 0;
  // The glyphs' figures at the em size in the run's coordinates (origin on
  // the baseline at the run's start, y down), each glyph placed at the sum
  // of the advances before it plus its offset (advances null: the design
  // advances); a right-to-left run advances leftwards. The sink gets the
  // winding fill mode and closed, filled figures of lines and cubic
  // Béziers; it is not closed.
  virtual HRESULT GetGlyphRunOutline(FLOAT em_size, const UINT16* glyphs, const FLOAT* advances,
                                     const DWRITE_GLYPH_OFFSET* offsets, UINT32 count, BOOL sideways, BOOL rtl,
                                     IDWriteGeometrySink* sink) = 0;
  // The metrics as GDI rounds them at the pixel size em_size *
  // pixels_per_dip (times the transform's vertical scale), in design units.
  virtual HRESULT GetGdiCompatibleMetrics(FLOAT em_size, FLOAT pixels_per_dip, const DWRITE_MATRIX* transform,
                                          DWRITE_FONT_METRICS* metrics) = 0;
  // Hinted advances at that pixel size (rounded to whole pixels unless
  // `natural`), answered in design units.
  virtual HRESULT GetGdiCompatibleGlyphMetrics(FLOAT em_size, FLOAT pixels_per_dip, const DWRITE_MATRIX* transform,
                                               BOOL natural, const UINT16* glyphs, UINT32 count,
                                               DWRITE_GLYPH_METRICS* metrics, BOOL sideways) = 0;
};

struct IDWriteFactory : IUnknown {
  static constexpr GUID iid = {0x6477000D, 0x7772, 0x6974, {0x65, 0, 0, 0, 0, 0, 0, 0x0D}};
  virtual HRESULT GetSystemFontCollection(IDWriteFontCollection** collection, BOOL check_for_updates) = 0;
  // The collection of the files the registered loader's enumerator yields
  // for the key: E_INVALIDARG for a loader that is not registered; the
  // enumerator's and the files' failures are answered; a file FreeType
  // cannot read answers DWRITE_E_FILEFORMAT.
  virtual HRESULT CreateCustomFontCollection(IDWriteFontCollectionLoader* loader, const void* key, UINT32 key_size,
                                             IDWriteFontCollection** collection) = 0;
  // DWRITE_E_ALREADYREGISTERED for a loader registered already; the
  // factory keeps a reference until it is unregistered.
  virtual HRESULT RegisterFontCollectionLoader(IDWriteFontCollectionLoader* loader) = 0;
  // E_INVALIDARG for a loader that is not registered.
  virtual HRESULT UnregisterFontCollectionLoader(IDWriteFontCollectionLoader* loader) = 0;
  // A reference to a file that the registered file loader serves for the
  // key (E_INVALIDARG when it is not registered).
  virtual HRESULT CreateCustomFontFileReference(const void* key, UINT32 key_size, IDWriteFontFileLoader* loader,
                                                IDWriteFontFile** file) = 0;
  virtual HRESULT RegisterFontFileLoader(IDWriteFontFileLoader* loader) = 0;
  virtual HRESULT UnregisterFontFileLoader(IDWriteFontFileLoader* loader) = 0;
  // A new text analyser (platform/d2d/pl_dwrite_analysis.h); analysers
  // hold no state of the factory, so every factory serves the same.
  virtual HRESULT CreateTextAnalyzer(IDWriteTextAnalyzer** analyzer);
};

// The factory of the colour-glyph calls (the layer's factory serves it).
// TranslateColorGlyphRun splits a glyph run into runs by colour form:
// platform::d2d::translate_color_glyph_run (pl_d2d_glyphs.h) says how; the
// description, measuring mode and transform change nothing here.
enum DWRITE_GLYPH_IMAGE_FORMATS : uint32_t;
struct IDWriteColorGlyphRunEnumerator1;
struct IDWriteFactory4 : IDWriteFactory {
  static constexpr GUID iid = {0x6477000E, 0x7772, 0x6974, {0x65, 0, 0, 0, 0, 0, 0, 0x0E}};
  virtual HRESULT TranslateColorGlyphRun(D2D1_POINT_2F origin, const DWRITE_GLYPH_RUN* run,
                                         const DWRITE_GLYPH_RUN_DESCRIPTION* description,
                                         DWRITE_GLYPH_IMAGE_FORMATS formats, DWRITE_MEASURING_MODE mode,
                                         const DWRITE_MATRIX* transform, UINT32 palette,
                                         IDWriteColorGlyphRunEnumerator1** runs) = 0;
};

// The factory asked for the interface: a shared factory is one object for
// the process (its registrations are shared); an isolated one is new.
// E_INVALIDARG for another type or without `out`; E_NOINTERFACE (null out)
// for an interface the factory does not serve.
HRESULT DWriteCreateFactory(DWRITE_FACTORY_TYPE type, REFIID iid, IUnknown** out);

typedef struct _cairo_font_face cairo_font_face_t;
typedef struct FT_FaceRec_* FT_Face;

namespace platform::d2d {

// The cairo face that draws a font face's glyphs (a new reference, null
// for a face of another layer), for the drawing of glyph runs.
cairo_font_face_t* cairo_face_of(IDWriteFontFace* face);

}  // namespace platform::d2d
