// html::ctl_factory: makes behaviors of one name, and the process-wide
// registry through which elements get behaviors by name.
//
// The registry maps a name to one factory; adding a factory stores it under
// its own name and replaces an earlier factory of that name. The standard
// behaviors are added once at start-up by the platform layer's registration
// routine, which empties the registry first. Used on the UI thread.
#pragma once

#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"

namespace html {

class ctl;
class element;

class ctl_factory : public tool::resource {
 public:
  explicit ctl_factory(const char* name) : _name(name) {}
  ~ctl_factory() override = default;

  const tool::string& name() const { return _name; }
  // A new behavior for the element; a factory that has none to give
  // answers null.
  virtual ctl* create(element* e) { return nullptr; }

  // Stores the factory under its name (a null factory is ignored).
  static void add(ctl_factory* f);
  // Empties the registry, releasing every factory.
  static void reset_registry();
  // The factory registered under the name (exact spelling), or null.
  static ctl_factory* find(tool::slice<char> name);
  // The names registered, in the order they were first added.
  static int registry_size();
  static tool::string registry_name(int index);

 private:
  tool::string _name;
};

}  // namespace html
