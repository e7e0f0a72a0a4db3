// A self-timing script run in a page of the headless view, for the
// benchmarks that run the same script in Chromium: the page's context is
// made as for any document, and the script answers "name=value;..." pairs.
#pragma once

#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "benchmarks/support/bm_markup.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/xdomjs/xconv.h"
#include "engine/xdomjs/xdoc_context.h"

namespace dravin_bench {

// The pairs of "name=value;..." (a pair without "=" is left out).
inline std::map<std::string, std::string> parse_times(const std::string& text) {
  std::map<std::string, std::string> out;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ';')) {
    const size_t eq = item.find('=');
    if (eq != std::string::npos) out[item.substr(0, eq)] = item.substr(eq + 1);
  }
  return out;
}

// What `code` answers as text in a headless view of `page`; empty, with
// the error on standard error, when it throws.
// The peer's times: none, with the reason printed, when the peer is left
// out (`no_peer`), not installed (`chromium` empty) or its script left no
// times; else the times `run` answers.
template <class Run> std::map<std::string, std::string> peer_times(bool no_peer, const std::string& chromium, Run run) {
  std::map<std::string, std::string> peer;
  if (no_peer)
    std::printf("chromium: left out\n");
  else if (chromium.empty())
    std::printf("chromium: not installed, no ratio\n");
  else
    peer = run();
  if (!chromium.empty() && peer.empty()) std::printf("chromium: the script left no times, no ratio\n");
  return peer;
}

inline std::string run_page_script(const char* page, const std::string& code) {
  tool::handle<html::headless_view> v = new html::headless_view;
  tool::handle<html::document> d = parse_markup(v, page, "file:///bench/index.htm");
  v->set_doc(d);
  dvjs::context* c = dvjs::create_context(v, d);
  JSContext* ctx = c->xcontext::context;
  JSValue r = JS_Eval(ctx, code.c_str(), code.size(), "<bench>", JS_EVAL_TYPE_GLOBAL);
  std::string out;
  if (JS_IsException(r)) {
    dvjs::hvalue e(JS_GetException(ctx));
    std::fprintf(stderr, "script failed: %s\n", dvjs::from_js<tool::string>(ctx, e.value()).c_str());
  } else {
    out = dvjs::from_js<tool::string>(ctx, r).c_str();
    JS_FreeValue(ctx, r);
  }
  d->release_context(nullptr);
  v->set_doc(nullptr);
  return out;
}

}  // namespace dravin_bench
