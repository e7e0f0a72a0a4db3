#include "host/dvapp_own_resources.h"

#include <string>
#include <vector>

#include "engine/tool/tl_endian.h"
#include "host/dvapp_assemble_exe.h"

namespace dravin {

namespace {

// One node of a version block: its key, its value (a text counts its
// UTF-16 units with the zero; bytes count themselves) and its children.
struct version_item {
  std::u16string key;
  bool text = false;
  tool::array<uint8_t> value;
  uint16_t value_length = 0;
  std::vector<version_item> children;
};

void align4(tool::array<uint8_t>& out) {
  while (out.size() % 4) out.push(uint8_t(0));
}

void write_item(const version_item& item, tool::array<uint8_t>& out) {
  const int at = out.size();
  tool::push_le16(out, 0);  // the length, once known
  tool::push_le16(out, item.value_length);
  tool::push_le16(out, item.text ? 1 : 0);
  for (char16_t c : item.key) tool::push_le16(out, uint16_t(c));
  tool::push_le16(out, 0);
  align4(out);
  out.push(item.value.head(), item.value.size());
  for (const version_item& child : item.children) {
    align4(out);
    write_item(child, out);
  }
  tool::put_le16(out.head() + at, uint16_t(out.size() - at));
}

version_item string_value(const char16_t* key, std::u16string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), u' ');
  version_item s;
  s.key = key;
  s.text = true;
  for (char16_t c : text) tool::push_le16(s.value, uint16_t(c));
  tool::push_le16(s.value, 0);
  s.value_length = uint16_t(text.size() + 1);
  return s;
}

// The four parts of a version number 1.0.0.1 as the fixed part holds them.
constexpr uint32_t version_high = 0x00010000, version_low = 0x00000001;

}  // namespace

tool::array<uint8_t> dvapp_version_block() {
  version_item root;
  root.key = u"VS_VERSION_INFO";
  // the fixed part: signature, layout version, file and product versions,
  // flags (none of the 0x3F set), OS (32-bit desktop), an application
  for (uint32_t v : {0xFEEF04BDu, 0x00010000u, version_high, version_low, version_high, version_low, 0x3Fu, 0u,
                     0x00040004u, 1u, 0u, 0u, 0u})
    tool::push_le32(root.value, v);
  root.value_length = uint16_t(root.value.size());

  version_item table;
  table.key = u"040004b0";
  table.text = true;
  table.children = {
      string_value(u"CompanyName", u"The Dravin developers", 65),
      string_value(u"FileDescription", u"dvapp, the host of Dravin applications", 42),
      string_value(u"LegalCopyright", u"Copyright the Dravin developers", 65),
      string_value(u"ProductName", u"Dravin", 65),
      string_value(u"ProductVersion", u"1.0.0.1", 13),
  };
  version_item strings;
  strings.key = u"StringFileInfo";
  strings.text = true;
  strings.children = {table};

  version_item translation;
  translation.key = u"Translation";
  tool::push_le16(translation.value, 0x0400);
  tool::push_le16(translation.value, 1200);
  translation.value_length = 4;
  version_item vars;
  vars.key = u"VarFileInfo";
  vars.text = true;
  vars.children = {translation};

  root.children = {strings, vars};
  tool::array<uint8_t> out;
  write_item(root, out);
  return out;
}

bool stamp_dvapp_resources(const tool::ustring& exe, tool::slice<uint8_t> ico) {
  resource_writer& writer = platform_resource_writer();
  if (!writer.begin(exe)) return false;
  const tool::array<uint8_t> group = icon_group_of(ico, writer);
  writer.put(RES_GROUP_ICON, DVAPP_ICON_GROUP_ID, group);
  writer.put(RES_VERSION, 1, dvapp_version_block());
  writer.commit();
  return true;
}

}  // namespace dravin
