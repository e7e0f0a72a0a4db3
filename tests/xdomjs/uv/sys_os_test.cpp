// Name resolution and the system queries of "@sys".
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "tests/support/sys_fixture.h"

namespace dravin_test {
namespace {

TEST(SysDns, ResolvesByFamily) {
  sys_host host(2);
  // with family 2 only IPv4 entries come back, each a full entry
  EXPECT_EQ(host.run("const r = await sys.dns.getaddrinfo('localhost', {family: 2});\n"
                     "return r.length > 0 && r.every(e => e.addr.family == 2 && e.addr.ip == '127.0.0.1')"
                     " && Object.keys(r[0]).join();"),
            "addr,socktype,protocol,canonname");
  EXPECT_EQ(host.run("const r = await sys.dns.getaddrinfo('127.0.0.1', {service: '80', socktype: 1});"
                     " return r[0].addr.port + ',' + r[0].socktype;"),
            "80,1");
  // a name that cannot exist rejects with one of the resolver's codes; asked
  // as a numeric host, so that the answer comes without the network's
  // name servers (which a machine without a network may wait on for long)
  const std::string r = host.run(
      "try { await sys.dns.getaddrinfo('nothing.invalid', {flags: sys.dns.AI_NUMERICHOST}); return 'resolved'; }"
      " catch (e) { return e.errno <= -3000 && e.errno >= -3014; }");
  EXPECT_EQ(r, "true");
  EXPECT_EQ(host.run("return [sys.dns.AI_V4MAPPED, sys.dns.AI_ADDRCONFIG, sys.dns.getaddrinfo.length].join();"),
            "2048,1024,2");
}

TEST(SysSystem, Queries) {
  sys_host host(8);
  setenv("DRAVIN_SYS_LONG", std::string(2000, 'v').c_str(), 1);
  unsetenv("DRAVIN_SYS_MISSING");
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  const sys_case cases[] = {
      // longer than the first buffer: the whole value
      {"return sys.getenv('DRAVIN_SYS_LONG').length;", "2000"},
      {"sys.getenv('DRAVIN_SYS_MISSING');", "throw: -4058 no such file or directory"},
      {"sys.setenv('DRAVIN_SYS_SET', 'x'); const v = sys.getenv('DRAVIN_SYS_SET'); sys.unsetenv('DRAVIN_SYS_SET');"
       " return v + ',' + ('DRAVIN_SYS_SET' in sys.environ());",
       "x,false"},
      {"return sys.environ().DRAVIN_SYS_LONG.length;", "2000"},
      // a pipe is no console
      {"return sys.isatty(" + std::to_string(fds[0]) + ");", "false"},
      {"const a = sys.hrtime(), b = sys.hrtime(); return typeof a + (b >= a);", "biginttrue"},
      {"const t = sys.gettimeofday(); return Number.isInteger(t) && Math.abs(t - Date.now()) < 5000;", "true"},
      {"return sys.uname().sysname + ',' + Object.getPrototypeOf(sys.uname());", "Linux,null"},
      {"return sys.cwd() == '" + std::string(cwd) + "';", "true"},
      {"return sys.tmpdir().length > 0 && sys.homedir().length > 0 && sys.exepath().endsWith('test_xdomjs_sys');",
       "true"},
      {"return [sys.AF_INET, sys.AF_INET6, sys.AF_UNSPEC].join();", "2,23,0"},
  };
  run_sys_cases(host, cases);
  close(fds[0]);
  close(fds[1]);
  unsetenv("DRAVIN_SYS_LONG");
}

TEST(SysSystem, RandomFillsTheChosenBytes) {
  sys_host host(8);
  struct random_case {
    const char* args;
    const char* expected;  // which of the 8 zero bytes changed, or the error
  } cases[] = {
      // the default length is the whole buffer, not what is left after the offset
      {"b, 4", "throw: RangeError: array buffer overflow"},
      {"b, 4, 4", "00001111"},
      {"b", "11111111"},
      {"b, 8, 0", "00000000"},
      {"b, 9, 0", "throw: RangeError: array buffer overflow"},
      {"new Uint8Array(8)", "throw: TypeError"},
      {"b, -1", "throw: RangeError"},
  };
  for (const random_case& c : cases) {
    // a byte counts as filled when any of 32 fillings made it non-zero
    const std::string r = host.run(std::string("const seen = new Uint8Array(8);\n"
                                               "for (let i = 0; i < 32; ++i) { const b = new ArrayBuffer(8);"
                                               " sys.random(") +
                                   c.args +
                                   ");\n"
                                   "  new Uint8Array(b).forEach((v, j) => { if (v) seen[j] = 1; }); }\n"
                                   "return seen.join('');");
    EXPECT_EQ(r.substr(0, strlen(c.expected)), c.expected) << c.args << ": " << r;
  }
}

}  // namespace
}  // namespace dravin_test
