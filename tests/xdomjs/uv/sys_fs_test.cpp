// The "fs" object of "@sys" in a temporary folder: open flags, writes,
// stat, renames, whole-file reads, listings, long paths, path splitting and
// matching, argument refusals.
#include <sys/stat.h>

#include <cstdio>

#include <gtest/gtest.h>

#include "engine/xdomjs/uv/sys_module.h"
#include "tests/support/files.h"
#include "tests/support/sys_fixture.h"

namespace dravin_test {
namespace {

mode_t current_umask() {
  const mode_t m = umask(0);
  umask(m);
  return m;
}

std::string octal(unsigned v) {
  char buf[16];
  snprintf(buf, sizeof buf, "%o", v);
  return buf;
}

TEST(SysFs, OpenFlagsFromTheShell) {
  // each flag string opens "abc" (or a missing file), reads at 0, writes
  // "X" at the current position; the file is then read from the shell
  struct flag_case {
    const char* flags;
    bool existing;
    const char* script;   // read result, write result
    const char* content;  // what the shell sees after
  } cases[] = {
      {"r", true, "abc,-4083", "abc"},                              // read-only: the write is refused
      {"r+", true, "abc,1", "Xbc"},                                 // read-write without truncating
      {"r+", false, "throw: -4058 no such file or directory", ""},  // and without creating
      {"w", true, "-4083,1", "X"},                                  // truncates; write-only
      {"w", false, "-4083,1", "X"},                                 // creates
      {"a", true, "-4083,1", "abcX"},                               // appends, write-only
      {"a+", false, ",1", "X"},                                     // creates, reads
      {"a+", true, "abc,1", "abcX"},                                // appends, reads
      {"wx", true, "throw: -4075 file already exists", "abc"},      // exclusive create fails on an existing file
      {"q", true, "abc,-4083", "abc"},                              // no known letter: read-only
  };
  for (const flag_case& c : cases) {
    sys_host host(1);
    const std::string path = host.dir + "/f.txt";
    if (c.existing) shell_text("printf abc > " + path);
    const std::string r =
        host.run("const f = fs.openSync(dir + '/f.txt', '" + std::string(c.flags) +
                 "');\n"
                 "let r, w;\n"
                 "try { r = String.fromCharCode(...new Uint8Array(f.readSync(10, 0))); } catch (e) { r = e.errno; }\n"
                 "try { w = f.writeSync('X'); } catch (e) { w = e.errno; }\n"
                 "f.closeSync(); return [r, w].join();");
    EXPECT_EQ(r, c.script) << c.flags << (c.existing ? " existing" : " missing");
    EXPECT_EQ(shell_text("cat " + path + " 2>/dev/null"), c.content) << c.flags;
  }
}

TEST(SysFs, WritesSendTheirBytes) {
  sys_host host(1);
  struct write_case {
    const char* data;  // script expression
    const char* written;
    const char* bytes;  // od of the file
  } cases[] = {
      {"'h\\u00e9llo'", "6", "68 c3 a9 6c 6c 6f"},                          // UTF-8: the accent takes two bytes
      {"new Uint8Array([1, 2, 3, 4, 5, 6]).subarray(2, 4)", "2", "03 04"},  // only the viewed bytes
      {"new Uint8Array([7, 8]).buffer", "2", "07 08"},                      // a whole ArrayBuffer
  };
  for (const write_case& c : cases) {
    EXPECT_EQ(host.run("const f = await fs.open(dir + '/w.bin', 'w');\n"
                       "const n = await f.write(" +
                       std::string(c.data) +
                       ");\n"
                       "await f.close(); return n;"),
              c.written)
        << c.data;
    EXPECT_EQ(shell_text("od -An -tx1 " + host.dir + "/w.bin | xargs"), c.bytes) << c.data;
  }
  // anything else is refused before anything is written
  EXPECT_EQ(host.run("const f = fs.openSync(dir + '/w.bin', 'w'); try { f.writeSync({}); } finally { f.closeSync(); }"),
            "throw: TypeError: not a TypedArray");
}

TEST(SysFs, StatObjects) {
  sys_host host(1);
  shell_text("printf 12345 > " + host.dir + "/s.txt && mkdir " + host.dir + "/d && ln -s s.txt " + host.dir + "/l");
  const sys_case runs[] = {
      // size is a BigInt, the times numbers; a regular file has isFile alone
      {"const s = await fs.stat(dir + '/s.txt'); return [typeof s.st_size, s.st_size, typeof s.st_mtime, s.isFile,"
       " 'isDirectory' in s, 'isSymbolicLink' in s].join();",
       "bigint,5,number,true,false,false"},
      {"const s = fs.statSync(dir + '/d'); return [s.isDirectory, 'isFile' in s, (s.st_mode & fs.S_IFMT) == "
       "fs.S_IFDIR].join();",
       "true,false,true"},
      {"return fs.lstatSync(dir + '/l').isSymbolicLink;", "true"},
      // a missing path: the blocking form answers null, the promise rejects
      {"return fs.statSync(dir + '/none');", "null"},
      {"return fs.$lstat(dir + '/none');", "null"},
      {"try { await fs.stat(dir + '/none'); } catch (e) { return [e.errno, e.errno === sys.Error.UV_ENOENT].join(); }",
       "-4058,true"},
      {"return Object.keys(fs.statSync(dir + '/s.txt')).slice(0, 3).join();", "st_dev,st_mode,st_nlink"},
  };
  run_sys_cases(host, runs);
}

TEST(SysFs, RenamesMoveTheFile) {
  sys_host host(1);
  shell_text("printf a > " + host.dir + "/one");
  // the asynchronous form resolves undefined; the "sync" one answers true
  EXPECT_EQ(host.run("return await fs.rename(dir + '/one', dir + '/two');"), "undefined");
  EXPECT_EQ(host.run("return fs.sync.rename(dir + '/two', dir + '/three');"), "true");
  EXPECT_EQ(shell_text("ls " + host.dir + " | xargs"), "three");
  EXPECT_EQ(host.run("return typeof fs.renameSync;"), "undefined");
  EXPECT_EQ(host.run("await fs.rename(dir + '/none', dir + '/x');"), "throw: -4058 no such file or directory");
}

TEST(SysFs, WholeFilesReadAsTheShellSeesThem) {
  sys_host host(1);
  struct size_case {
    const char* name;
    int kib;  // 0: empty
  } cases[] = {
      {"empty", 0},   // a zero-length ArrayBuffer
      {"exact", 64},  // one full step, then the end
      {"big", 1024},  // many steps
  };
  for (const size_case& c : cases) {
    const std::string src = host.dir + "/" + c.name;
    shell_text("head -c " + std::to_string(c.kib * 1024) + " /dev/urandom > " + src);
    // both forms, written back and compared by md5sum
    EXPECT_EQ(host.run(std::string("const a = await fs.readFile(dir + '/") + c.name +
                       "'), b = fs.readFileSync(dir + '/" + c.name +
                       "');\n"
                       "fs.openSync(dir + '/a', 'w').writeSync(a); fs.openSync(dir + '/b', 'w').writeSync(b);\n"
                       "return a.byteLength;"),
              std::to_string(c.kib * 1024))
        << c.name;
    const std::string want = shell_text("md5sum < " + src);
    EXPECT_EQ(shell_text("md5sum < " + host.dir + "/a"), want) << c.name;
    EXPECT_EQ(shell_text("md5sum < " + host.dir + "/b"), want) << c.name;
  }
  EXPECT_EQ(host.run("await fs.readFile(dir + '/none');"), "throw: -4058 no such file or directory");
  EXPECT_EQ(host.run("fs.sync.readfile(dir);"), "throw: -4068 illegal operation on a directory");
}

// An endless source stops at the bound with "file too large" instead of
// growing the buffer without end; a file of exactly the bound is read.
TEST(SysFs, WholeFileReadsStopAtTheirBound) {
  sys_host host(1);
  struct bound_case {
    const char* path;
    size_t limit;
    int result;
    size_t size;
  } cases[] = {
      {"/dev/zero", size_t(1) << 20, UV_EFBIG, size_t(1) << 20},
      {"exact", 65536 * 3, 0, 65536 * 3},
      {"exact", 65536 * 3 - 1, UV_EFBIG, 65536 * 2},
  };
  shell_text("head -c " + std::to_string(65536 * 3) + " /dev/urandom > " + host.dir + "/exact");
  for (const bound_case& c : cases) {
    const std::string path = c.path[0] == '/' ? c.path : host.dir + "/" + c.path;
    dvjs::sys_buffer b;
    EXPECT_EQ(dvjs::sys_read_whole_file(&b, path.c_str(), c.limit), c.result) << c.path << " " << c.limit;
    EXPECT_LE(b.size, c.limit) << c.path;
    EXPECT_EQ(b.size, c.size) << c.path << " " << c.limit;
    dvjs::sys_buffer_free(&b);
  }
  EXPECT_EQ(dvjs::sys_read_limit, size_t(0x7FFFFFFF)) << "the largest ArrayBuffer";
}

TEST(SysFs, BlockingListings) {
  sys_host host(1);
  shell_text("mkdir " + host.dir + "/e " + host.dir + "/l && touch " + host.dir + "/l/f && mkdir " + host.dir + "/l/d");
  const sys_case cases[] = {
      {"return fs.readdirSync(dir + '/e').length;", "0"},
      {"return fs.$readdir(dir + '/l').map(e => e.name + ':' + e.type).sort().join();", "d:2,f:1"},
      {"return Object.getPrototypeOf(fs.sync.readdir(dir + '/l')[0]);", "null"},
      {"fs.readdirSync(dir + '/none');", "throw: -4058 no such file or directory"},
  };
  run_sys_cases(host, cases);
}

TEST(SysFs, OverlongPathsFailInsteadOfBeingCut) {
  // a path cut to the buffer would name another file: every call refuses it
  sys_host host(1);
  shell_text("mkdir -p " + host.dir + "/p");
  const char* const calls[] = {
      "fs.openSync(long, 'w')",
      "fs.unlinkSync(long)",
      "fs.sync.rename(dir + '/p', long)",
      "await fs.rename(long, dir + '/x')",
      "fs.mkdirSync(long)",
      "await fs.readFile(long)",
  };
  for (const char* call : calls) {
    EXPECT_EQ(host.run("const long = dir + '/p/' + 'a/'.repeat(2100) + 'f'; " + std::string(call) + ";"),
              "throw: -4064 name too long")
        << call;
  }
  EXPECT_EQ(shell_text("find " + host.dir + "/p | wc -l | xargs"), "1");
}

TEST(SysFs, ArgumentsAndHelpers) {
  sys_host host(1);
  const sys_case cases[] = {
      {"return fs.splitpath('/a/b.txt').join('|');", "/a|b.txt"},
      {"return fs.splitpath('file:///a/b/c').join('|');", "/a/b|c"},  // URLs become paths
      {"return fs.splitpath('/b').join('|');", "|b"},
      {"fs.splitpath('b.txt');", "throw: TypeError: path with a folder expected"},
      {"return fs.match('file12.txt', 'file##.*');", "true"},
      {"return fs.match('file12.txt', 'file#.txt');", "false"},
      {"fs.open();", "throw: TypeError: path expected"},
      {"fs.open(5);", "throw: TypeError: path expected"},
      {"fs.statSync();", "throw: TypeError: path expected"},
      // a mode that is no number falls back to 0777
      {"fs.mkdirSync(dir + '/m', 'x'); return (fs.statSync(dir + '/m').st_mode & 0o777).toString(8);",
       octal(0777 & ~current_umask())},
      {"return (await fs.mkdtemp(dir + '/tXXXXXX')).startsWith(dir + '/t');", "true"},
      {"await fs.mkdtemp();", "throw: -4071 invalid argument"},
      {"const f = await fs.mkstemp(dir + '/sXXXXXX'); return f.path.length == (dir + '/sXXXXXX').length;", "true"},
      {"return (await fs.realpath(dir + '/m/..')) == await fs.realpath(dir);", "true"},
      {"fs.copyfileSync(dir + '/m', dir + '/m2');", "throw: -4068 illegal operation on a directory"},
      {"return fs.sync.copyFile.length + ',' + fs.copyFile.length + ',' + fs.open.length;", "3,3,3"},
      // 59 functions and constants, none enumerable, then the "sync" object
      {"return [Object.getOwnPropertyNames(fs).length, Object.keys(fs).join(), "
       "Object.getOwnPropertyNames(fs.sync).length].join();",
       "60,sync,15"},
  };
  run_sys_cases(host, cases);
}

}  // namespace
}  // namespace dravin_test
