// The "@sys" module frame: exports by feature mask, refusal in untrusted
// documents, error objects and numbers, address conversion.
#include <arpa/inet.h>
#include <netinet/in.h>

#include <gtest/gtest.h>

#include "engine/xdomjs/uv/sys_module.h"
#include "tests/support/sys_fixture.h"

namespace dravin_test {
namespace {

TEST(SysModule, FeatureMaskDecidesTheExports) {
  struct mask_case {
    uint32_t mask;
    std::string exports;  // sorted, as a module namespace lists them
  } cases[] = {
      {0, "Error"},                       // errors are always there
      {1, "Error,fs"},                    // files alone
      {2, "Error,Pipe,TCP,TTY,UDP,dns"},  // sockets and names
      {8,
       "AF_INET,AF_INET6,AF_UNSPEC,Error,cwd,environ,exepath,getenv,gettimeofday,homedir,hrtime,isatty,"
       "random,setenv,spawn,tmpdir,uname,unsetenv"},  // system queries only
      {15,
       "AF_INET,AF_INET6,AF_UNSPEC,Error,Pipe,TCP,TTY,UDP,cwd,dns,environ,exepath,fs,getenv,gettimeofday,"
       "homedir,hrtime,isatty,random,setenv,spawn,tmpdir,uname,unsetenv"},  // everything a trusted host gives
  };
  for (const mask_case& c : cases) {
    sys_host host(c.mask);
    EXPECT_EQ(host.run("return Object.keys(sys).join();"), c.exports) << "mask " << c.mask;
  }
}

TEST(SysModule, UntrustedDocumentsAreRefused) {
  // network documents never reach the module; local ones and the app archive do
  struct url_case {
    const char* url;
    bool refused;
  } cases[] = {
      {"https://example.com/app.htm", true}, {"http://127.0.0.1/x.htm", true}, {"data:text/html,<p>", true},
      {"file:///app/index.htm", false},      {"this://app/main.htm", false},   {"this://other/main.htm", true},
  };
  for (const url_case& c : cases) {
    sys_host host(15, c.url);
    const std::string r = host.run("return typeof sys.fs;");
    if (c.refused)
      EXPECT_NE(r.find("not available to documents loaded from the network"), std::string::npos) << c.url << ": " << r;
    else
      EXPECT_EQ(r, "object") << c.url;
  }
}

TEST(SysModule, ErrorObjectsCarryPublishedNumbers) {
  sys_host host(0);
  const sys_case runs[] = {
      // the constructor maps the published number to this platform's text
      {"const e = new sys.Error(-4058); return [e.errno, e.message, e instanceof Error].join();",
       "-4058,no such file or directory,true"},
      {"return sys.Error.strerror(-4095);", "end of file"},
      // message and errno are not enumerable
      {"return Object.keys(new sys.Error(-4071)).length;", "0"},
      {"return [sys.Error.UV_ENOENT, sys.Error.UV_EOF, sys.Error.UV_EBUSY, sys.Error.UV_EINVAL, sys.Error.UV_ENOBUFS,"
       " sys.Error.UV_EAFNOSUPPORT, sys.Error.UV_EHOSTDOWN, sys.Error.UV_EAI_NONAME].join();",
       "-4058,-4095,-4082,-4071,-4060,-4089,-4031,-3008"},
      // 82 constants and strerror
      {"return Object.getOwnPropertyNames(sys.Error).filter(n => n.startsWith('UV_')).length;", "82"},
      // constants are configurable only
      {"const d = Object.getOwnPropertyDescriptor(sys.Error, 'UV_ENOENT'); return [d.writable, d.enumerable, "
       "d.configurable].join();",
       "false,false,true"},
      {"try { sys.Error(-4058); return 'called'; } catch (e) { return e instanceof TypeError; }", "true"},
      {"return sys.Error.length + ',' + sys.Error.name;", "1,Error"},
  };
  run_sys_cases(host, runs);
}

TEST(SysModule, ErrorNumbersMapBothWays) {
  // libuv's own codes here are the C library's; scripts see the published ones
  EXPECT_EQ(dvjs::sys_errno_to_script(UV_ENOENT), -4058);
  EXPECT_EQ(dvjs::sys_errno_from_script(-4058), UV_ENOENT);
  EXPECT_EQ(dvjs::sys_errno_to_script(UV_EAI_NONAME), -3008);
  // an unknown code passes unchanged
  EXPECT_EQ(dvjs::sys_errno_to_script(-123456), -123456);
}

TEST(SysModule, AddressObjectsConvert) {
  sys_host host(0);
  JSContext* ctx = host.context;
  struct addr_case {
    const char* object;
    int result;
    int family;
    int port;
  } cases[] = {
      {"({ip: '::1', port: 80})", 0, AF_INET6, 80},
      {"({ip: '127.0.0.1', port: 8080})", 0, AF_INET, 8080},
      {"({ip: 'localhost', port: 80})", -1, 0, 0},  // a host name is no address
  };
  for (const addr_case& c : cases) {
    dvjs::hvalue obj(JS_Eval(ctx, c.object, strlen(c.object), "<addr>", JS_EVAL_TYPE_GLOBAL));
    sockaddr_storage ss;
    EXPECT_EQ(dvjs::sys_object_to_addr(ctx, obj, &ss), c.result) << c.object;
    if (c.result < 0) {
      dvjs::hvalue e(JS_GetException(ctx));
      dvjs::hvalue no(JS_GetPropertyStr(ctx, e, "errno"));
      EXPECT_EQ(text_of(ctx, no), "-4089") << c.object;
      continue;
    }
    EXPECT_EQ(ss.ss_family, c.family) << c.object;
    dvjs::hvalue back(dvjs::sys_addr_to_object(ctx, reinterpret_cast<sockaddr*>(&ss)));
    dvjs::hvalue global(JS_GetGlobalObject(ctx));
    JS_SetPropertyStr(ctx, global, "a", JS_DupValue(ctx, back));
    const std::string keys = c.family == AF_INET6 ? "family,ip,port,flowinfo,scopeId" : "family,ip,port";
    EXPECT_EQ(host.eval("Object.keys(a).join()"), keys) << c.object;
    EXPECT_EQ(host.eval("a.port"), std::to_string(c.port)) << c.object;
    EXPECT_EQ(host.eval("a.family"), c.family == AF_INET6 ? "23" : "2") << c.object;
  }
}

}  // namespace
}  // namespace dravin_test
