// "@sys" TCP echo on loopback against Node's net module, in the same run.
// One script shape in both engines: a server echoes what it reads; a client
// connects, writes 100 MB in 64 KiB pieces (each write awaited) while a
// reader takes the echo back, and the time from the first write to the last
// echoed byte is the result. Ours runs in a trusted document's script
// context of the headless view, the idle step's work done by draining the
// thread's dispatcher and the script jobs; Node runs the same script with
// "net" as a child process. Prints both times and the ratio (ours over
// Node's); the goal is at most 2. Without node only our time is printed.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "benchmarks/support/bm_markup.h"
#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/style/html_master_styles.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/tool/tl_async_io.h"
#include "engine/tool/tl_sysinfo.h"
#include "engine/xdomjs/xconv.h"
#include "engine/xdomjs/xdoc_context.h"

namespace {

constexpr int kMegabytes = 100;

const char* const kOurs = R"JS(
import * as sys from '@sys';
const total = MB * 1000 * 1000, piece = new Uint8Array(65536).fill(120);
const server = new sys.TCP();
server.bind({ip: '127.0.0.1', port: 0});
server.listen();
(async () => {
  const peer = await server.accept();
  for (;;) { const b = await peer.read(); if (b === undefined) break; await peer.write(b); }
  peer.close();
})();
(async () => {
  const client = new sys.TCP();
  await client.connect({ip: '127.0.0.1', port: server.getsockname().port});
  const t0 = Date.now();
  const echoed = (async () => { let n = 0; while (n < total) n += (await client.read()).byteLength; })();
  for (let sent = 0; sent < total; sent += piece.length)
    await client.write(sent + piece.length <= total ? piece : piece.subarray(0, total - sent));
  await echoed;
  globalThis.__ms = Date.now() - t0;
  client.close(); server.close();
})().catch(e => { globalThis.__ms = -1; globalThis.__error = String(e); });
)JS";

const char* const kNode = R"JS(
const net = require('net');
const total = MB * 1000 * 1000, piece = Buffer.alloc(65536, 120);
const server = net.createServer(s => s.pipe(s));
server.listen(0, '127.0.0.1', () => {
  const client = net.connect(server.address().port, '127.0.0.1', async () => {
    const t0 = Date.now();
    let n = 0;
    const echoed = new Promise(done => client.on('data', b => { n += b.length; if (n >= total) done(); }));
    for (let sent = 0; sent < total; sent += piece.length) {
      const chunk = sent + piece.length <= total ? piece : piece.subarray(0, total - sent);
      await new Promise(ok => client.write(chunk, ok));
    }
    await echoed;
    console.log(Date.now() - t0);
    client.destroy(); server.close();
  });
});
)JS";

double run_ours() {
  tool::runtime_features = tool::RUNTIME_SOCKET_IO;
  tool::handle<html::headless_view> v = new html::headless_view;
  tool::handle<html::document> d =
      dravin_bench::parse_markup(v, "<html><body></body></html>", "file:///bench/index.htm");
  v->set_doc(d);
  dvjs::context* c = dvjs::create_context(v, d);
  JSContext* ctx = c->xcontext::context;
  JSRuntime* rt = JS_GetRuntime(ctx);
  const std::string code = "const MB = " + std::to_string(kMegabytes) + ";\n" + kOurs;
  JSValue r = JS_Eval(ctx, code.c_str(), code.size(), "bench_tcp.js", JS_EVAL_TYPE_MODULE);
  double ms = -1;
  if (JS_IsException(r)) {
    dvjs::hvalue e(JS_GetException(ctx));
    std::fprintf(stderr, "script failed: %s\n", dvjs::from_js<tool::string>(ctx, e.value()).c_str());
  } else {
    JS_FreeValue(ctx, r);
    JSValue global = JS_GetGlobalObject(ctx);
    for (;;) {
      JSContext* job = nullptr;
      while (JS_ExecutePendingJob(rt, &job) > 0) {
      }
      tool::async::dispatch::current()->drain();
      JSValue t = JS_GetPropertyStr(ctx, global, "__ms");
      const bool done = !JS_IsUndefined(t);
      if (done) JS_ToFloat64(ctx, &ms, t);
      JS_FreeValue(ctx, t);
      if (done) break;
    }
    JSValue err = JS_GetPropertyStr(ctx, global, "__error");
    if (!JS_IsUndefined(err))
      std::fprintf(stderr, "script failed: %s\n", dvjs::from_js<tool::string>(ctx, err).c_str());
    JS_FreeValue(ctx, err);
    JS_FreeValue(ctx, global);
  }
  for (int i = 0; i < 20; ++i) tool::async::dispatch::current()->drain();
  d->release_context(nullptr);
  v->set_doc(nullptr);
  return ms;
}

double run_node() {
  if (std::system("node --version > /dev/null 2>&1") != 0) return -2;
  char path[] = "/tmp/dravin-bm-tcp-XXXXXX.js";
  const int fd = mkstemps(path, 3);
  if (fd < 0) return -1;
  const std::string code = "const MB = " + std::to_string(kMegabytes) + ";\n" + kNode;
  const bool written = write(fd, code.data(), code.size()) == ssize_t(code.size());
  close(fd);
  double ms = -1;
  if (written) {
    if (FILE* p = popen((std::string("node ") + path).c_str(), "r")) {
      if (std::fscanf(p, "%lf", &ms) != 1) ms = -1;
      pclose(p);
    }
  }
  unlink(path);
  return ms;
}

}  // namespace

int main() {
  html::names_and_styles_init(true);
  html::stock_style_bag();
  const double node = run_node();
  const double ours = run_ours();
  std::printf("TCP echo of %d MB on loopback\n", kMegabytes);
  std::printf("%-8s %10.0f ms  %8.1f MB/s\n", "ours", ours, ours > 0 ? kMegabytes * 1000.0 / ours : 0);
  if (node == -2) {
    std::printf("node: not installed, no ratio\n");
    return 0;
  }
  std::printf("%-8s %10.0f ms  %8.1f MB/s\n", "node", node, node > 0 ? kMegabytes * 1000.0 / node : 0);
  if (ours > 0 && node > 0) std::printf("ratio (ours / node): %.2f (goal: at most 2)\n", ours / node);
  return 0;
}
