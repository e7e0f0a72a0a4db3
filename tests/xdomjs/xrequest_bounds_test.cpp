// The bounds of what a page's fetches receive, against a loopback python3
// peer (tests/support/fetch_peer.py): a body past the largest body, an
// endless one and one that does not decode are network errors (never a
// cut body marked ok), and the bodies of an untrusted page's requests
// together are charged to its budget, which they give back when they go.
// The bounds are lowered for the test (a few MiB), so that nothing large
// crosses the loopback.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/html/resources/html_pump.h"
#include "engine/http/http_connection.h"
#include "engine/tool/tl_memory_account.h"
#include "tests/support/peer_process.h"
#include "tests/support/run_until.h"
#include "tests/support/script_page.h"

namespace dravin_test {
namespace {

int bounds_peer_port() {
  static child peer;
  static const int port = start_port_peer(peer, {"/usr/bin/python3", support_file("fetch_peer.py")});
  return port;
}

std::string peer_base() { return "http://127.0.0.1:" + std::to_string(bounds_peer_port()); }

// The largest body for the test's lifetime, in MiB.
class largest_body {
 public:
  explicit largest_body(int mib) : saved_(html::network_settings().max_body_mib.load()) {
    html::network_settings().max_body_mib.store(mib);
  }
  ~largest_body() { html::network_settings().max_body_mib.store(saved_); }
  largest_body(const largest_body&) = delete;
  largest_body& operator=(const largest_body&) = delete;

 private:
  int32_t saved_;
};

// Runs `body` as an async function of the page and drives the thread until
// it settles: what it returns as text, or "throw: " and the error.
std::string settle(script_page& p, const std::string& body) {
  p.eval("globalThis.said = undefined; (async () => { " + body +
         " })().then(v => { said = String(v) }, e => { said = 'throw: ' + e })");
  std::string out;
  run_until(
      tool::async::dispatch::current(),
      [&] {
        JSContext* c = nullptr;
        while (JS_ExecutePendingJob(JS_GetRuntime(p.ctx()), &c) > 0) {
        }
        out = p.eval("String(globalThis.said)");
        return out != "undefined";
      },
      60000);
  return out;
}

// What a fetch of the path gives: "status,ok,bytes,Content-Encoding" for a
// response, "TypeError <cause>" for a rejection.
const char fetch_one[] =
    "try { const r = await fetch(base + PATH); const b = await r.arrayBuffer();"
    " return [r.status, r.ok, b.byteLength, r.headers['Content-Encoding'] || '-'].join(); }"
    " catch (e) { return (e instanceof TypeError ? 'TypeError ' : 'other ') + e.message.slice(e.message.indexOf(': ') "
    "+ "
    "2); }";

std::string fetch_of(script_page& p, const std::string& path) {
  std::string body = fetch_one;
  body.replace(body.find("PATH"), 4, "'" + path + "'");
  return settle(p, body);
}

TEST(FetchBounds, ABodyPastItsBoundIsANetworkError) {
  ASSERT_GT(bounds_peer_port(), 0) << "python3 could not start the peer";
  const largest_body bound(4);
  const std::string past = "TypeError its body passed the largest body or the page's budget";
  struct row {
    const char* path;
    std::string expected;
  };
  const row rows[] = {
      {"/sized?1048576", "200,true,1048576,-"},
      // the bound itself still arrives whole
      {"/sized?4194304", "200,true,4194304,-"},
      {"/sized?4194305", past},
      {"/endless", past},
      // decoded, the header goes
      {"/gzip?100000", "200,true,100000,-"},
      // a gzip bomb decodes past the bound: refused, not handed over compressed
      {"/gzip?8388608", past},
      {"/not-gzip", "TypeError its body does not decode by its Content-Encoding"},
  };
  // both clients, the platform's (the default) and the engine's own
  for (const bool own_client : {false, true}) {
    http::set_use_internal_client(own_client);
    script_page p("<html><body></body></html>", peer_base() + "/page");
    p.eval("globalThis.base = '" + peer_base() + "'");
    for (const row& r : rows)
      EXPECT_EQ(fetch_of(p, r.path), r.expected) << r.path << (own_client ? " (own client)" : "");
  }
  http::set_use_internal_client(false);
}

// Eight fetches of 2 MiB at once, their responses kept: an untrusted page's
// budget, lowered to 6 MiB beside what it holds, takes at most three of
// them whole and refuses the others; a trusted page has no budget and gets
// all eight. The responses gone, their bodies give their bytes back: the
// next fetch fits again.
TEST(FetchBounds, AnUntrustedPagesBodiesShareItsBudget) {
  ASSERT_GT(bounds_peer_port(), 0) << "python3 could not start the peer";
  const char eight[] =
      "const all = []; globalThis.kept = [];"
      " for (let i = 0; i < 8; ++i) all.push(fetch(base + '/sized?2097152').then(r => { kept.push(r);"
      "   return r.arrayBuffer() }).then("
      "   b => b.byteLength, e => e instanceof TypeError && e.message.endsWith(\"page's budget\") ? 'refused' : "
      "'other'));"
      " const got = await Promise.all(all);"
      " return [got.filter(n => n === 2097152).length, got.filter(n => n === 'refused').length].join();";
  struct row {
    const char* what;
    std::string url;
    bool budget;
    std::function<bool(const std::string&)> expected;
  };
  const row rows[] = {
      {"untrusted", peer_base() + "/page", true,
       [](const std::string& s) { return s == "0,8" || s == "1,7" || s == "2,6" || s == "3,5"; }},
      {"trusted", "file:///app/index.htm", false, [](const std::string& s) { return s == "8,0"; }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    script_page p("<html><body></body></html>", r.url);
    p.eval("globalThis.base = '" + peer_base() + "'");
    tool::memory_account* account = p.d->memory_budget.ptr();
    ASSERT_EQ(account != nullptr, r.budget);
    const size_t at_start = account ? account->held() : 0;
    if (account) account->budget = at_start + (size_t(6) << 20);
    const std::string got = settle(p, eight);
    EXPECT_TRUE(r.expected(got)) << got;
    if (!account) continue;
    EXPECT_LE(account->held(), account->budget);
    // the responses gone, their bodies leave the account
    p.eval("kept = null");
    JS_RunGC(JS_GetRuntime(p.ctx()));
    run_for(tool::async::dispatch::current(), 50);
    EXPECT_LT(account->held(), at_start + (size_t(64) << 10));
    EXPECT_EQ(settle(p, "return (await (await fetch(base + '/sized?4194304')).arrayBuffer()).byteLength"), "4194304");
  }
}

}  // namespace
}  // namespace dravin_test
