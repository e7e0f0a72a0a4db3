// File, Dir and WatchFS objects of "@sys" "fs".
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/xconv.h"
#include "tests/support/sys_fixture.h"

namespace dravin_test {
namespace {

// The cases share one ten-byte file, and each opens its own File, so every read position starts at
// 0. In the first case read() returns all 10 bytes, and the second read(), now at the end, returns
// an empty buffer instead of failing. readSync(3, 4) takes a length and then an offset: three
// bytes from offset 4 of 0123456789 are "456".
TEST(SysFile, ReadsWritesAndCloses) {
  sys_host host(1);
  shell_text("printf 0123456789 > " + host.dir + "/f");
  const sys_case cases[] = {
      // no arguments: up to 65,536 bytes from the current position
      {"const f = await fs.open(dir + '/f'); const a = await f.read(); const b = await f.read();"
       " await f.close(); return [a.byteLength, b.byteLength].join();",
       "10,0"},
      {"const f = fs.openSync(dir + '/f'); const a = f.readSync(3, 4); f.closeSync();"
       " return String.fromCharCode(...new Uint8Array(a));",
       "456"},
      // after a close the path is gone and the descriptor is -1
      {"const f = await fs.open(dir + '/f'); await f.close(); return [f.path, f.fileno()].join();", ",-1"},
      {"const f = fs.openSync(dir + '/f'); const p = f.path; f.closeSync(); return p == dir + '/f';", "true"},
      // a closed File hands -1 to the system, which refuses it
      {"const f = fs.openSync(dir + '/f'); f.closeSync(); await f.read();", "throw: -4083 bad file descriptor"},
      {"const f = fs.openSync(dir + '/f'); f.closeSync(); f.closeSync();", "throw: -4083 bad file descriptor"},
      {"const s = await fs.openSync(dir + '/f').stat(); return s.st_size + ',' + s.isFile;", "10,true"},
      {"return Object.prototype.toString.call(fs.openSync(dir + '/f'));", "[object File]"},
      // a method on a wrong object is the engine's TypeError
      {"const f = fs.openSync(dir + '/f'); f.read.call({});", "throw: TypeError: File object expected"},
  };
  run_sys_cases(host, cases);
}

TEST(SysFile, NativeValuesSeeThePath) {
  // the host's value conversion turns a File into its path text
  sys_host host(1);
  // Both Files below open this one path, so closeSync on g is the only thing that can make their
  // converted texts differ.
  shell_text("touch " + host.dir + "/v");
  host.run("globalThis.f = fs.openSync(dir + '/v'); globalThis.g = fs.openSync(dir + '/v'); g.closeSync();");
  // QuickJS returns a new reference from each of these getters; the hvalues hold them for the rest
  // of the test.
  dvjs::hvalue global(JS_GetGlobalObject(host.context));
  dvjs::hvalue open(JS_GetPropertyStr(host.context, global, "f")), closed(JS_GetPropertyStr(host.context, global, "g"));
  EXPECT_EQ(std::string(tool::to_utf8(dvjs::from_js<tool::value>(host.context, open).to_string()).c_str()),
            host.dir + "/v");
  EXPECT_EQ(std::string(tool::to_utf8(dvjs::from_js<tool::value>(host.context, closed).to_string()).c_str()), "");
}

// The system lists entries in no fixed order, so the names are sorted before they are compared.
// The loop runs to its end without closing the Dir, which is why the explicit close() after it
// still succeeds. The next() after the loop is not awaited: its "undefined" shows that an
// exhausted Dir answers with the plain value, as a promise would print as [object Promise].
TEST(SysDir, IteratesEveryEntryOnce) {
  sys_host host(1);
  shell_text("cd " + host.dir + " && touch a b c && mkdir d");
  EXPECT_EQ(host.run("const d = await fs.readdir(dir); const names = [];\n"
                     "for await (const e of d) names.push(e.name + ':' + e.type);\n"
                     "const after = d.next(); await d.close();\n"
                     "return names.sort().join() + '|' + after + '|' + d.path;"),
            "a:1,b:1,c:1,d:2|undefined|undefined");
  // Each case opens a Dir of its own. In the busy case the first next() is still pending when the
  // second is refused; the finally block awaits it before close(), so the directory is not closed
  // under a running read.
  const sys_case cases[] = {
      {"const d = await fs.readdir(dir); return Object.prototype.toString.call(d) + (d.path == dir);",
       "[object Dir]true"},
      // a closed directory is never touched again
      {"const d = await fs.readdir(dir); await d.close(); await d.next();", "throw: -4083 bad file descriptor"},
      {"const d = await fs.readdir(dir); await d.close(); await d.close();", "throw: -4071 invalid argument"},
      // one read at a time: the entry buffer is shared
      {"const d = await fs.readdir(dir); const a = d.next(); try { await d.next(); } finally { await a; await "
       "d.close(); }",
       "throw: -4082 resource busy or locked"},
      {"const d = await fs.readdir(dir); return d[Symbol.asyncIterator]() === d;", "true"},
      {"await fs.readdir(dir + '/none');", "throw: -4058 no such file or directory"},
  };
  run_sys_cases(host, cases);
}

TEST(SysWatch, SeesFoldersMadeAfterItBegan) {
  sys_host host(1);
  shell_text("mkdir " + host.dir + "/w");
  // the callback records relative names; the first call throws, and the
  // watch still calls it for later changes
  EXPECT_EQ(host.run("globalThis.seen = []; let thrown = false;\n"
                     "globalThis.watch = fs.watch(dir + '/w', function (name, events, status) {\n"
                     "  seen.push(name); globalThis.self = this;\n"
                     "  if (!thrown) { thrown = true; throw new Error('first call fails'); }\n"
                     "});\n"
                     "return watch.path == dir + '/w';"),
            "true");
  shell_text("mkdir " + host.dir + "/w/sub");
  std::string seen;
  // Events reach the script only while the host is pumped, so this pumps and sleeps 10 ms up to
  // 300 times, about three seconds, before giving up. The match is a substring of the joined
  // names, and the last text stays in seen for the failure message.
  auto wait_for = [&](const std::string& name) {
    for (int i = 0; i < 300; ++i) {
      host.pump();
      seen = host.eval("seen.join()");
      if (seen.find(name) != std::string::npos) return true;
      usleep(10000);
    }
    return false;
  };
  // The file is made only after the new folder has been reported, so its own event has to come
  // from inside a folder that did not exist when the watch began. The name arrives although this
  // first call throws, because the callback pushes it before throwing.
  ASSERT_TRUE(wait_for("sub")) << seen;
  shell_text("touch " + host.dir + "/w/sub/late.txt");
  EXPECT_TRUE(wait_for("sub/late.txt")) << seen;
  EXPECT_EQ(host.eval("self === watch"), "true");
  // Stops here when nothing was reported, since the next line reads the first element.
  ASSERT_FALSE(host.reports.empty());
  EXPECT_NE(host.reports[0].find("first call fails"), std::string::npos);
  EXPECT_EQ(host.run("watch.close(); return watch.path;"), "undefined");
  // rfind with position 0 matches only at the start, so this checks the kind of error and leaves
  // its message open.
  EXPECT_EQ(host.run("watch.close();").rfind("throw: TypeError", 0), 0u);
  const sys_case cases[] = {
      {"fs.watch(dir, 'f');", "throw: TypeError: no callback function provided"},
      {"fs.watch(dir);", "throw: TypeError: path and callback expected"},
      {"fs.watch(dir + '/none', () => 0);", "throw: -4058 no such file or directory"},
  };
  run_sys_cases(host, cases);
}

}  // namespace
}  // namespace dravin_test
