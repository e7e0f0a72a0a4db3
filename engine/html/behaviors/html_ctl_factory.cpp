#include "engine/html/behaviors/html_ctl_factory.h"

#include "engine/html/dom/html_behavior.h"
#include "engine/tool/tl_hash.h"

namespace html {

namespace {

using registry_t = tool::hash_table<tool::string, tool::handle<ctl_factory>>;

registry_t& registry() {
  static registry_t* r = new registry_t(32);  // lives to the end: behaviors are looked up during teardown
  return *r;
}

}  // namespace

void ctl_factory::add(ctl_factory* f) {
  if (f) registry()[f->name()] = f;
}

void ctl_factory::reset_registry() { registry().clear(); }

ctl_factory* ctl_factory::find(tool::slice<char> name) {
  tool::handle<ctl_factory> f;
  if (!registry().find(tool::string(name), f)) return nullptr;
  return f.ptr();
}

int ctl_factory::registry_size() { return registry().size(); }

tool::string ctl_factory::registry_name(int index) {
  tool::string name;
  registry().key_at(index, name);
  return name;
}

tool::handle<ctl> create_behavior(element* e, tool::slice<char> name) {
  const tool::handle<ctl_factory> f(ctl_factory::find(name));
  if (f)
    if (ctl* b = f->create(e)) return tool::handle<ctl>(b);
  return tool::handle<ctl>();
}

}  // namespace html
