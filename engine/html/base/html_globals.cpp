#include "engine/html/base/html_globals.h"

namespace html {

tool::string user_agent_text;
builtin_resource_loader builtin_resource_hook;

tool::atomic_counter node_id_counter(0);

int32_t new_node_id() {
  if (node_id_counter <= 0) node_id_counter = 1000;
  return -(++node_id_counter);
}

tool::mutex view_registry_lock;
tool::thread_slot<view> current_view_slot;

tool::ternary_tree<char, int, false> name_symbols;
tool::ternary_tree<char, int> span_class_vocabulary;

const gool::geom::size_t<int> scroll_indicator_size(7, 7);

const tool::string none_name("none");
const tool::ustring none_uname(u"none");

} // namespace html
