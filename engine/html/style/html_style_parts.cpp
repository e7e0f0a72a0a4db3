#include "engine/html/style/html_style_parts.h"

#include <cstring>

#include "engine/html/css/html_css_values.h"

namespace html {

namespace {
uint32_t float_bits(float f) {
  uint32_t w;
  std::memcpy(&w, &f, sizeof w);
  return w;
}
}  // namespace

// --- flow -------------------------------------------------------------------------------------
bool flow_v::operator==(const flow_v& o) const {
  if (code._v != o.code._v) return false;
  if (params.ptr() == o.params.ptr()) return true;
  if (!params || !o.params) return false;
  return params->name == o.params->name && params->params.size() == o.params->params.size() && [&] {
    for (int i = 0; i < params->params.size(); ++i)
      if (!(params->params.key(i) == o.params->params.key(i)) ||
          !(params->params.value(i) == o.params->params.value(i)))
        return false;
    return true;
  }();
}

uint32_t flow_v::hash() const {
  uint32_t h = uint32_t(code._v);
  if (params) h = tool::hash_combine(h, params->params.size() + 1);
  return h;
}

// --- easing -----------------------------------------------------------------------------------
namespace ease {
bool ease_function::operator==(const ease_function& o) const {
  return fn == o.fn && reversed == o.reversed && parameters.x1 == o.parameters.x1 && parameters.y1 == o.parameters.y1 &&
         parameters.x2 == o.parameters.x2 && parameters.y2 == o.parameters.y2;
}

uint32_t ease_function::hash() const {
  uint32_t h = tool::hash_combine(identity_hash(reinterpret_cast<const void*>(fn)), reversed);
  for (float p : {parameters.x1, parameters.y1, parameters.x2, parameters.y2}) h = tool::hash_combine(h, float_bits(p));
  return h;
}
}  // namespace ease

// --- transitions ------------------------------------------------------------------------------
bool transition_item::operator==(const transition_item& o) const {
  return property == o.property && timing == o.timing && duration == o.duration && delay == o.delay &&
         out_timing == o.out_timing && out_duration == o.out_duration && out_delay == o.out_delay;
}

uint32_t transition_item::hash() const {
  uint32_t h = tool::hash_combine(uint32_t(property), timing.hash());
  h = tool::hash_combine(tool::hash_combine(h, duration), delay);
  h = tool::hash_combine(h, out_timing.hash());
  return tool::hash_combine(tool::hash_combine(h, uint32_t(out_duration)), uint32_t(out_delay));
}

transition_def* transition_def::none_instance() {
  static transition_def* const shared = [] {
    transition_def* t = new transition_def;
    t->add_ref();
    return t;
  }();
  return shared;
}

// --- transforms -------------------------------------------------------------------------------
tool::handle<transforms> transforms::clone() const {
  tool::handle<transforms> c = new transforms;
  for (const tool::handle<transform_t>& step : items) c->items.push(step ? step->clone() : tool::handle<transform_t>());
  return c;
}

tool::handle<transforms> transforms::neutral() const {
  tool::handle<transforms> out = new transforms;
  for (const tool::handle<transform_t>& t : items) out->items.push(t ? t->neutral() : nullptr);
  return out;
}

bool transforms::compatible(const transforms& o) const {
  if (items.size() != o.items.size()) return false;
  for (int i = 0; i < items.size(); ++i)
    if (!items[i] || !o.items[i] || items[i]->kind() != o.items[i]->kind()) return false;
  return true;
}

bool transforms::operator==(const transforms& o) const {
  if (items.size() != o.items.size()) return false;
  for (int i = 0; i < items.size(); ++i) {
    const transform_t* a = items[i].ptr();
    const transform_t* b = o.items[i].ptr();
    if (a == b) continue;
    if (!a || !b || !a->equal(*b)) return false;
  }
  return true;
}

uint32_t transforms::hash() const {
  uint32_t h = uint32_t(items.size());
  for (int i = items.size() - 1; i >= 0; --i) h = tool::hash_combine(h, items[i] ? items[i]->hash() : 0);
  return h;
}

tool::value& transforms::to_value(tool::value& out) const {
  out = tool::value::make_array(0);
  for (const tool::handle<transform_t>& step : items) {
    tool::value one;
    if (step) step->to_value(one);
    out.push(one);
  }
  return out;
}

// --- filters ------------------------------------------------------------------------------------
namespace {

// drop-shadow(): two to four lengths (the integer 0 counts as one) and at
// most one colour, as separate parameters.
bool drop_shadow_arguments(const tool::function_value& f) {
  int lengths = 0, colors = 0;
  for (int i = 0; i < f.params.size(); ++i) {
    const tool::value& a = f.params.value(i);
    if (is_length_value(a) || (a.is_int() && a.get_int() == 0))
      ++lengths;
    else if (a.is_color())
      ++colors;
    else
      return false;
  }
  return lengths >= 2 && lengths <= 4 && colors <= 1;
}

bool is_filter_function(const tool::value& v) {
  static const char16_t* const numeric[] = {u"brightness", u"contrast", u"grayscale",
                                            u"opacity",    u"saturate", u"sepia"};
  if (call_with_function_argument(v, u"blur", is_length_value)) return true;
  for (const char16_t* n : numeric)
    if (call_with_function_argument(v, n, is_number_or_percent)) return true;
  if (call_with_function_argument(v, u"hue-rotate", is_angle_value)) return true;
  if (v.is_function_call(tool::make_slice(u"invert"))) return true;
  if (v.is_function_call(tool::make_slice(u"drop-shadow"))) return drop_shadow_arguments(*v.get_function());
  return false;
}

}  // namespace

bool parse_filter_list(tool::handle<filter_list>& h, tool::slice<tool::value> items) {
  for (const tool::value& v : items) {
    if (is_none_value(v)) {
      filter_list::reset_list(h);
      return true;
    }
    if (!v.is_function() || !is_filter_function(v)) return false;
  }
  if (tool::handle<filter_list> list = filter_list_from_values(items)) h = list;
  return true;
}

tool::handle<filter_list> filter_list_from_values(tool::slice<tool::value> items) {
  if (!items.length) return nullptr;
  tool::handle<filter_list> list = new filter_list;
  for (const tool::value& v : items) list->items.push(v);
  return list;
}

bool filter_list::operator==(const filter_list& o) const {
  if (items.size() != o.items.size()) return false;
  for (int i = 0; i < items.size(); ++i)
    if (!(items[i] == o.items[i])) return false;
  return true;
}

uint32_t filter_list::hash() const {
  uint32_t h = uint32_t(items.size());
  for (const tool::value& v : items) h = tool::hash_combine(h, v.hash());
  return h;
}

bool image_transformation::operator==(const image_transformation& o) const {
  if (word != o.word) return false;
  if (filter.ptr() == o.filter.ptr()) return true;
  return filter && o.filter && filter->equal(*o.filter);
}

// --- handler lists ---------------------------------------------------------------------------
const handler_list::item* handler_list_v::find(const tool::string& name, int& index) const {
  index = -1;
  if (!items) return nullptr;
  for (int i = 0; i < items->items.size(); ++i)
    if (items->items[i].name == name) {
      index = i;
      return &items->items[i];
    }
  return nullptr;
}

void handler_list_v::set(const handler_list::item& it) {
  int index = -1;
  const handler_list::item* found = find(it.name, index);
  if (found && found->params == it.params) return;
  // A list this value did not make, or one another record holds since the
  // record was copied, is copied before it changes.
  if (!owned || !items || int32_t(items->_ref_cntr) > 1) {
    owned = 1;
    items = items ? new handler_list(*items) : new handler_list;
  }
  if (found)
    items->items[index] = it;
  else
    items->items.push(it);
}

}  // namespace html
