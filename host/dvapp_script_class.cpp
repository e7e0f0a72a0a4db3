// The host object's script class "dvapp": the read-only array "argv" and
// the method "assembleExe". The engine shows it as the property "dvapp" of
// the main window's Window object, through the window-level handler, to
// documents it grants script features; one from the network never sees it.
#include <stdexcept>

#include "host/dvapp_arguments.h"
#include "host/dvapp_assemble_exe.h"
#include "host/dvapp_window.h"

namespace dravin {

namespace {

dvapp* dvapp_of(vom_asset_t* thing) {
  return thing ? static_cast<dvapp*>(static_cast<om::iasset<om::asset<event_handler>>*>(thing)) : nullptr;
}

int32_t assemble_exe_method(vom_asset_t* thing, uint32_t, const dv_value* argv_record, dv_value* result_record) {
  const tool::value* argv = reinterpret_cast<const tool::value*>(argv_record);
  tool::value* result = reinterpret_cast<tool::value*>(result_record);
  try {
    dvapp* self = dvapp_of(thing);
    const tool::value options = argv[3].get<tool::value>();
    const tool::ustring dest = text_or_empty(argv[2]);
    const tool::ustring archive = text_or_empty(argv[1]);
    const tool::ustring source = text_or_empty(argv[0]);
    *result = tool::value(self->assembleExe(source, archive, dest, options));
  } catch (const std::runtime_error& e) {
    *result = tool::value::make_string(e.what());
  }
  return 1;
}

int32_t argv_getter(vom_asset_t* thing, dv_value* result_record) {
  tool::value* result = reinterpret_cast<tool::value*>(result_record);
  try {
    (void)dvapp_of(thing);
    *result = dvapp::get_argv();
  } catch (const std::runtime_error& e) {
    *result = tool::value::make_string(e.what());
  }
  return 1;
}

}  // namespace

int dvapp::assembleExe(const tool::ustring& source, const tool::ustring& archive, const tool::ustring& dest,
                       const tool::value& options) {
  return assemble_exe(source, archive, dest, options);
}

tool::value dvapp::get_argv() { return tool::value::make_array(host_arguments); }

const om::passport* dvapp::asset_get_passport() {
  static om::passport pp{};
  pp.name = atom_value("dvapp");
  static const om::method_def methods[] = {om::method_def("assembleExe", 4, &assemble_exe_method)};
  static const om::property_def properties[] = {om::property_def("argv", &argv_getter, nullptr)};
  pp.methods = methods;
  pp.n_methods = 1;
  pp.properties = properties;
  pp.n_properties = 1;
  return &pp;
}

}  // namespace dravin
