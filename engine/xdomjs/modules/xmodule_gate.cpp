#include "engine/xdomjs/modules/xmodule_gate.h"

#include "engine/html/resources/html_trust.h"
#include "engine/xdomjs/xcontext.h"

namespace dvjs {

namespace {

// The module's name is read back from the record, so one refusal serves
// every gated module.
int refuse_module(JSContext* ctx, JSModuleDef* m) {
  JSAtom a = JS_GetModuleName(ctx, m);
  const char* name = JS_AtomToCString(ctx, a);
  JS_ThrowTypeError(ctx, "\"%s\" is not available to documents loaded from the network", name ? name : "?");
  if (name) JS_FreeCString(ctx, name);
  JS_FreeAtom(ctx, a);
  return -1;
}

}  // namespace

bool machine_modules_allowed(JSContext* ctx) { return html::script_features_of(xcontext(ctx).trust_level()) != 0; }

int init_listed_exports(JSContext* ctx, JSModuleDef* m, const JSCFunctionListEntry* list, int count,
                        bool with_default) {
  if (JS_SetModuleExportList(ctx, m, list, count) < 0) return -1;
  if (!with_default) return 0;
  JSValue obj = JS_NewObject(ctx);
  if (JS_IsException(obj)) return -1;
  JS_SetPropertyFunctionList(ctx, obj, list, count);
  return JS_SetModuleExport(ctx, m, "default", obj);
}

JSModuleDef* register_gated_module(JSContext* ctx, const char* name, const JSCFunctionListEntry* list, int count,
                                   bool with_default, JSModuleInitFunc* init) {
  JSModuleDef* m = JS_NewCModule(ctx, name, machine_modules_allowed(ctx) ? init : &refuse_module);
  if (!m) return nullptr;
  if (JS_AddModuleExportList(ctx, m, list, count) < 0) return nullptr;
  if (with_default && JS_AddModuleExport(ctx, m, "default") < 0) return nullptr;
  return m;
}

}  // namespace dvjs
