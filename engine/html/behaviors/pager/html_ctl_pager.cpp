#include "engine/html/behaviors/pager/html_ctl_pager.h"

#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_value.h"

namespace html {

namespace {
constexpr unit_type in = unit_type::in;
constexpr unit_type mm = unit_type::mm;

paper_size sheet(const char* name, double w, double h, unit_type unit) {
  return paper_size{tool::make_slice(name), length_v(w, unit), length_v(h, unit)};
}

// One side of a written sheet size: a number with a unit of measure
// ("210mm", "8.5in"); bare numbers, percentages, shares, keywords and
// anything else give the undefined length.
length_v sheet_side(tool::slice<char> text) {
  const tool::ustring wide(text);
  tool::slice<char16_t> rest = wide.chars();
  length_v l;
  l.parse_prefix(rest);
  if (rest.length) return length_v();
  switch (l.unit) {
    case unit_type::undefined:
    case unit_type::pr:
    case unit_type::sp:
    case unit_type::size_step:
    case unit_type::keyword:
    case unit_type::number:
    case unit_type::expression:
    case unit_type::pr_width:
    case unit_type::pr_height: return length_v();
    default: return l;
  }
}
}  // namespace

// Some rows look odd and are kept as they are: "ledger", "envelope-b6",
// "envelope-c3" and "fanfold-us" are wider than high, "b5" is as high as
// "b4", and "envelope-c3" is 324 by 258 mm.
const paper_size paper_sizes[paper_size_count] = {
    sheet("letter", 8.5, 11, in),
    sheet("legal", 8.5, 14, in),
    sheet("c-sheet", 17, 22, in),
    sheet("d-sheet", 22, 34, in),
    sheet("e-sheet", 34, 44, in),
    sheet("tabloid", 11, 17, in),
    sheet("ledger", 17, 11, in),
    sheet("statement", 5.5, 8.5, in),
    sheet("executive", 7.25, 10.5, in),
    sheet("a3", 297, 420, mm),
    sheet("a4", 210, 297, mm),
    sheet("a5", 148, 210, mm),
    sheet("b4", 250, 354, mm),
    sheet("b5", 182, 354, mm),
    sheet("folio", 8.5, 13, in),
    sheet("quarto", 215, 275, mm),
    sheet("10x14", 10, 14, in),
    sheet("10x17", 10, 17, in),
    sheet("note", 8.5, 11, in),
    sheet("envelope-9", 3.875, 8.875, in),
    sheet("envelope-10", 4.125, 9.5, in),
    sheet("envelope-11", 4.5, 10.375, in),
    sheet("envelope-12", 4.75, 11, in),
    sheet("envelope-14", 5, 11.5, in),
    sheet("envelope-dl", 110, 220, mm),
    sheet("envelope-c5", 162, 229, mm),
    sheet("envelope-c3", 324, 258, mm),
    sheet("envelope-c4", 229, 324, mm),
    sheet("envelope-c6", 114, 162, mm),
    sheet("envelope-c65", 114, 229, mm),
    sheet("envelope-b4", 250, 353, mm),
    sheet("envelope-b5", 176, 250, mm),
    sheet("envelope-b6", 176, 125, mm),
    sheet("envelope-italy", 110, 230, mm),
    sheet("envelope-monarch", 3.875, 7.5, in),
    sheet("envelope-personal", 3.625, 6.5, in),
    sheet("fanfold-us", 14.875, 11, in),
    sheet("fanfold-std-german", 8.5, 12, in),
    sheet("fanfold-lgl-german", 8.5, 13, in),
};

bool paper_size_by_name(tool::slice<char16_t> name, length_v& width, length_v& height) {
  tool::string lower(name);
  lower.to_lower();
  for (const paper_size& p : paper_sizes) {
    if (p.name == lower.chars()) {
      width = p.width;
      height = p.height;
      return true;
    }
  }
  tool::slice<char> parts[3];
  uint32_t count = 0;
  tool::tokenizer<char> tokens(lower.chars(), tool::make_slice(" ,"));
  for (tool::slice<char> t; tokens.next(t);) {
    if (!t.length) continue;
    if (count == 3) break;
    parts[count++] = t;
  }
  if (count != 2) return false;
  const length_v w = sheet_side(parts[0]);
  const length_v h = sheet_side(parts[1]);
  if (!w.is_defined() || !h.is_defined()) return false;
  width = w;
  height = h;
  return true;
}

}  // namespace html
