// The built-in module "@process": the process title (as libuv keeps it;
// the host calls uv_setup_args so that it answers), the engine's name
// ("dravin"), the environment (a new object per read), the command-line
// arguments, the process id and the working folder. title, browser, env,
// argv and pid are getters: the default export reads them afresh at every
// access, a named export holds what the first import read. cwd() is a
// function. Nothing throws; texts of any length are read whole. Gated as
// xmodule_gate.h says.
#pragma once

#include "engine/jsengine/dvjs_engine.h"

namespace dvjs::process_module {

const JSCFunctionListEntry* functions(int& count);
JSModuleDef* register_module(JSContext* ctx);
void register_slot(JSContext* ctx);

}  // namespace dvjs::process_module
