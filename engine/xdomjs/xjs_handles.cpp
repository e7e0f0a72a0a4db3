// Reference operations of the handles that need the thread's runtime.
#include "engine/xdomjs/xjs_handles.h"

#include <cstring>

#include "engine/tool/tl_assert.h"
#include "engine/xdomjs/xjs_runtime.h"

namespace dvjs {

void hvalue::drop(JSValue v) {
  JSRuntime* rt = current_rt();
  // a value outliving its thread's runtime is leaked, not freed into nothing
  if (!TOOL_ASSERT(rt)) return;
  JS_FreeValueRT(rt, v);
}

hatom::hatom(const hatom& o) : _a(o._a) {
  JSRuntime* rt = current_rt();
  if (_a != JS_ATOM_NULL && TOOL_ASSERT(rt)) JS_DupAtomRT(rt, _a);
}

hatom& hatom::operator=(const hatom& o) {
  if (_a == o._a) return *this;
  clear();
  JSRuntime* rt = current_rt();
  if (o._a != JS_ATOM_NULL && TOOL_ASSERT(rt)) {
    _a = o._a;
    JS_DupAtomRT(rt, _a);
  }
  return *this;
}

void hatom::clear() {
  const JSAtom a = _a;
  _a = JS_ATOM_NULL;
  if (a == JS_ATOM_NULL) return;
  JSRuntime* rt = current_rt();
  if (TOOL_ASSERT(rt)) JS_FreeAtomRT(rt, a);
}

tool::slice<char> atom_name::read(JSContext* ctx, JSAtom atom, char* buf, int size, tool::string& whole) {
  if (atom == JS_ATOM_NULL) {
    whole = tool::string("<null>");
    return whole.chars();
  }
  const char* s = JS_AtomToCString(ctx, atom);
  if (!s) {
    JS_FreeValue(ctx, JS_GetException(ctx));
    buf[0] = '\0';
    return tool::slice<char>(buf, 0u);
  }
  const size_t n = strlen(s);
  bool ascii = true;
  for (size_t i = 0; i < n && ascii; ++i) ascii = (unsigned char)s[i] < 0x80;
  tool::slice<char> r;
  if (ascii) {
    // an ASCII text is handed out whole
    whole = tool::string(s, uint32_t(n));
    r = whole.chars();
  } else {
    // whole characters only, none starting within the last 6 bytes
    size_t q = 0;
    for (size_t i = 0; i < n;) {
      const unsigned char c = (unsigned char)s[i];
      const size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      if (q >= size_t(size) - 6 || i + len > n) break;
      memcpy(buf + q, s + i, len);
      q += len;
      i += len;
    }
    buf[q] = '\0';
    r = tool::slice<char>(buf, uint32_t(q));
  }
  JS_FreeCString(ctx, s);
  return r;
}

atom_name::atom_name(JSContext* ctx, JSAtom atom) { text = read(ctx, atom, _buf, buffer_size, _whole); }

}  // namespace dvjs
