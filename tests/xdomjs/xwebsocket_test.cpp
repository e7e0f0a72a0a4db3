// "WebSocket" against two loopback peers: python3-websockets' echo server
// (tests/support/ws_peer.py) and a peer that writes its frames by hand
// (tests/support/ws_raw_peer.py).
#include "engine/xdomjs/io/xwebsocket.h"
#include "engine/xdomjs/events/xevent.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/peer_process.h"
#include "tests/support/run_until.h"
#include "tests/support/sys_fixture.h"

namespace dravin_test {
namespace {

child& echo_peer() {
  static child peer;
  return peer;
}
int echo_port() {
  static const int port = start_port_peer(echo_peer(), {"/usr/bin/python3", support_file("ws_peer.py")});
  return port;
}
child& raw_peer() {
  static child peer;
  return peer;
}
int raw_port() {
  static const int port = start_port_peer(raw_peer(), {"/usr/bin/python3", support_file("ws_raw_peer.py")});
  return port;
}

struct ws_host : sys_host {
  ws_host() : sys_host(1) {
    dvjs::init_event_class(context);  // the handlers' Event objects
    dvjs::register_websocket_class(context);
    eval("globalThis.echo = 'ws://127.0.0.1:" + std::to_string(echo_port()) +
         "/';"
         "globalThis.raw = 'ws://127.0.0.1:" +
         std::to_string(raw_port()) +
         "';"
         // Runs the socket until "close", recording the events in order.
         "globalThis.track = (ws, onopen) => new Promise(done => {"
         "  const log = [];"
         "  ws.onopen = () => { log.push('open:' + ws.readyState); if (onopen) onopen(ws, log); };"
         "  ws.onmessage = e => { log.push(typeof e.data == 'string' ? 'text:' + e.data"
         "                          : 'bytes:' + [...new Uint8Array(e.data)].join('.')); if (ws.onmsg) ws.onmsg(e, "
         "log); };"
         "  ws.onerror = e => log.push('error:' + e.data);"
         "  ws.onclose = () => { log.push('close:' + ws.readyState); Promise.resolve().then(() => done(log.join() + "
         "'|' + ws.readyState)); };"
         "});");
  }
};

#define REQUIRE_PEERS() \
  if (echo_port() <= 0 || raw_port() <= 0) GTEST_SKIP() << "python3 with websockets is needed for the peers"

TEST(WebSocket, ConstructionRefusals) {
  ws_host host;
  const sys_case cases[] = {
      {"new WebSocket();", "throw: SyntaxError: URL expected"},
      {"new WebSocket(42);", "throw: SyntaxError: URL expected"},
      {"new WebSocket('http://127.0.0.1/');", "throw: SyntaxError: ws:// or wss:// URL schema is expected"},
      {"WebSocket('ws://127.0.0.1/');", "throw: TypeError: must be called with new"},
      {"return Object.prototype.toString.call(WebSocket.prototype) + WebSocket.length;", "[object WebSocket]2"},
      {"WebSocket.prototype.send.call({}, 'x');", "throw: TypeError: WebSocket was deleted"},
  };
  run_sys_cases(host, cases);
}

TEST(WebSocket, EchoesTextAndTheBytesOfAView) {
  REQUIRE_PEERS();
  ws_host host;
  EXPECT_EQ(host.run("const ws = new WebSocket(echo); const first = ws.readyState;\n"
                     "const sent = [];\n"
                     "ws.onmsg = (e, log) => { if (log.length == 3) ws.close(); };\n"
                     "const log = await track(ws, ws => {\n"
                     "  sent.push(ws.send('h\\u00e9llo'));\n"
                     "  const b = new Uint8Array(10); for (let i = 0; i < 10; ++i) b[i] = i * 3;\n"
                     "  sent.push(ws.send(new Uint8Array(b.buffer, 4, 4)), ws.send(b.buffer), ws.send(7), ws.send());\n"
                     "});\n"
                     "return first + ';' + sent.join() + ';' + log;"),
            "0;true,true,false,false,false;open:1,text:h\u00e9llo,bytes:12.15.18.21,close:2|3");
}

TEST(WebSocket, HoldsWhatIsSentBeforeOpen) {
  REQUIRE_PEERS();
  ws_host host;
  EXPECT_EQ(host.run("const ws = new WebSocket(echo); const r = [ws.send('early'), ws.send('second')];\n"
                     "ws.onmsg = (e, log) => { if (log.length == 3) ws.send('bye'); };\n"
                     "return r.join() + ';' + await track(ws);"),
            "true,true;open:1,text:early,text:second,close:2|3");
}

// Whether the failure comes later (a refused port) or while the
// constructor runs (a name the resolver refuses at once), handlers set
// after it hear it; a URL the URL standard fails (no host) is no socket.
TEST(WebSocket, FailuresReachHandlersSetAfterTheConstructor) {
  ws_host host;
  const sys_case cases[] = {
      {"return await track(new WebSocket('ws://127.0.0.1:1/'));", "error:connection refused,close:2|3"},
      {"return await track(new WebSocket('ws://' + 'a'.repeat(300) + '/'));", "error:invalid argument,close:2|3"},
      {"new WebSocket('ws://:80/');", "throw: SyntaxError: URL expected"},
  };
  run_sys_cases(host, cases);
}

TEST(WebSocket, FramesOfTheRawPeer) {
  REQUIRE_PEERS();
  ws_host host;
  // Two fragments with a ping between them make one message.
  EXPECT_EQ(host.run("const ws = new WebSocket(raw + '/fragments');\n"
                     "ws.onmsg = () => ws.close(4001, 'b\\u00fd');\n"
                     "return await track(ws);"),
            "open:1,text:hello \u00e9,close:2|3");
  ASSERT_TRUE(raw_peer().wait_for("CLOSE 4001 b\u00fd\n")) << raw_peer().output;
  // A code a client may not send closes with 1000; a second "close" changes
  // nothing.
  EXPECT_EQ(host.run("const ws = new WebSocket(raw + '/hold');\n"
                     "return await track(ws, ws => { ws.close(1005, 'x'); ws.close(); });"),
            "open:1,close:2|3");
  ASSERT_TRUE(raw_peer().wait_for("CLOSE 1000 \n")) << raw_peer().output;
  // Invalid UTF-8: "error", then the connection ends.
  EXPECT_EQ(host.run("return await track(new WebSocket(raw + '/badutf8'));"),
            "open:1,error:invalid utf-8 sequence,close:2|3");
}

}  // namespace
}  // namespace dravin_test
