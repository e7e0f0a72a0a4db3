// Property assignment by id: the dispatch table against the registry, every
// assigned property from declared text to the fields it writes, the shared
// side, pair and inline rules, variables that spread, and the results that
// "supports" conditions read.
#include "engine/html/style/html_style_property.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/html/base/html_names.h"
#include "engine/html/css/html_css_values.h"
#include "engine/html/css/html_style_parser.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_element_extras.h"
#include "engine/html/style/html_css_vars.h"
#include "engine/html/style/html_font_values.h"
#include "engine/html/style/properties/html_property_conversions.h"
#include "tests/support/css_fixture.h"
#include "tests/support/markup_support.h"
#include "tests/support/style_fields.h"

namespace {

// Gives each test a small parsed document, the paragraph its declarations apply to, and a
// collector for style diagnostics. The helpers turn declared text into a readable list of changed
// fields, so that expectations are plain strings and a field written by mistake shows up as extra
// text.
class StyleProperty : public ::testing::Test {
 protected:
  void SetUp() override {
    doc = dravin_test::parse("<p id=p>x</p>");
    // A plain pointer into the tree that `doc` keeps alive; it must not be used once `doc` is
    // released or replaced.
    p = doc->find_by_id(tool::ustring(u"p"));
    // A fatal failure in SetUp keeps the test body from running, so the tests use `p` without
    // checking it again.
    ASSERT_TRUE(p);
  }

  // Runs the text as an inline style of `p` on the given record, which need not be empty. The
  // answer is that of the last declaration in the text, whatever the earlier ones returned.
  bool declare(html::style& s, const std::string& text) { return dravin_test::declare_inline(doc, p, s, text); }
  // The fields one declaration list writes into a fresh record. The same
  // list applied as a style sheet applies it (through the installed
  // setter) must write the same.
  std::string written(const std::string& text, bool* result = nullptr) {
    // `before` is never written: it is the baseline for both comparisons. `after` takes the inline
    // route and `applied` the style sheet route, so neither sees what the other stored.
    tool::handle<html::style> before = new html::style, after = new html::style, applied = new html::style;
    const bool r = declare(*after, text);
    if (result) *result = r;
    tool::handle<html::style_prop_list> list = new html::style_prop_list;
    // Held in a named variable because the parser below reads through the characters it lends out;
    // a temporary would be gone by then.
    const tool::ustring t(tool::string(text.c_str()));
    html::parse_inline_style(doc, list, t.chars());
    // The context names the same record that apply writes to. Rules that depend on earlier
    // declarations, such as the start side under direction: rtl, need to find what this list has
    // already stored.
    html::element_context ctx(nullptr, doc, p, applied);
    list->apply(&ctx, applied, nullptr, false);
    const std::string fields = dravin_test::changed_fields(*before, *after);
    // A difference between the two routes fails here, inside the helper, with the declaration as
    // its message. The caller then compares the fields of the inline route with its own
    // expectation. Since both routes run, each diagnostic a declaration causes appears twice.
    EXPECT_EQ(dravin_test::changed_fields(*before, *applied), fields) << text;
    return fields;
  }

  // Declared before `doc`, so it is constructed before SetUp parses anything and destroyed after
  // the document. Tests that count messages clear `lines` first, as they pile up over the whole
  // test.
  dravin_test::diagnostics quiet;
  tool::handle<html::document> doc;
  html::element* p = nullptr;
};

// Every id of the registry, through the dispatch table: the table's names
// are the registry's, the ids without a handler answer false (and true for
// an empty list, like every id), and every property with a handler has a
// case below - declared text, the result, and the fields it writes into a
// fresh record ("-" undefined; sides left top right bottom; corners
// top-left x y, top-right, bottom-right, bottom-left).
TEST_F(StyleProperty, EveryRegisteredId) {
  // One declaration's text and outcome. An empty `fields` is a real expectation: nothing in the
  // record may change, as for a text-indent of bogus, while the result can still be true.
  struct expected {
    const char* value;
    bool result;
    const char* fields;
  };
  // The numbers show the conversions: a z-index of 2.6 rounds to 3, a fill-opacity of 0.5 is 127.5
  // cut to 127, an opacity of 2 stops at 255 and a page-break-before of 250% at 100. A bare number
  // takes its unit from the property: height 10 is 10dip, while min-height 10 stays 10#.
  // Shorthands list each field they write, so border-spacing 3px shows up as both spacings. The
  // key must be the registered property name, since the loop below looks cases up by it.
  const std::map<std::string, expected> cases = {
      {"direction", {"rtl", true, "direction=1"}},
      {"color", {"currentcolor", true, ""}},
      {"font",
       {"bold italic 12px/1.5 Arial, serif", true,
        "font_family=Arial,serif; font_size=12px; font_style=1; font_weight=700; font_variant_caps=0; "
        "line_height=150%"}},
      {"font-family", {"inherit", true, "font_family=inherit"}},
      {"font-size", {"12", true, "font_size=12dip"}},
      {"font-style", {"oblique", true, "font_style=2"}},
      {"font-variant", {"small-caps no-contextual", true, "font_variant_ligatures=8; font_variant_caps=1"}},
      {"font-variant-ligatures", {"no-common-ligatures no-contextual", true, "font_variant_ligatures=9"}},
      {"font-variant-caps", {"all-petite-caps", true, "font_variant_caps=4"}},
      {"font-weight", {"650", true, "font_weight=650"}},
      {"font-rendering-mode", {"classic", true, "font_rendering_mode=1"}},
      {"letter-spacing", {"2px", true, "letter_spacing=2px"}},
      {"line-height", {"20", true, "line_height=2000%"}},
      {"baseline-shift", {"3px", true, "baseline_shift=3px"}},
      {"text-align", {"justify", true, "text_align=4"}},
      {"text-decoration", {"underline overline", true, "text_decoration_line=3"}},
      {"text-decoration-style", {"dashed", true, "text_decoration_style=3"}},
      {"text-decoration-line", {"line-through", true, "text_decoration_line=4"}},
      {"text-decoration-color", {"blue", true, "text_decoration_color=rgb(0,0,255)"}},
      {"text-decoration-thickness", {"2", true, "text_decoration_thickness=2dip"}},
      {"text-indent", {"bogus", true, ""}},
      {"text-overflow", {"ellipsis", true, "text_overflow=1"}},
      {"text-transform", {"uppercase", true, "text_transform=2"}},
      {"white-space", {"no-wrap", true, "white_space=1"}},
      {"word-wrap", {"break-word", true, "word_wrap=1"}},
      {"word-break", {"keep-all", true, "word_break=1"}},
      {"line-break", {"strict", true, "line_break=3"}},
      {"tab-size", {"4", true, "tab_size=4"}},
      {"text-selection-color", {"red", true, "text_selection_color=rgb(255,0,0)"}},
      {"text-selection-background-color", {"blue", true, "text_selection_background_color=rgb(0,0,255)"}},
      {"text-selection-caret-color", {"green", true, "text_selection_caret_color=rgb(0,128,0)"}},
      {"text-selection",
       {"red blue", true, "text_selection_color=rgb(255,0,0); text_selection_background_color=rgb(0,0,255)"}},
      {"content-isolate", {"isolate", true, "content_isolate=1"}},
      {"zoom", {"2", true, "zoom=2"}},
      {"min-height", {"10", true, "min_height=10#"}},
      {"min-width", {"10px", true, "min_width=10px"}},
      {"max-height", {"50%", true, "max_height=50%"}},
      {"max-width", {"none", true, ""}},
      {"height", {"10", true, "height=10dip"}},
      {"width", {"auto", true, "width=auto"}},
      {"size", {"1px 2px 3px", true, ""}},
      {"box-sizing", {"border-box", true, "box_sizing=2"}},
      {"clip-box", {"margin-box", true, "clip_box=4"}},
      {"vertical-align", {"text-bottom", true, "vertical_align=8"}},
      {"content-vertical-align", {"middle", true, "content_vertical_align=2"}},
      {"horizontal-align", {"center", true, "horizontal_align=2"}},
      {"content-horizontal-align", {"right", true, "horizontal_align=3"}},
      {"margin", {"1px 2px", true, "margin=2px 1px 2px 1px"}},
      {"margin-bottom", {"1px", true, "margin=- - - 1px"}},
      {"margin-left", {"2px", true, "margin=2px - - -"}},
      {"margin-right", {"3px", true, "margin=- - 3px -"}},
      {"margin-top", {"4px", true, "margin=- 4px - -"}},
      {"margin-inline", {"5px", true, "margin=5px - 5px -"}},
      {"margin-inline-start", {"6px", true, "margin=6px - - -"}},
      {"margin-inline-end", {"7px", true, "margin=- - 7px -"}},
      {"padding", {"1px 2px 3px 4px", true, "padding=4px 1px 2px 3px"}},
      {"padding-bottom", {"1px", true, "padding=- - - 1px"}},
      {"padding-left", {"2px", true, "padding=2px - - -"}},
      {"padding-right", {"3px", true, "padding=- - 3px -"}},
      {"padding-top", {"4px", true, "padding=- 4px - -"}},
      {"padding-inline", {"1px 2px", true, "padding=1px - 2px -"}},
      {"padding-inline-start", {"6px", true, "padding=6px - - -"}},
      {"padding-inline-end", {"7px", true, "padding=- - 7px -"}},
      {"position", {"popup", true, "position=4"}},
      {"left", {"1px", true, "left=1px"}},
      {"right", {"2", true, "right=2dip"}},
      {"top", {"50%", true, "top=50%"}},
      {"bottom", {"inherit", true, "bottom=inherit"}},
      {"border-spacing", {"3px", true, "border_spacing_x=3px; border_spacing_y=3px"}},
      {"border-spacing-x", {"4px", true, "border_spacing_x=4px"}},
      {"border-spacing-y", {"5", true, "border_spacing_y=5#"}},
      {"hit-margin", {"2px", true, "hit_margin=2px 2px 2px 2px"}},
      {"background",
       {"url(a.png) no-repeat red", true,
        "background_color=rgb(255,0,0); background_gradient=gradient0; background={image repeat 0 at 0 pos - - - - "
        "size auto auto clip - frame -}"}},
      {"background-attachment", {"fixed", true, "background={- repeat - at 1 pos - - - - size - - clip - frame -}"}},
      {"background-color", {"red blue blue red", true, "background_color=rgb(255,0,0); background_gradient=gradient1"}},
      {"background-image", {"none", true, ""}},
      {"background-position",
       {"right bottom", true, "background={- repeat - at - pos 100% 100% auto auto size - - clip - frame -}"}},
      {"background-position-top",
       {"center", true, "background={- repeat - at - pos - 50% - - size - - clip - frame -}"}},
      {"background-position-left",
       {"12", true, "background={- repeat - at - pos 12dip - - - size - - clip - frame -}"}},
      {"background-position-right",
       {"right", true, "background={- repeat - at - pos - - 100% - size - - clip - frame -}"}},
      {"background-position-bottom",
       {"bottom", true, "background={- repeat - at - pos - - - 100% size - - clip - frame -}"}},
      {"background-repeat", {"repeat-x", true, "background={- repeat 2 at - pos - - - - size - - clip - frame -}"}},
      {"background-size", {"cover", true, "background={- repeat - at - pos - - - - size cover cover clip - frame -}"}},
      {"background-width", {"10px", true, "background={- repeat - at - pos - - - - size 10px - clip - frame -}"}},
      {"background-height", {"20px", true, "background={- repeat - at - pos - - - - size - 20px clip - frame -}"}},
      {"background-clip", {"content-box", true, "background={- repeat - at - pos - - - - size - - clip 3 frame -}"}},
      {"background-image-frame", {"first", true, "background={- repeat - at - pos - - - - size - - clip - frame 1}"}},
      {"background-gradient", {"linear-gradient(top, red, blue)", true, "background_gradient=gradient1"}},
      {"background-image-transformation",
       {"flip-x() ~", true, "background={- repeat - at - pos - - - - size - - clip - frame - flip-x() ~}"}},
      {"foreground-image-transformation",
       {"contrast(0.75)", true,
        "foreground={- repeat - at - pos - - - - size - - clip - frame - contrast-brightness-gamma(0.8,0.5,1.0)}"}},
      {"foreground",
       {"repeat-y", true,
        "foreground={- repeat 3 at 0 pos - - - - size auto auto clip - frame -}; foreground_color=transparent; "
        "foreground_gradient=gradient0"}},
      {"foreground-attachment", {"local", true, "foreground={- repeat - at 2 pos - - - - size - - clip - frame -}"}},
      {"foreground-color", {"blue", true, "foreground_color=rgb(0,0,255)"}},
      {"foreground-image", {"none", true, ""}},
      {"foreground-position",
       {"center", true, "foreground={- repeat - at - pos 50% 50% auto auto size - - clip - frame -}"}},
      {"foreground-position-top", {"top", true, "foreground={- repeat - at - pos - 0% - - size - - clip - frame -}"}},
      {"foreground-position-left", {"left", true, "foreground={- repeat - at - pos 0% - - - size - - clip - frame -}"}},
      {"foreground-position-right",
       {"5px", true, "foreground={- repeat - at - pos - - 5px - size - - clip - frame -}"}},
      {"foreground-position-bottom",
       {"10%", true, "foreground={- repeat - at - pos - - - 10% size - - clip - frame -}"}},
      {"foreground-repeat",
       {"stretch keep-ratio", true, "foreground={- repeat 32772 at - pos - - - - size - - clip - frame -}"}},
      {"foreground-size",
       {"10px 20px", true, "foreground={- repeat - at - pos - - - - size 10px 20px clip - frame -}"}},
      {"foreground-width", {"30px", true, "foreground={- repeat - at - pos - - - - size 30px - clip - frame -}"}},
      {"foreground-height", {"40px", true, "foreground={- repeat - at - pos - - - - size - 40px clip - frame -}"}},
      {"foreground-clip", {"padding-box", true, "foreground={- repeat - at - pos - - - - size - - clip 1 frame -}"}},
      {"foreground-image-frame", {"last", true, "foreground={- repeat - at - pos - - - - size - - clip - frame -1}"}},
      {"foreground-gradient", {"radial-gradient(circle, red, blue)", true, "foreground_gradient=gradient2"}},
      {"image-rendering", {"auto", true, "image_rendering=2"}},
      {"filter", {"none", true, "filter=filters0"}},
      {"backdrop-filter", {"blur(2px) sepia(1)", true, "backdrop_filter=filters2"}},
      {"border",
       {"2px solid red", true,
        "border_width=2px 2px 2px 2px; border_color=rgb(255,0,0) rgb(255,0,0) rgb(255,0,0) rgb(255,0,0); "
        "border_style=1 1 1 1"}},
      {"border-left",
       {"1px dashed blue", true, "border_width=1px - - -; border_color=rgb(0,0,255) - - -; border_style=3 - - -"}},
      {"border-top", {"3px", true, "border_width=- 3px - -"}},
      {"border-right", {"groove", true, "border_style=- - 5 -"}},
      {"border-bottom", {"green", true, "border_color=- - - rgb(0,128,0)"}},
      {"border-left-color", {"red", true, "border_color=rgb(255,0,0) - - -"}},
      {"border-top-color", {"inherit", true, "border_color=- inherit - -"}},
      {"border-right-color", {"none", true, "border_color=- - transparent -"}},
      {"border-bottom-color", {"bogus", true, ""}},
      {"border-left-style", {"dotted", true, "border_style=2 - - -"}},
      {"border-top-style", {"double", true, "border_style=- 4 - -"}},
      {"border-right-style", {"bogus", true, ""}},
      {"border-bottom-style", {"inset", true, "border_style=- - - 7"}},
      {"border-left-width", {"1", true, "border_width=1dip - - -"}},
      {"border-top-width", {"2px", true, "border_width=- 2px - -"}},
      {"border-right-width", {"thin", true, "border_width=- - thin -"}},
      {"border-bottom-width", {"inherit", true, "border_width=- - - inherit"}},
      {"border-color", {"red bogus", true, "border_color=- rgb(255,0,0) - rgb(255,0,0)"}},
      {"border-style", {"solid dashed", true, "border_style=1 1 1 1"}},
      {"border-width", {"1px 2px 3px", true, "border_width=2px 1px 2px 3px"}},
      {"border-collapse", {"collapse", true, "border_collapse=1"}},
      {"caption-side", {"bottom", true, "caption_side=1"}},
      {"table-layout", {"fixed", true, "table_layout=1"}},
      {"empty-cells", {"hide", true, "empty_cells=1"}},
      {"outline-color", {"red", true, "outline_color=rgb(255,0,0)"}},
      {"outline-width", {"2", true, "outline_width=2dip"}},
      {"outline-style", {"ridge", true, "outline_style=6"}},
      {"outline-offset", {"3px", true, "outline_offset=3px"}},
      {"outline", {"1px solid blue", true, "outline_color=rgb(0,0,255); outline_width=1px; outline_style=1"}},
      {"outline-shift", {"1px", true, "outline_shift_x=1px; outline_shift_y=1px"}},
      {"outline-shift-x", {"2px", true, "outline_shift_x=2px"}},
      {"outline-shift-y", {"3px", true, "outline_shift_y=3px"}},
      {"border-shape", {"path(M0 0L10 10)", true, "border_shape=path(M0 0L10 10)"}},
      {"border-radius", {"1px 2px", true, "border_radius=1px 1px 2px 2px 1px 1px 2px 2px"}},
      {"border-top-left-radius", {"1px 2px", true, "border_radius=1px 2px - - - - - -"}},
      {"border-top-right-radius", {"3px", true, "border_radius=- - 3px 3px - - - -"}},
      {"border-bottom-right-radius", {"4px", true, "border_radius=- - - - 4px 4px - -"}},
      {"border-bottom-left-radius", {"5px 6px", true, "border_radius=- - - - - - 5px 6px"}},
      {"border-top-left-radius-x", {"1px", true, "border_radius=1px - - - - - - -"}},
      {"border-top-left-radius-y", {"2px", true, "border_radius=- 2px - - - - - -"}},
      {"border-top-right-radius-x", {"3px", true, "border_radius=- - 3px - - - - -"}},
      {"border-top-right-radius-y", {"4px", true, "border_radius=- - - 4px - - - -"}},
      {"border-bottom-right-radius-x", {"5px", true, "border_radius=- - - - 5px - - -"}},
      {"border-bottom-right-radius-y", {"6px", true, "border_radius=- - - - - 6px - -"}},
      {"border-bottom-left-radius-x", {"7px", true, "border_radius=- - - - - - 7px -"}},
      {"border-bottom-left-radius-y", {"8px", true, "border_radius=- - - - - - - 8px"}},
      {"text-shadow", {"1px 2px red", true, "text_shadow=[1px 2px undefined]0"}},
      {"box-shadow", {"none", true, ""}},
      {"opacity", {"2", true, "opacity=255"}},
      {"display", {"table-row-group", true, "display=8"}},
      {"visibility", {"none", true, "visibility=3"}},
      {"layer", {"force", true, "layer=1"}},
      {"clear", {"after", true, "clear=2"}},
      {"float", {"center", true, ""}},
      {"flow", {"vertical", true, "flow=1"}},
      {"flow-rows", {"10px 20px", true, "flow_rows=[10px 20px]0"}},
      {"flow-columns", {"1* 2*", true, "flow_columns=[1* 2*]0"}},
      {"overflow", {"auto", true, "overflow_x=3; overflow_y=3"}},
      {"overflow-x", {"hidden", true, "overflow_x=1"}},
      {"overflow-y",
       {"scroll scroll-manner(step: 10px)", true, "scroll_manner_y=scroll-manner(step=10px); overflow_y=2"}},
      {"overscroll-behavior", {"contain none", true, "overscroll_behavior_x=1; overscroll_behavior_y=2"}},
      {"overscroll-behavior-x", {"none", true, "overscroll_behavior_x=2"}},
      {"overscroll-behavior-y", {"contain", true, "overscroll_behavior_y=1"}},
      {"scroll-manner",
       {"scroll-manner(page: 20px)", true,
        "scroll_manner_x=scroll-manner(page=20px); scroll_manner_y=scroll-manner(page=20px)"}},
      {"scroll-manner-x", {"none", true, "scroll_manner_x=<none>"}},
      {"scroll-manner-y", {"Scroll-Manner(step: 1px)", true, ""}},
      {"list-style", {"square inside", true, "list_style_position=1; list_style_type=3"}},
      {"list-style-image", {"url(m.png)", true, "list_style_image=image"}},
      {"list-style-position", {"inside", true, "list_style_position=1"}},
      {"list-style-type", {"tree-line", true, "list_style_type=11"}},
      {"list-marker-color", {"red", true, "list_marker_color=rgb(255,0,0)"}},
      {"list-marker-size", {"4px", true, "list_marker_size=4px"}},
      {"list-marker-style", {"dashed", true, "list_marker_style=3"}},
      {"page-break-before", {"250%", true, "page_break_before=100"}},
      {"page-break-after", {"always", true, "page_break_after=0"}},
      {"page-break-inside", {"avoid", true, "page_break_inside=100"}},
      {"z-index", {"2.6", true, "z_index=3"}},
      {"content", {"\"x\"", true, "content=\"x\""}},
      {"behavior", {"a  b none", true, "behavior=a b none"}},
      // a script class by name and its module; aspects with their parameters
      {"prototype", {"App.Widget url(w.js)", true, "prototype=App.Widget; prototype_url=file:///w.js"}},
      {"aspect", {"Mark(tag: a) Sticky url(s.js)", true, "aspect=Mark[{tag=\"a\"}] Sticky@file:///s.js"}},
      {"cursor", {"pointer", true, "cursor=set"}},
      {"vertical-scrollbar", {"my-bars", true, "vertical_scrollbar=my-bars"}},
      {"horizontal-scrollbar", {"none", true, "horizontal_scrollbar=none"}},
      {"foreground-image-cursor", {"move", true, "foreground_image_cursor=set"}},
      // transitions, animations, the transform origin
      {"transition", {"width 1s", true, "transitions=width:1000+0"}},
      {"transition-delay", {"1s", true, "transitions=delay 1s"}},
      {"transition-duration", {"1s 2s", true, "transitions=duration [1s 2s]0"}},
      {"transition-property", {"opacity", true, "transitions=property opacity"}},
      {"transition-timing-function", {"linear", true, "transitions=timing linear"}},
      {"animation",
       {"spin 2s 1s infinite", true,
        "animation_name=spin; animation_delay=1000; animation_duration=2000; "
        "animation_iteration_count=-3"}},
      {"animation-name", {"spin", true, "animation_name=spin"}},
      {"animation-duration", {"250ms", true, "animation_duration=250"}},
      {"animation-delay", {"2s", true, "animation_delay=2000"}},
      {"animation-iteration-count", {"3", true, "animation_iteration_count=3"}},
      {"animation-direction", {"alternate", true, "animation_direction=2"}},
      {"animation-timing-function", {"ease-in", true, "animation_timing_function=ease"}},
      {"animation-fill-mode", {"both", true, "animation_fill_mode=3"}},
      {"animation-play-state", {"paused", true, "animation_play_state=1"}},
      {"transform-origin", {"10px 20%", true, "transform_origin_x=10px; transform_origin_y=20%"}},
      {"transform-origin-x", {"3px", true, "transform_origin_x=3px"}},
      {"transform", {"rotate(45deg) scale(2)", true, "transforms=rotate(45) scale(2.000000,2.000000)"}},
      {"transform-origin-y", {"bogus", true, ""}},
      // the fill and stroke of vector content
      {"fill", {"url(#grad1)", true, "fill_ref=grad1"}},
      {"fill-opacity", {"0.5", true, "fill_opacity=127"}},
      {"fill-rule", {"evenodd", true, "fill_rule=1"}},
      {"stroke", {"red", true, "stroke=rgb(255,0,0)"}},
      {"stroke-width", {"2", true, "stroke_width=2#"}},
      {"stroke-linecap", {"round", true, "stroke_linecap=2"}},
      {"stroke-linejoin", {"bevel", true, "stroke_linejoin=1"}},
      {"stroke-miterlimit", {"4", true, "stroke_miterlimit=4"}},
      {"stroke-dasharray", {"3 1", true, "stroke_dasharray=[3 1]0"}},
      {"stroke-dashoffset", {"2px", true, "stroke_dashoffset=2px"}},
      {"stroke-opacity", {"1", true, "stroke_opacity=255"}},
      {"stop-color", {"blue", true, "stroke=rgb(0,0,255)"}},
      {"stop-opacity", {"0", true, "stroke_opacity=0"}},
      // interaction
      {"role", {"button", true, "role=button"}},
      {"context-menu", {"selector(#menu)", true, "context_menu=#menu"}},
      {"style-set", {"my-set", true, "style_set=my-set"}},
      {"style-set-base", {"none", true, "style_set_base=none"}},
      {"appearance", {"none", true, "appearance=1"}},
      {"pointer-events", {"none", true, "pointer_events=1"}},
      {"accept-drop", {"selector(li)", true, "accept_drop=li"}},
      {"draggable", {"copy-move", true, "draggable=3"}},
      {"drop", {"replace", true, "drop=4"}},
      {"popup-animation", {"blend", true, "popup_animation=blend"}},
      {"popup-attachment", {"bottom-left", true, "popup_attachment=9"}},
      {"mapping", {"left-to-right(margin)", true, "mapping=3"}},
      {"popup-position", {"bottom-right top-left", true, "popup_position=3,7"}},
  };
  // Registered, but with no field to store into.
  const std::set<std::string> without_handler = {"text-wrap", "background-offset", "background-offset-top",
                                                 "background-offset-left", "background-offset-right",
                                                 "background-offset-bottom", "background-blend-mode", "marker",
                                                 "marker-start", "marker-mid", "marker-end", "foreground-blend-mode",
                                                 // The two points are set together, through "popup-position".
                                                 "popup-anchor-reference-point", "popup-reference-point"};
  const tool::slice<html::property_row> rows = html::property_rows();
  // Fatal, because the rest relies on this size. A property added to the registry changes it, and
  // with it the first unregistered id used at the end of this test; the new property also needs a
  // case or a place among those without a handler.
  ASSERT_EQ(rows.length, 252u);
  size_t handled = 0;
  for (uint32_t id = 0; id < rows.length; ++id) {
    const html::property_row& row = rows[id];
    const std::string name = row.name;
    SCOPED_TRACE(name);
    // A row's index is its id, so the table can be reached by id without a search. A row inserted
    // out of order fails here and usually at the name as well.
    EXPECT_EQ(row.id, int(id));
    EXPECT_EQ(name, html::css_prop_name(int(id)).c_str());
    tool::handle<html::style> s = new html::style;
    html::element_context ctx(nullptr, doc, p, s);
    // With no values there is nothing to store, and the answer is true before it matters whether
    // the row has a handler. That is why this check stands ahead of the branch.
    EXPECT_TRUE(html::assign_style_property(ctx, *s, int(id), tool::slice<tool::value>(), nullptr));
    if (!row.handler) {
      EXPECT_EQ(without_handler.count(name), 1u);
      // Any value will do: without a handler nothing reads it, and the answer must be false. The
      // set is checked as well, so a property that loses its handler by accident is noticed rather
      // than skipped.
      const tool::value one(1);
      EXPECT_FALSE(html::assign_style_property(ctx, *s, int(id), tool::slice<tool::value>(one), nullptr));
      continue;
    }
    ++handled;
    // A property that gains a handler has to leave the set, or this fails.
    EXPECT_EQ(without_handler.count(name), 0u);
    const auto found = cases.find(name);
    if (found == cases.end()) {
      // Not fatal: the loop goes on, so one run names each property that lacks a case. Using
      // `found` past this point without the continue would dereference the end of the map.
      ADD_FAILURE() << "no case";
      continue;
    }
    bool result = false;
    // written stores the answer of the inline route through the pointer, so the result is compared
    // in a statement of its own, after this one has finished.
    EXPECT_EQ(written(name + ": " + found->second.value, &result), found->second.fields);
    EXPECT_EQ(result, found->second.result);
  }
  // Each handled property found its own case above, so a larger map can only mean cases whose
  // names are not registered or have no handler, for instance after a property was renamed.
  EXPECT_EQ(handled, cases.size());
  // Ids past the registry have no handler either.
  tool::handle<html::style> s = new html::style;
  html::element_context ctx(nullptr, doc, p, s);
  const tool::value one(1);
  // The ids run from 0 to 251, so 252 is the first one past the end. It must be turned down by a
  // range check, not looked up in the table.
  EXPECT_FALSE(html::assign_style_property(ctx, *s, 252, tool::slice<tool::value>(one), nullptr));
}

// Declarations in sequence on one record: the side, pair and inline rules,
// flag lists that add up, the results that decide "supports" conditions,
// and the values a refused item leaves.
TEST_F(StyleProperty, DeclarationSequences) {
  // Flag codes add up across declarations: ligature codes 1 and 8 give 9, and a later 4 makes 13;
  // underline 1 and line-through 4 give 5. Side lists show the mapping: under rtl, padding-inline
  // 1px 2px puts the start value 1px on the right and the end value 2px on the left. For
  // background-position, a lone bottom becomes 50% across and 100% down, with the other two
  // offsets auto.
  struct row {
    // Several declarations parted by semicolons, applied in order to one record. The order is part
    // of the case: a direction declared after margin-inline-start no longer moves the margin that
    // was stored.
    const char* text;
    bool result;  // of the last declaration
    // The state after the last declaration, measured against an empty record. A field that a later
    // declaration resets to undefined therefore vanishes from the list, as the scroll manners do
    // after a plain overflow: hidden.
    const char* fields;
    const char* why;
  } rows[] = {
      {"direction: rtl; margin-inline-start: 5px", true, "direction=1; margin=- - 5px -",
       "the start side is the right one right to left"},
      {"margin-inline-start: 5px; direction: rtl", true, "direction=1; margin=5px - - -",
       "the direction in force when the declaration is stored counts"},
      {"direction: rtl; padding-inline: 1px 2px", true, "direction=1; padding=2px - 1px -", "the pair is swapped"},
      {"margin: 1px 2px 3px", true, "margin=2px 1px 2px 3px", "three sides: left copies right"},
      {"margin: 10", true, "margin=10dip 10dip 10dip 10dip", "bare numbers are dips"},
      {"margin: 4px; margin: bogus", true, "margin=4px 4px 4px 4px", "an unusable item changes no side"},
      {"padding: 4px; padding: bogus", true, "padding=4px 4px 4px 4px", "the same for paddings"},
      {"padding-left: 1px; padding: bogus", true, "padding=1px - - -", "the left side is not spread"},
      {"hit-margin: 4px; hit-margin: bogus", true, "hit_margin=4px 4px 4px 4px", "and hit margins"},
      {"border-color: red; border-color: bogus", true,
       "border_color=rgb(255,0,0) rgb(255,0,0) rgb(255,0,0) rgb(255,0,0)", "and border colours"},
      {"margin: 1px 2px 3px 4px 5px", true, "", "five items change nothing"},
      {"border-bottom: 2px solid red; border-bottom: inherit", true,
       "border_width=- - - inherit; border_color=- - - inherit; border_style=- - - inherit",
       "a lone inherit hands the side's width, style and colour to the parent"},
      {"border: inherit", true,
       "border_width=inherit inherit inherit inherit; border_color=inherit inherit inherit inherit; "
       "border_style=inherit inherit inherit inherit",
       "and the border shorthand all four sides'"},
      {"font-variant-ligatures: no-common-ligatures no-contextual; "
       "font-variant-ligatures: no-historical-ligatures",
       true, "font_variant_ligatures=13", "a later declaration adds its flags"},
      {"font-variant-ligatures: no-common-ligatures contextual", true, "font_variant_ligatures=0",
       "a flag of code 0 clears"},
      {"font-variant-ligatures: bogus", true, "", "no flag parses: unchanged"},
      {"text-decoration-line: underline; text-decoration-line: line-through", true, "text_decoration_line=5",
       "line flags add up"},
      {"text-decoration-line: underline; text-decoration-line: none", true, "text_decoration_line=0",
       "none clears them"},
      {"text-decoration: none", true, "text_decoration_line=0", "the shorthand with none"},
      {"text-decoration-color: red; text-decoration: underline", true, "text_decoration_line=1",
       "the shorthand resets all four fields"},
      {"display: block; display: flex", false, "display=3", "a refused display keeps the old one"},
      {"direction: sideways", false, "", "so does a refused direction"},
      {"visibility: bogus", false, "", "visibility decides the result"},
      {"layer: bogus", false, "", "and layer"},
      {"flow: bogus", false, "", "and flow"},
      {"color: bogus", true, "", "every other property answers true"},
      {"baseline-shift: 2px", true, "baseline_shift=2px", "it writes only its own field"},
      {"overflow: hidden scroll-manner(step: 1px); overflow: hidden", true, "overflow_x=1; overflow_y=1",
       "overflow resets both scroll manners"},
      {"overflow-x: scroll scroll-manner(step: 1px); overflow-x: hidden", true,
       "scroll_manner_x=scroll-manner(step=1px); overflow_x=1", "overflow-x leaves its manner"},
      {"opacity: 0.5", true, "opacity=127", "truncated"},
      {"opacity: -1", true, "opacity=0", "clamped low"},
      {"opacity: inherit", true, "opacity=inherit", "the inherit marker"},
      {"box-shadow: 1px 2px; box-shadow: bogus", true, "", "an unusable shadow clears the list"},
      {"background-color: red blue green yellow", true, "background_color=rgb(255,0,0)",
       "four unrelated colours make no gradient"},
      {"background-color: red red blue blue", true, "background_color=rgb(255,0,0); background_gradient=gradient1",
       "top to bottom"},
      {"background-position: left 10px top 20px; background: red", true,
       "background_color=rgb(255,0,0); background_gradient=gradient0; "
       "background={- repeat 0 at 0 pos 10px - auto - size auto auto clip - frame -}",
       "the shorthand clears the top and bottom positions"},
      {"background-position: bottom", true,
       "background={- repeat - at - pos 50% 100% auto auto size - - clip - frame -}",
       "a lone bottom is centred across"},
      {"background-position: top", true, "background={- repeat - at - pos 50% 0% auto auto size - - clip - frame -}",
       "so is a lone top"},
      {"background-position: right", true,
       "background={- repeat - at - pos 100% 50% auto auto size - - clip - frame -}", "a lone right is centred down"},
      {"background: bottom green scroll repeat-x", true,
       "background_color=rgb(0,128,0); background_gradient=gradient0; "
       "background={- repeat 2 at 0 pos 50% 100% auto auto size auto auto clip - frame -}",
       "a position that no second position value follows leaves the rest of the shorthand to be read"},
      {"background: left 10px green repeat-y", true,
       "background_color=rgb(0,128,0); background_gradient=gradient0; "
       "background={- repeat 3 at 0 pos 0% 10px auto auto size auto auto clip - frame -}",
       "so does a pair before two other values"},
      {"text-selection: red", true, "text_selection_color=rgb(255,0,0)", "one item: the selection colour only"},
      {"zoom: auto", true, "", "zoom takes numbers only"},
      {"font-weight: bold; font-weight: heavy", true, "font_weight=700", "an unknown weight keeps the old one"},
      {"font-family: Arial, \"\", serif", true, "font_family=Arial,serif", "an empty name adds no comma"},
      {"page-break-before: 250%", true, "page_break_before=100", "clamped"},
      {"float: left; float: center", true, "float_value=1", "an unknown side keeps the float"},
      {"font-size: 12px; font-size: -0.5in", true, "font_size=12px", "a negative font size keeps the old one"},
      {"font-size: 2em; font-size: -10%", true, "font_size=2em", "so does a negative percentage"},
      {"font-size: -1", true, "", "and a negative number"},
      {"font-size: 0", true, "font_size=0dip", "no size is a size"},
      {"line-height: 2em; line-height: -1em", true, "line_height=2em", "a negative line height keeps the old one"},
      {"line-height: 150%; line-height: -2", true, "line_height=150%", "so does a negative number"},
      {"font: 12px/20px serif; font: 4em/-2em serif", true,
       "font_family=serif; font_size=12px; font_style=0; font_weight=400; font_variant_caps=0; line_height=20px",
       "a font shorthand with a negative line height is ignored whole"},
      {"font: 12px serif; font: bold -1em serif", true,
       "font_family=serif; font_size=12px; font_style=0; font_weight=400; font_variant_caps=0; line_height=auto",
       "so is one with a negative size"},
  };
  for (const row& r : rows) {
    // Starts as the opposite of what is expected, so a helper that failed to store the answer
    // could not pass by chance.
    bool result = !r.result;
    // A refused value is visible as the earlier one still standing: after display: block and
    // display: flex the field is still 3 and the answer is false.
    EXPECT_EQ(written(r.text, &result), r.fields) << r.why;
    EXPECT_EQ(result, r.result) << r.why;
  }
}

// Variables: a variable that stands for several items spreads into them,
// references nested in functions resolve before the function is evaluated,
// and a cycle ends as one miss.
TEST_F(StyleProperty, Variables) {
  // Parses one value as a declaration would hold it. A failed parse is reported but does not stop
  // the test, and an undefined value or whatever was read so far goes back to the caller.
  auto css = [](const char16_t* text) {
    tool::value v;
    EXPECT_TRUE(html::value_from_text(nullptr, tool::make_slice(text), v));
    return v;
  };
  // The variables are set on the paragraph itself, before any row runs, because both routes of
  // written resolve var() against this element. Names are stored without the leading dashes:
  // "pair" here is --pair in the text.
  html::named_value_map* vars = html::own_style_vars(p, true);
  const tool::value pair[] = {css(u"1px"), css(u"2px")};
  // The spread_units mark makes the array stand for separate items. margin: var(--pair) is then
  // read like 1px 2px, vertical sides first, which the field list shows as 2px 1px 2px 1px.
  vars->set(gool::symbol_of("pair"), tool::value::make_array(tool::slice<tool::value>(pair), html::spread_units));
  // A bare integer, used inside rgb(): the reference must be replaced before the colour function
  // runs, or the function would be given a var() in place of 200.
  vars->set(gool::symbol_of("r"), tool::value(200));
  // `a` and `b` refer to each other and neither has a value of its own. Resolving must notice the
  // return to `a` and stop; the fallback written at the outer reference, 7px in the last row, then
  // applies.
  vars->set(gool::symbol_of("a"), css(u"var(--b)"));
  vars->set(gool::symbol_of("b"), css(u"var(--a)"));
  struct row {
    const char* text;
    const char* fields;
    // Diagnostics for one resolution. A missing variable counts as a miss even when its fallback
    // supplies the value, so the rows with 5px and 7px expect one too.
    size_t misses;
    const char* why;
  } rows[] = {
      {"margin: var(--pair)", "margin=2px 1px 2px 1px", 0, "two items, as if declared"},
      {"color: rgb(var(--r), 0, 0)", "color=rgb(200,0,0)", 0, "resolved, then evaluated"},
      {"width: var(--missing, 5px)", "width=5px", 1, "the fallback"},
      {"width: var(--a)", "", 1, "a cycle is one miss"},
      {"width: var(--a, 7px)", "width=7px", 1, "with the fallback in force"},
  };
  for (const row& r : rows) {
    // Messages of earlier rows would otherwise be added to this row's count.
    quiet.lines.clear();
    EXPECT_EQ(written(r.text), r.fields) << r.why;
    // Each declaration is resolved twice: assigned directly and applied.
    EXPECT_EQ(quiet.lines.size(), 2 * r.misses) << r.why;
  }
}

// Variables that each repeat the one before ten times grow tenfold a level:
// four levels give 10^4 values and resolve, five pass the bound of values
// one declaration may expand to and make the whole declaration invalid,
// with one diagnostic naming the property; seven (10^7 values unbounded)
// end as quickly.
TEST_F(StyleProperty, VariablesThatMultiplyAreBounded) {
  // A variable's value as a sheet declares it.
  auto css = [](const std::string& text) {
    // Reads a whole statement, not a single item, so that ten references in a row come back as one
    // list value.
    tool::value v;
    // The semicolon ends the statement for the reader. The string is named because the source
    // below reads its characters in place and must not outlive it.
    const tool::ustring t(tool::string((text + ";").c_str()));
    html::selector_source src(t.chars(), tool::string("t.css"), 1);
    EXPECT_TRUE(html::read_statement_values(nullptr, tool::string("t.css"), src, v)) << text;
    return v;
  };
  html::named_value_map* vars = html::own_style_vars(p, true);
  vars->set(gool::symbol_of("l0"), css("1px"));
  // Each level holds ten references to the level below it, so --l1 stands for 10 lengths, --l2 for
  // 100 and --l7 for 10^7. Setting them up stays cheap: a variable stores references, and nothing
  // multiplies until one is resolved.
  for (int level = 1; level <= 7; ++level) {
    std::string refs;
    for (int i = 0; i < 10; ++i) refs += "var(--l" + std::to_string(level - 1) + ") ";
    vars->set(gool::symbol_of(("l" + std::to_string(level)).c_str()), css(refs));
  }
  // Counting the lists as well as the lengths, four levels make 1 + 10 + 100 + 1000 + 10000 =
  // 11111 values and five make 111111. A bound between the two gives the same verdicts whether or
  // not the lists are counted. A changed bound outside this range stops the build instead of
  // leaving the rows below to fail at run time.
  static_assert(html::max_var_expansion > 11111 && html::max_var_expansion < 111111, "between four and five levels");
  struct row {
    const char* text;
    const char* fields;
    // The whole line, with its newline. It contains the bound as a number, so changing
    // max_var_expansion changes these strings too, even within the range asserted above.
    const char* report;  // the diagnostic, null: none
    const char* why;
  } rows[] = {
      {"width: var(--l5)", "", "CSS, var() expansion of width passes 65536 values <p[0] #p>\n", "10^5 values: invalid"},
      {"margin: 2px var(--l5)", "", "CSS, var() expansion of margin passes 65536 values <p[0] #p>\n",
       "one item past the bound makes the whole declaration invalid"},
      {"width: var(--l7)", "", "CSS, var() expansion of width passes 65536 values <p[0] #p>\n",
       "seven levels end at the bound too"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    quiet.lines.clear();
    // Nothing may be written, not even the 2px that stands before the reference in the margin row:
    // the declaration is dropped as a whole, not cut off at the bound.
    EXPECT_EQ(written(r.text), r.fields);
    // Each declaration is resolved twice: assigned directly and applied.
    ASSERT_EQ(quiet.lines.size(), r.report ? 2u : 0u);
    for (const std::string& line : quiet.lines) EXPECT_EQ(line, r.report);
  }
  // Four levels resolve whole: 10^4 lengths in lists of lists.
  quiet.lines.clear();
  // Resolving needs the document and the element that holds the variables; no declaration is
  // stored here, so the context has no record.
  html::element_context ctx(nullptr, doc, p, nullptr);
  // Starts at true so that the false expected below has to be written by resolve_vars.
  bool passed = true;
  // A std::function rather than a plain lambda, because the body calls itself by name. It counts
  // lengths at any depth and nothing else, so the nesting of the result does not matter and a
  // reference left unresolved would lower the total.
  std::function<int(const tool::value&)> leaves = [&](const tool::value& v) {
    if (!v.is_array()) return v.is_length() ? 1 : 0;
    int n = 0;
    for (const tool::value& item : v.get_array()->elements) n += leaves(item);
    return n;
  };
  // 10 * 10 * 10 * 10 lengths, each of them the 1px of --l0. The flag reports whether the bound
  // was passed, and it is read in the next statement, after the call has set it.
  EXPECT_EQ(leaves(html::resolve_vars(ctx, css("var(--l4)"), "width", &passed)), 10000);
  EXPECT_FALSE(passed);
  EXPECT_TRUE(quiet.lines.empty());
  // A resolution that names no property says "a value".
  EXPECT_TRUE(html::resolve_vars(ctx, css("var(--l6)"), nullptr, &passed).is_undefined());
  EXPECT_TRUE(passed);
  // A single line this time, since resolve_vars is called directly and not through the two routes
  // of written. The check is fatal because the next one indexes the first line.
  ASSERT_EQ(quiet.lines.size(), 1u);
  EXPECT_EQ(quiet.lines[0], "CSS, var() expansion of a value passes 65536 values <p[0] #p>\n");
}

// Image transformations: each function of the vocabulary with its argument
// forms, the marker, and the declarations that refuse a function: those
// clear the whole chain and say why on the style diagnostics.
TEST_F(StyleProperty, ImageTransformations) {
  // Colours are counted, then parsed: one or five are accepted, two are turned down by number.
  // opacity() depends on the kind of number: 0.5 is taken as it is, while the integer 51 is 51 /
  // 255 = 0.2. hue() accepts a number, an angle or a colour: 45.9 is cut to 45, half a turn is 180
  // and lime is 120. brightness(0.25) and gamma(3) build the three-part function with the
  // remaining parts at neutral values.
  struct row {
    const char* items;
    const char* chain;    // "-" none
    // Without the common prefix and the newline, which the comparison below adds. A refusal can be
    // silent: an item that is no function clears the chain and reports nothing.
    const char* message;  // "" none
    const char* why;
  } rows[] = {
      {"none", "none", "", "none keeps a place"},
      {"color-schema(red)", "color-schema(rgb(255,0,0))", "", "one colour"},
      {"color-schema(#ff000080)", "color-schema(rgba(255,0,0,50%))", "", "not opaque: alpha in percent"},
      {"color-schema(red, lime, blue, white, black)",
       "color-schema(rgb(255,0,0),rgb(0,255,0),rgb(0,0,255),rgb(255,255,255),rgb(0,0,0))", "", "five colours"},
      {"color-schema(red, blue)", "-", "color-schema() function: wrong number of arguments - either 1 or 5",
       "two colours"},
      {"color-schema(bogus)", "-", "color-schema() function: bad color value", "not a colour"},
      {"contrast-brightness-gamma(2, -1, 9)", "contrast-brightness-gamma(1.0,0.0,4.0)", "", "clamped, gamma to 4"},
      {"contrast-brightness-gamma(1, 1)", "-", "contrast-brightness-gamma() function: wrong number of arguments - 3",
       "three numbers"},
      {"brightness(0.25)", "contrast-brightness-gamma(0.5,0.3,1.0)", "", "the others neutral"},
      {"gamma(3)", "contrast-brightness-gamma(0.5,0.5,1.0)", "", "gamma alone is limited to 1"},
      {"colorize(blue)", "colorize(rgb(0,0,255))", "", "a colour"},
      {"colorize(12px)", "-", "colorize() function: bad color value: 12px", "says what it got"},
      {"hue(45.9)", "hue(45)", "", "truncated"},
      {"hue(-10.5)", "hue(-10)", "", "towards zero"},
      {"hue(lime)", "hue(120)", "", "a colour's hue"},
      {"hue(0.5turn)", "hue(180)", "", "an angle in degrees"},
      {"hue(a, b)", "-", "hue() function: wrong number of arguments - 1", "one argument"},
      {"saturation(0.25)", "saturation(0.250000)", "", "a number"},
      {"saturation(rgb(255,0,0))", "saturation(1.000000)", "", "a colour's saturation"},
      {"saturation(1px)", "-", "saturation() function: bad color value: 1px", "neither"},
      {"opacity(0.5)", "opacity(0.500000)", "", "a float as it is"},
      {"opacity(51)", "opacity(0.200000)", "", "an integer out of 255"},
      {"opacity(1px)", "-", "opacity() function: bad opacity value", "neither"},
      {"flip-y(1, 2)", "flip-y()", "", "arguments do not matter"},
      {"flip-x() flip-y() hue(5) ~", "flip-x() flip-y() hue(5) ~", "", "a chain in order, and the marker"},
      {"flip-x() sepia(1)", "-", "function 'sepia' is not supported", "one refusal clears the chain"},
      {"flip-x() ~ 12px", "-", "", "so does an item that is no function, silently"},
  };
  for (const row& r : rows) {
    quiet.lines.clear();
    // A new record for each row, so that "-" means this declaration left no chain, not that it
    // removed an older one.
    tool::handle<html::style> s = new html::style;
    // declare and not written: the text is applied once, so a refused function gives one message
    // instead of two.
    declare(*s, std::string("background-image-transformation: ") + r.items);
    const html::image_transformation& t = s->background.transformation;
    // Two independent parts in one string: the chain, or "-" for a null filter, and " ~" when the
    // marker is set. That is why "flip-x() ~ 12px" can expect a bare "-": both the chain and the
    // marker must be gone.
    const std::string chain = (t.filter ? dravin_test::u8(t.filter->chain_text()) : "-") + (t.word ? " ~" : "");
    EXPECT_EQ(chain, r.chain) << r.why;
    if (*r.message) {
      // Fatal, as the next line reads the first message. Exactly one is allowed: the refusal of
      // one function must not bring further messages about the rest of the chain.
      ASSERT_EQ(quiet.lines.size(), 1u) << r.why;
      EXPECT_EQ(quiet.lines[0], std::string("image-transformation, ") + r.message + "\n") << r.why;
    } else {
      EXPECT_TRUE(quiet.lines.empty()) << r.why << ": " << (quiet.lines.empty() ? "" : quiet.lines[0]);
    }
  }
  // The marker alone keeps the chain a record already had.
  tool::handle<html::style> s = new html::style;
  // The second declaration has a marker and no function. It must set the word and leave the filter
  // untouched, unlike a refused function, which clears both.
  declare(*s, "foreground-image-transformation: flip-x(); foreground-image-transformation: ~");
  // Stops the test before the null filter would be dereferenced in the next line.
  ASSERT_TRUE(s->foreground.transformation.filter);
  EXPECT_EQ(dravin_test::u8(s->foreground.transformation.filter->chain_text()), "flip-x()");
  EXPECT_EQ(s->foreground.transformation.word, 1);
}

// A border shape comes from path() alone; radii set by the shorthand drop it.
TEST_F(StyleProperty, BorderShape) {
  // The order of events decides each row. A refused shape stores nothing, so an earlier path
  // stands. The radius shorthand writes all eight components and removes the shape, while a single
  // corner writes its two components and leaves the shape in the record beside them.
  struct row {
    const char* text;
    const char* fields;
    const char* why;
  } rows[] = {
      {"border-shape: url(a.svg)", "", "a url is refused"},
      {"border-shape: path(M0 0L4 4); border-shape: url(a.svg)", "border_shape=path(M0 0L4 4)",
       "a refused shape leaves the one before"},
      {"border-shape: path(M0 0L4 4); border-radius: 2px", "border_radius=2px 2px 2px 2px 2px 2px 2px 2px",
       "radii replace the shape"},
      {"border-shape: path(M0 0L4 4); border-top-left-radius: 2px",
       "border_radius=2px 2px - - - - - -; border_shape=path(M0 0L4 4)", "one corner does not"},
  };
  for (const row& r : rows) EXPECT_EQ(written(r.text), r.fields) << r.why;
}

// The font shorthand fills what it leaves out from the system font, and
// gives every other part it leaves out its initial value, whatever was
// declared before it.
TEST_F(StyleProperty, FontShorthandTakesTheSystemFont) {
  // Filled in by the call below. Weight and italic are asked for because the function returns
  // them, but no row uses them: the shorthand's style and weight start from their initial values,
  // not from the system font.
  tool::ustring face;
  float points = 0;
  int weight = 0;
  bool italic = false;
  // An empty name asks for the default interface font. Its face and size depend on the machine, so
  // the expected strings are assembled from this answer instead of being written out.
  html::get_system_font(tool::ustring(), face, points, weight, italic);
  // With an empty face the first row would have no family to compare with, so the test ends here
  // in that case.
  ASSERT_GT(face.length(), 0u);
  char size[32];
  // %g drops trailing zeros, so a size of 9 prints as 9dip, in the form the field list uses.
  std::snprintf(size, sizeof size, "%gdip", double(points));
  // What the shorthand gives the parts it does not mention. Rows that mention none of them append
  // it whole; the others spell the four fields out with their own values in place.
  const std::string initial = "font_style=0; font_weight=400; font_variant_caps=0; line_height=auto";
  struct row {
    const char* text;
    // A std::string, unlike the tables above, because the first two rows are put together at run
    // time. In "font: 12px" the family comes from the system, in "font: Arial" the size does; the
    // row with four earlier declarations shows that none of them survives the shorthand.
    std::string fields;
  } rows[] = {
      {"font: 12px", "font_family=" + dravin_test::u8(face) + "; font_size=12px; " + initial},
      {"font: Arial", std::string("font_family=Arial; font_size=") + size + "; " + initial},
      {"font: italic bold 10px Arial",
       "font_family=Arial; font_size=10px; font_style=1; font_weight=700; font_variant_caps=0; line_height=auto"},
      {"line-height: 40px; font-weight: bold; font-style: italic; font-variant: small-caps; font: 12px Arial",
       "font_family=Arial; font_size=12px; " + initial},
      {"line-height: 40px; font: 12px/20px Arial",
       "font_family=Arial; font_size=12px; font_style=0; font_weight=400; font_variant_caps=0; line_height=20px"},
      {"font: normal bold 12px Arial",
       "font_family=Arial; font_size=12px; font_style=0; font_weight=700; font_variant_caps=0; line_height=auto"},
      {"font: italic small-caps condensed 12px Arial",
       "font_family=Arial; font_size=12px; font_style=1; font_weight=400; font_variant_caps=1; line_height=auto"},
      {"font: inherit",
       "font_family=inherit; font_size=inherit; font_style=inherit; font_weight=inherit; "
       "line_height=inherit"},
  };
  // The rows have no reason column, so a failure names the declaration itself.
  for (const row& r : rows) EXPECT_EQ(written(r.text), r.fields) << r.text;
}

}  // namespace

namespace {

// Fill and stroke: a colour, a reference to a paint element, a gradient
// for the fill alone; and the transitions, animations and aspects that
// accumulate or combine across declarations.
TEST_F(StyleProperty, PaintAndMotionDeclarations) {
  // A paint reference keeps the part after #: paint.svg#p gives p, and paint.svg alone gives
  // nothing. Of several times in an animation the first is the duration and the second the delay,
  // so 1s 2s 3s stores 1000 and 2000 and passes over the third. One transform-origin value serves
  // both axes, but a pair with an unusable second value stores neither. A repeated aspect takes
  // the new parameters and keeps its place: a, then a(k: 2) b, ends as a with k=2, followed by b.
  struct row {
    const char* text;
    // A transition on a group name is stored as one entry for each member: border gives the width
    // and colour of four sides, eight entries of 1000 ms, and font gives three of 2000 ms. An
    // empty string again means the declaration changed nothing.
    const char* fields;
  };
  const row rows[] = {
      {"fill: url(#grad1)", "fill_ref=grad1"},
      {"fill: url(paint.svg)", ""},
      {"fill: url(paint.svg#p)", "fill_ref=p"},
      {"fill: linear-gradient(red, blue)", "fill_gradient=gradient1"},
      {"fill: inherit", "fill=inherit"},
      {"stroke: url(#s)", "stroke_ref=s"},
      {"stroke: linear-gradient(red, blue)", ""},
      {"stroke: 3px", ""},
      {"stroke-miterlimit: none", ""},
      {"stroke-miterlimit: 2.5", "stroke_miterlimit=2.5"},
      {"stroke-width: 2px", "stroke_width=2px"},
      {"fill-opacity: 2", "fill_opacity=255"},
      {"animation: spin 1s 2s 3s", "animation_name=spin; animation_delay=2000; animation_duration=1000"},
      {"animation-duration: 100", ""},
      {"transform-origin: 10px bogus", ""},
      {"transform-origin: 10px", "transform_origin_x=10px; transform_origin_y=10px"},
      {"transition: blend 400ms", "transition_effect=effect1:400"},
      {"transition: none", "transitions=none"},
      {"transition: border 1s, font 2s",
       "transitions=border-bottom-color:1000+0 border-bottom-width:1000+0 "
       "border-left-color:1000+0 border-left-width:1000+0 border-right-color:1000+0 "
       "border-right-width:1000+0 border-top-color:1000+0 border-top-width:1000+0 "
       "font-size:2000+0 line-height:2000+0 color:2000+0"},
      {"aspect: a b url(x.js) c(k: 1)", "aspect=a b@file:///x.js c[{k=1}]"},
      {"aspect: a; aspect: a(k: 2) b", "aspect=a[{k=2}] b"},
      {"role: none", ""},
      {"context-menu: url(menu.htm)", "context_menu_url=file:///menu.htm"},
      {"context-menu: none", "context_menu=none; context_menu_url=none"},
      {"draggable: none", "draggable=0"},
      {"draggable: move-copy", ""},
      {"draggable: inherit", "draggable=inherit"},
      {"drop: none", ""},
      {"accept-drop: none", "accept_drop=none"},
  };
  // As in the other tables, written also applies each text the way a style sheet does and requires
  // the same fields.
  for (const row& r : rows) EXPECT_EQ(written(r.text), r.fields) << r.text;
}

}  // namespace

namespace {

// A proxy whose script object has the given native object.
struct native_proxy : tool::object_proxy {
  // Takes null as well, which makes a proxy whose script object has no native one.
  explicit native_proxy(void* p) : native(p) {}
  // On false the out parameter is left as it was, so a caller may read it only after true.
  bool get_native_object(void** out) override {
    if (!native) return false;
    *out = native;
    return true;
  }
  // Borrowed: the proxy neither counts a reference to it nor releases it.
  void* native;
};

TEST(CursorValues, TheCursorAValueHolds) {
  // The positive cases below compare with this very pointer, so the cursor must come back as the
  // same object and not as an equal copy.
  gool::cursor* wait = gool::cursor::stock(2);
  tool::value held;
  held.set_resource(wait);
  EXPECT_EQ(html::cursor_from_value(held), wait);
  tool::value other;
  // Also a resource, but not a cursor. The type has to be tested before the pointer is handed out,
  // or a shadow would be returned as a cursor.
  other.set_resource(new html::shadow_def);
  EXPECT_EQ(html::cursor_from_value(other), nullptr) << "a resource of another type";
  EXPECT_EQ(html::cursor_from_value(tool::value::make_object_proxy(new native_proxy(wait), 1)), wait);
  EXPECT_EQ(html::cursor_from_value(tool::value::make_object_proxy(new native_proxy(nullptr), 1)), nullptr)
      << "a script object without a native one";
  // The native object is the same valid cursor as in the accepted case. The units of 0 are the one
  // difference, so they alone must cause the null.
  EXPECT_EQ(html::cursor_from_value(tool::value::make_object_proxy(new native_proxy(wait), 0)), nullptr)
      << "only the proxy of an object (units 1) is asked";
  // Text is not looked up here, even when it spells a cursor's name: the answer is null, and a
  // caller with a name has to take the other function.
  EXPECT_EQ(html::cursor_from_value(tool::value(tool::ustring(u"wait"), 0xFFFF)), nullptr)
      << "a name is parse_cursor's";
}

}  // namespace
