// Child processes of "@sys": "spawn" with its command forms and options,
// the Process object's exit, signals and standard-stream pipes.
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/default_sigpipe.h"
#include "tests/support/sys_fixture.h"

namespace dravin_test {
namespace {

// Everything a Pipe brings until its end, as text.
const std::string prelude =
    "async function drain(pipe) { let s = ''; for (;;) { const b = await pipe.read();"
    " if (b === undefined) return s; s += String.fromCharCode(...new Uint8Array(b)); } }\n";

TEST(SysSpawn, CommandsOptionsAndExits) {
  sys_host host(8);
  const sys_case cases[] = {
      // a string is the program alone, looked up on the PATH
      {"const p = sys.spawn('true'); const e = await p.wait(); return [e.exit_status, e.term_signal].join();", "0,0"},
      {"const e = await sys.spawn(['sh', '-c', 'exit 3']).wait();"
       " return Object.keys(e).join() + '=' + [e.exit_status, e.term_signal, e.exitCode, e.terminationSignal].join();",
       "exit_status,term_signal,exitCode,terminationSignal=3,0,3,0"},
      // the arguments reach the program as they are, without a shell
      {"const p = sys.spawn(['printf', '%s|%s', 'a b', '$HOME;'], {stdout: 'pipe'});\n"
       "const out = await drain(p.stdout); const e = await p.wait();"
       " return [out, e.exit_status, p.stdin, p.stderr, String(p.stdout)].join();",
       "a b|$HOME;,0,,,[object Pipe]"},
      // a stream value that is none of the three words inherits
      {"const p = sys.spawn('true', {stdout: 42, stderr: 'ignore'}); await p.wait(); return [p.stdout, "
       "p.stderr].join();",
       ","},
      // "env" is the whole environment
      {"const p = sys.spawn('env', {env: {ONLY: 'this', N: 5}, stdout: 'pipe'});\n"
       "const out = await drain(p.stdout); await p.wait(); return out.trim().split('\\n').sort().join(' ');",
       "N=5 ONLY=this"},
      {"const p = sys.spawn('pwd', {cwd: dir, stdout: 'pipe'}); const out = await drain(p.stdout); await p.wait();"
       " return out.trim() == dir;",
       "true"},
      // standard input as a pipe
      {"const p = sys.spawn(['tr', 'a-z', 'A-Z'], {stdin: 'pipe', stdout: 'pipe'});\n"
       "await p.stdin.write('shout'); p.stdin.close();\n"
       "const out = await drain(p.stdout); await p.wait(); return out;",
       "SHOUT"},
      // signals: 15 by default, or the one given
      {"const p = sys.spawn(['sleep', '30']); p.kill(); const e = await p.wait(); return e.term_signal;", "15"},
      {"const p = sys.spawn(['sleep', '30']); p.kill(9); const e = await p.wait(); return e.term_signal;", "9"},
      // no signal reaches a number that may belong to another process by now
      {"const p = sys.spawn('true'); await p.wait(); p.kill();", "throw: -4040 no such process"},
      // "wait" after the exit answers at once; two waits before it share one promise
      {"const p = sys.spawn(['sh', '-c', 'exit 4']); const a = p.wait(), b = p.wait();\n"
       "const same = a === b; const x = await a, y = await p.wait();\n"
       "return [same, x.exit_status, y.exit_status, x === y].join();",
       "true,4,4,false"},
      {"return typeof sys.spawn('true').pid + ',' + Object.prototype.toString.call(sys.spawn('true'));",
       "number,[object Process]"},
      // refusals
      {"sys.spawn(5);", "throw: TypeError: only string and array are allowed"},
      {"sys.spawn([]);", "throw: -4071 invalid argument"},
      {"sys.spawn('dravin-no-such-program');", "throw: -4058 no such file or directory"},
      {"sys.spawn('true', {uid: 0});", "throw: -4049 operation not supported on socket"},
      {"sys.spawn('true', {gid: 0});", "throw: -4049 operation not supported on socket"},
      {"sys.spawn('true', {env: {get X() { throw new RangeError('bad env'); }}});", "throw: RangeError: bad env"},
  };
  for (const sys_case& c : cases) EXPECT_EQ(host.run(prelude + c.body), c.expected) << c.body;
}

// A write to the input of a child that has ended rejects with UV_EPIPE,
// and the program goes on (SIGPIPE is left at its default here, as a host
// may leave it).
TEST(SysSpawn, AWriteToAnEndedChildsInputRejects) {
  const default_sigpipe dfl;
  sys_host host(8);
  EXPECT_EQ(host.run("const p = sys.spawn('true', {stdin: 'pipe'});\n"
                     "const e = await p.wait();\n"
                     "let r = 'written';\n"
                     "try { await p.stdin.write('nobody reads this'); } catch (x) { r = x.errno + ' ' + x.message; }\n"
                     "p.stdin.close();\n"
                     "return e.exit_status + ',' + r;"),
            "0,-4047 broken pipe");
}

TEST(SysSpawn, AChildWhoseObjectGoesIsReapedNotKilled) {
  sys_host host(8);
  const std::string pid = host.run("return sys.spawn(['sleep', '0.3']).pid;");
  ASSERT_GT(std::stoi(pid), 0);
  JS_RunGC(JS_GetRuntime(host.context));
  host.pump();
  // still running: the object's end does not kill the child
  EXPECT_EQ(kill(std::stoi(pid), 0), 0);
  // and once it ends nothing is left of it, not even a zombie
  bool gone = false;
  for (int i = 0; i < 100 && !gone; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    gone = kill(std::stoi(pid), 0) < 0 && errno == ESRCH;
  }
  EXPECT_TRUE(gone);
}

}  // namespace
}  // namespace dravin_test
