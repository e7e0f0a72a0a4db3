// Array records. An array of up to js_array_piece_elements elements is one
// record: the empty class name and one field "." of the array type, its
// elements (the form every store written before pieces holds, read and
// written as it was). A longer array is a head record and pieces, so that a
// push and commit writes the last piece and the head, not the whole array:
//
//   head:  the empty class name and the fields "version" (integer, 2),
//          "length" (long, the array's length) and "pieces" (array type,
//          two values per piece: its handle as an array reference and its
//          element count as an integer), pieces in element order;
//   piece: the empty class name and one field "*" of the array type, at
//          most js_array_piece_elements elements.
//
// The field names tell the kinds apart, so a piece is never read as an
// array and an array never as a piece. A head of a version above 2 is
// refused ("Array record of a newer format"), as is a head or piece that
// does not add up ("Bad array record": counts that are not the length, a
// piece named twice or that is no piece), with code 4 and nothing loaded
// past the fault. Old whole records are read as they stand and become a
// head and pieces at their first write past the piece size: migrating at
// first change costs nothing at open (a read-only open could not migrate)
// and touches only what a script changes.
//
// Writing compares the elements with the shadow (each piece's elements as
// written, by value word: the shadow holds a reference to each, so an equal
// word is the same value). The compare is a memory compare of the element
// vector; everything else a write does follows what changed. Pieces whose
// elements are unchanged at their place, or moved by the length's change
// after a changed region (an insertion or removal), are kept; the elements
// in between are written into the handles of the pieces that went, in
// pieces of near equal size up to the piece size, with a short kept piece
// just before them taken in (so pushes fill the last piece). The head is
// written when the list of pieces changed. An element taken out of the
// array stays alive until the array's next write (or until the resident
// budget drops the array's content, shadow included).
#include <algorithm>
#include <cstring>

#include "engine/jsengine/storage/js_storage_record.h"

struct js_array_shadow {
  // One piece as last written or read: its handle and its elements, one
  // reference each, so that an element's word names the same value until
  // the next write (a freed object's place cannot pass for it).
  struct piece {
    oid_t handle = 0;
    tool::array<JSValue> values;
  };
  tool::array<piece*> pieces;
};

namespace {

constexpr int writeFailed = 0;
constexpr int32_t piecedVersion = 2;
constexpr uint32_t pieceElements = js_array_piece_elements;

const char* const badArray = "Bad array record";
const char* const newerArray = "Array record of a newer format";

void freePiece(JSRuntime* rt, js_array_shadow::piece* p) {
  for (const JSValue& v : p->values) JS_FreeValueRT(rt, v);
  delete p;
}

// The record bytes elements stand for, roughly: a tag and a handle or a
// number, more for text.
uint32_t recordBytes(const JSValue* e, int n) {
  uint32_t bytes = 0;
  for (int i = 0; i < n; ++i) bytes += JS_IsString(e[i]) ? 16 : 5;
  return bytes;
}

// The array's elements: its own vector when it is a fast array (nothing
// that runs while the pieces are compared changes it), else a copy read
// property by property (getters run in a script write). False on an
// exception.
struct elements {
  const JSValue* at = nullptr;
  int n = 0;
  tool::array<JSValue> owned;
  JSContext* ctx = nullptr;
  ~elements() {
    for (const JSValue& v : owned) JS_FreeValue(ctx, v);
  }
  bool read(JSContext* c, JSValueConst arr, js_store_mode mode) {
    ctx = c;
    int64_t length;
    if (JS_GetLength(ctx, &length, arr) < 0) return false;
    if (length > UINT32_MAX) {
      JS_ThrowRangeError(ctx, "array too long to store");
      return false;
    }
    JSValue* values;
    uint32_t count;
    if (JS_GetFastArray(ctx, arr, &values, &count) && count == length) {
      at = values;
      n = int(count);
      return true;
    }
    for (int64_t i = 0; i < length; ++i) {
      JSValue v = JS_UNDEFINED;
      const JSAtom atom = JS_NewAtomInt64(ctx, i);
      bool data;
      const int r = js_own_value(ctx, arr, atom, mode, v, data);
      JS_FreeAtom(ctx, atom);
      if (r < 0) return false;
      owned.push(v);
    }
    at = owned.head();
    n = owned.size();
    return true;
  }
};

// Writes values as a record of one field; 1, -1 or writeFailed.
int writeRecord(JSContext* ctx, js_storage* s, oid_t handle, const char* field, const JSValue* v, int n) {
  objstore_store_handle* h = objstore_store_begin(s->db, handle, "");
  if (!h) return writeFailed;
  objstore_store_field(h, field, objstore_array_type, nullptr, uint32_t(n));
  for (int i = 0; i < n; ++i) {
    if (!js_store_value(ctx, s, h, v[i])) {
      objstore_store_cancel(h);
      return -1;
    }
  }
  if (!objstore_store_end(h)) return writeFailed;
  ++s->writes;
  return 1;
}

struct planned {
  js_array_shadow::piece* kept;  // an unchanged piece, or null
  int start;                     // its first element now
  int count;
};

// Plans the pieces of the elements against the shadow's: kept pieces and
// the regions between them (null `kept`), cut later into pieces. The
// pieces that go are added to `gone`; their handles serve the new ones.
void plan(const js_array_shadow* shadow, const elements& e, tool::array<planned>& out,
          tool::array<js_array_shadow::piece*>& gone) {
  const int n = e.n;
  const int pieces = shadow ? shadow->pieces.size() : 0;
  tool::array<int> oldStart;
  int at = 0;
  for (int j = 0; j < pieces; ++j) {
    oldStart.push(at);
    at += shadow->pieces[j]->values.size();
  }
  const int shift = n - at;
  auto matches = [&](int j, int pos) {
    const tool::array<JSValue>& was = shadow->pieces[j]->values;
    const int c = was.size();
    return pos >= 0 && pos + c <= n && std::memcmp(was.head(), e.at + pos, sizeof(JSValue) * size_t(c)) == 0;
  };
  auto region = [&](int from, int to) {
    if (from == to) return;  // whole pieces went: nothing to write
    // A short kept piece just before joins the region, so that pushes
    // fill the last piece instead of making one per push.
    if (out.size() > 0 && out.last().kept) {
      const planned& before = out.last();
      if (before.count + (to - from) <= int(pieceElements) || before.count < int(pieceElements / 2)) {
        from = before.start;
        gone.push(before.kept);
        out.pop();
      }
    }
    if (from < to) out.push({nullptr, from, to - from});
  };
  int pos = 0;
  for (int i = 0; i < pieces;) {
    if (matches(i, pos)) {
      const int c = shadow->pieces[i]->values.size();
      out.push({shadow->pieces[i], pos, c});
      pos += c;
      ++i;
      continue;
    }
    int j = i + 1;
    while (j < pieces && !(oldStart[j] + shift >= pos && matches(j, oldStart[j] + shift))) ++j;
    for (int k = i; k < j; ++k) gone.push(shadow->pieces[k]);
    const int end = j < pieces ? oldStart[j] + shift : n;
    region(pos, end);
    pos = end;
    i = j;
  }
  if (pos < n) region(pos, n);
}

int writeHead(js_storage* s, oid_t handle, uint32_t length, const tool::array<js_array_shadow::piece*>& pieces) {
  objstore_store_handle* h = objstore_store_begin(s->db, handle, "");
  if (!h) return writeFailed;
  objstore_store_field(h, "version", objstore_integer_type, &piecedVersion, 0);
  const int64_t n = length;
  objstore_store_field(h, "length", objstore_long_type, &n, 0);
  objstore_store_field(h, "pieces", objstore_array_type, nullptr, uint32_t(2 * pieces.size()));
  for (const js_array_shadow::piece* p : pieces) {
    const int32_t count = p->values.size();
    objstore_store_element(h, objstore_array_ref_type, &p->handle, 0);
    objstore_store_element(h, objstore_integer_type, &count, 0);
  }
  if (!objstore_store_end(h)) return writeFailed;
  ++s->writes;
  return 1;
}

// Frees a shadow; its pieces' records too when `records` (the array is
// written whole again).
void dropShadow(JSRuntime* rt, js_storage* s, js_bound* b, bool records) {
  if (!b->shadow) return;
  if (records) {
    for (const js_array_shadow::piece* p : b->shadow->pieces) objstore_free_object(s->db, p->handle);
  }
  js_array_shadow_free(rt, b->shadow);
  b->shadow = nullptr;
}

int writePieced(JSContext* ctx, js_storage* s, js_bound* b, const elements& e) {
  JSRuntime* rt = JS_GetRuntime(ctx);
  tool::array<planned> plans;
  tool::array<js_array_shadow::piece*> gone;
  plan(b->shadow, e, plans, gone);
  // The new list: kept pieces as they are, each region cut into pieces of
  // at most the piece size, which take the handles of the pieces that go.
  tool::array<js_array_shadow::piece*> list;
  tool::array<js_array_shadow::piece*> fresh;
  int spare = 0;
  int result = 1;
  for (const planned& p : plans) {
    if (p.kept) {
      list.push(p.kept);
      continue;
    }
    // Pieces of near equal size: an insertion into a full piece makes two
    // halves, not a full piece and one of a single element.
    const int parts = (p.count + int(pieceElements) - 1) / int(pieceElements);
    for (int part = 0, from = p.start; part < parts && result > 0; ++part) {
      const int c = p.count / parts + (part < p.count % parts ? 1 : 0);
      js_array_shadow::piece* piece = new js_array_shadow::piece;
      piece->handle = spare < gone.size() ? gone[spare++]->handle : objstore_new_handle(s->db);
      for (int k = 0; k < c; ++k) piece->values.push(JS_DupValue(ctx, e.at[from + k]));
      fresh.push(piece);
      list.push(piece);
      if (piece->handle == 0) result = writeFailed;
      from += c;
    }
  }
  // The values of the new pieces are copies: writing binds objects, which
  // may run script that changes the array.
  for (int i = 0; i < fresh.size() && result > 0; ++i) {
    result = writeRecord(ctx, s, fresh[i]->handle, "*", fresh[i]->values.head(), fresh[i]->values.size());
  }
  bool listChanged = !b->shadow || b->shadow->pieces.size() != list.size();
  for (int i = 0; i < list.size() && !listChanged; ++i) {
    listChanged = b->shadow->pieces[i] != list[i];
  }
  // A fresh piece under a kept handle with the same count leaves the head
  // as it was.
  if (listChanged && b->shadow && b->shadow->pieces.size() == list.size()) {
    listChanged = false;
    for (int i = 0; i < list.size() && !listChanged; ++i) {
      listChanged = b->shadow->pieces[i]->handle != list[i]->handle ||
                    b->shadow->pieces[i]->values.size() != list[i]->values.size();
    }
  }
  if (result > 0 && listChanged) result = writeHead(s, b->handle, uint32_t(e.n), list);
  if (result <= 0) {
    // Pieces were written that the shadow does not describe: the next
    // write writes every piece under new handles (what this one left
    // behind goes with the next collection).
    for (js_array_shadow::piece* p : fresh) freePiece(rt, p);
    dropShadow(rt, s, b, false);
    return result;
  }
  for (int i = spare; i < gone.size(); ++i) objstore_free_object(s->db, gone[i]->handle);
  for (js_array_shadow::piece* p : gone) freePiece(rt, p);
  if (!b->shadow) b->shadow = new js_array_shadow;
  b->shadow->pieces.swap(list);
  uint32_t bytes = 10 * uint32_t(b->shadow->pieces.size());
  for (const js_array_shadow::piece* p : b->shadow->pieces) bytes += recordBytes(p->values.head(), p->values.size());
  js_storage_resident(s, b, bytes);
  return 1;
}

// --- loading ---

bool bad(js_storage* s, const char* message) {
  objstore_report_error(s->db, dbBadObject, message);
  return false;
}

// Reads the next field of a record, which must be `name` of type `want`;
// its length or count in `count`. False when it is not (the handle is null
// when the reading ended it).
bool field(objstore_load_handle*& h, const char* name, uint32_t want, uint32_t& count, const void** value = nullptr) {
  const char* f = objstore_load_next_field(h);
  if (!f) {
    h = nullptr;  // the reading ended it
    return false;
  }
  uint32_t type;
  const void* v = nullptr;
  objstore_load_value(h, &type, &v, &count);
  if (value) *value = v;
  return std::strcmp(f, name) == 0 && type == want;
}

// Reads `count` elements of the load handle into the array from index
// `at`, noting each in the piece when there is one.
bool readElements(JSContext* ctx, js_storage* s, JSValueConst arr, objstore_load_handle* h, uint32_t at, uint32_t count,
                  js_array_shadow::piece* piece) {
  for (uint32_t i = 0; i < count; ++i) {
    if (!objstore_load_next_element(h)) return false;
    JSValue v = js_read_value(ctx, s, h);
    if (JS_IsException(v)) return false;
    if (piece) piece->values.push(JS_DupValue(ctx, v));
    if (JS_DefinePropertyValueUint32(ctx, arr, at + i, v, JS_PROP_C_W_E | JS_PROP_THROW) < 0) return false;
  }
  return true;
}

bool loadPieced(JSContext* ctx, js_storage* s, JSValueConst arr, js_bound* b, objstore_load_handle*& h) {
  const void* v = nullptr;
  uint32_t type, count;
  objstore_load_value(h, &type, &v, &count);
  if (type != objstore_integer_type) return bad(s, badArray);
  int32_t version;
  std::memcpy(&version, v, 4);
  if (version > piecedVersion) return bad(s, newerArray);
  if (version != piecedVersion) return bad(s, badArray);
  if (!field(h, "length", objstore_long_type, count, &v)) return bad(s, badArray);
  int64_t length;
  std::memcpy(&length, v, 8);
  uint32_t items;
  if (!field(h, "pieces", objstore_array_type, items)) return bad(s, badArray);
  if (length < 0 || length > UINT32_MAX || items % 2 != 0 || items / 2 > length) return bad(s, badArray);
  struct listed {
    oid_t handle;
    uint32_t count;
  };
  tool::array<listed> pieces;
  uint64_t total = 0;
  for (uint32_t i = 0; i < items / 2; ++i) {
    oid_t handle;
    int32_t n;
    if (!objstore_load_next_element(h)) return bad(s, badArray);
    objstore_load_value(h, &type, &v, &count);
    if (type != objstore_array_ref_type) return bad(s, badArray);
    std::memcpy(&handle, v, 4);
    if (!objstore_load_next_element(h)) return bad(s, badArray);
    objstore_load_value(h, &type, &v, &count);
    if (type != objstore_integer_type) return bad(s, badArray);
    std::memcpy(&n, v, 4);
    if (handle == 0 || handle == b->handle || n <= 0) return bad(s, badArray);
    total += uint64_t(n);
    pieces.push({handle, uint32_t(n)});
  }
  if (total != uint64_t(length)) return bad(s, badArray);
  tool::array<oid_t> handles;
  for (const listed& p : pieces) handles.push(p.handle);
  std::sort(handles.begin(), handles.end());
  for (int i = 1; i < handles.size(); ++i) {
    if (handles[i] == handles[i - 1]) return bad(s, badArray);
  }
  objstore_load_end(h);
  h = nullptr;

  js_array_shadow* shadow = new js_array_shadow;
  uint32_t at = 0, bytes = 0;
  bool ok = true;
  for (const listed& p : pieces) {
    objstore_load_handle* ph = objstore_load_begin(s->db, p.handle);
    if (!ph) {
      ok = false;
      break;
    }
    ++s->loads;
    bytes += objstore_load_size(ph);
    const char* name = objstore_load_class_name(ph);
    if (!name || *name || !field(ph, "*", objstore_array_type, count) || count != p.count) {
      if (ph) objstore_load_end(ph);
      ok = bad(s, badArray);
      break;
    }
    js_array_shadow::piece* piece = new js_array_shadow::piece;
    piece->handle = p.handle;
    shadow->pieces.push(piece);
    ok = readElements(ctx, s, arr, ph, at, count, piece);
    objstore_load_end(ph);
    if (!ok) break;
    at += count;
  }
  if (!ok) {
    js_array_shadow_free(JS_GetRuntime(ctx), shadow);
    return false;
  }
  dropShadow(JS_GetRuntime(ctx), s, b, false);
  b->shadow = shadow;
  js_storage_resident(s, b, bytes);
  return true;
}

}  // namespace

int js_write_array(JSContext* ctx, js_storage* s, JSValueConst arr, js_bound* b, js_store_mode mode) {
  elements e;
  if (!e.read(ctx, arr, mode)) return -1;
  if (uint32_t(e.n) > pieceElements) return writePieced(ctx, s, b, e);
  // Short enough for one record. Its values are copies for the same
  // reason as a piece's.
  tool::array<JSValue> values;
  for (int i = 0; i < e.n; ++i) values.push(JS_DupValue(ctx, e.at[i]));
  const int r = writeRecord(ctx, s, b->handle, ".", values.head(), values.size());
  if (r > 0) {
    dropShadow(JS_GetRuntime(ctx), s, b, true);
    js_storage_resident(s, b, recordBytes(values.head(), values.size()));
  }
  for (const JSValue& v : values) JS_FreeValue(ctx, v);
  return r;
}

bool js_load_array(JSContext* ctx, js_storage* s, JSValueConst arr, js_bound* b, objstore_load_handle*& h) {
  const uint32_t bytes = objstore_load_size(h);
  const char* f = objstore_load_next_field(h);
  if (!f) {
    h = nullptr;
    return false;
  }
  if (std::strcmp(f, "version") == 0) return loadPieced(ctx, s, arr, b, h);
  uint32_t type, count;
  objstore_load_value(h, &type, nullptr, &count);
  if (std::strcmp(f, ".") != 0 || type != objstore_array_type) return false;
  if (!readElements(ctx, s, arr, h, 0, count, nullptr)) return false;
  dropShadow(JS_GetRuntime(ctx), s, b, false);
  js_storage_resident(s, b, bytes);
  return true;
}

void js_array_shadow_free(JSRuntime* rt, js_array_shadow* shadow) {
  if (!shadow) return;
  for (js_array_shadow::piece* p : shadow->pieces) freePiece(rt, p);
  delete shadow;
}

void js_storage_mark_shadows(JSRuntime* rt, js_storage* s, JS_MarkFunc* mark) {
  if (!s->handles) return;
  struct marking {
    JSRuntime* rt;
    JS_MarkFunc* mark;
  } m{rt, mark};
  objstore_hash_visit(
      s->handles,
      [](const void*, size_t, void* value, void* arg) {
        const marking* m = static_cast<const marking*>(arg);
        if (const js_array_shadow* shadow = static_cast<js_bound*>(value)->shadow) {
          for (const js_array_shadow::piece* p : shadow->pieces) {
            for (const JSValue& v : p->values) JS_MarkValue(m->rt, v, m->mark);
          }
        }
      },
      &m);
}
