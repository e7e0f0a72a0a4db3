// Zip archives for scripts: fixtures made at test time by `zip` and by
// Python's zipfile, checked against `unzip -Z`; lookup and iteration;
// refusals of archives that are no zip, truncated, wrongly encrypted or
// that would inflate past the bound; mounting into a document and a view.
#include <gtest/gtest.h>

#include <string>

#include "engine/tool/tl_zip.h"
#include "engine/xdomjs/io/xzip.h"
#include "tests/support/programs.h"
#include "tests/support/script_page.h"
#include "tests/support/sys_fixture.h"

namespace dravin_test {
namespace {

// A temporary folder holding the fixtures, made once.
struct fixtures {
  std::string dir;
  fixtures() {
    char templ[] = "/tmp/dravin-zip-XXXXXX";
    dir = mkdtemp(templ) ? templ : "";
    const std::string made = shell_text(
        "cd " + dir +
        " && mkdir docs && printf 'stored text' > s.txt && head -c 5000 /dev/zero > z.bin &&"
        " printf 'alpha' > docs/a.txt && printf '<p>hi</p><img src=pic.png>' > index.htm && printf PNG > pic.png &&"
        " zip -q -0 stored.zip s.txt && zip -q -9 deflated.zip z.bin && zip -q -r tree.zip docs index.htm pic.png &&"
        " zip -q -P secret secret.zip s.txt z.bin docs/a.txt && zip -q -0 nested.zip stored.zip && echo made");
    EXPECT_EQ(made, "made");
    const std::string py = program(
        "import zipfile, warnings, struct\n"
        "warnings.simplefilter('ignore')\n"
        "d = '" +
        dir +
        "/'\n"
        "with zipfile.ZipFile(d + 'dup.zip', 'w') as z:\n"
        "  z.writestr('d.txt', 'first'); z.writestr('d.txt', 'second'); z.writestr('e.txt', 'e')\n"
        "with zipfile.ZipFile(d + 'unix.zip', 'w') as z:\n"
        "  i = zipfile.ZipInfo('x.sh'); i.external_attr = 0o100755 << 16; z.writestr(i, 'echo')\n"
        "zipfile.ZipFile(d + 'empty.zip', 'w').close()\n"
        "with zipfile.ZipFile(d + 'bomb.zip', 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "  z.writestr('small.txt', 'x'); z.writestr('zeros', bytes(10 << 20))\n"
        "b = bytearray(open(d + 'bomb.zip', 'rb').read())\n"
        "open(d + 'truncated.zip', 'wb').write(b[:len(b) // 2])\n"
        "# the second entry declares 1000 bytes and inflates to 10 MiB\n"
        "liar = bytearray(b)\n"
        "for sig, at in ((b'PK\\x03\\x04', 22), (b'PK\\x01\\x02', 24)):\n"
        "  p = liar.rfind(sig); liar[p + at:p + at + 4] = struct.pack('<I', 1000)\n"
        "open(d + 'liar.zip', 'wb').write(liar)\n"
        "# the same entry declaring 2 GiB - 16 bytes, twice the bound\n"
        "huge = bytearray(b)\n"
        "for sig, at in ((b'PK\\x03\\x04', 22), (b'PK\\x01\\x02', 24)):\n"
        "  p = huge.rfind(sig); huge[p + at:p + at + 4] = struct.pack('<I', 0x7FFFFFF0)\n"
        "open(d + 'huge.zip', 'wb').write(huge)\n"
        "# the same entry declaring 300 MiB, under the bound, past a document's budget\n"
        "big = bytearray(b)\n"
        "for sig, at in ((b'PK\\x03\\x04', 22), (b'PK\\x01\\x02', 24)):\n"
        "  p = big.rfind(sig); big[p + at:p + at + 4] = struct.pack('<I', 300 << 20)\n"
        "open(d + 'big.zip', 'wb').write(big)\n"
        "print('made')\n");
    EXPECT_EQ(py, "made\n");
  }
  ~fixtures() { shell_text("rm -rf " + dir); }
  static std::string program(const std::string& code) { return run_program({"/usr/bin/python3", "-c", code}).out; }
};

fixtures& files() {
  static fixtures f;
  return f;
}

// A trusted page with the Zip classes and `dir` naming the fixtures.
struct zip_page : script_page {
  explicit zip_page(const std::string& url = "file:///app/index.htm") : script_page("<html></html>", url) {
    dvjs::register_zip_classes(ctx());
    eval("globalThis.dir = '" + files().dir + "'");
  }
  // Each body in a block of its own, so that its declarations stay there.
  template <size_t N> void run_cases(const sys_case (&cases)[N]) {
    for (const sys_case& c : cases) EXPECT_EQ(eval("{" + c.body + "}"), c.expected) << c.body;
  }
};

TEST(Zip, ArchivesOfZipAndPython) {
  zip_page p;
  const std::string d = files().dir;
  // names in the order `unzip -Z1` lists them
  EXPECT_EQ(p.eval("[...Zip.openFile(dir + '/tree.zip')].map(i => i.path).join('\\n')"),
            shell_text("unzip -Z1 " + d + "/tree.zip"));
  const sys_case cases[] = {
      {"const i = Zip.openFile(dir + '/stored.zip').item('s.txt'); String.fromCharCode(...new Uint8Array(i.data))",
       "stored text"},
      {"const b = Zip.openFile('file://' + dir + '/deflated.zip').item(0).data; b.byteLength + ',' + new "
       "Uint8Array(b).every(x => x == 0)",
       "5000,true"},
      // folders: no data, isDir
      {"const z = Zip.openFile(dir + '/tree.zip'), f = z.item('docs/'), a = z.item('docs/a.txt');"
       " [f.isDir, f.isFile, f.data.byteLength, a.isDir, a.isFile, a.data.byteLength].join()",
       "true,false,0,false,true,5"},
      // the first of two entries of a name wins
      {"const z = Zip.openFile(dir + '/dup.zip'); z.length + ',' + String.fromCharCode(...new "
       "Uint8Array(z.item('d.txt').data))",
       "2,first"},
      // a Unix mode in the upper half makes the word negative
      {"Zip.openFile(dir + '/unix.zip').item(0).attributes", std::to_string(int32_t(uint32_t(0100755) << 16))},
      {"const z = Zip.openFile(dir + '/secret.zip', 'secret'); String.fromCharCode(...new "
       "Uint8Array(z.item('s.txt').data))",
       "stored text"},
      // from memory: an ArrayBuffer, and the bytes a typed array views
      {"const b = Zip.openFile(dir + '/nested.zip').item(0).data; Zip.open(b).item(0).path + ',' + Zip.openData(new "
       "Uint8Array(b)).length",
       "s.txt,1"},
      {"const b = new Uint8Array(Zip.openFile(dir + '/nested.zip').item(0).data); const c = new Uint8Array(b.length + "
       "3); c.set(b, 3);"
       " Zip.openData(c.subarray(3)).item('s.txt').isFile",
       "true"},
  };
  p.run_cases(cases);
}

TEST(Zip, RefusedArchives) {
  zip_page p;
  const sys_case cases[] = {
      {"Zip.openFile(dir + '/none.zip')", "throw: TypeError: reading file"},
      {"Zip.open(new Uint8Array([0x50, 0x4b, 3, 4, 0, 0, 0, 0, 0, 0]))", "throw: TypeError: not a zip"},  // 10 bytes
      {"Zip.openFile(dir + '/empty.zip')", "throw: TypeError: not a zip"},  // starts with the end record
      {"Zip.open(5)", "throw: TypeError: not a zip"},
      // every failure names what failed instead of opening part of the archive
      {"Zip.openFile(dir + '/truncated.zip')",
       "throw: TypeError: bad zip archive: damaged or truncated archive: no readable central directory"},
      {"Zip.openFile(dir + '/secret.zip')",
       "throw: TypeError: bad zip archive: entry \"s.txt\": missing or wrong password"},
      {"Zip.openFile(dir + '/secret.zip', 'wrong')",
       "throw: TypeError: bad zip archive: entry \"s.txt\": missing or wrong password"},
      // a wrong password that passes the one-byte check decrypts to noise:
      // among many, some do, and each is still named a wrong password
      {"const seen = new Set(); for (let i = 0; i < 3000; ++i) try { Zip.openFile(dir + '/secret.zip', 'w' + i) }"
       " catch (e) { seen.add(e.message) } [...seen].join('|')",
       "bad zip archive: entry \"s.txt\": missing or wrong password"},
      {"Zip.openFile(dir + '/liar.zip')",
       "throw: TypeError: bad zip archive: entry \"zeros\": damaged or truncated data"},
      {"Zip.openFile(dir + '/huge.zip')", "throw: TypeError: bad zip archive: entries declare more than " +
                                              std::to_string(tool::zip_max_inflated_total) + " bytes in all"},
  };
  p.run_cases(cases);
}

TEST(Zip, LookupAndIteration) {
  zip_page p;
  p.eval("globalThis.z = Zip.openFile(dir + '/tree.zip')");
  const sys_case cases[] = {
      {"z.length", "4"},
      {"z.item(0).path + ',' + z.item(z.length - 1).path", "docs/,pic.png"},
      {"z.item(-1)", "throw: RangeError: out of range"},
      {"z.item(z.length)", "throw: RangeError: out of range"},
      {"z.item('docs\\\\a.txt')", "throw: RangeError: out of range"},  // names match byte for byte
      {"z.item()", "throw: TypeError: name or index"},
      {"z.item(1.5)", "throw: TypeError: name or index"},
      {"z.item(null)", "throw: TypeError: name or index"},
      {"const it = z[Symbol.iterator](); [...it].length + ',' + it.next().done + ',' + "
       "Object.prototype.toString.call(it)",
       "4,true,[object Iterator]"},
      // data is a new copy each time
      {"const i = z.item('docs/a.txt'); new Uint8Array(i.data)[0] = 0; new Uint8Array(i.data)[0]", "97"},
      {"[Object.prototype.toString.call(z), Object.prototype.toString.call(z.item(0)), Zip.open === "
       "Zip.openData].join()",
       "[object Zip],[object ZipItem],false"},
      {"[new Zip().length, new Zip.Item().path, new Zip.Item().isFile].join()", "0,,true"},
      {"Zip()", "throw: TypeError: must be called with new"},
      {"Object.create(Zip.prototype).length", "throw: TypeError: Zip was deleted"},
      {"Object.getOwnPropertyDescriptor(Zip.Item.prototype, 'path').get.call(z)",
       "throw: TypeError: ZipItem was deleted"},
  };
  p.run_cases(cases);
}

TEST(Zip, MountedArchivesServeTheirItems) {
  zip_page p;
  // one archive for the document, another for the window: a second mount of
  // one archive moves its prefix
  EXPECT_EQ(p.eval("{ const z = Zip.openFile(dir + '/tree.zip'), w = Zip.openFile(dir + '/tree.zip');"
                   " [z.mountTo('file:///app/z'), w.mountTo('file:///w/', 'global')].join() }"),
            "true,true");
  struct serve_case {
    const char* url;
    bool document;      // asked of the document, else of the view
    const char* bytes;  // null: not served
  } cases[] = {
      {"file:///app/z/index.htm", true, "<p>hi</p><img src=pic.png>"},  // the document and its image
      {"file:///app/z/pic.png", true, "PNG"},
      {"file:///w/pic.png", false, "PNG"},
      {"file:///app/z/docs/", true, ""},  // a folder answers nothing
      {"file:///app/y/pic.png", true, nullptr},
  };
  for (const serve_case& c : cases) {
    tool::array<uint8_t> doc_bytes;
    tool::array<unsigned char> view_bytes;
    const tool::string url(c.url);
    const bool served =
        c.document ? p.d->serve_from_cabinets(url, doc_bytes) : p.v->serve_from_view_archives(url, view_bytes);
    EXPECT_EQ(served, c.bytes != nullptr) << c.url;
    if (!c.bytes) continue;
    const std::string got = c.document
                                ? std::string(reinterpret_cast<const char*>(doc_bytes.head()), doc_bytes.size())
                                : std::string(reinterpret_cast<const char*>(view_bytes.head()), view_bytes.size());
    EXPECT_EQ(got, c.bytes) << c.url;
  }
}

TEST(Zip, UntrustedDocuments) {
  zip_page p("https://example.com/app.htm");
  const sys_case cases[] = {
      {"Zip.openFile(dir + '/stored.zip')",
       "throw: TypeError: Zip.openFile is not available to documents loaded from the network"},
      {"new Zip().mountTo('x', 'global')",
       "throw: TypeError: mounting for the window is not available to documents loaded from the network"},
      // archives in memory and mounts for the document itself stay
      {"new Zip().mountTo('x')", "true"},
  };
  p.run_cases(cases);
}

// The bytes of a fixture as a script's Uint8Array.
std::string bytes_literal(const std::string& file) {
  const std::string bytes = shell_text("od -An -v -tu1 " + files().dir + "/" + file + " | tr -s ' \\n' ','");
  return "new Uint8Array([" + bytes.substr(bytes.find_first_not_of(',')) + "])";
}

TEST(Zip, UntrustedArchivesAreChargedToTheDocumentsBudget) {
  zip_page p("https://example.com/app.htm");
  ASSERT_TRUE(p.d->memory_budget);
  p.eval("globalThis.bomb = " + bytes_literal("bomb.zip") + "; globalThis.big = " + bytes_literal("big.zip"));
  const size_t before = p.d->memory_budget->held();
  const sys_case cases[] = {
      // declared past what the budget has left: refused before it inflates
      {"try { Zip.open(big); 'opened' } catch (e) { const w = e.message.split(' ');"
       " w.slice(0, 7).join(' ') + ' ' + (+w[7] <= 256 * 1048576) }",
       "bad zip archive: entries declare more than true"},
      {"globalThis.kept = Zip.open(bomb); kept.item('zeros').data.byteLength", "10485760"},
  };
  p.run_cases(cases);
  EXPECT_GE(p.d->memory_budget->held() - before, size_t(10) << 20);
  // Archives kept alive use the budget up: 10 MiB each of 256 MiB.
  EXPECT_EQ(
      p.eval("const more = []; let refused = ''; for (let i = 0; i < 30 && !refused; ++i)"
             " try { more.push(Zip.open(bomb)) } catch (e) { refused = e.message.split(' ').slice(0, 4).join(' ') }"
             " globalThis.more = more; (more.length < 25) + ' ' + refused"),
      "true bad zip archive: entries");
  // Gone, they are given back.
  p.eval("more.length = 0; kept = null");
  JS_RunGC(JS_GetRuntime(p.ctx()));
  EXPECT_LT(p.d->memory_budget->held(), before + (size_t(1) << 20));
}

}  // namespace
}  // namespace dravin_test
