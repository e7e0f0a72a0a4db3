// The author's guide to the controls (docs/CONTROLS.md) tests itself:
// every ```html snippet in it begins with a line
//   <!-- steps: STEPS => RESULT -->
// and is shown as a page, its control (the element "#c") driven by the
// steps (ControlPage::run_steps) and what they leave compared with RESULT
// as ControlPage::effects writes it: the value as list_fixture's `printed`
// writes it ("\n" and "\r" in RESULT stand for the control characters),
// then what the steps did (the clicks, the menu item chosen, the request
// sent, ...). A snippet without that line fails, and so does one whose
// RESULT is what the control shows before its steps, so the guide holds no
// control's markup that no test has run and no example that a control
// doing nothing would pass. Whole pages, fenced as ```html page (a
// window's size, a dialog), need a window: DvappGuidePages runs them.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/control_page.h"
#include "tests/support/list_fixture.h"
#include "tests/support/report_recorder.h"
#include "tests/support/xgl_surface.h"

namespace {

struct snippet {
  int line = 0;  // of the guide, where the snippet starts
  std::string steps;
  std::string value;
  std::string markup;
};

std::vector<snippet> guide_snippets(std::string& error) {
  std::ifstream in(dravin_test::source_dir() + "/docs/CONTROLS.md");
  if (!in) {
    error = "docs/CONTROLS.md cannot be read";
    return {};
  }
  std::vector<snippet> out;
  std::string text;
  int n = 0;
  bool inside = false;
  while (std::getline(in, text)) {
    ++n;
    if (!inside && text == "```html") {
      inside = true;
      out.push_back(snippet());
      out.back().line = n;
      continue;
    }
    if (!inside) continue;
    if (text == "```") {
      inside = false;
      continue;
    }
    snippet& s = out.back();
    const std::string head = "<!-- steps:", arrow = " => ", tail = " -->";
    if (s.markup.empty() && s.value.empty() && text.rfind(head, 0) == 0) {
      const size_t a = text.find(arrow), e = text.rfind(tail);
      if (a != std::string::npos && e != std::string::npos && e > a) {
        s.steps = text.substr(head.size(), a - head.size());
        const std::string value = text.substr(a + arrow.size(), e - a - arrow.size());
        for (size_t i = 0; i < value.size(); ++i) {
          if (value[i] == '\\' && i + 1 < value.size() && (value[i + 1] == 'n' || value[i + 1] == 'r')) {
            s.value += value[++i] == 'n' ? '\n' : '\r';
          } else {
            s.value += value[i];
          }
        }
        continue;
      }
    }
    s.markup += text + "\n";
  }
  return out;
}

class ControlsGuide : public dravin_test::ControlPage {
 public:
  void SetUp() override {
    ControlPage::SetUp();
    witnessed = true;
  }
};

TEST_F(ControlsGuide, EverySnippetRunsAsItSays) {
  std::string error;
  const std::vector<snippet> snippets = guide_snippets(error);
  ASSERT_TRUE(error.empty()) << error;
  EXPECT_GE(snippets.size(), 20u) << "the guide's snippets were not found";
  for (const snippet& s : snippets) {
    SCOPED_TRACE("docs/CONTROLS.md:" + std::to_string(s.line));
    ASSERT_FALSE(s.value.empty()) << "a snippet without its <!-- steps: ... => ... --> line";
    show(page_of(s.markup));
    html::element* c = el("#c");
    ASSERT_TRUE(c) << "a snippet without its control #c";
    EXPECT_NE(effects(c), s.value) << "the snippet expects what the control shows before its steps";
    run_steps(c, s.steps);
    EXPECT_EQ(effects(c), s.value);
    if (v->popups.size()) key("Escape");  // a popup left open closes with its page
  }
}

// The guide's pictures of each control in its states (docs/images/states/
// NAME.png): the control as the page shows it, cut out with a margin of
// its own (with its popup where it is open), the states side by side in
// the row's order. Each picture is made here and compared with the stored
// one, which was looked at before it was stored; DRAVIN_MAKE_REFERENCES=1
// writes them again (to be looked at before they are committed). A picture
// that differs is written to the test output folder as NAME-got.png.
// Every state the master sheet gives a look of its own must also look
// unlike the normal one (a disabled box drawn as an enabled one is a
// fault a stored picture would keep).
enum class look { normal, hover, focus, pressed, checked, disabled, readonly, open };
const char* const look_names[] = {"normal", "hover", "focus", "pressed", "checked", "disabled", "read-only", "open"};

struct state_row {
  const char* name;
  const char* markup;  // the control, id "c"; "@" stands for the state's attribute
  std::vector<look> looks;
  // the looks the master sheet draws as the normal one
  std::vector<look> alike = {};
};

const state_row state_rows[] = {
    {"button", "<button id=c@>Save</button>", {look::normal, look::hover, look::focus, look::pressed, look::disabled}},
    {"checkbox",
     "<input type=checkbox id=c@>",
     {look::normal, look::hover, look::focus, look::checked, look::disabled}},
    {"radio",
     "<input type=radio name=r id=c@>",
     {look::normal, look::hover, look::focus, look::checked, look::disabled}},
    {"text", "<input id=c value=Text@>", {look::normal, look::hover, look::focus, look::disabled, look::readonly}},
    {"number",
     "<input type=number id=c value=5 step=1@>",
     {look::normal, look::hover, look::focus, look::disabled, look::readonly}},
    {"range", "<input type=range id=c value=30@>", {look::normal, look::hover, look::focus, look::disabled}},
    {"dropdown",
     "<select id=c@><option>Apple</option><option>Banana</option></select>",
     {look::normal, look::hover, look::focus, look::open, look::disabled}},
    // (the open calendar names today's date: no stored picture can hold it)
    {"date", "<input type=date id=c value=2020-05-16@>", {look::normal, look::focus, look::disabled, look::readonly}},
    {"time", "<input type=time id=c value=10:30@>", {look::normal, look::focus, look::disabled, look::readonly}},
    {"textarea", "<textarea id=c@>Some text</textarea>", {look::normal, look::focus, look::disabled, look::readonly}},
    {"masked", "<input type=masked id=c mask='##/##' value='12/34'@>", {look::normal, look::focus, look::disabled}},
    {"list",
     "<select size=3 id=c@><option>Apple</option><option selected>Banana</option><option>Cherry</option></select>",
     {look::normal, look::focus, look::disabled}},
    {"toggle", "<toggle id=c@></toggle>", {look::normal, look::checked, look::disabled}},
};

class ControlStates : public dravin_test::ControlPage {
 public:
  // Shows the control in the look; the part of the view to cut out.
  html::recti shown_in(const state_row& row, look l) {
    std::string markup = row.markup;
    const char* attribute = l == look::checked    ? " checked"
                            : l == look::disabled ? " disabled"
                            : l == look::readonly ? " readonly"
                                                  : "";
    markup.replace(markup.find('@'), 1, attribute);
    // the pointer away first: a new page under a pointer that stayed over
    // the last control's place would show this one hovered
    test::send_mouse(v, html::MOUSE_MOVE, dravin_test::control_view::W - 2, dravin_test::control_view::H - 2, 0, 0);
    show(page_of("<div style='padding: 8px'>" + markup + "</div>"));
    html::element* c = el("#c");
    if (!c) return html::recti();
    const html::recti box = c->box_pos_in(v, html::SPACE_VIEW);
    const html::pointi middle((box.left() + box.right()) / 2, (box.top() + box.bottom()) / 2);
    switch (l) {
      case look::hover: test::send_mouse(v, html::MOUSE_MOVE, middle.x, middle.y, 0, 0); break;
      case look::pressed:
        test::send_mouse(v, html::MOUSE_MOVE, middle.x, middle.y, 0, 0);
        test::send_mouse(v, html::MOUSE_DOWN, middle.x, middle.y, 1, 0);
        break;
      case look::focus: key("Tab"); break;
      case look::open:
        click_at(c);
        // the pointer away, so that the open look shows no hover
        test::send_mouse(v, html::MOUSE_MOVE, dravin_test::control_view::W - 2, dravin_test::control_view::H - 2, 0, 0);
        break;
      default: break;
    }
    settle();
    html::recti part = box;
    for (int i = 0; i < v->popups.size(); ++i)
      if (html::element* root = v->popups[i]->root_element(); root && root->state.is_popup())
        part |= root->box_pos_in(v, html::SPACE_VIEW);
    part.inflate(4);
    return part & html::recti(0, 0, dravin_test::control_view::W, dravin_test::control_view::H);
  }
};

// Premultiplied ARGB with no transparency left: the page's ground is white.
uint32_t opaque(uint32_t p) { return p | 0xFF000000u; }

// The darkest pixel of a cut-out, as the mean of its channels.
int darkest(const std::vector<uint32_t>& px) {
  int d = 255;
  for (uint32_t p : px) d = std::min(d, int(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3);
  return d;
}

// The pixels of two cut-outs, laid over each other by their top-left
// corners, that are more than 12 levels apart in a channel (half again
// the levels two drawings of one look may differ by on an edge; a
// read-only field's grey ground is 15 below white); a pixel only one of
// them has counts too.
long differing_pixels(const std::vector<uint32_t>& a, html::sizei as, const std::vector<uint32_t>& b, html::sizei bs) {
  long n = long(as.x) * as.y + long(bs.x) * bs.y - 2L * std::min(as.x, bs.x) * std::min(as.y, bs.y);
  for (int y = 0; y < std::min(as.y, bs.y); ++y)
    for (int x = 0; x < std::min(as.x, bs.x); ++x) {
      const uint32_t p = a[size_t(y) * size_t(as.x) + size_t(x)], q = b[size_t(y) * size_t(bs.x) + size_t(x)];
      for (int shift : {0, 8, 16})
        if (std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)) > 12) {
          ++n;
          break;
        }
    }
  return n;
}

TEST_F(ControlStates, PicturesOfTheGuideShowEachState) {
  const std::string dir = dravin_test::source_dir() + "/docs/images/states/";
  const bool make = std::getenv("DRAVIN_MAKE_REFERENCES") != nullptr;
  for (const state_row& row : state_rows) {
    SCOPED_TRACE(row.name);
    // the cut-outs side by side, 8 pixels apart, on white
    std::vector<std::vector<uint32_t>> parts;
    std::vector<html::sizei> sizes;
    int width = 0, height = 0;
    for (look l : row.looks) {
      const html::recti r = shown_in(row, l);
      ASSERT_FALSE(r.empty());
      surface->canvas->flush();
      const unsigned char* data = cairo_image_surface_get_data(surface->surface);
      const int stride = cairo_image_surface_get_stride(surface->surface);
      std::vector<uint32_t> px;
      for (int y = r.top(); y < r.top() + r.height(); ++y)
        for (int x = r.left(); x < r.left() + r.width(); ++x)
          px.push_back(opaque(*reinterpret_cast<const uint32_t*>(data + y * stride + x * 4)));
      parts.push_back(px);
      sizes.push_back(html::sizei(r.width(), r.height()));
      width += r.width() + (width ? 8 : 0);
      height = std::max(height, r.height());
      if (v->popups.size()) key("Escape");
    }
    for (size_t i = 1; i < row.looks.size(); ++i) {
      if (std::find(row.alike.begin(), row.alike.end(), row.looks[i]) != row.alike.end()) continue;
      EXPECT_GT(differing_pixels(parts[0], sizes[0], parts[i], sizes[i]), 12)
          << look_names[int(row.looks[i])] << " is drawn as the normal one";
      // disabled is greyed: its darkest ink (text, marks, arrows) well
      // lighter than the normal look's
      if (row.looks[i] == look::disabled)
        EXPECT_GE(darkest(parts[i]), darkest(parts[0]) + 24) << "the disabled look is not greyed";
      // hover marks the control, it does not fade it: its darkest ink no
      // lighter than the normal look's (a box's border paler when hovered
      // reads as disabled)
      if (row.looks[i] == look::hover)
        EXPECT_LE(darkest(parts[i]), darkest(parts[0]) + 8) << "the hover look is paler than the normal one";
    }
    cairo_surface_t* strip = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    unsigned char* out = cairo_image_surface_get_data(strip);
    const int stride = cairo_image_surface_get_stride(strip);
    for (int y = 0; y < height; ++y) std::fill_n(reinterpret_cast<uint32_t*>(out + y * stride), width, 0xFFFFFFFFu);
    for (size_t i = 0, left = 0; i < parts.size(); left += size_t(sizes[i].x) + 8, ++i)
      for (int y = 0; y < sizes[i].y; ++y)
        std::copy_n(&parts[i][size_t(y) * size_t(sizes[i].x)], sizes[i].x,
                    reinterpret_cast<uint32_t*>(out + y * stride) + left);
    cairo_surface_mark_dirty(strip);
    const std::string stored = dir + row.name + ".png";
    if (make) {
      EXPECT_EQ(cairo_surface_write_to_png(strip, stored.c_str()), CAIRO_STATUS_SUCCESS) << stored;
      cairo_surface_destroy(strip);
      continue;
    }
    // The vector back end draws the same pixels each time: a few levels
    // apart at most, on antialiased edges.
    cairo_surface_t* want = cairo_image_surface_create_from_png(stored.c_str());
    const bool readable = cairo_surface_status(want) == CAIRO_STATUS_SUCCESS;
    EXPECT_TRUE(readable) << stored << " cannot be read";
    long differing = 0;
    if (readable && cairo_image_surface_get_width(want) == width && cairo_image_surface_get_height(want) == height) {
      cairo_surface_flush(want);
      const unsigned char* w = cairo_image_surface_get_data(want);
      const int wstride = cairo_image_surface_get_stride(want);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          const uint32_t a = reinterpret_cast<const uint32_t*>(out + y * stride)[x];
          const uint32_t b = reinterpret_cast<const uint32_t*>(w + y * wstride)[x];
          for (int shift : {0, 8, 16})
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 8) {
              ++differing;
              break;
            }
        }
    } else if (readable) {
      differing = -1;
    }
    EXPECT_EQ(differing, 0) << row.name << ": " << (differing < 0 ? "another size than " : "pixels differ from ")
                            << stored;
    if (differing) {
      const char* png = std::getenv("DRAVIN_TEST_PNG_DIR");
      cairo_surface_write_to_png(strip, (std::string(png ? png : "/tmp") + "/" + row.name + "-got.png").c_str());
    }
    cairo_surface_destroy(want);
    cairo_surface_destroy(strip);
  }
}

}  // namespace
