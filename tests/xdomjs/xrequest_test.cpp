// fetch, Request and Response against a loopback python3 http.server peer
// (tests/support/fetch_peer.py), through a test view's pump and the engine's
// own HTTP client.
#include <gtest/gtest.h>

#include <string>

#include "engine/http/http_connection.h"
#include "engine/xdomjs/graphics/xgraphics.h"
#include "engine/xdomjs/io/xrequest.h"
#include "tests/support/peer_process.h"
#include "tests/support/run_until.h"
#include "tests/support/sys_fixture.h"
#include "tests/support/test_view.h"

namespace dravin_test {
namespace {

int peer_port() {
  static child peer;
  static const int port = start_port_peer(peer, {"/usr/bin/python3", support_file("fetch_peer.py")});
  return port;
}

// A trusted context with a view, the request classes and "@sys" files.
struct fetch_host : sys_host {
  fetch_host() : sys_host(1) {
    http::set_use_internal_client(true);
    view = new test_view();
    dvjs::register_request_classes(context);
    eval("globalThis.base = 'http://127.0.0.1:" + std::to_string(peer_port()) + "'");
  }
};

TEST(Fetch, AnswersOfThePeer) {
  ASSERT_GT(peer_port(), 0) << "python3 could not start the peer";
  fetch_host host;
  const sys_case cases[] = {
      {"const r = await fetch(base + '/text');\n"
       "return [r.status, r.ok, await r.text(), r.headers['X-Peer'], r.mimeType, r.redirected, r.aborted].join();",
       "200,true,h\u00e9llo,yes,text/plain; charset=utf-8,false,false"},
      {"return JSON.stringify(await (await fetch(base + '/json')).json());", "{\"a\":[1,2],\"b\":\"c\"}"},
      // an HTTP error status still resolves, with a Response that is not ok
      {"const r = await fetch(base + '/missing'); return [r.status, r.ok, r.aborted, await r.text()].join();",
       "404,false,false,not here"},
      {"const r = await fetch(base + '/redirect'); return [r.redirected, r.url == base + '/text', await "
       "r.text()].join();",
       "true,true,h\u00e9llo"},
      {"const r = await fetch(base + '/utf16'); return await r.text();", "h\u00e9llo"},
      {"await (await fetch(base + '/trailing')).json();", "throw: SyntaxError: unexpected data at the end"},
      {"const b = await (await fetch(base + '/big')).arrayBuffer(); return b.byteLength + ',' + new "
       "Uint8Array(b)[513];",
       "1048576,1"},
      // a refused connection rejects with a TypeError, its Request with it
      {"try { await fetch('http://127.0.0.1:1/x'); return 'resolved'; }"
       " catch (e) { return [e instanceof TypeError, e.request instanceof Request, e.request.url, e.message].join(); }",
       "true,true,http://127.0.0.1:1/x,fetch of http://127.0.0.1:1/x failed without an HTTP answer (status 0)"},
      {"const r = fetch(base + '/text', {sync: true}); return [r instanceof Response, r.status, r.text()].join();",
       "true,200,h\u00e9llo"},
  };
  run_sys_cases(host, cases);
}

// Image.load against the peer: an image, a failure status, bytes that are
// no image, a connection that never answers, and what is no source.
TEST(Fetch, ImageLoad) {
  ASSERT_GT(peer_port(), 0) << "python3 could not start the peer";
  fetch_host host;
  dvjs::init_graphics_class(host.context);
  const sys_case cases[] = {
      {"const i = Graphics.Image.load(base + '/png', true);"
       "return [i.width, i.height, i.packaging, i.src == base + '/png', i.colorAt(1, 0).toString()].join();",
       "2,1,image/png,true,#0000ff"},
      {"Graphics.Image.load(base + '/missing', true);", "throw: TypeError: load failure 404"},
      {"Graphics.Image.load(base + '/text', true);", "throw: TypeError: Image.load: unknown format"},
      {"const i = await Graphics.Image.load(base + '/png'); return i.width;", "2"},
      {"try { await Graphics.Image.load(base + '/missing'); } catch (e) { return typeof e + ':' + e; }",
       "string:load failure 404"},
      {"try { await Graphics.Image.load(base + '/text'); } catch (e) { return e; }", "unknown image format"},
      {"try { await Graphics.Image.load('http://127.0.0.1:1/x'); } catch (e) { return e; }", "load aborted"},
      {"const p = Graphics.Image.load(base + '/png'); const was = p instanceof Promise; await p; return was;", "true"},
      {"Graphics.Image.load(5);", "throw: TypeError: url or request expected"},
      {"Graphics.Image.load({}, true);", "throw: TypeError: url or request expected"},
  };
  run_sys_cases(host, cases);
}

// The platform's own client (the default outside these tests) reads a
// direct answer as not redirected and a redirected one as redirected.
TEST(Fetch, TheDefaultClientTellsRedirectsApart) {
  ASSERT_GT(peer_port(), 0) << "python3 could not start the peer";
  fetch_host host;
  http::set_use_internal_client(false);
  const sys_case cases[] = {
      {"const r = await fetch(base + '/text'); return [r.status, r.redirected, r.url == base + '/text'].join();",
       "200,false,true"},
      {"const r = await fetch(base + '/redirect'); return [r.redirected, r.url == base + '/text', await "
       "r.text()].join();",
       "true,true,h\u00e9llo"},
  };
  run_sys_cases(host, cases);
  http::set_use_internal_client(true);
}

TEST(Fetch, SendsWhatTheScriptGave) {
  ASSERT_GT(peer_port(), 0);
  fetch_host host;
  const sys_case cases[] = {
      {"const e = await (await fetch(base + '/echo', {method: 'put', headers: {'X-A': 'one'}, body: 'abc'})).json();"
       " return [e.method, e.headers['x-a'], e.body].join();",
       "PUT,one,abc"},
      {"const e = await (await fetch(base + '/echo', {method: 'POST', body: new Uint8Array([1, 2, 255]).buffer}))"
       ".json(); return [...e.body].map(c => c.charCodeAt(0)).join();",
       "1,2,255"},
      // object fields are sent as form parameters; undefined ones are left out
      {"const e = await (await fetch(base + '/echo', {method: 'POST', body: {a: 1, b: undefined, c: 'x y'}})).json();"
       " return e.body;",
       "a=1&c=x%20y"},
  };
  run_sys_cases(host, cases);
}

TEST(Fetch, MultipartFilesArriveByteEqual) {
  ASSERT_GT(peer_port(), 0);
  fetch_host host;
  shell_text("head -c 70000 /dev/urandom > " + host.dir + "/up.bin");
  const std::string md5 = shell_text("md5sum < " + host.dir + "/up.bin | cut -c1-32");
  EXPECT_EQ(
      host.run("const f = fs.openSync(dir + '/up.bin');\n"
               "const parts = await (await fetch(base + '/form', {method: 'POST', body: {t: 'h\\u00e9', f}})).json();\n"
               "return parts.map(p => [p.name, p.filename, p.type, p.size, p.md5].join(':')).join('|');"),
      "t::text/plain:3:" + shell_text("printf 'h\\303\\251' | md5sum | cut -c1-32") +
          "|f:up.bin:application/octet-stream:70000:" + md5);
}

TEST(Fetch, ProgressAndAbort) {
  ASSERT_GT(peer_port(), 0);
  fetch_host host;
  const sys_case cases[] = {
      {"const rq = new Request(base + '/big'); let last = null;\n"
       "const added = rq.progress((received, total) => { last = [received, total]; });\n"
       "await fetch(rq); return [added, last && last[0] > 0, last && last[1]].join();",
       "true,true,1048576"},
      {"return new Request(base).progress(5);", "false"},
  };
  run_sys_cases(host, cases);
  // an aborted request rejects with its Request at once
  EXPECT_EQ(
      host.run("const rq = new Request(base + '/slow'); const p = fetch(rq); rq.abort();\n"
               "try { await p; return 'resolved'; } catch (e) { return [e instanceof TypeError, e.message, e.request"
               " instanceof Request].join(); }",
               500),
      "true,fetch of http://127.0.0.1:" + std::to_string(peer_port()) +
          "/slow failed without an HTTP answer (status 0),true");
  // the peer still answers the connection; it ends before the view goes
  run_for(tool::async::dispatch::current(), 1500);
}

TEST(Fetch, RequestObjects) {
  fetch_host host;
  const sys_case cases[] = {
      // relative URLs resolve against the document
      {"const r = new Request('data/a.json'); return [r.url, r.context, r.destination, r.method, r.cache].join();",
       "file:///app/data/a.json,data,data,GET,true"},
      {"return new Request('x', {method: 'post'}).method;", "POST"},
      // a Request as input is the same request
      {"const a = new Request('x'); const b = new Request(a, {method: 'delete'}); return a.method + ',' + (a.url == "
       "b.url);",
       "DELETE,true"},
      {"const a = new Request('x', {headers: {A: '1'}}); const k1 = Object.keys(a.headers).join();"
       " new Request(a, {}); return k1 + '|' + Object.keys(a.headers).join();",
       "A|"},
      {"const r = new Request('x', {cache: 'reload'}); const before = r.cache; r.cache = true; return before + ',' + "
       "r.cache;",
       "false,true"},
      {"return Object.prototype.toString.call(new Request('file:///a'));", "[object Request(file:///a)]"},
      {"Object.create(Request.prototype).url;", "throw: TypeError: Request was deleted"},
      {"new Response();", "throw: TypeError: Response objects come from fetch and cannot be constructed"},
  };
  run_sys_cases(host, cases);
}

TEST(Fetch, RefusedInput) {
  fetch_host host;
  shell_text("touch " + host.dir + "/gone");
  const sys_case cases[] = {
      {"fetch(5);", "throw: TypeError: url or request expected"},
      {"new Request();", "throw: TypeError: wrong input"},
      {"fetch('x', {body: null});", "throw: TypeError: unsupported request body type"},
      {"fetch('x', {body: 5});", "throw: TypeError: unsupported request body type"},
      {"fetch('x', {headers: 5});", "throw: TypeError: not an object"},
      // what reaches the request line and the headers is refused when it could break them
      {"fetch('x', {method: 'GET /a HTTP/1.1\\r\\nX:'});",
       "throw: TypeError: invalid request method \"GET /A HTTP/1.1\r\nX:\""},
      {"fetch('x', {method: 'G T'});", "throw: TypeError: invalid request method \"G T\""},
      {"fetch('x', {headers: {A: 'b\\r\\nEvil: 1'}});",
       "throw: TypeError: header \"A\" holds a line break or a zero character"},
      {"fetch('x', {headers: {'A\\0B': 'b'}});",
       "throw: TypeError: header \"A\" holds a line break or a zero character"},
      // a file that cannot be read fails the upload, naming it
      {"const f = fs.openSync(dir + '/gone'); fs.unlinkSync(dir + '/gone');\n"
       "fetch(base + '/form', {method: 'POST', body: {f}});",
       "throw: TypeError: cannot read file \"" + host.dir + "/gone\" of field \"f\": no such file or directory"},
  };
  run_sys_cases(host, cases);
}

// A page the engine does not trust, as the peer serves it: its fetches
// follow the Fetch standard. The peer answers as http://127.0.0.1:<port>,
// the page's own origin, and as http://localhost:<port>, another one.
struct page_host : test_host {
  page_host() {
    url = "http://127.0.0.1:" + std::to_string(peer_port()) + "/page.htm";
    http::set_use_internal_client(true);
    view = new test_view();
    dvjs::register_request_classes(context);
    dvjs::init_graphics_class(context);
    const std::string p = std::to_string(peer_port());
    eval("globalThis.base = 'http://127.0.0.1:" + p + "'; globalThis.other = 'http://localhost:" + p +
         "'; globalThis.port = " + p + ";");
  }
  html::view* get_view() const override { return view.ptr(); }
  // As sys_host::run, without "@sys" (which no such page gets).
  std::string run(const std::string& body) {
    const std::string started = eval_module("globalThis.__done = false;\n(async () => {\n" + body +
                                                "\n})().then(v => { globalThis.__out = String(v); },\n"
                                                "  e => { globalThis.__out = 'throw: ' + String(e); })\n"
                                                "  .finally(() => { globalThis.__done = true; });\n",
                                            "page_case.js");
    if (started != "ok") return started;
    const bool finished = run_until(
        tool::async::dispatch::current(),
        [this] {
          JSContext* c = nullptr;
          while (JS_ExecutePendingJob(JS_GetRuntime(context), &c) > 0) {
          }
          tool::async::dispatch::current()->drain();
          tool::async::dispatch::current()->run_task();
          return eval("globalThis.__done") == "true";
        },
        10000);
    return finished ? eval("globalThis.__out") : "timeout";
  }
  tool::handle<html::view> view;
};
template <size_t N> void run_page_cases(page_host& host, const sys_case (&cases)[N]) {
  for (const sys_case& c : cases) EXPECT_EQ(host.run(c.body), c.expected) << c.body;
}

TEST(Fetch, APageReadsOtherOriginsOnlyWithTheirLeave) {
  ASSERT_GT(peer_port(), 0);
  page_host host;
  const std::string p = std::to_string(peer_port());
  const std::string refused = "throw: TypeError: fetch of http://localhost:" + p;
  const sys_case cases[] = {
      {"const r = await fetch(base + '/text'); return [r.type, r.status, await r.text()].join();",
       "basic,200,h\u00e9llo"},
      // a service on the loopback that names no page reads as a network error
      {"await fetch(other + '/text');",
       refused + "/text was refused: the answer of another origin does not allow this origin (CORS)"},
      {"const r = await fetch(other + '/cors?o=' + encodeURIComponent(base));"
       " const e = await r.json(); return [r.type, r.status, e.headers.origin, r.headers['X-Peer'],"
       " r.headers['Content-Type']].join();",
       "cors,200,http://127.0.0.1:" + p + ",,application/json"},
      {"const r = await fetch(other + '/cors?o=*&e=X-Peer'); return r.headers['X-Peer'];", "yes"},
      {"await fetch(other + '/cors?o=*', {credentials: 'include'});",
       refused + "/cors?o=* was refused: the answer of another origin does not allow credentials (CORS)"},
      // what is not simple asks first, and goes only when allowed
      {"const r = await fetch(other + '/cors?o=*&m=PUT', {method: 'PUT', body: 'x'}); const e = await r.json();"
       " return [e.method, e.body].join();",
       "PUT,x"},
      {"const r = fetch(other + '/cors?o=*&m=PUT', {method: 'PUT', body: 'y', sync: true});"
       " return [r.status, (await r.json()).body].join();",
       "200,y"},
      {"await fetch(other + '/cors?o=*', {method: 'PUT', body: 'x'});",
       refused + "/cors?o=* was refused: the preflight of another origin did not allow the request (CORS)"},
      {"const r = await fetch(other + '/cors?o=*&h=x-a', {headers: {'X-A': '1'}}); return (await "
       "r.json()).headers['x-a'];",
       "1"},
      // the other modes
      {"const r = await fetch(other + '/text', {mode: 'no-cors'});"
       " return [r.type, r.status, r.ok, await r.text(), Object.keys(r.headers).length, r.url].join();",
       "opaque,0,false,,0,"},
      {"await fetch(other + '/text', {mode: 'same-origin'});",
       refused + "/text was refused: a same-origin request went to another origin"},
      {"fetch(base, {mode: 'navigate'});", "throw: TypeError: invalid mode \"navigate\""},
      {"fetch(base, {method: 'PUT', mode: 'no-cors'});",
       "throw: TypeError: the method \"PUT\" is not allowed in \"no-cors\" mode"},
      // pictures a script reads are fetches too
      {"try { await Graphics.Image.load(other + '/png'); } catch (e) { return e; }",
       "load refused: the answer of another origin does not allow this origin (CORS)"},
      {"const i = await Graphics.Image.load(base + '/png'); return i.width;", "2"},
  };
  run_page_cases(host, cases);
}

TEST(Fetch, APageSendsOnlyWhatItMay) {
  ASSERT_GT(peer_port(), 0);
  page_host host;
  const std::string p = std::to_string(peer_port());
  const sys_case cases[] = {
      // the forbidden headers are dropped, silently, from the Request too
      {"const h = {Cookie: 'c', Referer: 'http://x/', Origin: 'http://x', Host: 'evil', 'Content-Length': '9',\n"
       " 'Transfer-Encoding': 'chunked', Connection: 'close', 'Proxy-A': '1', 'Sec-B': '1', DNT: '1',\n"
       " 'X-HTTP-Method-Override': 'TRACE', 'X-Ok': 'y'};\n"
       "const e = await (await fetch(base + '/echo', {headers: h})).json();\n"
       "const sent = Object.keys(h).filter(k => e.headers[k.toLowerCase()] === h[k]);\n"
       "return [sent.join(' '), e.headers.host, Object.keys(new Request(base, {headers: "
       "h}).headers).join()].join('|');",
       "X-Ok|127.0.0.1:" + p + "|X-Ok"},
      {"fetch(base, {method: 'trace'});", "throw: TypeError: the request method \"TRACE\" is forbidden"},
      // "no-cors" sends only what another origin takes without asking
      {"const e = await (await fetch(base + '/echo', {mode: 'no-cors', headers: {'X-A': '1', 'Content-Language': "
       "'en'}}))"
       ".json(); return [e.headers['x-a'], e.headers['content-language']].join();",
       ",en"},
      {"fetch('http://u:pw@127.0.0.1:' + port + '/text');",
       "throw: TypeError: the URL \"http://u:pw@127.0.0.1:" + p + "/text\" holds credentials"},
      // URLs as the URL standard parses them
      {"fetch('http://127.0.0.1:' + (port + 65536) + '/echo');",
       "throw: TypeError: invalid URL \"http://127.0.0.1:" + std::to_string(peer_port() + 65536) + "/echo\""},
      {"const e = await (await fetch(base + '/echo\\0x y\\u00e9')).json(); return "
       "e.path.slice(e.path.indexOf('/echo'));",
       "/echo%00x%20y%C3%A9"},
      {"const r = await fetch('http://0x7f000001:' + port + '/echo'); const e = await r.json();"
       " return [r.url == base + '/echo', e.headers.host].join();",
       "true,127.0.0.1:" + p},
      // redirections lead to http and https only
      {"await fetch(base + '/to?l=' + encodeURIComponent('ftp://127.0.0.1:' + port + '/echo'));",
       "throw: TypeError: fetch of http://127.0.0.1:" + p + "/to?l=ftp%3A%2F%2F127.0.0.1%3A" + p +
           "%2Fecho was refused: a redirection led elsewhere than http or https"},
      {"try { await fetch(base + '/to?s=307&l=' + encodeURIComponent('this://app/index.htm')); } catch (e) {"
       " return e.message.split(': ')[1]; }",
       "a redirection led elsewhere than http or https"},
  };
  run_page_cases(host, cases);
}

// The application's own pages read every origin and set the headers they
// need, as apps do; an invalid URL is refused there as well.
TEST(Fetch, TrustedPagesKeepTheirReach) {
  ASSERT_GT(peer_port(), 0);
  fetch_host host;
  const std::string p = std::to_string(peer_port());
  const sys_case cases[] = {
      {"const r = await fetch('http://localhost:' + base.split(':')[2] + '/text'); return [r.type, await "
       "r.text()].join();",
       "basic,h\u00e9llo"},
      {"const e = await (await fetch(base + '/echo', {headers: {Cookie: 'c=1', Origin: 'app://x'}, mode: 'no-cors'}))"
       ".json(); return [e.headers.cookie, e.headers.origin].join();",
       "c=1,app://x"},
      {"fetch('http://127.0.0.1:99999/');", "throw: TypeError: invalid URL \"http://127.0.0.1:99999/\""},
  };
  run_sys_cases(host, cases);
}

TEST(Fetch, NeedsAView) {
  sys_host host(0);
  dvjs::register_request_classes(host.context);
  EXPECT_EQ(host.run("fetch('file:///x');"),
            "throw: TypeError: fetch: this script context has no view to load through");
}

}  // namespace
}  // namespace dravin_test
