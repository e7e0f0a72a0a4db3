// The stream classes of "@sys": TCP sockets, named pipes and consoles, with
// reads of one delivery each, immediate and queued writes, listening and
// accepting in script.
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/default_sigpipe.h"
#include "tests/support/sys_fixture.h"

namespace dravin_test {
namespace {

// Script helpers: the text of a read's buffer, and a server on a free
// loopback port with a client connected to it.
const std::string prelude =
    "const text = b => b === undefined ? 'undefined' : String.fromCharCode(...new Uint8Array(b));\n"
    "async function tcpPair() {\n"
    "  const server = new sys.TCP();\n"
    "  server.bind({ip: '127.0.0.1', port: 0});\n"
    "  server.listen();\n"
    "  const client = new sys.TCP();\n"
    "  const accepted = server.accept();\n"
    "  await client.connect({ip: '127.0.0.1', port: server.getsockname().port});\n"
    "  return {server, client, peer: await accepted};\n"
    "}\n";

class SysStreams : public ::testing::Test {
 protected:
  SysStreams() : host(2) {
    // pipes of the test live in its own folder
    saved_runtime_dir_ = getenv("XDG_RUNTIME_DIR") ? getenv("XDG_RUNTIME_DIR") : "";
    setenv("XDG_RUNTIME_DIR", host.dir.c_str(), 1);
  }
  ~SysStreams() override {
    if (saved_runtime_dir_.empty())
      unsetenv("XDG_RUNTIME_DIR");
    else
      setenv("XDG_RUNTIME_DIR", saved_runtime_dir_.c_str(), 1);
  }
  std::string run(const std::string& body) { return host.run(prelude + body); }

  sys_host host;

 private:
  std::string saved_runtime_dir_;
};

TEST_F(SysStreams, TcpEchoWithListenAndAcceptInScript) {
  EXPECT_EQ(run("const {server, client, peer} = await tcpPair();\n"
                "const sent = client.write('hello');\n"
                "const got = text(await peer.read());\n"
                "await peer.write(got.toUpperCase());\n"
                "const back = text(await client.read());\n"
                // the accepted socket's peer is the client's own address
                "const same = peer.getpeername().port == client.getsockname().port;\n"
                "client.close();\n"
                "const end = await peer.read();\n"
                "peer.close(); server.close();\n"
                "return [await sent, got, back, same, end].join();"),
            ",hello,HELLO,true,");
}

TEST_F(SysStreams, ReadsTakeOneDeliveryAndCloseSettlesThem) {
  const sys_case cases[] = {
      // a read of 16 takes 16 of the 40 bytes; the next read the rest
      {"const {server, client, peer} = await tcpPair();\n"
       "await client.write('x'.repeat(40));\n"
       "const a = await peer.read(16);\n"
       "let rest = 0; while (rest < 24) rest += (await peer.read()).byteLength;\n"
       "client.close(); peer.close(); server.close();\n"
       "return a.byteLength + ',' + rest;",
       "16,24"},
      // a second read while one waits is refused with UV_EBUSY
      {"const {server, client, peer} = await tcpPair();\n"
       "const first = peer.read();\n"
       "try { peer.read(); return 'second read started'; } catch (e) { client.close(); peer.close(); server.close();"
       " return e.errno + ':' + (await first); }",
       "-4082:undefined"},
      // close settles a pending read with undefined, and the object refuses more
      {"const {server, client, peer} = await tcpPair();\n"
       "const pending = client.read(); client.close();\n"
       "const r = await pending;\n"
       "let after; try { client.write('x'); after = 'written'; } catch (e) { after = e.errno; }\n"
       "peer.close(); server.close();\n"
       "return r + ',' + after;",
       "undefined,-4083"},
      // a connection that came while no accept waited is taken by the next accept
      {"const server = new sys.TCP(); server.bind({ip: '127.0.0.1', port: 0}); server.listen();\n"
       "const client = new sys.TCP();\n"
       "await client.connect({ip: '127.0.0.1', port: server.getsockname().port});\n"
       "await client.write('early');\n"
       "const peer = await server.accept();\n"
       "const got = text(await peer.read());\n"
       "client.close(); peer.close(); server.close();\n"
       "return got;",
       "early"},
      // close settles a pending accept with undefined
      {"const server = new sys.TCP(); server.bind({ip: '127.0.0.1', port: 0}); server.listen();\n"
       "const a = server.accept(); let second;\n"
       "try { server.accept(); } catch (e) { second = e.errno; }\n"
       "server.close(); return (await a) + ',' + second;",
       "undefined,-4082"},
      // the peer's end of stream, and a refused connection rejects
      {"const s = new sys.TCP(); s.bind({ip: '127.0.0.1', port: 0}); const port = s.getsockname().port; s.close();\n"
       "const c = new sys.TCP();\n"
       "try { await c.connect({ip: '127.0.0.1', port}); return 'connected'; } catch (e) { c.close(); return e.errno; }",
       "-4078"},
  };
  for (const sys_case& c : cases) EXPECT_EQ(run(c.body), c.expected) << c.body;
}

TEST_F(SysStreams, WritesOfEveryKindAndSize) {
  // an 8 MiB write cannot go at once: the rest is queued as the write's own
  // copy and arrives whole although the script clears its array at once
  EXPECT_EQ(run("const {server, client, peer} = await tcpPair();\n"
                "const big = new Uint8Array(8 << 20); big.fill(7);\n"
                "const w = client.write(big);\n"
                "big.fill(0);\n"
                "let n = 0, sevens = true;\n"
                "while (n < (8 << 20)) { const b = new Uint8Array(await peer.read());"
                " sevens = sevens && b[0] == 7 && b[b.length - 1] == 7; n += b.length; }\n"
                "await w;\n"
                "await client.write(new Uint8Array([1, 2, 3, 4, 5]).subarray(1, 4));\n"
                "await client.write(new Uint8Array([9, 8]).buffer);\n"
                "const tail = []; while (tail.length < 5) tail.push(...new Uint8Array(await peer.read()));\n"
                "let bad; try { client.write(42); } catch (e) { bad = e instanceof TypeError; }\n"
                "await client.shutdown();\n"
                "const end = await peer.read();\n"
                "client.close(); peer.close(); server.close();\n"
                "return [n, sevens, tail.join(' '), bad, end].join();"),
            "8388608,true,2 3 4 9 8,true,");
}

// A write after the other end has gone rejects with UV_EPIPE or
// UV_ECONNRESET, as any failed write does, and the program goes on (SIGPIPE
// is left at its default here, as a host may leave it): a socket whose peer
// closed with nothing unread (the end of the stream), one whose peer closed
// with bytes still unread (a reset, which the pending read reports), and a
// pipe whose accepted end closed.
TEST_F(SysStreams, AWriteToAPeerThatHasGoneRejects) {
  const default_sigpipe dfl;
  const std::string write_until_refused =
      "async function writeUntilRefused(s) {\n"
      "  for (let i = 0; i < 100; ++i) {\n"
      "    try { await s.write('x'.repeat(512)); }\n"
      "    catch (e) { return e.errno == sys.Error.UV_EPIPE || e.errno == sys.Error.UV_ECONNRESET ? 'refused'"
      " : e.errno + ' ' + e.message; }\n"
      "  }\n"
      "  return 'every write taken';\n"
      "}\n";
  const sys_case cases[] = {
      {"const {server, client, peer} = await tcpPair();\n"
       "peer.close();\n"
       "const end = await client.read();\n"
       "const r = await writeUntilRefused(client);\n"
       "client.close(); server.close();\n"
       "return [end, r].join();",
       ",refused"},
      {"const {server, client, peer} = await tcpPair();\n"
       "await client.write('left unread');\n"
       "await peer.read(1);\n"
       "peer.close();\n"
       "let reset; try { await client.read(); reset = 'end'; } catch (e) { reset = e.errno == sys.Error.UV_ECONNRESET; "
       "}\n"
       "const r = await writeUntilRefused(client);\n"
       "client.close(); server.close();\n"
       "return [reset, r].join();",
       "true,refused"},
      {"const server = new sys.Pipe(); server.bind('dravin-test-gone'); server.listen();\n"
       "const accepted = server.accept();\n"
       "const client = new sys.Pipe(); await client.connect('dravin-test-gone');\n"
       "(await accepted).close();\n"
       "const r = await writeUntilRefused(client);\n"
       "client.close(); server.close();\n"
       "return r;",
       "refused"},
  };
  for (const sys_case& c : cases) EXPECT_EQ(run(write_until_refused + c.body), c.expected) << c.body;
}

TEST_F(SysStreams, ConstructionAndAddresses) {
  const sys_case cases[] = {
      {"const t = new sys.TCP(23); t.bind({ip: '::1', port: 0}); const a = t.getsockname(); t.close();"
       " return [a.family, a.ip, a.port > 0, Object.keys(a).length].join();",
       "23,::1,true,5"},
      {"new sys.TCP(5);", "throw: InternalError: couldn't initialize TCP handle"},
      {"const t = new sys.TCP(); const fd = t.fileno(); t.close(); return fd;", "throw: -4083 bad file descriptor"},
      {"const t = new sys.TCP(); t.bind({ip: '127.0.0.1', port: 0}); const ok = t.fileno() > 2; t.close(); return ok;",
       "true"},
      {"sys.TCP();", "throw: TypeError: must be called with new"},
      {"return sys.TCP.prototype.read.call({});", "throw: TypeError: not a TCP, TTY or Pipe object"},
      {"return sys.Pipe.prototype.bind.call(new sys.TCP(), 'x');", "throw: TypeError"},
      {"const t = new sys.TCP(); try { t.bind({ip: 'localhost', port: 1}); } finally { t.close(); }",
       "throw: -4089 address family not supported"},
      {"return [sys.TCP.IPV6ONLY, sys.TTY.MODE_RAW, sys.TTY.MODE_IO, Object.prototype.toString.call(new sys.Pipe()),"
       " Object.getOwnPropertyNames(sys.Pipe.prototype).join(' ')].join();",
       "1,1,2,[object Pipe],close read write fileno listen accept getsockname getpeername connect bind"},
  };
  for (const sys_case& c : cases) {
    const std::string r = run(c.body);
    EXPECT_EQ(r.substr(0, c.expected.size()), c.expected) << c.body;
  }
}

TEST_F(SysStreams, PipesMeetByName) {
  EXPECT_EQ(run("globalThis.server = new sys.Pipe(); server.bind('dravin-test-pipe'); server.listen();"
                " return server.getsockname();"),
            "\\\\.\\pipe\\dravin-test-pipe");
  // the socket is the engine's pipe of that name
  EXPECT_EQ(access((host.dir + "/dravin-dravin-test-pipe").c_str(), F_OK), 0);
  EXPECT_EQ(run("const accepted = server.accept();\n"
                "const client = new sys.Pipe(); await client.connect('dravin-test-pipe');\n"
                "const peer = await accepted;\n"
                "await client.write('over the pipe');\n"
                "const got = text(await peer.read());\n"
                "const name = client.getpeername();\n"
                "client.close(); peer.close(); server.close();\n"
                "return got + '|' + name;"),
            "over the pipe|\\\\.\\pipe\\dravin-test-pipe");
  // a name too long for a socket path is refused, never cut to reach another
  const sys_case refused[] = {
      {"const p = new sys.Pipe(); try { p.bind('n'.repeat(200)); } finally { p.close(); }",
       "throw: -4064 name too long"},
      {"const p = new sys.Pipe(); try { await p.connect('n'.repeat(600)); } finally { p.close(); }",
       "throw: -4064 name too long"},
      {"const p = new sys.Pipe(); try { await p.connect('no-such-pipe'); } finally { p.close(); }",
       "throw: -4058 no such file or directory"},
  };
  for (const sys_case& c : refused) EXPECT_EQ(run(c.body), c.expected) << c.body;
}

// The kernel's record of the other end: this process on both ends here;
// nothing to ask on a pipe that is not connected; the test variable makes
// every peer look foreign.
TEST_F(SysStreams, APipeTellsWhetherItsPeerIsThisUser) {
  const std::string pair =
      "const server = new sys.Pipe(); server.bind('dravin-test-peer'); server.listen();\n"
      "const accepted = server.accept();\n"
      "const client = new sys.Pipe(); await client.connect('dravin-test-peer');\n"
      "const peer = await accepted;\n"
      "const lone = new sys.Pipe();\n"
      "const r = [client.peerIsOwnUser(), peer.peerIsOwnUser(), lone.peerIsOwnUser()].join();\n"
      "client.close(); peer.close(); server.close(); lone.close();\n"
      "return r;";
  EXPECT_EQ(run(pair), "true,true,false");
  setenv("DRAVIN_TEST_FOREIGN_PEER", "1", 1);
  EXPECT_EQ(run(pair), "false,false,false");
  unsetenv("DRAVIN_TEST_FOREIGN_PEER");
}

TEST_F(SysStreams, ConsoleOnAPseudoTerminal) {
  int master = -1, slave = -1;
  winsize size = {};
  size.ws_col = 97;
  size.ws_row = 31;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
  const std::string fd = std::to_string(slave);
  EXPECT_EQ(run("const t = new sys.TTY(" + fd +
                ", false);\n"
                "const s = t.getWinSize();\n"
                "t.setMode(sys.TTY.MODE_NORMAL);\n"
                "await t.write('to the terminal\\n');\n"
                "let bad; try { t.setMode(7); } catch (e) { bad = e.errno; }\n"
                "t.close();\n"
                "return [s.width, s.height, Object.getPrototypeOf(s), bad].join();"),
            "97,31,,-4071");
  char buf[64] = {};
  const ssize_t n = read(master, buf, sizeof buf - 1);
  EXPECT_GT(n, 0);
  EXPECT_NE(std::string(buf).find("to the terminal"), std::string::npos);
  close(master);
  close(slave);
}

}  // namespace
}  // namespace dravin_test
