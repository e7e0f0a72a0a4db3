// The built-in module "@env": the user's language and country, the user's,
// machine's and domain's names, the system ("OS", "PLATFORM" both "Linux";
// "DEVICE" "desktop"), the program's folder and the user's standard
// folders as paths and "file://" URLs, environment variables, the
// command-line arguments, and starting programs: `launch` opens a document
// or URL with the desktop's opener, `exec` starts a program with an
// argument vector (no shell, no quoting: each argument reaches the program
// exactly) and does not wait for it. Named exports only.
//
// Failures: exec without arguments, TypeError "no executable name"; a
// program that cannot start answers its error number (2 when not found);
// path/pathURL of a name outside the folder table, TypeError
// "#NAME is not a valid name"; variable with a value other than undefined,
// null or a string, TypeError "string expected". Failing system queries
// answer empty text. Gated as xmodule_gate.h says.
#pragma once

#include "engine/jsengine/dvjs_engine.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_string_t.h"

namespace dvjs::env_module {

// Starts the program (looked up along PATH when it names no folder) with
// the arguments as its argv, the first being argv[0]; 0 once started,
// else the error number. Children that ended earlier are reaped here.
int exec(const tool::array<tool::ustring>& args);

// The program's folder with the relative path appended ("/" first dropped),
// normalised.
tool::ustring home(tool::slice<char16_t> relpath);
// The standard folder (table in tl_sysinfo.h) with the relative path.
// Throws om::type_error for an unknown name.
tool::ustring path(tool::slice<char> name, tool::slice<char16_t> relpath);

// The variable's value, empty when unset; any length.
tool::ustring read_variable(const char* name);

const JSCFunctionListEntry* functions(int& count);
JSModuleDef* register_module(JSContext* ctx);
void register_slot(JSContext* ctx);

}  // namespace dvjs::env_module
