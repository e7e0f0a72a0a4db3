// Native libraries loaded by scripts and the assets they hand back.
#include "engine/xdomjs/xasset.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/xdomjs/xcontext.h"
#include "engine/xdomjs/xfunctor.h"
#include "sdk/include/dravin_api.h"
#include "tests/support/xdomjs_page.h"

extern "C" int om_layout_fault(char* out, size_t size);

namespace {

using dravin_test::page;

const std::string library = std::string(OM_TEST_LIBRARY_DIR) + "/om_test_library";

TEST(ObjectModel, RecordsKeepTheirLayout) {
  char fault[128] = "";
  EXPECT_EQ(om_layout_fault(fault, sizeof fault), 0) << fault;
}

TEST(NativeLibrary, FileNames) {
  const struct {
    const char16_t* name;
    const char16_t* file;
  } cases[] = {
      {u"ext", u"/opt/app/ext.so"},           // a bare name gets the library ending
      {u"ext.dll", u"/opt/app/ext.so"},       // no second ending
      {u"ext.DLL", u"/opt/app/ext.DLL.so"},   // the pattern is case-sensitive
      {u"/lib/x/ext", u"/lib/x/ext.so"},      // absolute names stay
      {u"sub\\ext", u"/opt/app/sub/ext.so"},  // separators become "/"
  };
  for (const auto& c : cases)
    EXPECT_EQ(dravin_test::utf8(dvjs::library_file(tool::ustring(c.name), tool::ustring(u"/opt/app/"))),
              dravin_test::utf8(tool::ustring(c.file)));
}

TEST(NativeLibrary, AssetFromTheLibrary) {
  // a host holds the engine's table; libraries get the same one
  ASSERT_EQ(dvjs::native_api_table(), static_cast<const void*>(api_get_table()));
  page p("<html><body></body></html>");
  const std::string load = "evalModule(\"import {loadLibrary} from '@dravin'; globalThis.lib = loadLibrary('" +
                           library + "')\", 'file:///app/m.js'); typeof lib";
  ASSERT_EQ(p.eval(load.c_str()), "object");
  const struct {
    const char* src;
    const char* expected;
  } cases[] = {
      // every property kind
      {"[lib.label, lib.seven, lib.big, lib.half, lib.title].join()", "0,7,1099511627776,0.5,counter"},
      {"lib.label = 5; lib.label", "5"},
      {"try { lib.label = 'x' } catch (e) { e.name + ': ' + e.message }", "TypeError: label takes an integer"},
      // constants and methods cannot be written; undeclared names neither
      {"try { lib.seven = 1; 'written' } catch (e) { e.message }", "property 'seven' is read-only"},
      {"try { lib.count = 1; 'written' } catch (e) { e.message }", "method 'count' cannot be replaced"},
      {"try { lib.other = 1 } catch (e) { e.message }", "object is not extensible"},
      {"'seven' in lib && 'count' in lib && !('other' in lib)", "true"},
      // a method takes at most its declared parameters
      {"lib.count(1, 2, 3) + ':' + lib.count(1) + ':' + lib.count.length", "2:1:2"},
      {"try { lib.fail() } catch (e) { e.message }", "method Counter::fail"},
      // iteration through item_next
      {"let s = []; for (const v of lib) s.push(v); s.join()", "1,2,3"},
      {"String(lib) + ' ' + `${lib}`", "[asset Counter] [asset Counter]"},
      {"Asset.typeOf(lib) + ' ' + Asset.instanceOf(lib, 'Counter') + ' ' + Asset.instanceOf(lib, 'counter')",
       "Counter true false"},
      {"try { Asset.typeOf(5) } catch (e) { e.message }", "Asset expected"},
      {"Asset.instanceOf(5, 'Counter')", "false"},
      {"try { new Asset(); 'made' } catch (e) { e.name }", "TypeError"},
      // a native functor from the library, called with ten arguments
      {"const f = lib.sum; (f instanceof NativeFunctor) + ' ' + f(1,2,3,4,5,6,7,8,9,10)", "true 55010"},
  };
  for (const auto& c : cases) EXPECT_EQ(p.eval(c.src), c.expected) << c.src;
}

TEST(NativeLibrary, LoadsAndRefusals) {
  page p("<html><body></body></html>");
  dvjs::xcontext c(p.c->xcontext::context);
  // a file that is not there: the empty value, no error
  dvjs::hvalue missing = dvjs::load_library(c, tool::ustring(u"/no/such/library"));
  EXPECT_EQ(JS_VALUE_GET_TAG(missing.value()), JS_TAG_UNINITIALIZED);
  // a remote document never loads native code
  page remote("<html><body></body></html>", "http://example.org/index.htm");
  const std::string load = "try { evalModule(\"import {loadLibrary} from '@dravin'; loadLibrary('" + library +
                           "')\"); 'loaded' } catch (e) { e.message }";
  remote.eval(load.c_str());
  EXPECT_NE(remote.lines().find("native libraries load only for trusted documents"), std::string::npos)
      << remote.lines();
}

}  // namespace
