// "@dravin" in a headless document: its export table, the data functions
// against Python's codecs, zlib, gzip, hashlib and base64 (run as a child
// process over hexadecimal text), damaged and oversized packed data, and
// the document members (queries, subscriptions, device pixels, values).
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "engine/html/events/html_event_target.h"
#include "engine/tool/tl_sysinfo.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/modules/xdravin_data.h"
#include "tests/support/script_page.h"

namespace dravin_test {
namespace {

// Runs python3 with the program; its standard output without the final
// line feed.
std::string python(const std::string& program) {
  // The process id keeps test processes that run side by side from sharing a file. Within one
  // process the name is the same for each call, so calls must not overlap. Passing the program in
  // a file also spares it any shell quoting and the length limit of a command line, which matters
  // for the long hexadecimal texts built below.
  const std::string file = "/tmp/dravin_py_" + std::to_string(getpid()) + ".py";
  FILE* f = fopen(file.c_str(), "w");
  // A failure comes back as text instead of ending the test; it equals no expected value, so the
  // caller's comparison fails and shows it.
  if (!f) return "(no file)";
  fputs(program.c_str(), f);
  // Closing flushes the buffered text. It has to happen before the child starts, or Python could
  // read a cut program.
  fclose(f);
  FILE* p = popen(("python3 " + file).c_str(), "r");
  std::string out;
  // Output is taken in pieces of up to 4096 bytes and appended by the count read, so its length is
  // not bounded by this buffer.
  char buf[4096];
  size_t n;
  while (p && (n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // pclose waits for the child to end, so the program file is removed only after Python has
  // finished with it.
  if (p) pclose(p);
  remove(file.c_str());
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// A script page with the module's exports put in the global D, plus hex and unhex, which carry
// binary data through eval as text. Most tests below build one page and run their rows on it in
// order, so what a row leaves in the globals or the clipboard is seen by the next ones.
struct dravin_page : script_page {
  explicit dravin_page(const std::string& markup = "<html><body></body></html>") : script_page(markup) {
    // An import declaration is valid only in module code, and names declared in a module are not
    // visible to later scripts, hence the assignments to globalThis. hex pads each byte to two
    // digits, so 7 becomes "07". unhex reads digits in pairs and answers an empty buffer when
    // match finds no pair and gives null.
    const std::string text =
        "import * as D from '@dravin';\n"
        "globalThis.D = D;\n"
        "globalThis.hex = b => Array.from(new Uint8Array(b), x => x.toString(16).padStart(2, '0')).join('');\n"
        "globalThis.unhex = h => new Uint8Array(h.match(/../g) ? h.match(/../g).map(x => parseInt(x, 16)) : [])"
        ".buffer;\n";
    // An EXPECT is used because the fatal assertions return from the function, which a constructor
    // does not allow. The page's collected lines are printed to tell why the module failed. The
    // number 19 is the length of the URL text and must follow any change to it.
    EXPECT_TRUE(c->run_text(tool::slice<char>(text.c_str(), uint32_t(text.size())),
                            tool::slice<char>("file:///app/main.js", 19), 1, true))
        << lines();
  }
};

// A script and the text its value must give. An exception counts as a result too: it is expected
// as "throw: " followed by the error's name and message.
struct row {
  const char* call;
  const char* result;
};

TEST(DravinModule, ExportTable) {
  dravin_page p;
  // The keys of a module namespace are sorted by character code, so $ comes first, then capitals,
  // then lower case. A new export has to be added to this text at its sorted place, not at the
  // end.
  EXPECT_EQ(p.eval("Object.keys(D).join()"),
            "$,$$,JSENGINE_VERSION,REVISION,VERSION,compileFile,compress,crc32,decode,decompress,devicePixels,encode,"
            "fromBase64,import,loadLibrary,md5,off,offGlobalEvent,on,onGlobalEvent,once,parseValue,"
            "setModuleUrlResolver,toBase64,unicode,uuid");
  // A function's length is the number of parameters it declares, so these values pin the
  // signatures that scripts can see: once has one more than on, for the element that comes first.
  const row rows[] = {
      {"D.VERSION + ' ' + D.REVISION + ' ' + D.JSENGINE_VERSION", "1.0.0.1 100 1.0.0.1"},
      {"[D.on.length, D.once.length, D.unicode.length, D.devicePixels.length, D.compileFile.length].join()",
       "3,4,3,2,2"},
  };
  for (const row& r : rows) EXPECT_EQ(p.eval(r.call), r.result) << r.call;
  // The export table above has no default entry, so a default import must make the whole module
  // fail instead of binding undefined.
  const std::string t = "import D from '@dravin';";
  EXPECT_FALSE(p.c->run_text(tool::slice<char>(t.c_str(), uint32_t(t.size())),
                             tool::slice<char>("file:///app/d.js", 16), 1, true));
}

TEST(DravinData, UniqueIds) {
  dravin_page p;
  // The 28 characters are four words of seven digits each. With true, a stamp of 16 hexadecimal
  // digits and a dot come first. The stamps have a fixed width and capital digits, so comparing
  // them as text orders them as numbers, which the last row relies on.
  const row rows[] = {
      {"/^[0-9A-Z]{28}$/.test(D.uuid())", "true"},
      {"D.uuid() !== D.uuid()", "true"},
      {"/^[0-9A-F]{16}\\.[0-9A-Z]{28}$/.test(D.uuid(true))", "true"},
      // made far faster than one tick apart, the stamps still increase
      {"let a = []; for (let i = 0; i < 2000; ++i) a.push(D.uuid(true).slice(0, 16));"
       "a.every((s, i) => i == 0 || s > a[i - 1])",
       "true"},
  };
  for (const row& r : rows) EXPECT_EQ(p.eval(r.call), r.result) << r.call;
  // every id has all seven digits of each word, small words included
  for (int i = 0; i < 200; ++i) ASSERT_EQ(dvjs::dravin_data::unique_id().length(), 28);
}

TEST(DravinData, CodecsAgainstPython) {
  dravin_page p;
  // Each case names one encoding twice because the two sides label them differently. The label
  // iso-8859-1 is matched with Python's cp1252: the euro sign in that row has a byte in
  // windows-1252 and none in true Latin-1.
  struct codec_case {
    const char* ours;
    const char* python;
    const char* text;  // a script literal and the same Python literal
  } cases[] = {
      {"utf-8", "utf-8", "'abc'"},
      {"UTF-8", "utf-8", "'\\u00e9t\\u00e9 \\u20ac'"},
      {"utf-8", "utf-8", "'x\\ud83d\\ude00y'"},  // one code point, four bytes
      {"", "utf-8", "'\\u4e2d\\u6587'"},
      {"utf-16le", "utf-16-le", "'ab\\u00e9\\ud83d\\ude00'"},
      {"utf-16be", "utf-16-be", "'ab\\u00e9\\ud83d\\ude00'"},
      {"windows-1251", "cp1251", "'\\u041f\\u0440\\u0438\\u0432\\u0435\\u0442'"},
      {"koi8-r", "koi8_r", "'\\u041f\\u0440\\u0438'"},
      {"shift_jis", "shift_jis", "'\\u65e5\\u672c\\u8a9e'"},
      {"iso-8859-1", "cp1252", "'caf\\u00e9 \\u20ac'"},
  };
  for (const codec_case& cc : cases) {
    // A copy is changed, since the script still needs the pair of escapes. The twelve characters
    // of the pair become one ten-character escape that does not contain the searched text, so the
    // loop ends.
    std::string py_text = cc.text;
    // Python takes the pair as two escapes of one astral character
    for (size_t at; (at = py_text.find("\\ud83d\\ude00")) != std::string::npos;) py_text.replace(at, 12, "\\U0001f600");
    // Python's bytes serve both directions: they are what encode must give and what decode gets.
    // For 'abc' in UTF-8 the program prints 616263. An error in encode therefore cannot be hidden
    // by a matching error in decode.
    const std::string expected = python(std::string("print(") + py_text + ".encode('" + cc.python + "').hex())");
    EXPECT_EQ(p.eval(std::string("hex(D.encode(") + cc.text + ", '" + cc.ours + "'))"), expected) << cc.ours;
    EXPECT_EQ(p.eval(std::string("D.decode(unhex('") + expected + "'), '" + cc.ours + "') === " + cc.text), "true")
        << cc.ours;
  }
  // The two directions treat an unknown name differently: encode throws, while decode falls back
  // to UTF-8, so c3a9 still reads as one accented letter. A lone surrogate is encoded as the
  // replacement character, efbfbd. UTF-16 input with an odd number of bytes loses the last one:
  // 0061006200 gives ab.
  const row rows[] = {
      {"hex(D.encode('a\\ud800b'))", "61efbfbd62"},  // a lone surrogate
      {"hex(D.encode('\\udc00'))", "efbfbd"},
      {"D.encode('a', 'no-such')", "throw: TypeError: unknown encoding"},
      {"D.encode('a', 'system')", "throw: TypeError: unknown encoding"},
      {"D.decode(unhex('c3a9'), 'no-such')", "\u00e9"},
      {"D.decode(unhex('61006200'), 'utf-16le')", "ab"},
      {"D.decode(unhex('00610062'), 'utf-16be')", "ab"},
      {"D.decode(unhex('0061006200'), 'utf-16be')", "ab"},
      {"D.decode('c3a9')", ""},  // a string is no bytes
  };
  for (const row& r : rows) EXPECT_EQ(p.eval(r.call), r.result) << r.call;
}

TEST(DravinData, UnicodeClasses) {
  dravin_page p;
  const row rows[] = {
      {"D.unicode('rtl', 'ab\\u05d0')", "2"},
      {"D.unicode('not-ltr', 'ab c')", "2"},
      {"D.unicode('ltr', '123')", "-1"},
      {"D.unicode('rtl', '\\ud83d\\ude00\\u05d0')", "1"},
      {"D.unicode('rtl', 'a\\u05d0b\\u05d1', 2)", "1"},
      {"D.unicode('rtl', '\\u0627')", "0"},  // AL
      {"D.unicode('not-other', 'x')", "0"},
      {"D.unicode('other', 'x')", "-1"},
      {"D.unicode('rtl', 'ab', 5)", "-1"},
      {"D.unicode('rtl', 'ab', -3)", "-1"},
  };
  for (const row& r : rows) EXPECT_EQ(p.eval(r.call), r.result) << r.call;
}

TEST(DravinData, PackedContainer) {
  dravin_page p;
  // Packed data begin with the unpacked length as four bytes, high byte first: 1000 is 000003e8. A
  // first byte of ff marks bytes stored as they are. The bound row declares 0x10000001, one byte
  // over 256 MiB, and needs its 3100000 bytes of input to make that length believable: with only a
  // few bytes after it, a huge length is reported as damaged data, as the fe000000 row shows.
  const row rows[] = {
      {"hex(D.compress(new Uint8Array(1000).fill(7).buffer)).slice(0, 8)", "000003e8"},
      {"hex(D.decompress(D.compress(new Uint8Array(1000).fill(7).buffer))) === '07'.repeat(1000)", "true"},
      {"hex(D.compress(unhex('0102')))", "ff0102"},
      {"hex(D.decompress(unhex('ff0102')))", "0102"},
      {"hex(D.compress(new ArrayBuffer(0)))", "ff"},
      {"D.decompress(new ArrayBuffer(0)).byteLength", "0"},
      // the data never grows by more than three bytes
      {"let r = new Uint8Array(5000).map((_, i) => (i * 7919) % 251); D.compress(r.buffer).byteLength <= 5003", "true"},
      // a declared length the packed bytes cannot produce, and one beyond the bound
      {"D.decompress(unhex('fe000000' + '00'.repeat(3)))", "throw: TypeError: damaged data"},
      {"let big = new Uint8Array(3100000); big.set([0x10, 0, 0, 1]); D.decompress(big.buffer)",
       "throw: RangeError: decompressed data would exceed 256 MiB"},
      {"D.decompress(unhex('000003'))", "throw: TypeError: damaged data"},
      // a literal run cut short, and a body that gives fewer bytes than declared
      {"D.decompress(unhex('00000010' + '0f4142'))", "throw: TypeError: damaged data"},
      {"D.decompress(unhex('00000004' + '0141 42'.replace(' ', '')))", "throw: TypeError: damaged data"},
  };
  for (const row& r : rows) EXPECT_EQ(p.eval(r.call), r.result) << r.call;
}

TEST(DravinData, GzipAndZlibAgainstPython) {
  dravin_page p;
  // The text is 300 times 7 bytes plus 2 for the accented letter, 2102 bytes or 4204 hexadecimal
  // digits. The size check below stops the test if eval answered with a short error text instead.
  const std::string data_js = "D.encode('dravin '.repeat(300) + '\\u00e9')";
  const std::string data_hex = p.eval("hex(" + data_js + ")");
  ASSERT_GT(data_hex.size(), 4000u);
  // The method names do not match the wrappers as one might expect: 'gz' makes a gzip file, which
  // begins 1f8b, and 'gzip' makes a zlib stream, which begins 78. The pairing with Python's
  // modules follows the bytes, not the names.
  struct method_case {
    const char* method;
    const char* magic;
    const char* py_decompress;
    const char* py_compress;
  } methods[] = {
      {"gz", "1f8b", "gzip.decompress", "gzip.compress"},
      {"gzip", "78", "zlib.decompress", "zlib.compress"},
  };
  for (const method_case& m : methods) {
    const std::string ours = p.eval("hex(D.compress(" + data_js + ", '" + m.method + "'))");
    // Only the first bytes are compared, because two compressors may pack the same data
    // differently. The rest is proved by each side unpacking what the other has packed.
    EXPECT_EQ(ours.substr(0, strlen(m.magic)), m.magic) << m.method;
    EXPECT_EQ(
        python(std::string("import gzip, zlib\nprint(") + m.py_decompress + "(bytes.fromhex('" + ours + "')).hex())"),
        data_hex)
        << m.method;
    // This stream is also the source of the damaged inputs below. Cutting ten hexadecimal digits
    // removes five bytes at its end, where both wrappers keep their checksum.
    const std::string theirs =
        python(std::string("import gzip, zlib\nprint(") + m.py_compress + "(bytes.fromhex('" + data_hex + "')).hex())");
    EXPECT_EQ(p.eval("hex(D.decompress(unhex('" + theirs + "'), '" + m.method + "'))"), data_hex) << m.method;
    // cut short, trailed by garbage, or in the other wrapper: damaged
    EXPECT_EQ(p.eval("D.decompress(unhex('" + theirs.substr(0, theirs.size() - 10) + "'), '" + m.method + "')"),
              "throw: TypeError: damaged data");
    // One zero byte after a complete stream is enough to refuse it, so input must end exactly
    // where the stream ends.
    EXPECT_EQ(p.eval("D.decompress(unhex('" + theirs + "00'), '" + m.method + "')"), "throw: TypeError: damaged data");
  }
  EXPECT_EQ(p.eval("D.decompress(D.compress(" + data_js + ", 'gz'), 'gzip')"), "throw: TypeError: damaged data");
  // a bomb: 300 MiB of zeros in a few hundred kilobytes
  const std::string bomb = python(
      "import zlib\nc = zlib.compressobj(9, zlib.DEFLATED, 31)\nz = bytes(1 << 20)\n"
      "print((b''.join(c.compress(z) for _ in range(300)) + c.flush()).hex())");
  // A Python run that failed would give little or no text, and the row below would then test
  // something else, so the test stops here. The stream itself is valid: it is refused for the size
  // it unpacks to, 300 MiB against the bound of 256, hence a RangeError and not damaged data.
  ASSERT_GT(bomb.size(), 1000u);
  EXPECT_EQ(p.eval("D.decompress(unhex('" + bomb + "'), 'gz')"),
            "throw: RangeError: decompressed data would exceed 256 MiB");
}

TEST(DravinData, DigestsAndBase64AgainstPython) {
  dravin_page p;
  // The checksum is a signed 32-bit number: CBF43926 is 3421780262, and less 4294967296 that is
  // -873187034. A string argument is treated as no bytes, so it gives the checksum and digest of
  // empty input. In the base64 row the dashes, line feed and equals signs are skipped and QUJD is
  // left, which is 414243.
  const row rows[] = {
      {"D.crc32(D.encode('123456789'))", "-873187034"},  // CBF43926
      {"D.crc32('123456789')", "0"},
      {"D.md5('abc')", "d41d8cd98f00b204e9800998ecf8427e"},  // a string is no bytes
      {"D.md5(D.encode('abc'))", "900150983cd24fb0d6963f7d28e17f72"},
      {"hex(D.fromBase64('QU-J_D=\\n='))", "414243"},  // skips what is not in the alphabet
  };
  for (const row& r : rows) EXPECT_EQ(p.eval(r.call), r.result) << r.call;
  // The lengths lie around the base64 line width: 60 bytes make exactly 80 characters, 59 make 80
  // with padding at the end, and 61 start a second line. The lengths 0 to 3 cover no data and each
  // kind of padding.
  for (int n : {0, 1, 2, 3, 59, 60, 61, 62, 120, 121, 1000}) {
    // The multiplier 37 is odd, so the pattern passes through all 256 byte values before it
    // repeats, and the 1000-byte case contains each of them.
    const std::string js = "new Uint8Array(" + std::to_string(n) + ").map((_, i) => (i * 37 + 11) & 255)";
    const std::string h = p.eval("hex(" + js + ".buffer)");
    const std::string expect_md5 = python("import hashlib\nprint(hashlib.md5(bytes.fromhex('" + h + "')).hexdigest())");
    EXPECT_EQ(p.eval("D.md5(" + js + ".buffer)"), expect_md5) << n;
    // Python's crc32 is unsigned, so values from 2 to the power 31 upward are brought into the
    // signed range that the script function answers in.
    const std::string expect_crc =
        python("import zlib\nc = zlib.crc32(bytes.fromhex('" + h + "'))\nprint(c - (1 << 32) if c >= 1 << 31 else c)");
    EXPECT_EQ(p.eval("D.crc32(" + js + ".buffer)"), expect_crc) << n;
    // a line feed after every 80 characters, none after a final padded group
    const std::string expect_b64 =
        python("import base64\ns = base64.b64encode(bytes.fromhex('" + h +
               "')).decode()\nout = ''\nfor i in range(0, len(s), 80):\n  line = s[i:i + 80]\n  out += line\n"
               "  if len(line) == 80 and not line.endswith('='): out += '\\\\n'\nprint(out)");
    // JSON.stringify turns each line feed into a backslash and an n, and the Python program writes
    // the same two characters. A real line feed at the end, as 60 bytes produce, would be stripped
    // by python() and the difference lost. The slice takes off the quotes.
    EXPECT_EQ(p.eval("JSON.stringify(D.toBase64(" + js + ".buffer)).slice(1, -1)"), expect_b64) << n;
    EXPECT_EQ(p.eval("hex(D.fromBase64(D.toBase64(" + js + ".buffer)))"), h) << n;
  }
  // a view of part of a buffer gives its own bytes only
  EXPECT_EQ(p.eval("D.md5(new Uint8Array(D.encode('xabcx'), 1, 3))"), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(DravinModule, DocumentMembers) {
  dravin_page p("<html><body><p id=a class=k>1</p><p id=b class=k>2</p><div id=c></div></body></html>");
  // The handler is checked before anything is subscribed, and on and off answer the document so
  // that calls can be chained. A plain number given to devicePixels is a CSS pixel length, 96 to
  // the inch, and the answer is a whole number, 1 for 1.9; a string needs a unit. parseValue
  // accepts unquoted keys and answers a syntax error as a string instead of throwing it.
  const row rows[] = {
      {"D.$('p.k').id", "a"},
      {"D.$('nothing') === null && D.$('') === null", "true"},
      {"D.$$('.k').map(e => e.id).join()", "a,b"},
      {"D.$$('').length", "0"},
      {"D.on('x', 5)", "throw: TypeError: 5 is not an event handler"},
      {"D.on('x', 'p', undefined)", "throw: TypeError: undefined is not an event handler"},
      {"D.once(5, 'x', () => 1)", "throw: TypeError: Element expected"},
      {"D.on('x', () => 1) === document", "true"},
      {"D.off('x') === document", "true"},
      {"D.devicePixels('10')", "throw: TypeError: not a length"},
      {"D.devicePixels(96) === D.devicePixels('1in') && D.devicePixels(96, 'height') === D.devicePixels('1in', "
       "'height')",
       "true"},
      {"D.devicePixels(1.9)", "1"},
      {"JSON.stringify(D.parseValue('{a: 1, b: \"x\", c: [true]}'))", R"({"a":1,"b":"x","c":[true]})"},
      {"/^JSON parsing error in line \\d+ at \\d+ position$/.test(D.parseValue('{'))", "true"},
      {"D.setModuleUrlResolver(undefined)", "true"},
      {"D.import('@nothing-such')", "undefined"},
  };
  for (const row& r : rows) EXPECT_EQ(p.eval(r.call), r.result) << r.call;
}

TEST(GlobalObjects, NavigatorAndCss) {
  dravin_page p("<html><head><style>p { color: red }</style></head><body><p id=a>x</p></body></html>");
  // Assigning platform changes nothing, while userAgent keeps what it is given, so the rows that
  // set it come after the one that reads the default. With one argument CSS.supports takes a whole
  // condition, and an unbalanced one is false, not an exception. CSS.set works as a template tag
  // or with an array, and rejects a plain string.
  const row rows[] = {
      {"[navigator.cookieEnabled, navigator.credentials, navigator.geolocation].join()", "true,,"},
      {"navigator.userAgent.startsWith('Dravin.JS/1.0.0.1 (Linux;')", "true"},
      {"navigator.platform + ' ' + navigator.vendor", "Linux Dravin.JS"},
      {"navigator.platform = 'x'; navigator.platform", "Linux"},
      {"typeof navigator.language", "string"},
      {"JSON.stringify(Object.getOwnPropertyDescriptor(globalThis, 'navigator'), ['writable', 'enumerable', "
       "'configurable'])",
       R"({"writable":false,"enumerable":false,"configurable":true})"},
      {"navigator.userAgent = 'Agent/2'; navigator.userAgent", "Agent/2"},
      {"navigator.userAgent = ''; navigator.userAgent.startsWith('Dravin.JS/')", "true"},
      {"CSS.supports('color', 'red')", "true"},
      {"CSS.supports('colour-of-nothing', 'red')", "false"},
      {"CSS.supports('(color: red)')", "true"},
      {"CSS.supports('((((')", "false"},
      {"CSS.getComputedStyle(document.$('#a')).getPropertyValue('color') === "
       "getComputedStyle(document.$('#a')).getPropertyValue('color')",
       "true"},
      {"Asset.typeOf(CSS.set`p { color: ${'blue'}; } div { margin: ${'1px'} }`)", "StyleSet"},
      {"Asset.typeOf(CSS.set(['p { color: red }']))", "StyleSet"},
      {"CSS.set('p {}')", "throw: TypeError: Array expected"},
  };
  for (const row& r : rows) EXPECT_EQ(p.eval(r.call), r.result) << r.call;
}

// Pins TZ (and the C library's idea of it) for the test's life.
struct pinned_zone {
  // The old value is copied into a string before setenv, because the pointer from getenv need not
  // stay valid after the environment changes. tzset then makes the C library read the new zone.
  explicit pinned_zone(const char* zone) {
    const char* old = getenv("TZ");
    had = old != nullptr;
    if (had) saved = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  // A variable that was not set before is removed, not left empty, and the C library is told
  // again, so later tests in the process see the zone they would have had.
  ~pinned_zone() {
    if (had)
      setenv("TZ", saved.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  bool had = false;
  std::string saved;
};

TEST(LocaleFormatting, DatesWithPicturesZonesAndStyles) {
  // The zone is set before the page is made and, as locals are destroyed in reverse order,
  // restored after the page is gone. EST5 is five hours behind UTC with no summer time, so
  // 12:34:56 UTC reads 07:34:56 locally on any date.
  pinned_zone zone("EST5");
  dravin_page p;
  // Months count from 0 in Date.UTC, so 2 is March and the date is 2024-03-05.
  p.eval("globalThis.t = new Date(Date.UTC(2024, 2, 5, 12, 34, 56));");
  // A format picture wins over dateStyle. Of the zones tried here only UTC has an effect:
  // Europe/Paris gives the local 07:34, not Paris time. The medium date style equals the short
  // one, and the long style differs from it. The last row expects the type error and not the
  // thrown 1, so the receiver's valueOf must not be run.
  const row rows[] = {
      {"t.toLocaleDateString('en-US', {format: 'yyyy-MM-dd'})", "2024-03-05"},
      {"t.toLocaleDateString({format: 'yyyy-MM-dd'})", "2024-03-05"},  // options first: no locale
      {"t.toLocaleTimeString('en-US', {format: 'HH:mm:ss', timeZone: 'UTC'})", "12:34:56"},
      {"t.toLocaleTimeString('en-US', {format: 'HH:mm:ss'})", "07:34:56"},
      {"t.toLocaleTimeString('en-US', {format: 'HH:mm', timeZone: 'Europe/Paris'})", "07:34"},
      {"t.toLocaleString('en-US', {format: 'yyyy/MM/dd', dateStyle: 'short'})", "2024/03/05"},
      // long forms carry seconds, short ones do not; one short style shortens both parts
      {"t.toLocaleTimeString('en-US', {timeZone: 'UTC'}).includes('34:56')", "true"},
      {"t.toLocaleTimeString('en-US', {timeZone: 'UTC', timeStyle: 'short'}).includes(':56')", "false"},
      {"t.toLocaleTimeString('en-US', {timeZone: 'UTC', timeStyle: 'full'}).includes('34:56')", "true"},
      {"t.toLocaleString('en-US', {timeZone: 'UTC', dateStyle: 'long', timeStyle: 'short'}) === "
       "t.toLocaleDateString('en-US', {timeZone: 'UTC', dateStyle: 'short'}) + ' ' + "
       "t.toLocaleTimeString('en-US', {timeZone: 'UTC', timeStyle: 'short'})",
       "true"},
      {"t.toLocaleString('en-US', {timeZone: 'UTC'}) === t.toLocaleDateString('en-US', {timeZone: 'UTC'}) + ' ' + "
       "t.toLocaleTimeString('en-US', {timeZone: 'UTC'})",
       "true"},
      {"t.toLocaleDateString('en-US', {dateStyle: 'medium'}) === t.toLocaleDateString('en-US', {dateStyle: 'short'})",
       "true"},
      {"t.toLocaleDateString('en-US', {dateStyle: 'long'}) === t.toLocaleDateString('en-US', {dateStyle: 'short'})",
       "false"},
      {"new Date(NaN).toLocaleString()", ""},
      {"Date.prototype.toLocaleString.call({valueOf() { throw 1 }})", "throw: TypeError: number expected"},
  };
  for (const row& r : rows) EXPECT_EQ(p.eval(r.call), r.result) << r.call;
}

TEST(LocaleFormatting, Numbers) {
  dravin_page p;
  // The patterns leave the number of trailing digits open where no maximum is given. A half rounds
  // away from zero: 1234.5 without decimals is 1,235, where printf's rounding to even would give
  // 1,234. A negative maximum acts as 0. The currency code is written as text before the number,
  // and the row removes white space before comparing.
  const row rows[] = {
      {"/^1,234\\.\\d+$/.test((1234).toLocaleString('en-US'))", "true"},
      {"/^1,234\\.50*$/.test((1234.5).toLocaleString('en-US'))", "true"},
      {"(1234.5).toLocaleString('en-US', {maximumFractionDigits: 1})", "1,234.5"},
      {"(1234.5).toLocaleString('en-US', {maximumFractionDigits: 0})", "1,235"},
      {"(Number('abc')).toLocaleString('en-US')", "NaN"},
      {"/^1,000,000,000,000,000,000,000(\\.0+)?$/.test((1e21).toLocaleString('en-US'))", "true"},
      // the precision is held to 100 digits before printf sees it (a billion would be a gigabyte of zeros)
      {"let w = (1.5).toLocaleString('en-US', {maximumFractionDigits: 1e9}); w.startsWith('1.5') && w.length < 200",
       "true"},
      {"(1.5).toLocaleString('en-US', {maximumFractionDigits: -5})", "2"},
      {"(1234.5).toLocaleString('en-US', {style: 'currency', currency: 'EUR'}).replace(/\\s/g, '')", "EUR1,234.50"},
      {"(1234.5).toLocaleString('en-US', {style: 'currency'})", "1,234.50"},
      {"Number.prototype.toLocaleString.call(Symbol())", "throw: TypeError: number expected"},
  };
  for (const row& r : rows) EXPECT_EQ(p.eval(r.call), r.result) << r.call;
}

TEST(IntlObject, CollatorNumberFormatAndDates) {
  dravin_page p;
  // The sensitivities base and case both treat an accented letter as equal to the plain one;
  // accent does not. Collator may be called without new, NumberFormat may not. NumberFormat
  // answers 'abc' unchanged and 1e21 as 1e+21, unlike toLocaleString above, which groups its
  // digits. The UTC date row uses 23:59 on 31 January, so a shift into a zone east of UTC would
  // show as February.
  const row rows[] = {
      {"Intl.Collator('de', {sensitivity: 'base'}).compare('a', 'A')", "0"},
      {"new Intl.Collator('de').compare('a', 'A') !== 0", "true"},
      {"new Intl.Collator('de', {sensitivity: 'variant'}).compare('a', 'b')", "-1"},
      {"new Intl.Collator('de', {sensitivity: 'base'}).compare('\\u00e4', 'a')", "0"},
      {"new Intl.Collator('de', {sensitivity: 'case'}).compare('\\u00e4', 'a')", "0"},
      {"new Intl.Collator('de', {sensitivity: 'accent'}).compare('\\u00e4', 'a') !== 0", "true"},
      {"new Intl.Collator({sensitivity: 'base'}).compare('x', 'X')", "0"},
      {"Intl.Collator.prototype.compare.call({}, 'a', 'b')", "throw: TypeError: Collator instance required"},
      {"Object.prototype.toString.call(new Intl.NumberFormat())", "[object NumberFormat]"},
      {"new Intl.NumberFormat('en-US').format(1234)", "1,234"},
      {"/^1,234\\.50?$/.test(new Intl.NumberFormat('en-US').format(1234.5))", "true"},
      {"new Intl.NumberFormat('en-US').format('abc')", "abc"},
      {"new Intl.NumberFormat('en-US').format(1e21)", "1e+21"},
      {"Intl.NumberFormat('en-US')", "throw: TypeError: must be called with new"},
      {"new Intl.DateTimeFormat('en-US').format(new Date(0))", ""},
      {"new Intl.DateTimeFormat('en-US').format(5)", "throw: TypeError: Date expected"},
      // the UTC moment, whatever the local zone
      {"new Intl.DateTimeFormat('en-US', {dateStyle: 'yyyy-MM-dd', timeStyle: 'HH:mm'})"
       ".format(new Date(Date.UTC(2024, 0, 31, 23, 59)))",
       "2024-01-31 23:59"},
      {"let d = new Date(Date.UTC(2024, 0, 31, 23, 59)); new Intl.DateTimeFormat('en-US', {dateStyle: 'medium'})"
       ".format(d) === new Intl.DateTimeFormat('en-US', {dateStyle: 'short'}).format(d)",
       "true"},
  };
  for (const row& r : rows) EXPECT_EQ(p.eval(r.call), r.result) << r.call;
}

TEST(IntlObject, MonthViews) {
  dravin_page p;
  // Weeks are counted by their opening tr tags: splitting at n tags gives n + 1 parts, hence the
  // minus one.
  p.eval(
      "globalThis.f = new Intl.DateTimeFormat('en-US');"
      "globalThis.rows = t => t.split('<tr>').length - 1;");
  // Here firstDayOfWeek 0 means Monday, so February 2021 fills exactly 4 rows, and August, whose
  // first day is the last of a week, needs 6: one day, then 30 more over five rows. Months count
  // from 0 in the arguments and callbacks (1/2021), but from 1 in the date attribute (2021-02-03).
  // dayClass may answer with or without the leading dot, and an exception in a callback reaches
  // the caller.
  const row rows[] = {
      // February 2021 begins on a Monday and has 28 days; August 2021 begins on a Sunday
      {"rows(f.monthView(2021, 1, {firstDayOfWeek: 0}))", "4"},
      {"rows(f.monthView(2021, 7, {firstDayOfWeek: 0}))", "6"},
      {"let m = f.monthView(2021, 1); [m.startsWith('<div.month-view.n2>'), m.includes('caption'), "
       "m.includes('weekdays'), m.includes('.today'), m.includes('.past')].join()",
       "true,false,false,false,false"},
      {"f.monthView(2021, 1, {firstDayOfWeek: 0, today: new Date(Date.UTC(2021, 1, 10))}).match(/\\.today/g).length",
       "1"},
      {"f.monthView(2021, 1, {firstDayOfWeek: 0, showWeekDays: true, showMonth: true, showYear: true})"
       ".includes('<span.year>2021</span>')",
       "true"},
      {"f.monthView(2021, 1, {firstDayOfWeek: 0, dayClass: (d, m, y) => d == 3 ? '.x' : d == 4 ? 'y' : ''})"
       ".match(/<td[^ ]*( date=\"2021-02-0[345]\")/g).join('|')",
       "<td.day.x date=\"2021-02-03\"|<td.day.y date=\"2021-02-04\"|<td.day date=\"2021-02-05\""},
      {"let seen = []; f.monthView(2021, 1, {firstDayOfWeek: 0, dayContent: (d, m, y) => (seen.push(m + '/' + y), "
       "'<b>' + d + '</b>')}).includes('<b>28</b>') && seen[0]",
       "1/2021"},
      {"f.monthView(2021, 1, {dayClass: () => { throw new Error('stop') }})", "throw: Error: stop"},
      {"f.monthView('x', 1)", "throw: TypeError: int expected"},
  };
  for (const row& r : rows) EXPECT_EQ(p.eval(r.call), r.result) << r.call;
}

// The in-process clipboard of a headless run.
TEST(ClipboardObject, WriteReadAndHas) {
  dravin_page p("<html><body><p id=a class=k>one <b>two</b></p></body></html>");
  // The rows form one sequence, as each reads what an earlier one wrote. A write replaces the
  // whole content, and one without usable data, such as a plain string, still answers true and
  // leaves the clipboard empty. The html entry may be markup or an element, and a wrong object
  // throws before the old content is touched. Kind names are case-sensitive, and read answers an
  // object without a prototype, so toString is not in it.
  const row rows[] = {
      {"Clipboard.write({text: 'plain', html: '<i>x</i>', other: 1})", "true"},
      {"Clipboard.has('text') + ' ' + Clipboard.has('html') + ' ' + Clipboard.has('TEXT') + ' ' + Clipboard.has()",
       "true true false false"},
      {"let r = Clipboard.read(); [Object.getPrototypeOf(r), 'toString' in r, r.text, r.html.includes('<i>x</i>')]"
       ".join()",
       ",false,plain,true"},
      {"Clipboard.readText()", "plain"},
      // an object that is no element leaves the clipboard as it was
      {"Clipboard.write({text: 'other', html: {}})", "throw: TypeError: Element expected"},
      {"Clipboard.readText()", "plain"},
      {"Clipboard.write({html: document.$('#a')}); Clipboard.read().html.includes('one <b>two</b>')", "true"},
      {"Clipboard.write('a string')", "true"},
      {"Clipboard.has('text') || Clipboard.has('html')", "false"},
      {"Clipboard.readText()", "undefined"},
      {"Clipboard.writeText() && Clipboard.readText()", ""},
      {"Clipboard.writeText(12) && Clipboard.readText()", "12"},
      {"Clipboard.write({file: ['/tmp/a b.txt', '/tmp/c']}); JSON.stringify(Clipboard.read().file)",
       R"(["/tmp/a b.txt","/tmp/c"])"},
      {"Clipboard.write({file: []}); Clipboard.has('file')", "false"},
      {"let img = new Graphics.Image(3, 2, g => {}); Clipboard.write({image: img});"
       "let back = Clipboard.read().image; back.width + 'x' + back.height + ' ' + Clipboard.has('image')",
       "3x2 true"},
      {"Clipboard.write(); Clipboard.has('image') || Clipboard.has('text')", "false"},
  };
  for (const row& r : rows) EXPECT_EQ(p.eval(r.call), r.result) << r.call;
}

// The document's subscriptions: name, "1" for once, "@" and the selector.
std::string describe(const html::event_handler_list* list) {
  // Entries come in list order with a space between them, so a one-time subscription to four for
  // the selector p reads four1@p. A null list gives the same text as an empty one, so a case need
  // not know whether a list was ever made or was emptied again.
  std::string out;
  if (!list) return out;
  for (const tool::handle<html::subscription>& s : list->subscriptions) {
    if (!out.empty()) out += ' ';
    out += tool::to_utf8(s->event_name.chars()).c_str();
    if (s->once) out += "1";
    if (s->selector.length()) out += "@" + std::string(tool::to_utf8(s->selector.chars()).c_str());
  }
  return out;
}

TEST(DravinModule, SubscriptionsOnTheDocument) {
  struct sub_case {
    const char* code;
    const char* subs;
  } cases[] = {
      {"D.on('one two', h)", "one two"},
      {"D.on('one', '#a', h)", "one@#a"},
      {"D.once(null, 'four', h)", "four1"},
      {"D.once(undefined, 'four', 'p', h)", "four1@p"},
      {"D.on('one two', h); D.off(h)", ""},
      {"D.on('one two', h); D.off('one')", "two"},
      {"D.on('one two', h); D.on('three', g); D.off(h)", "three"},
      {"D.on('x', {handleEvent() {}})", "x"},
      {"try { D.on('x', {}) } catch (e) {}", ""},
  };
  // Each case gets a new page, because the text compared is the whole list and subscriptions left
  // by an earlier case would appear in it.
  for (const sub_case& sc : cases) {
    dravin_page p("<html><body><p id=a>x</p></body></html>");
    // The handlers are globals so that on and off get the very same function object; off(h)
    // removes by that identity, which is why the subscription made with g stays.
    p.eval("globalThis.h = () => 1; globalThis.g = () => 2;");
    p.eval(sc.code);
    EXPECT_EQ(describe(p.d->handlers.ptr()), sc.subs) << sc.code;
  }
  // Global events are kept in a list of the view, separate from the document's, so these cases
  // read global_handlers. A string of two names makes two entries, which can be removed by handler
  // or by one name, and a call without arguments removes those of all handlers.
  const sub_case global_cases[] = {
      {"D.onGlobalEvent('one two', h) === document", "one two"},
      {"D.onGlobalEvent('one two', h); D.offGlobalEvent(h)", ""},
      {"D.onGlobalEvent('one two', h); D.offGlobalEvent('two')", "one"},
      {"D.onGlobalEvent('one', h); D.onGlobalEvent('two', g); D.offGlobalEvent()", ""},
      {"try { D.onGlobalEvent('x', 7) } catch (e) {}", ""},
  };
  for (const sub_case& sc : global_cases) {
    dravin_page p("<html><body></body></html>");
    p.eval("globalThis.h = () => 1; globalThis.g = () => 2;");
    p.eval(sc.code);
    EXPECT_EQ(describe(p.v->global_handlers.ptr()), sc.subs) << sc.code;
  }
}

}  // namespace
}  // namespace dravin_test
