// The virtual-node builder of JSX expressions.
#include "engine/xdomjs/xjsx.h"

namespace dvjs {

namespace {

// Each part becomes an owned reference, duplicated or newly made, because the node array takes it
// over. A call with just the tag "br" gives ["br", {}, []].
JSValue js_jsx(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  JSValue parts[3];
  parts[0] = JS_DupValue(ctx, argc > 0 ? argv[0] : JS_UNDEFINED);
  parts[1] = argc > 1 && JS_IsObject(argv[1]) ? JS_DupValue(ctx, argv[1]) : JS_NewObject(ctx);
  parts[2] = argc > 2 && JS_IsArray(ctx, argv[2]) > 0 ? JS_DupValue(ctx, argv[2]) : JS_NewArray(ctx);
  JSValue node = JS_NewArray(ctx);
  for (uint32_t i = 0; i < 3; ++i) {
    if (JS_IsException(node) || JS_IsException(parts[i])) {
      JS_FreeValue(ctx, parts[i]);
      continue;
    }
    // The call takes over the part's reference even when it fails, so just the array is freed
    // here; later rounds then see the exception and free the parts still held.
    if (JS_SetPropertyUint32(ctx, node, i, parts[i]) < 0) {
      JS_FreeValue(ctx, node);
      node = JS_EXCEPTION;
    }
  }
  if (!JS_IsException(node)) JS_SetArrayMarker(node, vnode_marker);
  return node;
}

} // namespace

void install_jsx_function(JSContext* ctx) {
  JSValue f = JS_SetJSXFunction(ctx, js_jsx);
  if (JS_IsException(f)) JS_FreeValue(ctx, JS_GetException(ctx));
}

bool is_vnode(JSValueConst v) { return JS_GetArrayMarker(v) == vnode_marker; }

} // namespace dvjs
