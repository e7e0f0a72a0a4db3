#include "tools/reftest/rt_lift.h"

#include "tools/reftest/rt_text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "tools/reftest/rt_markup.h"
#include "tools/reftest/rt_sheet.h"
#include "tools/reftest/rt_sheet_lifts.h"

namespace reftest {

namespace {

bool space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

bool ident_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& i : items) out += (out.empty() ? "" : " ") + i;
  return out;
}

// Replacements of [start, end) ranges of a text, applied from the last.
struct edits {
  struct edit {
    size_t start, end;
    std::string with;
  };
  std::vector<edit> list;
  void add(size_t start, size_t end, std::string with) { list.push_back(edit{start, end, std::move(with)}); }
  std::string apply(std::string text) {
    std::stable_sort(list.begin(), list.end(), [](const edit& a, const edit& b) { return a.start > b.start; });
    for (const edit& e : list) text.replace(e.start, e.end - e.start, e.with);
    return text;
  }
};

// Calls `each(start, end)` with the range of every style element's text,
// in order; a false answer stops the walk.
template <typename Fn> void each_style_text(const std::string& markup, Fn each) {
  size_t style_start = std::string::npos;
  each_tag(markup, [&](const markup_tag& t) {
    if (t.name != "style") return true;
    if (!t.closing) {
      style_start = t.end;
      return true;
    }
    const size_t start = style_start;
    style_start = std::string::npos;
    return start == std::string::npos || each(start, t.start);
  });
}

// The character references a handler's code may hold, decoded.
std::string decoded(const std::string& s) {
  static const struct {
    const char* name;
    const char* text;
  } named[] = {{"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}};
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      out += s[i];
      continue;
    }
    const size_t semi = s.find(';', i);
    if (semi == std::string::npos || semi - i > 10) {
      out += s[i];
      continue;
    }
    const std::string ref = s.substr(i + 1, semi - i - 1);
    bool done = false;
    if (ref.size() > 1 && ref[0] == '#') {
      const long code = ref[1] == 'x' || ref[1] == 'X' ? std::strtol(ref.c_str() + 2, nullptr, 16)
                                                       : std::strtol(ref.c_str() + 1, nullptr, 10);
      if (code > 0 && code < 0x80) {
        out += char(code);
        done = true;
      }
    }
    for (const auto& n : named)
      if (ref == n.name) {
        out += n.text;
        done = true;
      }
    if (done)
      i = semi;
    else
      out += s[i];
  }
  return out;
}

// ---- background-drawn-once ------------------------------------------------------------------

// True when the value names a repeat (or inherits the whole shorthand).
bool names_repeat(const std::string& value) {
  static const char* const words[] = {"no-repeat", "repeat-x", "repeat-y", "repeat", "space", "round", "inherit"};
  const std::string v = lower_case(value);
  for (const char* w : words)
    for (size_t at = v.find(w); at != std::string::npos; at = v.find(w, at + 1)) {
      const size_t end = at + std::strlen(w);
      if ((at == 0 || !ident_char(v[at - 1])) && (end >= v.size() || !ident_char(v[end]))) return true;
    }
  return false;
}

// `repeat` after the value of every background shorthand that names none
// (before its !important).
std::string tiled(const std::string& css, bool) {
  const std::string low = lower_case(css);
  edits e;
  for (size_t at = low.find("background"); at != std::string::npos; at = low.find("background", at + 1)) {
    if (at > 0 && ident_char(low[at - 1])) continue;
    size_t i = at + 10;
    while (i < low.size() && space(low[i])) ++i;
    if (i >= low.size() || low[i] != ':') continue;
    const size_t value_start = ++i;
    while (i < low.size() && low[i] != ';' && low[i] != '}' && low[i] != '"' && low[i] != '<') {
      if (low.compare(i, 4, "url(") == 0) {
        const size_t close = low.find(')', i);
        i = close == std::string::npos ? low.size() : close + 1;
      } else {
        ++i;
      }
    }
    const std::string value = css.substr(value_start, i - value_start);
    if (names_repeat(value)) continue;
    size_t end = i;
    while (end > value_start && space(css[end - 1])) --end;
    // before its "!important", which may be written "! important"
    const std::string body = lower_case(css.substr(value_start, end - value_start));
    const size_t bang = body.rfind('!');
    if (bang != std::string::npos && trimmed(body.substr(bang + 1)) == "important") {
      end = value_start + bang;
      while (end > value_start && space(css[end - 1])) --end;
    }
    if (end == value_start) continue;
    e.add(end, end, " repeat");
  }
  return e.apply(css);
}

// ---- root-font-size -----------------------------------------------------------------------

// The root's own em and percentage font sizes, which derive from the initial
// size, in pixels of a 16-pixel one.
std::string root_sizes_in_pixels(const std::string& css, bool list) {
  return rewrite_declarations(
      css, list, [](const css_declaration& d, const std::vector<css_declaration>&) -> std::optional<std::string> {
        const std::string sel = lower_case(d.selector);
        if ((sel != "html" && sel != ":root") || (d.name != "font-size" && d.name != "font")) return std::nullopt;
        std::vector<std::string> items = value_items(d.value);
        bool changed = false;
        for (std::string& item : items) {
          // the size, and in the shorthand the size before its "/line-height"
          const size_t slash = item.find('/');
          const std::string size = item.substr(0, slash);
          const std::string low = lower_case(size);
          double factor = 0;
          size_t unit = 0;
          if (ends_with(low, "em") && !ends_with(low, "rem")) {
            factor = 16;
            unit = 2;
          } else if (ends_with(low, "%")) {
            factor = 0.16;
            unit = 1;
          }
          if (!factor) continue;
          char* end = nullptr;
          const std::string number = size.substr(0, size.size() - unit);
          const double v = std::strtod(number.c_str(), &end);
          if (number.empty() || end != number.c_str() + number.size()) continue;
          char px[32];
          std::snprintf(px, sizeof px, "%gpx", v * factor);
          item = px + (slash == std::string::npos ? std::string() : item.substr(slash));
          changed = true;
        }
        if (!changed) return std::nullopt;
        return declaration_text(d.name, joined(items), d.important);
      });
}

// ---- handler-attributes ---------------------------------------------------------------------

// The events of a body (or frameset) attribute that are the window's, which
// the document hears in the engine.
bool window_event(const std::string& event) {
  static const char* const names[] = {"load",    "unload",   "beforeunload", "resize",   "scroll",  "hashchange",
                                      "message", "pageshow", "pagehide",     "popstate", "storage", "error",
                                      "focus",   "blur",     "online",       "offline"};
  for (const char* n : names)
    if (event == n) return true;
  return false;
}

// Every on... attribute becomes a listener that a script at the end of the
// page's body adds: the body's window events to the document, any other to
// the element (marked by an attribute of the lift's own to be found by).
std::string handlers_as_listeners(const std::string& markup) {
  edits e;
  std::string script;
  size_t body_end = std::string::npos;
  int marked = 0;
  each_tag(markup, [&](const markup_tag& t) {
    if (t.closing) {
      if (t.name == "body" && body_end == std::string::npos) body_end = t.start;
      return true;
    }
    std::string target;
    for (const markup_attribute& a : t.attributes) {
      if (a.name.size() < 3 || a.name.compare(0, 2, "on") != 0) continue;
      const std::string event = a.name.substr(2);
      size_t from = a.start;
      while (from > t.name_end && space(markup[from - 1])) --from;
      e.add(from, a.end, std::string());
      if (target.empty()) {
        if ((t.name == "body" || t.name == "frameset") && window_event(event)) {
          target = "document";
        } else {
          const std::string mark = std::to_string(++marked);
          e.add(t.name_end, t.name_end, " data-lifted-handler=\"" + mark + "\"");
          target = "document.querySelector('[data-lifted-handler=\"" + mark + "\"]')";
        }
      }
      script += target + ".addEventListener(\"" + event + "\", function(event) {\n" + decoded(a.value) + "\n});\n";
    }
    return true;
  });
  if (script.empty()) return markup;
  const size_t at = body_end == std::string::npos ? markup.size() : body_end;
  e.add(at, at, "<script>\n" + script + "</script>");
  return e.apply(markup);
}

// ---- scripts at the end of the body ----------------------------------------------------------

// The markup with `script` at the end of its body (or of the page), where
// every box it reads is parsed.
std::string with_body_end_script(const std::string& markup, const char* script) {
  size_t body_end = std::string::npos;
  each_tag(markup, [&](const markup_tag& t) {
    if (t.closing && t.name == "body" && body_end == std::string::npos) body_end = t.start;
    return true;
  });
  std::string out = markup;
  out.insert(body_end == std::string::npos ? out.size() : body_end, script);
  return out;
}

// ---- background-border-box ---------------------------------------------------------------

// The engine places a background image against the box its clip names, so
// the lift clips backgrounds to the padding box, where CSS places images.
// That clip takes a background colour out from under a transparent border
// too, where CSS paints it: only a page that can show an image (one whose
// text names an address, or that links or imports a sheet) takes the rule.
std::string images_placed_in_padding_box(const std::string& markup) {
  const std::string low = lower_case(markup);
  const bool images = low.find("url(") != std::string::npos || low.find("stylesheet") != std::string::npos ||
                      low.find("@import") != std::string::npos;
  return images ? with_first_rule(markup, "*{background-clip:padding-box}") : markup;
}

// ---- root-containing-block ---------------------------------------------------------------

// The script that places the boxes without a positioned ancestor against
// the view's rectangle: the engine places them against the root's padding
// box, which stands inside the root's top and left borders and is as large
// as the view, so a length offset loses the root's border on the top and
// left sides and gains it on the bottom and right ones. The offsets are read
// from the element's style, which answers a side the page leaves auto with
// no length: a computed style measures every side on the layout, so an auto
// side would be given a length and the box taken off its static position.
const char* const view_placed_boxes = R"(<script>
document.addEventListener("load", function () {
  var root = document.documentElement;
  var px = function (style, name) { var v = parseFloat(String(style[name])); return isNaN(v) ? 0 : v; };
  var rs = getComputedStyle(root);
  // a side without a style draws no border, whatever width it is given
  var edge = function (side) {
    return /^(none|hidden|undefined|)$/.test(String(rs["border" + side + "Style"])) ? 0 : px(rs, "border" + side + "Width");
  };
  var top = edge("Top"), left = edge("Left");
  if (!top && !left) return;
  var shift = { top: -top, bottom: top, left: -left, right: left };
  var boxes = document.querySelectorAll("body *");
  for (var i = 0; i < boxes.length; ++i) {
    var e = boxes[i], s = getComputedStyle(e), position = String(s.position);
    if (position !== "absolute" && position !== "fixed") continue;
    var held = false;
    for (var p = e.parentElement; p && !held && position === "absolute"; p = p.parentElement)
      held = /^(absolute|fixed|relative|sticky)$/.test(String(getComputedStyle(p).position));
    if (held) continue;
    var given = e.style;
    for (var side in shift) {
      var v = String(given.getPropertyValue(side));
      if (!/^-?[0-9.]+(px|dip)$/.test(v)) continue;
      e.style.setProperty(side, (parseFloat(v) + shift[side]) + "px", true);
    }
  }
});
</script>)";

// True when a style element of the page gives the root a border (a rule
// for html or :root with a border declaration).
bool root_bordered(const std::string& markup) {
  bool bordered = false;
  each_style_text(markup, [&](size_t start, size_t end) {
    rewrite_declarations(markup.substr(start, end - start), false,
                         [&](const css_declaration& d, const std::vector<css_declaration>&) {
                           bool root = false;
                           for (const std::string& one : split(lower_case(d.selector), ','))
                             root = root || trimmed(one) == "html" || trimmed(one) == ":root";
                           bordered = bordered || (root && d.name.compare(0, 6, "border") == 0);
                           return std::optional<std::string>();
                         });
    return !bordered;
  });
  return bordered;
}

// The script goes at the end of the page's body (or the page), where every
// box it places is parsed, and only into a page whose style elements give
// the root a border (a linked sheet's is not seen): the engine's early reading
// of styles is no part of what other pages are painted with.
std::string boxes_placed_in_view(const std::string& markup) {
  return root_bordered(markup) ? with_body_end_script(markup, view_placed_boxes) : markup;
}

// True when a declaration of the page's style elements or style attributes
// answers `wanted` (a linked sheet's are not seen).
bool page_declares(const std::string& markup, const std::function<bool(const css_declaration&)>& wanted) {
  bool found = false;
  const declaration_rewrite look = [&](const css_declaration& d, const std::vector<css_declaration>&) {
    found = found || wanted(d);
    return std::optional<std::string>();
  };
  each_style_text(markup, [&](size_t start, size_t end) {
    rewrite_declarations(markup.substr(start, end - start), false, look);
    return !found;
  });
  if (found) return true;
  each_tag(markup, [&](const markup_tag& t) {
    if (const markup_attribute* a = t.closing ? nullptr : t.attribute("style"))
      rewrite_declarations(a->value, true, look);
    return !found;
  });
  return found;
}

bool is_percentage(const std::string& value) {
  for (const std::string& item : value_items(value))
    if (!item.empty() && item.back() == '%') return true;
  return false;
}

// ---- overflow-stacks ----------------------------------------------------------------------

// The script that takes each box placed absolutely (or fixed) against a
// block outside the boxes that clip their overflow around it out of the
// outermost of them, to stand just before it: its containing block stays
// the same, and the engine no longer clips it to a box CSS does not.
const char* const positioned_out_of_clips = R"(<script>
document.addEventListener("load", function () {
  var clips = function (s) {
    return [s.overflow, s.overflowX, s.overflowY].some(function (o) { return /^(hidden|scroll|auto)$/.test(String(o)); });
  };
  var moves = [], boxes = document.querySelectorAll("body *");
  for (var i = 0; i < boxes.length; ++i) {
    var e = boxes[i], position = String(getComputedStyle(e).position);
    if (position !== "absolute" && position !== "fixed") continue;
    var outer = null;
    for (var p = e.parentElement; p && p !== document.body; p = p.parentElement) {
      var s = getComputedStyle(p);
      if (position === "absolute" && /^(absolute|fixed|relative|sticky)$/.test(String(s.position))) break;
      if (clips(s)) outer = p;
    }
    if (outer) moves.push([e, outer]);
  }
  for (var m = 0; m < moves.length; ++m) moves[m][1].parentNode.insertBefore(moves[m][0], moves[m][1]);
});
</script>)";

// Only a page whose style clips an overflow and places a box absolutely
// takes the script.
std::string positioned_boxes_unclipped(const std::string& markup) {
  bool clips = false, placed = false;
  page_declares(markup, [&](const css_declaration& d) {
    const std::string v = lower_case(d.value);
    if (d.name.compare(0, 8, "overflow") == 0 && (v == "hidden" || v == "scroll" || v == "auto")) clips = true;
    if (d.name == "position" && (v == "absolute" || v == "fixed")) placed = true;
    return clips && placed;
  });
  return clips && placed ? with_body_end_script(markup, positioned_out_of_clips) : markup;
}

// ---- vertical-edge-percent and relative-percent -------------------------------------------

// The script that writes each percentage of a vertical margin or padding
// as the pixels CSS takes it to, of the containing block's width (a
// positioned box's: its positioned ancestor's padding box, or the view's;
// any other's: its parent's content box, which the engine's clientWidth measures).
// Every value is read before any is written, so that a child that inherits
// its parent's percentage takes it of its own containing block.
const char* const vertical_edges_in_pixels = R"(<script>
document.addEventListener("load", function () {
  var px = function (s, name) { var v = parseFloat(String(s[name])); return isNaN(v) ? 0 : v; };
  var block_width = function (e) {
    var position = String(getComputedStyle(e).position);
    if (position === "absolute" || position === "fixed") {
      for (var p = e.parentElement; p && position === "absolute"; p = p.parentElement)
        if (/^(absolute|fixed|relative|sticky)$/.test(String(getComputedStyle(p).position))) {
          var cs = getComputedStyle(p);
          return p.clientWidth + px(cs, "paddingLeft") + px(cs, "paddingRight");
        }
      return document.documentElement.clientWidth;
    }
    return e.parentElement.clientWidth;
  };
  var sides = ["margin-top", "margin-bottom", "padding-top", "padding-bottom"], writes = [];
  var boxes = document.querySelectorAll("body, body *");
  for (var i = 0; i < boxes.length; ++i)
    for (var k = 0; k < sides.length; ++k) {
      var v = String(boxes[i].style.getPropertyValue(sides[k]));
      if (/^-?[0-9.]+%$/.test(v)) writes.push([boxes[i], sides[k], parseFloat(v) * block_width(boxes[i]) / 100]);
    }
  for (var w = 0; w < writes.length; ++w) writes[w][0].style.setProperty(writes[w][1], writes[w][2] + "px", true);
});
</script>)";

std::string vertical_edge_percents_in_pixels(const std::string& markup) {
  const bool percent = page_declares(markup, [](const css_declaration& d) {
    const bool edge = d.name == "margin" || d.name == "padding" || d.name == "margin-top" ||
                      d.name == "margin-bottom" || d.name == "padding-top" || d.name == "padding-bottom";
    return edge && is_percentage(d.value);
  });
  return percent ? with_body_end_script(markup, vertical_edges_in_pixels) : markup;
}

// The script that writes each percentage offset of a relatively positioned
// box as the pixels CSS takes it to: left and right of the parent's content
// width, top and bottom of its content height when its style gives it one
// (else the offset is auto). Every value is read before any is written.
const char* const relative_offsets_in_pixels = R"(<script>
document.addEventListener("load", function () {
  var writes = [], boxes = document.querySelectorAll("body *");
  for (var i = 0; i < boxes.length; ++i) {
    var e = boxes[i];
    if (String(getComputedStyle(e).position) !== "relative") continue;
    var parent = e.parentElement, across = parent.clientWidth, down = parent.clientHeight;
    var given = !/^(auto|none|undefined|)$/.test(String(parent.style.getPropertyValue("height")));
    var sides = { left: across, right: across, top: given ? down : null, bottom: given ? down : null };
    for (var side in sides) {
      var v = String(e.style.getPropertyValue(side));
      if (!/^-?[0-9.]+%$/.test(v)) continue;
      writes.push([e, side, sides[side] === null ? "auto" : (parseFloat(v) * sides[side] / 100) + "px"]);
    }
  }
  for (var w = 0; w < writes.length; ++w) writes[w][0].style.setProperty(writes[w][1], writes[w][2], true);
});
</script>)";

std::string relative_percents_in_pixels(const std::string& markup) {
  const bool percent = page_declares(markup, [](const css_declaration& d) {
    return (d.name == "left" || d.name == "right" || d.name == "top" || d.name == "bottom") && is_percentage(d.value);
  });
  return percent ? with_body_end_script(markup, relative_offsets_in_pixels) : markup;
}

// ---- line-height-share-inherited -----------------------------------------------------------

// The script that writes a percentage line height, on the element that
// declares it (whose parent's differs), as the pixels of its own font size
// CSS computes it to, which its children then inherit. Every value is read
// before any is written.
const char* const line_height_shares_in_pixels = R"(<script>
document.addEventListener("load", function () {
  var writes = [], boxes = document.querySelectorAll("body, body *");
  for (var i = 0; i < boxes.length; ++i) {
    var e = boxes[i], v = String(e.style.getPropertyValue("line-height"));
    if (!/^[0-9.]+%$/.test(v) || String(e.parentElement.style.getPropertyValue("line-height")) === v) continue;
    var size = parseFloat(String(getComputedStyle(e).fontSize));
    if (!isNaN(size)) writes.push([e, parseFloat(v) * size / 100]);
  }
  for (var w = 0; w < writes.length; ++w) writes[w][0].style.setProperty("line-height", writes[w][1] + "px", true);
});
</script>)";

std::string line_height_shares_as_lengths(const std::string& markup) {
  const bool percent = page_declares(markup, [](const css_declaration& d) {
    if (d.name == "line-height") return is_percentage(d.value);
    if (d.name != "font") return false;
    const size_t slash = d.value.find('/');
    if (slash == std::string::npos) return false;
    const std::vector<std::string> after = value_items(d.value.substr(slash + 1));
    return !after.empty() && is_percentage(after.front());
  });
  return percent ? with_body_end_script(markup, line_height_shares_in_pixels) : markup;
}

// ---- background-inherit-colour -------------------------------------------------------------

// The text as a script's string literal, between double quotes.
std::string script_string(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n' || c == '\r') {
      out += ' ';
      continue;
    }
    out += c;
  }
  return out + "\"";
}

// The layer parts of the background that `inherit` takes in CSS; the
// engine's shorthand takes only the colour, and a part of its own takes no
// inherit at all.
const char* const background_layer_parts[] = {"background-image", "background-repeat", "background-position",
                                              "background-attachment"};

// The script that gives each element that a rule of the page's style
// elements gives a background part as inherit (the shorthand: every layer
// part) its parent's value of each such part, as CSS inherits it. Parents
// are written before their children, as the elements come in document
// order, so that a chain of inherits reaches down.
const char* const inherited_layers_script = R"(
var position_sides = ["background-position-left", "background-position-top", "background-position-right",
                      "background-position-bottom"];
document.addEventListener("load", function () {
  for (var r = 0; r < inherited_layers.length; ++r) {
    var found = [];
    try { found = document.querySelectorAll(inherited_layers[r][0]); } catch (error) { continue; }
    for (var i = 0; i < found.length; ++i) {
      var parent = found[i].parentElement;
      for (var k = 1; parent && k < inherited_layers[r].length; ++k) {
        // the engine reads a position back by its sides only: the
        // shorthand's own value is empty
        var names = inherited_layers[r][k] === "background-position" ? position_sides : [inherited_layers[r][k]];
        for (var n = 0; n < names.length; ++n) {
          var v = String(parent.style.getPropertyValue(names[n]));
          if (v && v !== "undefined") found[i].style.setProperty(names[n], v, true);
        }
      }
    }
  }
});
</script>)";

std::string background_layers_inherited(const std::string& markup) {
  std::string rules;
  each_style_text(markup, [&](size_t start, size_t end) {
    rewrite_declarations(markup.substr(start, end - start), false,
                         [&](const css_declaration& d, const std::vector<css_declaration>&) {
                           if (lower_case(d.value) != "inherit" || d.selector.empty())
                             return std::optional<std::string>();
                           std::string parts;
                           for (const char* part : background_layer_parts)
                             if (d.name == "background" || d.name == part) parts += ", \"" + std::string(part) + "\"";
                           if (!parts.empty()) rules += "  [" + script_string(d.selector) + parts + "],\n";
                           return std::optional<std::string>();
                         });
    return true;
  });
  if (rules.empty()) return markup;
  const std::string script = "<script>\nvar inherited_layers = [\n" + rules + "];" + inherited_layers_script;
  return with_body_end_script(markup, script.c_str());
}

// ---- relative-formatting-root ------------------------------------------------------------

// The script that writes a relatively positioned box that holds a float as
// a box in the flow, where position moves and stacks nothing of it: no
// offset, no z-index and no positioned box inside, whose containing block it
// would be. CSS lays such a box out as the same box in the flow, which
// makes no formatting context, so its floats may stand out of it; the
// engine's relatively positioned box encloses them. Every box is read
// before any is written.
const char* const unmoved_relatives_in_flow = R"(<script>
document.addEventListener("load", function () {
  var relatives = [], holds_float = [], holds_placed = [], boxes = document.querySelectorAll("body *");
  for (var i = 0; i < boxes.length; ++i) {
    var s = getComputedStyle(boxes[i]), position = String(s.position);
    // the engine's float reads as a number (1 left, 2 right), none as undefined
    var floated = !/^(none|undefined|0|)$/.test(String(s.float));
    var placed = /^(absolute|fixed|relative|sticky)$/.test(position);
    if (position === "relative") relatives.push(boxes[i]);
    for (var p = boxes[i].parentElement; p && (floated || placed); p = p.parentElement) {
      if (floated) holds_float.push(p);
      if (placed) holds_placed.push(p);
    }
  }
  // the style's own offsets (the computed ones are measured where the box stands in the flow)
  var unmoved = function (e) {
    if (!/^(auto|undefined|)$/.test(String(e.style.getPropertyValue("z-index")))) return false;
    var sides = ["top", "right", "bottom", "left"];
    for (var k = 0; k < sides.length; ++k)
      if (!/^(auto|undefined|0|0px|0%|)$/.test(String(e.style.getPropertyValue(sides[k])))) return false;
    return true;
  };
  var writes = [];
  for (var r = 0; r < relatives.length; ++r) {
    var e = relatives[r];
    if (holds_float.indexOf(e) >= 0 && holds_placed.indexOf(e) < 0 && unmoved(e)) writes.push(e);
  }
  for (var w = 0; w < writes.length; ++w) writes[w].style.setProperty("position", "static", true);
});
</script>)";

std::string unmoved_relatives_as_flow(const std::string& markup) {
  bool relative = false, floated = false;
  page_declares(markup, [&](const css_declaration& d) {
    const std::string v = lower_case(d.value);
    if (d.name == "position" && v == "relative") relative = true;
    if (d.name == "float" && (v == "left" || v == "right")) floated = true;
    return relative && floated;
  });
  return relative && floated ? with_body_end_script(markup, unmoved_relatives_in_flow) : markup;
}

// ---- float-bottom-row --------------------------------------------------------------------

// The script that ends each float's margin box a row higher, so that the
// engine's closed vertical range of it, which takes in its bottom row, is
// the range CSS gives it: a line or a float at its bottom edge then stands
// there, not a row lower. It writes the margins as the
// page is parsed, before the first layout, which places the floats with
// them. What CSS sizes to take its floats in keeps its height: once the page
// has loaded, each box that makes a formatting context in CSS (a float, an
// inline block, a cell, a box placed absolutely, one that clips its
// overflow) and whose content ends at a float's margin bottom is given its
// height and the row as its least height. A float whose margin is written
// neither in pixels nor in ems is left as it is, and so is every float of a page where
// a box in the flow clears floats or keeps off them by making its own
// formatting context (a table, a box that clips its overflow): the engine
// stands such a box at the float's exact bottom edge, which a shorter
// margin would raise. A float that clears is placed as every float is, a
// row below the floats it clears, which the shorter margins undo.
const char* const float_rows_closed = R"(<script>
(function () {
  var px = function (v) { v = parseFloat(String(v)); return isNaN(v) ? 0 : v; };
  // the engine's float reads as a number (1 left, 2 right), none as undefined
  var floated = function (s) {
    return !/^(none|undefined|0|)$/.test(String(s.float)) && !/^(absolute|fixed)$/.test(String(s.position));
  };
  var roots = function (s) {
    return !/^(none|undefined|0|)$/.test(String(s.float)) || /^(absolute|fixed)$/.test(String(s.position)) ||
        /^(inline-block|table-cell|table-caption|inline-table|flow-root)$/.test(String(s.display)) ||
        [s.overflow, s.overflowX, s.overflowY].some(function (o) { return /^(hidden|scroll|auto)$/.test(String(o)); });
  };
  var floats = [], boxes = document.querySelectorAll("body *");
  // a box in the flow moved down by clear, and one that keeps off floats by
  // making its own formatting context, stand at a float's exact bottom edge
  // already (a float that clears is placed as floats are, a row lower,
  // unless it is empty)
  for (var c = 0; c < boxes.length; ++c) {
    var cs = getComputedStyle(boxes[c]);
    if (!/^(none|undefined|0|)$/.test(String(cs.clear)) && (!floated(cs) || !(boxes[c].offsetHeight > 0))) return;
    if (!floated(cs) && !/^(absolute|fixed)$/.test(String(cs.position)) && /^(block|table|flow-root|list-item)$/.test(String(cs.display)) &&
        (/^(table|flow-root)$/.test(String(cs.display)) ||
         [cs.overflow, cs.overflowX, cs.overflowY].some(function (o) { return /^(hidden|scroll|auto)$/.test(String(o)); })))
      return;
  }
  for (var i = 0; i < boxes.length; ++i) {
    var f = boxes[i], fs = getComputedStyle(f), margin = String(f.style.getPropertyValue("margin-bottom"));
    if (!floated(fs)) continue;
    // a margin in ems is in pixels of the float's own font size; the engine
    // reads a length a sheet gives in pixels back in DIPs, its pixels
    if (/^-?[0-9.]+em$/.test(margin)) margin = px(margin) * px(fs.fontSize) + "px";
    if (!/^(-?[0-9.]+(px|dip)|0|)$/.test(margin)) continue;
    floats.push([f, px(margin) - 1]);
    f.style.setProperty("margin-bottom", (px(margin) - 1) + "px", true);
  }
  if (!floats.length) return;
  document.addEventListener("load", function () {
    var pins = [];
    for (var k = 0; k < floats.length; ++k) {
      var f = floats[k][0], bottom = f.getBoundingClientRect().bottom + floats[k][1];
      if (String(getComputedStyle(f).position) === "relative") bottom -= px(f.style.getPropertyValue("top"));
      var p = f.parentElement;
      while (p && p !== document.body && !roots(getComputedStyle(p))) p = p.parentElement;
      if (!p || p === document.body) continue;
      // the engine's clientHeight is the content box's height
      var end = p.getBoundingClientRect().top + p.clientTop + px(getComputedStyle(p).paddingTop) + p.clientHeight;
      if (Math.abs(end - bottom) >= 0.5 || pins.indexOf(p) >= 0) continue;
      var border_box = String(p.style.getPropertyValue("box-sizing")) === "border-box";
      pins.push(p, (border_box ? p.offsetHeight : p.clientHeight) + 1);
    }
    for (var w = 0; w < pins.length; w += 2) pins[w].style.setProperty("min-height", pins[w + 1] + "px", true);
  });
})();
</script>)";

std::string float_rows_as_css(const std::string& markup) {
  const bool floated = page_declares(markup, [](const css_declaration& d) {
    const std::string v = lower_case(d.value);
    return d.name == "float" && (v == "left" || v == "right");
  });
  return floated ? with_body_end_script(markup, float_rows_closed) : markup;
}

// ---- frame-box ----------------------------------------------------------------------------

// True when a selector's subject is an element of the name ("iframe",
// "div > iframe", "iframe#x").
bool names_subject(const std::string& selector, const std::string& tag) {
  for (const std::string& one : split(lower_case(selector), ',')) {
    const std::string part = trimmed(one);
    const size_t cut = part.find_last_of(" >+~");
    const std::string subject = cut == std::string::npos ? part : part.substr(cut + 1);
    if (subject.compare(0, tag.size(), tag) == 0 && (subject.size() == tag.size() || !ident_char(subject[tag.size()])))
      return true;
  }
  return false;
}

bool names_frames(const std::string& selector) { return names_subject(selector, "iframe"); }

// An iframe's rule as CSS lays its replaced box out: an auto side is the
// frame's natural 300 x 150, which the engine's block takes only when no
// rule names the side, and an inline frame is an inline block (the
// engine's frame is a block, which shows nothing inline).
std::string frames_sized_as_replaced(const std::string& css, bool list) {
  if (list) return css;
  return rewrite_declarations(
      css, false, [](const css_declaration& d, const std::vector<css_declaration>&) -> std::optional<std::string> {
        if (!names_frames(d.selector)) return std::nullopt;
        const std::string v = lower_case(d.value);
        if (d.name == "width" && v == "auto") return declaration_text("width", "300px", d.important);
        if (d.name == "height" && v == "auto") return declaration_text("height", "150px", d.important);
        if (d.name == "display" && v == "inline") return declaration_text("display", "inline-block", d.important);
        return std::nullopt;
      });
}

// The script that gives a frame its height attribute's percentage where CSS
// can take it: of the containing block of a frame placed absolutely, or of
// a parent whose style gives its height (else the percentage is auto, which
// is the engine's 150 pixels).
const char* const frame_share_heights = R"(<script>
document.addEventListener("load", function () {
  var writes = [], frames = document.querySelectorAll("iframe[data-lifted-height]");
  for (var i = 0; i < frames.length; ++i) {
    var e = frames[i], position = String(getComputedStyle(e).position);
    var given = !/^(auto|none|undefined|)$/.test(String(e.parentElement.style.getPropertyValue("height")));
    if (position === "absolute" || position === "fixed" || given) writes.push(e);
  }
  for (var w = 0; w < writes.length; ++w) writes[w].style.setProperty("height", writes[w].getAttribute("data-lifted-height"));
});
</script>)";

// An iframe's width and height attributes as its style's, where no rule of
// the page names that side (CSS ranks the attributes below every rule); a
// height in percent through the script above.
std::string frame_attributes_as_style(const std::string& markup) {
  bool rule_width = false, rule_height = false;
  page_declares(markup, [&](const css_declaration& d) {
    if (names_frames(d.selector)) {
      rule_width = rule_width || d.name == "width";
      rule_height = rule_height || d.name == "height";
    }
    return false;
  });
  edits e;
  bool shares = false;
  each_tag(markup, [&](const markup_tag& t) {
    if (t.closing || t.name != "iframe") return true;
    std::string style;
    for (const char* side : {"width", "height"}) {
      const markup_attribute* a = t.attribute(side);
      if (!a || (side[0] == 'w' ? rule_width : rule_height)) continue;
      const std::string v = trimmed(a->value);
      const bool share = !v.empty() && v.back() == '%';
      const std::string number = share ? v.substr(0, v.size() - 1) : v;
      if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) continue;
      if (share && side[0] == 'h') {
        e.add(t.name_end, t.name_end, " data-lifted-height=\"" + v + "\"");
        shares = true;
      } else {
        style += std::string(side) + ":" + number + (share ? "%;" : "px;");
      }
    }
    if (style.empty()) return true;
    if (const markup_attribute* own = t.attribute("style"))
      e.add(own->start, own->end, "style=\"" + style + own->value + "\"");
    else
      e.add(t.name_end, t.name_end, " style=\"" + style + "\"");
    return true;
  });
  const std::string out = e.apply(markup);
  return shares ? with_body_end_script(out, frame_share_heights) : out;
}

// ---- svg-root-size ----------------------------------------------------------------------

// An svg root's width and height attributes as CSS ranks them, below the
// page's rules: an attribute whose side a rule of the page gives (other
// than auto) is left out, and a side neither gives is CSS's 300 x 150
// (where no viewBox gives a ratio that would carry the other side).
std::string svg_sides_as_hints(const std::string& markup) {
  bool rule_width = false, rule_height = false;
  page_declares(markup, [&](const css_declaration& d) {
    if (names_subject(d.selector, "svg") && lower_case(d.value) != "auto") {
      rule_width = rule_width || d.name == "width";
      rule_height = rule_height || d.name == "height";
    }
    return false;
  });
  edits e;
  int depth = 0;
  each_tag(markup, [&](const markup_tag& t) {
    if (t.name != "svg") return true;
    if (t.closing) {
      depth = std::max(0, depth - 1);
      return true;
    }
    const bool root = depth == 0;
    if (!(t.end >= 2 && markup[t.end - 2] == '/')) ++depth;
    if (!root) return true;
    std::string added;
    for (const char* side : {"width", "height"}) {
      const bool by_rule = side[0] == 'w' ? rule_width : rule_height;
      if (const markup_attribute* a = t.attribute(side)) {
        if (!by_rule) continue;
        size_t from = a->start;
        while (from > t.name_end && space(markup[from - 1])) --from;
        e.add(from, a->end, std::string());
      } else if (!by_rule && !t.attribute("viewbox")) {
        added += std::string(" ") + side + (side[0] == 'w' ? "=\"300\"" : "=\"150\"");
      }
    }
    if (!added.empty()) e.add(t.name_end, t.name_end, added);
    return true;
  });
  return e.apply(markup);
}

// ---- no-implied-body ------------------------------------------------------------------------

// True when [from, to) holds text other than white space, comments,
// doctypes and processing instructions.
bool holds_text(const std::string& s, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) {
    if (space(s[i])) continue;
    if (s.compare(i, 3, "\xEF\xBB\xBF") == 0) {  // a byte order mark
      i += 2;
      continue;
    }
    if (s.compare(i, 4, "<!--") == 0) {
      const size_t close = s.find("-->", i + 4);
      i = close == std::string::npos ? to : close + 2;
      continue;
    }
    if (s[i] == '<' && i + 1 < to && (s[i + 1] == '!' || s[i + 1] == '?')) {
      const size_t close = s.find('>', i);
      i = close == std::string::npos ? to : close;
      continue;
    }
    return true;
  }
  return false;
}

// A page without a body element gets one where HTML implies it: before
// the first tag that does not belong to the head, or the first text outside
// the head's elements.
std::string implied_body(const std::string& markup) {
  static const char* const head_names[] = {"html", "head", "title", "meta", "link", "style", "script", "base"};
  bool has_body = false;
  size_t first = std::string::npos;
  size_t last = 0;      // past the last tag of the head
  bool inside = false;  // within a title, style or script, whose text belongs to the head
  each_tag(markup, [&](const markup_tag& t) {
    if (t.name == "body" || t.name == "frameset") {
      has_body = true;
      return false;
    }
    if (!inside && holds_text(markup, last, t.start)) {
      first = last;
      while (space(markup[first])) ++first;
      return false;
    }
    bool head = false;
    for (const char* n : head_names) head = head || t.name == n;
    if (!head) {
      first = t.start;
      return false;
    }
    inside = !t.closing && (t.name == "title" || t.name == "style" || t.name == "script");
    last = t.end;
    return true;
  });
  if (has_body) return markup;
  if (first == std::string::npos) {
    if (!holds_text(markup, last, markup.size())) return markup;
    first = last;
  }
  std::string out = markup;
  const size_t html_end = lower_case(out).rfind("</html");
  if (html_end != std::string::npos && html_end > first) out.insert(html_end, "</body>");
  out.insert(first, "<body>");
  return out;
}

// ---- style-raw-text -----------------------------------------------------------------------

// The character references of a style element's text decoded, as an XHTML
// reading of the page decodes them.
std::string decoded_styles(const std::string& markup) {
  edits e;
  each_style_text(markup, [&](size_t start, size_t end) {
    const std::string css = markup.substr(start, end - start);
    const std::string out = decoded(css);
    if (out != css) e.add(start, end, out);
    return true;
  });
  return e.apply(markup);
}

// ---- prefixed-names -------------------------------------------------------------------------

// The elements of a prefix bound to the SVG namespace lose their prefix
// (the binding becomes the default namespace's), and xml:lang is lang.
std::string unprefixed(const std::string& markup) {
  std::vector<std::string> prefixes;
  each_tag(markup, [&](const markup_tag& t) {
    for (const markup_attribute& a : t.attributes)
      if (a.name.compare(0, 6, "xmlns:") == 0 && a.value == "http://www.w3.org/2000/svg")
        prefixes.push_back(a.name.substr(6));
    return true;
  });
  edits e;
  each_tag(markup, [&](const markup_tag& t) {
    const size_t colon = t.name.find(':');
    const size_t name_start = t.start + (t.closing ? 2 : 1);
    if (colon != std::string::npos &&
        std::find(prefixes.begin(), prefixes.end(), t.name.substr(0, colon)) != prefixes.end())
      e.add(name_start, name_start + colon + 1, std::string());
    for (const markup_attribute& a : t.attributes) {
      if (a.name.compare(0, 6, "xmlns:") == 0 &&
          std::find(prefixes.begin(), prefixes.end(), a.name.substr(6)) != prefixes.end())
        e.add(a.start, a.start + a.name.size(), "xmlns");
      if (a.name == "xml:lang" && !t.attribute("lang")) e.add(a.start, a.start + a.name.size(), "lang");
    }
    return true;
  });
  return e.apply(markup);
}

// ---- the border rules ---------------------------------------------------------------------

bool border_shorthand(const std::string& name) {
  return name == "border" || name == "border-top" || name == "border-right" || name == "border-bottom" ||
         name == "border-left";
}

bool width_item(const std::string& item) {
  const std::string v = lower_case(item);
  if (v == "thin" || v == "medium" || v == "thick") return true;
  return !v.empty() &&
         (std::isdigit(static_cast<unsigned char>(v[0])) || v[0] == '.' || v[0] == '+' ||
          (v[0] == '-' && v.size() > 1 && (std::isdigit(static_cast<unsigned char>(v[1])) || v[1] == '.')));
}

bool style_item(const std::string& item) {
  static const char* const styles[] = {"none",   "hidden", "dotted", "dashed", "solid",
                                       "double", "groove", "ridge",  "inset",  "outset"};
  const std::string v = lower_case(item);
  for (const char* st : styles)
    if (v == st) return true;
  return false;
}

// A border shorthand names its width, style and colour: the parts it
// leaves out are written with their initial values.
std::string complete_borders(const std::string& css, bool list) {
  return rewrite_declarations(
      css, list, [](const css_declaration& d, const std::vector<css_declaration>&) -> std::optional<std::string> {
        if (!border_shorthand(d.name)) return std::nullopt;
        std::vector<std::string> items = value_items(d.value);
        if (items.empty() || (items.size() == 1 && lower_case(items[0]) == "inherit")) return std::nullopt;
        bool width = false, style = false, colour = false;
        for (const std::string& i : items) {
          if (width_item(i))
            width = true;
          else if (style_item(i))
            style = true;
          else
            colour = true;
        }
        if (width && style && colour) return std::nullopt;
        if (!width) items.push_back("medium");
        if (!style) items.push_back("none");
        std::string out = declaration_text(d.name, joined(items), d.important);
        // the colour as a declaration of its own: the engine's shorthand takes no currentcolor
        if (!colour) out += "; " + declaration_text(d.name + "-color", "currentcolor", d.important);
        return out;
      });
}

// The width keywords as the peer draws them, 1, 3 and 5 pixels.
std::string peer_widths(const std::string& css, bool list) {
  return rewrite_declarations(
      css, list, [](const css_declaration& d, const std::vector<css_declaration>&) -> std::optional<std::string> {
        const bool widths = border_shorthand(d.name) || d.name == "border-width" || d.name == "outline" ||
                            d.name == "outline-width" ||
                            (d.name.compare(0, 7, "border-") == 0 && d.name.size() > 13 &&
                             d.name.compare(d.name.size() - 6, 6, "-width") == 0);
        if (!widths) return std::nullopt;
        std::vector<std::string> items = value_items(d.value);
        bool changed = false;
        for (std::string& i : items) {
          const std::string v = lower_case(i);
          const char* px = v == "thin" ? "1px" : v == "medium" ? "3px" : v == "thick" ? "5px" : nullptr;
          if (px) {
            i = px;
            changed = true;
          }
        }
        if (!changed) return std::nullopt;
        return declaration_text(d.name, joined(items), d.important);
      });
}

// border-style with two to four values gives each side its own.
std::string styles_by_side(const std::string& css, bool list) {
  return rewrite_declarations(
      css, list, [](const css_declaration& d, const std::vector<css_declaration>&) -> std::optional<std::string> {
        if (d.name != "border-style") return std::nullopt;
        const std::vector<std::string> v = value_items(d.value);
        if (v.size() < 2 || v.size() > 4) return std::nullopt;
        const std::string top = v[0], right = v[1], bottom = v.size() > 2 ? v[2] : v[0],
                          left = v.size() > 3 ? v[3] : v[1];
        return declaration_text("border-top-style", top, d.important) + "; " +
               declaration_text("border-right-style", right, d.important) + "; " +
               declaration_text("border-bottom-style", bottom, d.important) + "; " +
               declaration_text("border-left-style", left, d.important);
      });
}

// ---- display-keywords -------------------------------------------------------------------

// A column or column group shows nothing of its content: its display is
// none, unless its rule gives it what CSS lets a column give its cells (a
// width, a background, borders, a visibility), which no rewrite hands the
// engine's cells: such a column stays as the engine lays it out.
std::string columns_not_shown(const std::string& css, bool list) {
  return rewrite_declarations(
      css, list, [](const css_declaration& d, const std::vector<css_declaration>& block) -> std::optional<std::string> {
        const std::string v = lower_case(d.value);
        if (d.name != "display" || (v != "table-column" && v != "table-column-group")) return std::nullopt;
        for (const css_declaration& other : block)
          if (other.name == "width" || other.name == "visibility" || other.name.compare(0, 6, "border") == 0 ||
              other.name.compare(0, 10, "background") == 0)
            return std::nullopt;
        return declaration_text("display", "none", d.important);
      });
}

// ---- auto-margin-12pt ------------------------------------------------------------------------

// An auto top or bottom margin of a box in the flow is 0 (a block that is
// placed absolutely, or that gives a vertical offset, which only a
// positioned box takes, keeps its auto margins, which centre it there).
std::string zero_auto_margins(const std::string& css, bool list) {
  return rewrite_declarations(
      css, list, [](const css_declaration& d, const std::vector<css_declaration>& block) -> std::optional<std::string> {
        for (const css_declaration& other : block) {
          if (other.name == "position") {
            const std::string p = lower_case(other.value);
            if (p == "absolute" || p == "fixed") return std::nullopt;
          }
          // offsets are for a positioned box, whose position another rule may give
          if ((other.name == "top" || other.name == "bottom") && lower_case(other.value) != "auto") return std::nullopt;
        }
        const auto is_auto = [](const std::string& v) { return lower_case(v) == "auto"; };
        if ((d.name == "margin-top" || d.name == "margin-bottom") && is_auto(d.value))
          return declaration_text(d.name, "0", d.important);
        if (d.name != "margin") return std::nullopt;
        std::vector<std::string> v = value_items(d.value);
        if (v.empty() || v.size() > 4) return std::nullopt;
        if (v.size() == 1) v.push_back(v[0]);  // the sides keep the one value
        if (v.size() == 2) v.push_back(v[0]);  // the bottom is the top
        bool changed = false;
        for (size_t i : {size_t(0), size_t(2)})
          if (is_auto(v[i])) {
            v[i] = "0";
            changed = true;
          }
        if (!changed) return std::nullopt;
        return declaration_text(d.name, joined(v), d.important);
      });
}

}  // namespace

file_kind kind_of(const std::string& path) {
  std::string p = lower_case(path);
  const size_t cut = p.find_first_of("?#");
  if (cut != std::string::npos) p.erase(cut);
  for (const char* page : {".htm", ".html", ".xht", ".xhtml"})
    if (ends_with(p, page)) return file_kind::page;
  return ends_with(p, ".css") ? file_kind::sheet : file_kind::other;
}

const std::vector<lift>& lifts() {
  static const std::vector<lift> table = {
      // first: the sheet lifts read a style element's text as an XHTML
      // reading gives it to them, its character references decoded
      {"style-raw-text", "", nullptr, decoded_styles},
      {"root-font-size", "html{font-size:16px}", root_sizes_in_pixels, nullptr},
      {"background-drawn-once", "*{background-repeat:repeat}", tiled, nullptr},
      {"handler-attributes", "", nullptr, handlers_as_listeners},
      {"no-implied-body", "", nullptr, implied_body},
      {"prefixed-names", "", nullptr, unprefixed},
      {"svg-root-size", "", nullptr, svg_sides_as_hints},
      {"border-shorthand-partial", "", complete_borders, nullptr},
      {"border-style-first", "", styles_by_side, nullptr},
      // the tables' and rules' own widths stay (the engine's cells draw no border of their own)
      {"medium-border-2", "*{border-width:3px;outline-width:3px}table,td,th{border-width:0}hr{border-width:1px}",
       peer_widths, nullptr},
      {"background-border-box", "", nullptr, images_placed_in_padding_box},
      {"auto-margin-12pt", "", zero_auto_margins, nullptr},
      {"sheet-recovery", "", recovered_as_css_does, nullptr},
      {"css-tokens", "", tokens_as_css_reads, nullptr},
      {"css-escapes", "", escapes_as_engine_reads, nullptr},
      {"important-one-token", "", important_joined, nullptr},
      {"pseudo-class-case", "", pseudo_classes_lowered, nullptr},
      {"empty-id-selector", "", empty_ids_dropped, nullptr},
      {"refused-value-resets", "", usable_values_only, nullptr},
      {"family-items-as-text", "", families_as_css_reads, nullptr},
      {"z-index-fraction", "", fractional_z_index_dropped, nullptr},
      {"ex-half-em", "", ex_as_suite_face, nullptr},
      {"column-display", "", columns_not_shown, nullptr},
      {"root-containing-block", "", nullptr, boxes_placed_in_view},
      {"overflow-stacks", "", nullptr, positioned_boxes_unclipped},
      {"line-height-share-inherited", "", nullptr, line_height_shares_as_lengths},
      {"frame-box", "", frames_sized_as_replaced, frame_attributes_as_style},
      {"vertical-edge-percent", "", nullptr, vertical_edge_percents_in_pixels},
      {"relative-percent", "", nullptr, relative_percents_in_pixels},
      {"relative-formatting-root", "", nullptr, unmoved_relatives_as_flow},
      {"background-inherit-colour", "", nullptr, background_layers_inherited},
      // after the scripts that move boxes: it reads where the floats stand
      {"float-bottom-row", "", nullptr, float_rows_as_css},
      {"charset-names", "", charsets_named_as_table, page_charsets_named_as_table},
  };
  return table;
}

const lift* lift_for(const std::string& rule) {
  for (const lift& l : lifts())
    if (rule == l.rule) return &l;
  return nullptr;
}

std::string with_first_rule(const std::string& markup, const std::string& css) {
  const std::string style = "<style>" + css + "</style>";
  size_t head = std::string::npos, root = std::string::npos;
  each_tag(markup, [&](const markup_tag& t) {
    if (t.closing) return true;
    if (t.name == "head") head = t.end;
    if (t.name == "html" && root == std::string::npos) root = t.end;
    return head == std::string::npos;
  });
  const size_t at = head != std::string::npos ? head : root != std::string::npos ? root : 0;
  return markup.substr(0, at) + style + markup.substr(at);
}

std::string rewrite_page_styles(const std::string& markup, std::string (*rewrite)(const std::string&, bool list)) {
  edits e;
  size_t style_start = std::string::npos;
  each_tag(markup, [&](const markup_tag& t) {
    if (t.name == "style") {
      if (!t.closing) {
        style_start = t.end;
      } else if (style_start != std::string::npos) {
        const std::string css = markup.substr(style_start, t.start - style_start);
        const std::string out = rewrite(css, false);
        if (out != css) e.add(style_start, t.start, out);
        style_start = std::string::npos;
      }
    }
    if (t.closing) return true;
    if (const markup_attribute* a = t.attribute("style")) {
      const std::string out = rewrite(a->value, true);
      if (out != a->value) e.add(a->start, a->end, "style=\"" + out + "\"");
    }
    return true;
  });
  return e.apply(markup);
}

// True when a sheet's @charset names an encoding whose characters of two
// bytes may end in a byte of ASCII ("[", "{", "\\"): the sheet lifts, which
// read bytes as ASCII, would see brackets and escapes inside its names.
bool ascii_trail_encoding(const std::string& text) {
  static const char* const labels[] = {"shift_jis",   "shift-jis", "sjis",     "ms_kanji",   "csshiftjis",
                                       "windows-31j", "x-sjis",    "big5",     "big5-hkscs", "cn-big5",
                                       "csbig5",      "x-x-big5",  "gbk",      "gb2312",     "gb18030",
                                       "x-gbk",       "chinese",   "csgb2312", "cp936",      "windows-936"};
  size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  if (lower_case(text.substr(at, 10)) != "@charset \"") return false;
  at += 10;
  const size_t close = text.find('"', at);
  if (close == std::string::npos) return false;
  const std::string label = lower_case(text.substr(at, close - at));
  for (const char* l : labels)
    if (label == l) return true;
  return false;
}

std::string lifted(const std::vector<const lift*>& set, const std::string& path, const std::string& text) {
  const file_kind kind = kind_of(path);
  if (kind == file_kind::other || set.empty()) return text;
  // A file in an encoding that is no superset of ASCII (UTF-16) is read by
  // its bytes' pairs: the lifts, which read ASCII, leave it as it is.
  if (text.find('\0') != std::string::npos) return text;
  std::string out = text;
  std::string first;
  // such a sheet takes only the lift of its encoding's name
  const bool sheet_as_is = kind == file_kind::sheet && ascii_trail_encoding(text);
  for (const lift& each : lifts()) {
    const lift* l = &each;
    if (std::find(set.begin(), set.end(), l) == set.end()) continue;
    if (sheet_as_is && l->sheet != charsets_named_as_table) continue;
    if (l->sheet) out = kind == file_kind::sheet ? l->sheet(out, false) : rewrite_page_styles(out, l->sheet);
    if (kind == file_kind::page && l->page) out = l->page(out);
    first += l->first_rule;
  }
  if (kind == file_kind::page && !first.empty()) out = with_first_rule(out, first);
  return out;
}

}  // namespace reftest
