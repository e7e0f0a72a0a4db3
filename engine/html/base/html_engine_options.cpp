#include "engine/html/base/html_engine_options.h"

#include "engine/tool/tl_util.h"

namespace html {

namespace {

struct init_script_store {
  tool::mutex lock;
  tool::string text;
};

init_script_store& store() {
  static init_script_store* s = new init_script_store();
  return *s;
}

}  // namespace

engine_options& options() {
  static engine_options* o = new engine_options();
  return *o;
}

void set_init_script(const tool::string& text) {
  tool::mutex_guard guard(&store().lock);
  store().text = text;
}

tool::string init_script() {
  tool::mutex_guard guard(&store().lock);
  return store().text;
}

}  // namespace html
