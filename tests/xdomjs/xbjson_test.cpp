// Binary JSON packets: the bytes of small values, reassembly of a stream cut
// anywhere, values with shared objects and cycles, failing callbacks and
// payloads, and a length field no packet may have.
#include "engine/xdomjs/io/xbjson.h"

#include <gtest/gtest.h>

#include "tests/support/xdomjs_fixture.h"

namespace {

class Bjson : public ::testing::Test {
 protected:
  void SetUp() override {
    dvjs::init_bjson_class(host.context);
    host.eval(
        "var b = new BJSON(); var got = [];"
        "function hex(buf) { return Array.from(new Uint8Array(buf), x => x.toString(16).padStart(2, '0')).join(' ') }"
        "function bytes(list) { return new Uint8Array(list).buffer }"
        "function cat(a, c) { const r = new Uint8Array(a.byteLength + c.byteLength);"
        " r.set(new Uint8Array(a)); r.set(new Uint8Array(c), a.byteLength); return r.buffer }");
  }
  dravin_test::test_host host;
};

TEST_F(Bjson, PacketsOfSmallValues) {
  const dravin_test::script_case cases[] = {
      {"hex(b.pack(1))", "00 00 00 04 02 00 05 02"},  // length 4, version 2, no atoms, int tag, zigzag 1
      {"hex(b.pack(null))", "00 00 00 03 02 00 01"},
      {"hex(b.pack(undefined))", "00 00 00 03 02 00 02"},
      {"Object.prototype.toString.call(b)", "[object BJSON]"},
      {"try { BJSON() } catch (e) { e.message }", "must be called with new"},
  };
  dravin_test::run_script_cases(host, cases);
}

TEST_F(Bjson, StreamsReassembleWhereverTheyAreCut) {
  const dravin_test::script_case cases[] = {
      {"got = []; [b.unpack(b.pack(1), v => got.push(v)), got.join()].join()", "true,1"},
      // two packets in one chunk, in order
      {"got = []; b.unpack(cat(b.pack('a'), b.pack([2, 3])), v => got.push(JSON.stringify(v))); got.join()",
       "\"a\",[2,3]"},
      // one packet in 1-byte chunks: only the last byte delivers it
      {"got = []; var p = new Uint8Array(b.pack({x: 1})), seen = [];"
       "for (const x of p) { b.unpack(bytes([x]), v => got.push(v.x)); seen.push(got.length) }"
       "[seen.length == p.length, seen.lastIndexOf(0) == p.length - 2, got.join()].join()",
       "true,true,1"},
      {"got = []; [b.unpack(new ArrayBuffer(0), v => got.push(v)), got.length].join()", "true,0"},
      // shared objects and cycles come back as such
      {"var o = {n: 1}; o.self = o; var s = {}; got = [];"
       "b.unpack(b.pack({o, a: s, c: s}), v => got.push(v)); var r = got[0];"
       "[r.o.self === r.o, r.a === r.c].join()",
       "true,true"},
      {"try { b.unpack(new Uint8Array(4), () => 0) } catch (e) { e.message }", "ArrayBuffer is expected"},
      {"try { b.unpack() } catch (e) { e.message }", "ArrayBuffer is expected"},
  };
  dravin_test::run_script_cases(host, cases);
}

TEST_F(Bjson, FailuresAreReportedAndTheRestWaits) {
  // a throwing callback on the first of three: false after one report, the
  // next call delivers the other two
  EXPECT_EQ(host.eval("got = []; var three = cat(cat(b.pack(1), b.pack(2)), b.pack(3));"
                      "b.unpack(three, v => { if (v == 1) throw new Error('cb'); got.push(v) })"),
            "false");
  ASSERT_EQ(host.reports.size(), 1u);
  EXPECT_NE(host.reports[0].find("cb"), std::string::npos) << host.reports[0];
  EXPECT_EQ(host.eval("[b.unpack(new ArrayBuffer(0), v => got.push(v)), got.join()].join()"), "true,2,3");

  // a payload the reader rejects is consumed and reported; the callback
  // never sees it
  host.reports.clear();
  EXPECT_EQ(host.eval("got = []; b.unpack(cat(bytes([0, 0, 0, 2, 99, 99]), b.pack(4)), v => got.push(v))"), "false");
  EXPECT_EQ(host.reports.size(), 1u);
  EXPECT_EQ(host.eval("b.unpack(new ArrayBuffer(0), v => got.push(v)), got.join()"), "4");

  // a length no packet may have fails the stream at once and for good
  EXPECT_EQ(host.eval("var big = new BJSON(); try { big.unpack(bytes([0xff, 0xff, 0xff, 0xff, 1]), () => 0) }"
                      " catch (e) { e.name + ': ' + e.message }"),
            "RangeError: BJSON packet too large");
  EXPECT_EQ(host.eval("try { big.unpack(b.pack(1), () => 0) } catch (e) { e.name }"), "RangeError");
}

}  // namespace
