// The Graphics constructor and the registration of its member classes.
#include "engine/xdomjs/xgraphics.h"

#include "engine/xdomjs/xcolor.h"
#include "engine/xdomjs/xgeometry.h"
#include "engine/xdomjs/xjs_handles.h"

namespace dvjs {

namespace {

JSValue js_graphics_constructor(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  return JS_ThrowTypeError(ctx, "Graphics objects are made by the engine for drawing code");
}

} // namespace

void init_graphics_class(JSContext* ctx) {
  JSValue ctor = JS_NewCFunction2(ctx, js_graphics_constructor, "Graphics", 0, JS_CFUNC_constructor, 0);
  // On failure the exception is dropped and the context goes on without Graphics; the member
  // classes are then not registered from here either.
  if (JS_IsException(ctor)) {
    JS_FreeValue(ctx, JS_GetException(ctx));
    return;
  }
  hvalue held(ctor);
  hvalue global(JS_GetGlobalObject(ctx));
  // Defining the property consumes the reference it is given, hence the duplicate. `held` keeps
  // the original until the member classes below are attached.
  JS_DefinePropertyValueStr(ctx, global, "Graphics", JS_DupValue(ctx, ctor), JS_PROP_CONFIGURABLE);
  init_color_class(ctx, ctor);
  init_rect_class(ctx, ctor);
  init_point_class(ctx, ctor);
  init_size_class(ctx, ctor);
}

} // namespace dvjs
