// The host object's script class as the engine reads it through the main
// window's event procedure: the passport's name, members and their calls.
#include <gtest/gtest.h>

#include <string>

#include "host/dvapp_arguments.h"
#include "host/dvapp_window.h"
#include "tests/support/files.h"
#include "tests/support/host_table.h"

namespace {

void* som_request(dravin::dvapp* w, uint32_t command) {
  dv_som_params p{command, nullptr};
  EXPECT_TRUE(
      dravin::event_handler_raw::event_procedure(static_cast<dravin::event_handler_raw*>(w), 0, DV_HANDLE_SOM, &p));
  return p.result;
}

TEST(DvappScriptClass, PassportAndMembers) {
  dravin_test::host_table().clear();
  auto* w = new dravin::dvapp(false);
  const auto* pp = static_cast<const dravin::om::passport*>(som_request(w, DV_SOM_GET_PASSPORT));
  auto* asset = static_cast<vom_asset_t*>(som_request(w, DV_SOM_GET_ASSET));
  ASSERT_TRUE(pp && asset);
  // The engine matches the window property "dvapp" by this atom.
  EXPECT_EQ(pp->name, dravin::atom_value("dvapp"));
  EXPECT_EQ(pp->flags, 0u) << "not extensible";
  EXPECT_EQ(som_request(w, DV_SOM_GET_PASSPORT), pp) << "one static description";
  ASSERT_EQ(pp->n_methods, 1u);
  ASSERT_EQ(pp->n_properties, 1u);
  const auto& method = *static_cast<const dravin::om::method_def*>(pp->methods);
  const auto& argv = *static_cast<const dravin::om::property_def*>(pp->properties);
  EXPECT_EQ(method.name, dravin::atom_value("assembleExe"));
  EXPECT_EQ(method.params, 4u) << "the script function's length";
  EXPECT_EQ(argv.name, dravin::atom_value("argv"));
  EXPECT_EQ(argv.kind, uint32_t(VOM_PROP_ACCESSOR));
  EXPECT_EQ(argv.u.accessor.setter, nullptr) << "read-only";

  // "argv" is a fresh copy of the arguments each time.
  dravin::host_arguments.clear();
  dravin::host_arguments.push(tool::value(u"/bin/dvapp"));
  dravin::host_arguments.push(tool::value(u"--debug"));
  tool::value got;
  ASSERT_TRUE(argv.u.accessor.getter(asset, reinterpret_cast<dv_value*>(&got)));
  EXPECT_EQ(got.type(), uint32_t(tool::value::t_array));
  EXPECT_EQ(got.nth(1).get<tool::ustring>(), tool::ustring(u"--debug"));
  EXPECT_TRUE(got.nth(2).is_undefined());
  got.push(tool::value(u"added"));
  tool::value again;
  ASSERT_TRUE(argv.u.accessor.getter(asset, reinterpret_cast<dv_value*>(&again)));
  EXPECT_TRUE(again.nth(2).is_undefined()) << "each read is a new array; the list is not shared";
  EXPECT_EQ(dravin::host_arguments.size(), 2);

  // "assembleExe": strings for paths, anything else empty; the result is a number.
  const std::string dir = dravin_test::temp_dir("script_class");
  ASSERT_TRUE(dravin_test::write_text_file(dir + "/exe", "EXE"));
  ASSERT_TRUE(dravin_test::write_text_file(dir + "/a.vok", "V"));
  auto s = [](const std::string& t) { return tool::value(tool::utf8_to_ustring(tool::make_slice(t.c_str()))); };
  struct row {
    const char* why;
    tool::value args[4];
    int result;
  } rows[] = {
      {"no arguments: empty paths cannot be opened", {}, -1},
      {"a path that is not a string is empty", {tool::value(3), s(dir + "/a.vok"), s(dir + "/o1"), tool::value()}, -1},
      {"three paths and no options write the file",
       {s(dir + "/exe"), s(dir + "/a.vok"), s(dir + "/o2"), tool::value()},
       1},
  };
  for (const row& r : rows) {
    tool::value result;
    EXPECT_TRUE(method.func(asset, 4, reinterpret_cast<const dv_value*>(r.args), reinterpret_cast<dv_value*>(&result)))
        << r.why;
    EXPECT_EQ(result.type(), uint32_t(tool::value::t_int)) << r.why;
    EXPECT_EQ(result.get_int(), r.result) << r.why;
  }
  EXPECT_EQ(dravin_test::read_text_file(dir + "/o2"), std::string("EXEV\x01\0\0\0\xED\xAF\0\0", 12));

  dravin::host_arguments.clear();
  dravin_test::end_host_window(w, false);
}

}  // namespace
