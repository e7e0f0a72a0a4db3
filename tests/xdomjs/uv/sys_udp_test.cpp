// UDP sockets of "@sys": one datagram per receive, immediate sends, the
// connected and unconnected forms.
#include <string>

#include <gtest/gtest.h>

#include "tests/support/sys_fixture.h"

namespace dravin_test {
namespace {

// Two sockets on free loopback ports.
const std::string prelude =
    "function pair() { const a = new sys.UDP(), b = new sys.UDP();\n"
    "  a.bind({ip: '127.0.0.1', port: 0}); b.bind({ip: '127.0.0.1', port: 0});\n"
    "  return [a, b, b.getsockname()]; }\n";

TEST(SysUdp, DatagramsOneAtATime) {
  sys_host host(2);
  const sys_case cases[] = {
      {"const u = new sys.UDP(); u.bind({ip: '0.0.0.0', port: 0}); const a = u.getsockname(); u.close();"
       " return [a.family, a.ip, a.port > 0].join();",
       "2,0.0.0.0,true"},
      // a datagram longer than the receive size is cut and says so
      {"const [a, b, to] = pair(); const r = b.recv(16);\n"
       "await a.send('y'.repeat(100), to); const d = await r; a.close(); b.close();\n"
       "return [d.data.byteLength, d.flags, d.addr.port == a.getsockname === undefined, Object.keys(d).join(' "
       "')].join();",
       "16,2,false,data flags addr"},
      // a view sends exactly the bytes it shows; an ArrayBuffer is refused
      {"const [a, b, to] = pair(); const r = b.recv();\n"
       "const big = new Uint8Array([1, 2, 3, 4, 5, 6]);\n"
       "await a.send(big.subarray(2, 5), to); const d = await r;\n"
       "let bad; try { a.send(big.buffer, to); } catch (e) { bad = e instanceof TypeError; }\n"
       "const from = d.addr.port == a.getsockname().port; a.close(); b.close();\n"
       "return [new Uint8Array(d.data).join(' '), d.flags, bad, from].join();",
       "3 4 5,0,true,true"},
      {"const [a, b] = pair(); const r = b.recv(); b.close(); const d = await r; a.close();"
       " return Object.keys(d).join() + ':' + d.data + ':' + Object.getPrototypeOf(d);",
       "data:undefined:null"},
      {"const [a, b] = pair(); const r = b.recv(); try { b.recv(); } catch (e) { b.close(); a.close();"
       " return e.errno + ',' + (await r).data; }",
       "-4082,undefined"},
      // unconnected without an address, connected with one
      {"const u = new sys.UDP(); u.bind({ip: '127.0.0.1', port: 0}); try { u.send('x'); } finally { u.close(); }",
       "throw: -4076 destination address required"},
      {"const [a, b, to] = pair(); a.connect(to); const r = b.recv();\n"
       "let twice; try { a.send('x', to); } catch (e) { twice = e.errno; }\n"
       "await a.send('connected'); const d = await r; const peer = a.getpeername().port == to.port;\n"
       "a.close(); b.close(); return [twice, d.data.byteLength, peer].join();",
       "-4069,9,true"},
      {"new sys.UDP(5);", "throw: InternalError: couldn't initialize UDP handle"},
      {"const u = new sys.UDP(23); u.bind({ip: '::1', port: 0}); const f = u.getsockname().family; u.close(); return "
       "f;",
       "23"},
      {"return [sys.UDP.IPV6ONLY, sys.UDP.PARTIAL, sys.UDP.REUSEADDR, sys.UDP.prototype.bind.length].join();",
       "1,2,4,2"},
  };
  for (const sys_case& c : cases) EXPECT_EQ(host.run(prelude + c.body), c.expected) << c.body;
}

// Operations still pending when the context goes are let go of with their
// objects, whose handles then close: nothing is left behind (the leak
// check of the sanitizer run would see it).
TEST(SysPending, AClosingContextLetsGoOfWhatItWaitsFor) {
  sys_host host(10);
  EXPECT_EQ(host.run("const s = new sys.TCP(); s.bind({ip: '127.0.0.1', port: 0}); s.listen(); s.accept();\n"
                     "const c = new sys.TCP(); await c.connect(s.getsockname()); c.read();\n"
                     "const u = new sys.UDP(); u.bind({ip: '127.0.0.1', port: 0}); u.recv();\n"
                     "sys.spawn(['sleep', '0.2']).wait();\n"
                     "return 'waiting';"),
            "waiting");
}

}  // namespace
}  // namespace dravin_test
