// The documents of a window: their script contexts, the init script and
// the order in which a loaded document's scripts run.
#include "engine/html/html_document.h"
#include "engine/html/html_engine_options.h"
#include "engine/xdomjs/xconv.h"
#include "engine/xdomjs/xdoc_context.h"
#include "engine/xdomjs/xview.h"

namespace dvjs {

void xview::set_init_script(const char* text) { html::set_init_script(text ? tool::string(text) : tool::string()); }

void xview::eval_in_document(html::document* d, tool::slice<char> text, tool::slice<char> file, bool module) {
  if (!d || d->script_context.is_empty()) return;
  context_of(d)->run_text(text, file, 1, module);
}

void xview::set_doc(html::document* d) {
  html::document* old = doc();
  if (old && old != d) {
    // The window's script handlers are functions of the old document's
    // context, and would keep it alive.
    handlers = nullptr;
    old->script_context.release();
  }
  html::view::set_doc(d);
}

void xview::notify_document_created(html::document* d) {
  if (d->script_context.is_empty()) create_context(this, d);
  TOOL_ASSERT(context_of(d)->get_document() == d && "c.pdoc() == pdoc");
  const tool::string init = html::init_script();
  if (init.length()) eval_in_document(d, init.chars(), tool::slice<char>("dravin:init", 11), true);
  html::view::notify_document_created(d);
}

void xview::notify_document_ready(html::document* d, bool loaded) {
  const tool::handle<html::document> keep_document(d);
  const tool::handle<xview> keep_view(this);
  html::view::notify_document_ready(d, loaded);
  if (d->script_context.is_empty()) return;
  context* c = context_of(d);
  if (d->run_scripts && !c->run_script_elements([this] { return stop_flag; })) return;
  d->scripts_done = 1;
  if (!d->run_scripts || !c->xcontext::context) return;
  JSContext* ctx = c->xcontext::context;
  hvalue self(node_object(ctx, d));
  hvalue ready(JS_GetPropertyStr(ctx, self, "ready"));
  if (JS_IsException(ready)) return c->report_pending_exception();
  if (!JS_IsFunction(ctx, ready)) return;
  try {
    c->call<void>(ready, self);
  } catch (const exec_exception&) {
    c->report_pending_exception();
  }
}

} // namespace dvjs
