// The global scope of a new script context: the registrations in their
// fixed order (xregistry.h), the number extensions, the built-in modules,
// the value globals ("console", "data"), the global function table and the
// runtime-wide globals.
//
// Every context first gets the locale methods of numbers and dates
// (xlocale.h). A document context gets "location" (xurl.h), then the
// document table: the timers and animation frames (xtimers.h), "window", "self",
// "document", "devicePixelRatio", "scrollTo", "printf" and "scanf"
// (xprintf.h), "addEventListener" and "removeEventListener" on the
// document (null without one), the script loaders
// ("evalModule", "loadScript", "loadScriptModule"; a script failure is
// reported and answers false or undefined) and the stand-ins of services
// this build does not have ("fetch", "createImageBitmap" raise an
// InternalError naming the missing service).
//
// The function tables are static: building a context copies none of them.
#pragma once

#include "engine/jsengine/dvjs_engine.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_slice.h"

namespace dvjs {

class context;

// Fills the global scope of a document context (the context already has
// its engine context); `log` receives the names of the registrations run.
void build_document_scope(context& c, tool::array<const char*>* log);
// The same for an application (bootstrap) context: its registrations,
// "console", the bootstrap table and "application" (xbootstrap.h).
void build_bootstrap_scope(context& c, tool::array<const char*>* log);

}  // namespace dvjs
