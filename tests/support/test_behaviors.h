// Test support: behaviors of names a test makes up, registered in the
// behavior registry through its own entry point (html::ctl_factory::add),
// so that elements get them by name exactly as they get the engine's.
//
// A scope registers one factory per name, each making its behavior through
// `make` (called with the name; null makes none). The registry cannot
// forget a name, so when the scope ends each name gets a factory that makes
// nothing, which elements treat as a name without a factory: nothing a
// scope captured is reached after it ends. A name registered again takes
// the newer factory (the registry releases the older one).
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/dom/html_behavior.h"

namespace dravin_test {

using behavior_maker = std::function<html::ctl*(const std::string& name)>;

class test_behaviors {
 public:
  test_behaviors(std::initializer_list<const char*> names, behavior_maker make) {
    for (const char* n : names) {
      _names.push_back(n);
      html::ctl_factory::add(new factory(n, make));
    }
  }
  ~test_behaviors() {
    for (const std::string& n : _names) html::ctl_factory::add(new factory(n.c_str(), nullptr));
  }
  test_behaviors(const test_behaviors&) = delete;
  test_behaviors& operator=(const test_behaviors&) = delete;

 private:
  class factory : public html::ctl_factory {
   public:
    factory(const char* name, behavior_maker make) : ctl_factory(name), _make(std::move(make)) {}
    html::ctl* create(html::element*) override { return _make ? _make(std::string(name().c_str())) : nullptr; }

   private:
    behavior_maker _make;
  };
  std::vector<std::string> _names;
};

}  // namespace dravin_test
