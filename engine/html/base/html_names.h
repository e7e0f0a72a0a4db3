// The name registries of the document engine: tags, attributes and CSS
// properties, each turned into a small number once and handled as that
// number afterwards.
//
// The numbers are the positions of the names in the start-up tables below;
// the rest of the engine compares symbols with these numbers, so the order
// of the tables is part of the contract. A name not in a table is added when
// first met (tags and properties only on request) and gets the next free
// number, which it keeps for the life of the process.
//
// - Tags: a hash table from the lower-cased name to a tag definition (its
//   default layout class, how the parser reads its content and what content
//   it may hold). Lookups lower-case the name. The tags' intrinsic style
//   lists are the style folder's (style/html_intrinsic_styles.h).
// - Attributes: the first 126 names of the process-wide name table of the
//   graphics layer (gool::symbol_of and gool::symbol_name), interned in a
//   fixed order. That table folds ASCII case, so "Class" is attribute 1 too.
// - CSS properties: a ternary tree from the exact name to the property's id
//   (its item number - 1) and its change level (0, 2, 4 or 5: how much work
//   a change of the property asks for). No case folding: callers pass names
//   in the case they want matched. A tree whose 16-bit node links are used
//   up refuses a new name: it gets no id (-1) and callers treat it as
//   unknown.
//
// Every operation takes the utility library's global lock, which the global
// name table takes as well, so names may be interned and read from any
// thread while others add names.
// Each operation counts on its thread (registry_reads): hot paths are
// meant to read the numbers they keep, not the registries.
#pragma once

#include <cstdint>

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_ternary_tree.h"
#include "engine/tool/tl_tvalue.h"

namespace html {

// The operations of these registries (each one taking the global lock) the
// calling thread made since it started.
uint64_t registry_reads();

// A tag, attribute or property number; the null value (-1) and the special
// value (-2) read as 0.
using symbol_v = tool::t_value<int, 0, -1, -2>;
using tag_id = symbol_v;

namespace tag {

// The start-up tags.
enum : int {
  T_UNKNOWN = 0,
  T_TT = 1,
  T_I = 2,
  T_B = 3,
  T_U = 4,
  T_STRIKE = 5,
  T_S = 6,
  T_Q = 7,
  T_DEL = 8,
  T_INS = 9,
  T_BIG = 10,
  T_SMALL = 11,
  T_SUB = 12,
  T_SUP = 13,
  T_EM = 14,
  T_STRONG = 15,
  T_DFN = 16,
  T_CODE = 17,
  T_SAMP = 18,
  T_KBD = 19,
  T_VAR = 20,
  T_CITE = 21,
  T_BR = 22,
  T_INPUT = 23,
  T_OUTPUT = 24,
  T_BUTTON = 25,
  T_SELECT = 26,
  T_TEXTAREA = 27,
  T_HTMLAREA = 28,
  T_RICHTEXT = 29,
  T_PLAINTEXT = 30,
  T_TERMINAL = 31,
  T_P = 32,
  T_TEXT = 33,
  T_BEFORE = 34,
  T_AFTER = 35,
  T_MARKER = 36,
  T_SHADE = 37,
  T_UL = 38,
  T_OL = 39,
  T_DL = 40,
  T_DIR = 41,
  T_MENU = 42,
  T_PRE = 43,
  T_DIV = 44,
  T_CENTER = 45,
  T_BLOCKQUOTE = 46,
  T_DD = 47,
  T_DT = 48,
  T_LI = 49,
  T_FORM = 50,
  T_HR = 51,
  T_SPLITTER = 52,
  T_H1 = 53,
  T_H2 = 54,
  T_H3 = 55,
  T_H4 = 56,
  T_H5 = 57,
  T_H6 = 58,
  T_ADDRESS = 59,
  T_A = 60,
  T_IMG = 61,
  T_FONT = 62,
  T_BASEFONT = 63,
  T_MAP = 64,
  T_AREA = 65,
  T_HTML = 66,
  T_BODY = 67,
  T_HEAD = 68,
  T_TABLE = 69,
  T_TD = 70,
  T_TH = 71,
  T_TBODY = 72,
  T_THEAD = 73,
  T_TFOOT = 74,
  T_CAPTION = 75,
  T_COL = 76,
  T_COLGROUP = 77,
  T_TR = 78,
  T_TITLE = 79,
  T_ISINDEX = 80,
  T_BASE = 81,
  T_STYLE = 82,
  T_META = 83,
  T_LINK = 84,
  T_SCRIPT = 85,
  T_COMPONENT = 86,
  T_REACTOR = 87,
  T_OPTION = 88,
  T_OPTGROUP = 89,
  T_OPTIONS = 90,
  T_WIDGET = 91,
  T_PARAM = 92,
  T_OBJECT = 93,
  T_FIELDSET = 94,
  T_LEGEND = 95,
  T_SPAN = 96,
  T_LABEL = 97,
  T_NOBR = 98,
  T_IFRAME = 99,
  T_FRAME = 100,
  T_FRAMESET = 101,
  T_POPUP = 102,
  T_INCLUDE = 103,
  T_PICTURE = 104,
  T_ICON = 105,
  T_SECTION = 106,
  T_ARTICLE = 107,
  T_ASIDE = 108,
  T_HGROUP = 109,
  T_HEADER = 110,
  T_FOOTER = 111,
  T_MAIN = 112,
  T_PAGEFRAME = 113,
  T_PAGEBOX = 114,
  T_NAV = 115,
  T_TOOLBAR = 116,
  T_MARK = 117,
  T_PROGRESS = 118,
  T_METER = 119,
  T_TIME = 120,
  T_FIGURE = 121,
  T_FIGCAPTION = 122,
  T_DETAILS = 123,
  T_SUMMARY = 124,
  T_TEMPLATE = 125,
  T_SVG = 126,
  T_G = 127,
  T_PATH = 128,
  T_RECT = 129,
  T_CIRCLE = 130,
  T_ELLIPSE = 131,
  T_LINE = 132,
  T_POLYLINE = 133,
  T_POLYGON = 134,
  T_SWITCH = 135,
  T_USE = 136,
  T_DEFS = 137,
  T_MASK = 138,
  T_RADIALGRADIENT = 139,
  T_LINEARGRADIENT = 140,
  T_STOP = 141,
  T_VIDEO = 142,
  T_SOURCE = 143,
  T_CANVAS = 144,
  T_SERVICE = 145,
  T_FRAGMENT = 146,
  T_TOTAL = 147,
  start_up_count = 148,
};

// Layout classes of the `type` field.
enum : int {
  TYPE_RUNTIME = 0,       // a tag added at run time
  TYPE_INLINE_BLOCK = 1,  // controls, images, embedded objects, SVG shapes
  TYPE_BLOCK = 2,
  TYPE_INLINE = 3,  // text-level elements
  TYPE_TABLE = 4,
  TYPE_ROW_GROUP = 5,
  TYPE_ROW = 6,
  TYPE_CELL = 7,
  TYPE_NONE = 8,  // not rendered: head content, metadata, definitions
};
// How the parser reads the content.
enum : int { PARSE_ORDINARY = 0, PARSE_EMPTY = 1, PARSE_RAW_TEXT = 2 };
// What content the element may hold (4 is not used).
enum : int {
  CONTENT_ANY = 0,
  CONTENT_TEXT_LEVEL = 1,   // text and inline elements
  CONTENT_TRANSPARENT = 2,  // A, DEL, INS
  CONTENT_TEXT_ONLY = 3,    // raw-text and metadata elements
  CONTENT_NOTHING = 5,      // BR, INPUT, IMG, COL
};

struct tag_def {
  int type = 0;
  int parse_model = 0;
  int content_model = 0;
};

// Adds a tag (the name is lower-cased) and answers true; a tag that exists
// keeps its definition, and the answer is false.
bool define(const char* name, int type, int parse_model, int content_model);
// The symbol of a name (lower-cased first): a known tag's number; an
// unknown name gives 0 without create and a new number with it.
tag_id symbol_of(tool::slice<char> name, bool create = false);
tag_id symbol_of(const tool::string& name, bool create = false);
// The symbol of a name met in untrusted markup (a page from the network):
// a known tag's number; an unknown name gets a new number only while fewer
// than max_untrusted_tags names came this way, since the registry lives as
// long as the process and a page could otherwise grow it without bound.
// Past the limit the name reads as T_UNKNOWN (reported once per process).
constexpr int max_untrusted_tags = 1024;
tag_id symbol_of_untrusted(tool::slice<char> name);
// The stored (lower-case) name; a symbol outside the table gives "_unknown".
tool::string symbol_name(tag_id t);
// The definition's fields; a symbol outside the table gives type 3
// (inline) and 0 for the others.
int type_of(tag_id t);
int parse_model_of(tag_id t);
int content_model_of(tag_id t);
// Appends every symbol whose type is 3 (inline), except 60 (A): the tags a
// "remove spans" edit may strip. Answers the table size.
int span_level_tags(tool::array<tag_id>& out);
// The number of tags defined.
int count();

}  // namespace tag

// The pseudo-element tags (T_BEFORE, T_AFTER, T_MARKER, T_SHADE) as one
// bit each: the kind of a pseudo-element (element::pseudo_kind), the
// pseudo-element a selector names, and the set of pseudo-elements a style
// asks for (style::pseudo_elements) share these bits.
enum pseudo_element_kind : int {
  PSEUDO_NONE = 0,  // an element of any other tag
  PSEUDO_BEFORE = 0x1000000,
  PSEUDO_AFTER = 0x2000000,
  PSEUDO_MARKER = 0x4000000,
  PSEUDO_SHADE = 0x8000000,
};

// The start-up attribute names, numbers of the global name table.
enum : int {
  ATTR_UNKNOWN = 0,
  ATTR_CLASS = 1,
  ATTR_STYLE = 2,
  ATTR_NAME = 3,
  ATTR_ID = 4,
  ATTR_KEY = 5,
  ATTR_HREF = 6,
  ATTR_SRC = 7,
  ATTR_SANDBOX = 8,
  ATTR_WIDTH = 9,
  ATTR_HEIGHT = 10,
  ATTR_TARGET = 11,
  ATTR_TYPE = 12,
  ATTR_LANG = 13,
  ATTR_FORLANG = 14,
  ATTR_STYLESET = 15,
  ATTR_BACKGROUND = 16,
  ATTR_BGCOLOR = 17,
  ATTR_VSPACE = 18,
  ATTR_HSPACE = 19,
  ATTR_BORDER = 20,
  ATTR_BORDERCOLOR = 21,
  ATTR_CELLPADDING = 22,
  ATTR_CELLSPACING = 23,
  ATTR_FIXEDROWS = 24,
  ATTR_FIXEDCOLS = 25,
  ATTR_FIXEDLAYOUT = 26,
  ATTR_ALIGN = 27,
  ATTR_VALIGN = 28,
  ATTR_ALT = 29,
  ATTR_SIZE = 30,
  ATTR_VALUE = 31,
  ATTR_NOVALUE = 32,
  ATTR_PLACEHOLDER = 33,
  ATTR_COLOR = 34,
  ATTR_NOWRAP = 35,
  ATTR_ROWSPAN = 36,
  ATTR_COLSPAN = 37,
  ATTR_FLOW = 38,
  ATTR_MINWIDTH = 39,
  ATTR_MINHEIGHT = 40,
  ATTR_MAXWIDTH = 41,
  ATTR_MAXHEIGHT = 42,
  ATTR_FACE = 43,
  ATTR_TABINDEX = 44,
  ATTR_CHECKED = 45,
  ATTR_SELECTED = 46,
  ATTR_DISABLED = 47,
  ATTR_READONLY = 48,
  ATTR_CURRENT = 49,
  ATTR_ANCHOR = 50,
  ATTR_MULTIPLE = 51,
  ATTR_LABEL = 52,
  ATTR_POPUP = 53,
  ATTR_COLS = 54,
  ATTR_ROWS = 55,
  ATTR_TITLE = 56,
  ATTR_TITLEID = 57,
  ATTR_ROLE = 58,
  ATTR_PROTOTYPE = 59,
  ATTR_MAX = 60,
  ATTR_MAXVALUE = 61,
  ATTR_MIN = 62,
  ATTR_MINVALUE = 63,
  ATTR_STEP = 64,
  ATTR_MAXLENGTH = 65,
  ATTR_DIR = 66,
  ATTR_COMMAND = 67,
  ATTR_START = 68,
  ATTR_TOOLTIP = 69,
  ATTR_EXPANDED = 70,
  ATTR_COLLAPSED = 71,
  ATTR_VISIBLE = 72,
  ATTR_HIDDEN = 73,
  ATTR_FOR = 74,
  ATTR_AT = 75,
  ATTR_CONTENTEDITABLE = 76,
  ATTR_REL = 77,
  ATTR_ARIA_LABEL = 78,
  ATTR_ARIA_LABELLEDBY = 79,
  ATTR_ARIA_DESCRIBEDBY = 80,
  ATTR_ARIA_DESCRIPTION = 81,
  ATTR_MEDIA = 82,
  ATTR_RX = 83,
  ATTR_RY = 84,
  ATTR_R = 85,
  ATTR_X = 86,
  ATTR_Y = 87,
  ATTR_VIEWBOX = 88,
  ATTR_D = 89,
  ATTR_X1 = 90,
  ATTR_Y1 = 91,
  ATTR_X2 = 92,
  ATTR_Y2 = 93,
  ATTR_CX = 94,
  ATTR_CY = 95,
  ATTR_FILL = 96,
  ATTR_FILL_OPACITY = 97,
  ATTR_FILL_RULE = 98,
  ATTR_STROKE = 99,
  ATTR_STROKE_WIDTH = 100,
  ATTR_STROKE_LINECAP = 101,
  ATTR_STROKE_LINEJOIN = 102,
  ATTR_STROKE_MITERLIMIT = 103,
  ATTR_STROKE_DASHARRAY = 104,
  ATTR_STROKE_DASHOFFSET = 105,
  ATTR_STROKE_OPACITY = 106,
  ATTR_MARKER = 107,
  ATTR_MARKER_START = 108,
  ATTR_MARKER_MID = 109,
  ATTR_MARKER_END = 110,
  ATTR_STOP_COLOR = 111,
  ATTR_STOP_OPACITY = 112,
  ATTR_OPACITY = 113,
  ATTR_TEXT_ANCHOR = 114,
  ATTR_ALIGNMENT_BASELINE = 115,
  ATTR_DOMINANT_BASELINE = 116,
  ATTR_GRADIENTUNITS = 117,
  ATTR_OFFSET = 118,
  ATTR_GRADIENTTRANSFORM = 119,
  ATTR_TRANSFORM = 120,
  ATTR_POINTS = 121,
  ATTR_SPELLCHECK = 122,
  ATTR_AS = 123,
  ATTR_THEME = 124,
  ATTR_WINDOW_STATE = 125,
  attr_start_up_count = 126,
};

// The start-up CSS properties.
enum css_prop_id : int {
  CSS_DIRECTION = 0,
  CSS_DISPLAY = 1,
  CSS_VISIBILITY = 2,
  CSS_LAYER = 3,
  CSS_CLEAR = 4,
  CSS_FLOAT = 5,
  CSS_COLOR = 6,
  CSS_FONT = 7,
  CSS_FONT_FAMILY = 8,
  CSS_FONT_SIZE = 9,
  CSS_FONT_STYLE = 10,
  CSS_FONT_VARIANT = 11,
  CSS_FONT_VARIANT_LIGATURES = 12,
  CSS_FONT_VARIANT_CAPS = 13,
  CSS_FONT_WEIGHT = 14,
  CSS_FONT_RENDERING_MODE = 15,
  CSS_LETTER_SPACING = 16,
  CSS_LINE_HEIGHT = 17,
  CSS_BASELINE_SHIFT = 18,
  CSS_TEXT_ALIGN = 19,
  CSS_TEXT_DECORATION = 20,
  CSS_TEXT_DECORATION_STYLE = 21,
  CSS_TEXT_DECORATION_LINE = 22,
  CSS_TEXT_DECORATION_COLOR = 23,
  CSS_TEXT_DECORATION_THICKNESS = 24,
  CSS_TEXT_INDENT = 25,
  CSS_TEXT_OVERFLOW = 26,
  CSS_TEXT_SHADOW = 27,
  CSS_TEXT_TRANSFORM = 28,
  CSS_WHITE_SPACE = 29,
  CSS_TEXT_WRAP = 30,
  CSS_WORD_WRAP = 31,
  CSS_WORD_BREAK = 32,
  CSS_TAB_SIZE = 33,
  CSS_TEXT_SELECTION_COLOR = 34,
  CSS_TEXT_SELECTION_BACKGROUND_COLOR = 35,
  CSS_TEXT_SELECTION_CARET_COLOR = 36,
  CSS_TEXT_SELECTION = 37,
  CSS_CONTENT_ISOLATE = 38,
  CSS_MIN_HEIGHT = 39,
  CSS_MIN_WIDTH = 40,
  CSS_MAX_HEIGHT = 41,
  CSS_MAX_WIDTH = 42,
  CSS_HEIGHT = 43,
  CSS_WIDTH = 44,
  CSS_SIZE = 45,
  CSS_BOX_SIZING = 46,
  CSS_CLIP_BOX = 47,
  CSS_VERTICAL_ALIGN = 48,
  CSS_CONTENT_VERTICAL_ALIGN = 49,
  CSS_HORIZONTAL_ALIGN = 50,
  CSS_CONTENT_HORIZONTAL_ALIGN = 51,
  CSS_BACKGROUND = 52,
  CSS_BACKGROUND_ATTACHMENT = 53,
  CSS_BACKGROUND_COLOR = 54,
  CSS_BACKGROUND_IMAGE = 55,
  CSS_BACKGROUND_POSITION = 56,
  CSS_BACKGROUND_POSITION_TOP = 57,
  CSS_BACKGROUND_POSITION_LEFT = 58,
  CSS_BACKGROUND_POSITION_RIGHT = 59,
  CSS_BACKGROUND_POSITION_BOTTOM = 60,
  CSS_BACKGROUND_REPEAT = 61,
  CSS_BACKGROUND_OFFSET = 62,
  CSS_BACKGROUND_OFFSET_TOP = 63,
  CSS_BACKGROUND_OFFSET_LEFT = 64,
  CSS_BACKGROUND_OFFSET_RIGHT = 65,
  CSS_BACKGROUND_OFFSET_BOTTOM = 66,
  CSS_BACKGROUND_SIZE = 67,
  CSS_BACKGROUND_WIDTH = 68,
  CSS_BACKGROUND_HEIGHT = 69,
  CSS_BACKGROUND_CLIP = 70,
  CSS_BACKGROUND_IMAGE_FRAME = 71,
  CSS_BACKGROUND_BLEND_MODE = 72,
  CSS_BORDER = 73,
  CSS_BORDER_BOTTOM = 74,
  CSS_BORDER_BOTTOM_COLOR = 75,
  CSS_BORDER_BOTTOM_STYLE = 76,
  CSS_BORDER_BOTTOM_WIDTH = 77,
  CSS_BORDER_COLLAPSE = 78,
  CSS_BORDER_COLOR = 79,
  CSS_BORDER_LEFT = 80,
  CSS_BORDER_LEFT_COLOR = 81,
  CSS_BORDER_LEFT_STYLE = 82,
  CSS_BORDER_LEFT_WIDTH = 83,
  CSS_BORDER_RIGHT = 84,
  CSS_BORDER_RIGHT_COLOR = 85,
  CSS_BORDER_RIGHT_STYLE = 86,
  CSS_BORDER_RIGHT_WIDTH = 87,
  CSS_BORDER_STYLE = 88,
  CSS_BORDER_TOP = 89,
  CSS_BORDER_TOP_COLOR = 90,
  CSS_BORDER_TOP_STYLE = 91,
  CSS_BORDER_TOP_WIDTH = 92,
  CSS_BORDER_WIDTH = 93,
  CSS_MARGIN = 94,
  CSS_MARGIN_BOTTOM = 95,
  CSS_MARGIN_LEFT = 96,
  CSS_MARGIN_RIGHT = 97,
  CSS_MARGIN_TOP = 98,
  CSS_MARGIN_INLINE = 99,
  CSS_MARGIN_INLINE_START = 100,
  CSS_MARGIN_INLINE_END = 101,
  CSS_PADDING = 102,
  CSS_PADDING_BOTTOM = 103,
  CSS_PADDING_LEFT = 104,
  CSS_PADDING_RIGHT = 105,
  CSS_PADDING_TOP = 106,
  CSS_PADDING_INLINE = 107,
  CSS_PADDING_INLINE_START = 108,
  CSS_PADDING_INLINE_END = 109,
  CSS_LIST_STYLE = 110,
  CSS_LIST_STYLE_IMAGE = 111,
  CSS_LIST_STYLE_POSITION = 112,
  CSS_LIST_STYLE_TYPE = 113,
  CSS_LIST_MARKER_COLOR = 114,
  CSS_LIST_MARKER_SIZE = 115,
  CSS_LIST_MARKER_STYLE = 116,
  CSS_OVERFLOW = 117,
  CSS_OVERFLOW_X = 118,
  CSS_OVERFLOW_Y = 119,
  CSS_OVERSCROLL_BEHAVIOR = 120,
  CSS_OVERSCROLL_BEHAVIOR_X = 121,
  CSS_OVERSCROLL_BEHAVIOR_Y = 122,
  CSS_CURSOR = 123,
  CSS_OUTLINE_COLOR = 124,
  CSS_OUTLINE_WIDTH = 125,
  CSS_OUTLINE_STYLE = 126,
  CSS_OUTLINE_OFFSET = 127,
  CSS_OUTLINE = 128,
  CSS_IMAGE_RENDERING = 129,
  CSS_Z_INDEX = 130,
  CSS_POSITION = 131,
  CSS_LEFT = 132,
  CSS_RIGHT = 133,
  CSS_TOP = 134,
  CSS_BOTTOM = 135,
  CSS_CONTENT = 136,
  CSS_BORDER_SPACING = 137,
  CSS_BORDER_SPACING_X = 138,
  CSS_BORDER_SPACING_Y = 139,
  CSS_OPACITY = 140,
  CSS_OUTLINE_SHIFT = 141,
  CSS_OUTLINE_SHIFT_X = 142,
  CSS_OUTLINE_SHIFT_Y = 143,
  CSS_BORDER_SHAPE = 144,
  CSS_BORDER_RADIUS = 145,
  CSS_BORDER_TOP_RIGHT_RADIUS = 146,
  CSS_BORDER_BOTTOM_RIGHT_RADIUS = 147,
  CSS_BORDER_BOTTOM_LEFT_RADIUS = 148,
  CSS_BORDER_TOP_LEFT_RADIUS = 149,
  CSS_BORDER_TOP_RIGHT_RADIUS_X = 150,
  CSS_BORDER_TOP_RIGHT_RADIUS_Y = 151,
  CSS_BORDER_BOTTOM_RIGHT_RADIUS_X = 152,
  CSS_BORDER_BOTTOM_RIGHT_RADIUS_Y = 153,
  CSS_BORDER_BOTTOM_LEFT_RADIUS_X = 154,
  CSS_BORDER_BOTTOM_LEFT_RADIUS_Y = 155,
  CSS_BORDER_TOP_LEFT_RADIUS_X = 156,
  CSS_BORDER_TOP_LEFT_RADIUS_Y = 157,
  CSS_FILTER = 158,
  CSS_BACKDROP_FILTER = 159,
  CSS_TRANSFORM_ORIGIN = 160,
  CSS_TRANSFORM_ORIGIN_X = 161,
  CSS_TRANSFORM_ORIGIN_Y = 162,
  CSS_TRANSFORM = 163,
  CSS_PAGE_BREAK_BEFORE = 164,
  CSS_PAGE_BREAK_AFTER = 165,
  CSS_PAGE_BREAK_INSIDE = 166,
  CSS_BOX_SHADOW = 167,
  CSS_FILL = 168,
  CSS_FILL_OPACITY = 169,
  CSS_FILL_RULE = 170,
  CSS_STROKE = 171,
  CSS_STROKE_WIDTH = 172,
  CSS_STROKE_LINECAP = 173,
  CSS_STROKE_LINEJOIN = 174,
  CSS_STROKE_MITERLIMIT = 175,
  CSS_STROKE_DASHARRAY = 176,
  CSS_STROKE_DASHOFFSET = 177,
  CSS_STROKE_OPACITY = 178,
  CSS_STOP_COLOR = 179,
  CSS_STOP_OPACITY = 180,
  CSS_MARKER = 181,
  CSS_MARKER_START = 182,
  CSS_MARKER_MID = 183,
  CSS_MARKER_END = 184,
  CSS_FLOW = 185,
  CSS_FLOW_ROWS = 186,
  CSS_FLOW_COLUMNS = 187,
  CSS_SCROLL_MANNER = 188,
  CSS_SCROLL_MANNER_X = 189,
  CSS_SCROLL_MANNER_Y = 190,
  CSS_BEHAVIOR = 191,
  CSS_FOREGROUND = 192,
  CSS_FOREGROUND_ATTACHMENT = 193,
  CSS_FOREGROUND_COLOR = 194,
  CSS_FOREGROUND_IMAGE = 195,
  CSS_FOREGROUND_POSITION = 196,
  CSS_FOREGROUND_POSITION_TOP = 197,
  CSS_FOREGROUND_POSITION_LEFT = 198,
  CSS_FOREGROUND_POSITION_RIGHT = 199,
  CSS_FOREGROUND_POSITION_BOTTOM = 200,
  CSS_FOREGROUND_REPEAT = 201,
  CSS_FOREGROUND_SIZE = 202,
  CSS_FOREGROUND_WIDTH = 203,
  CSS_FOREGROUND_HEIGHT = 204,
  CSS_FOREGROUND_CLIP = 205,
  CSS_FOREGROUND_IMAGE_FRAME = 206,
  CSS_FOREGROUND_IMAGE_CURSOR = 207,
  CSS_FOREGROUND_BLEND_MODE = 208,
  CSS_ROLE = 209,
  CSS_TRANSITION = 210,
  CSS_TRANSITION_DELAY = 211,
  CSS_TRANSITION_DURATION = 212,
  CSS_TRANSITION_PROPERTY = 213,
  CSS_TRANSITION_TIMING_FUNCTION = 214,
  CSS_ANIMATION = 215,
  CSS_ANIMATION_NAME = 216,
  CSS_ANIMATION_DURATION = 217,
  CSS_ANIMATION_DELAY = 218,
  CSS_ANIMATION_ITERATION_COUNT = 219,
  CSS_ANIMATION_DIRECTION = 220,
  CSS_ANIMATION_TIMING_FUNCTION = 221,
  CSS_ANIMATION_FILL_MODE = 222,
  CSS_ANIMATION_PLAY_STATE = 223,
  CSS_PROTOTYPE = 224,
  CSS_ASPECT = 225,
  CSS_BACKGROUND_IMAGE_TRANSFORMATION = 226,
  CSS_FOREGROUND_IMAGE_TRANSFORMATION = 227,
  CSS_VERTICAL_SCROLLBAR = 228,
  CSS_HORIZONTAL_SCROLLBAR = 229,
  CSS_CONTEXT_MENU = 230,
  CSS_STYLE_SET = 231,
  CSS_STYLE_SET_BASE = 232,
  CSS_APPEARANCE = 233,
  CSS_POINTER_EVENTS = 234,
  CSS_HIT_MARGIN = 235,
  CSS_ACCEPT_DROP = 236,
  CSS_DRAGGABLE = 237,
  CSS_DROP = 238,
  CSS_BACKGROUND_GRADIENT = 239,
  CSS_FOREGROUND_GRADIENT = 240,
  CSS_MAPPING = 241,
  CSS_POPUP_POSITION = 242,
  CSS_POPUP_ANCHOR_REFERENCE_POINT = 243,
  CSS_POPUP_REFERENCE_POINT = 244,
  CSS_POPUP_ANIMATION = 245,
  CSS_POPUP_ATTACHMENT = 246,
  CSS_ZOOM = 247,
  CSS_CAPTION_SIDE = 248,
  CSS_TABLE_LAYOUT = 249,
  CSS_EMPTY_CELLS = 250,
  CSS_LINE_BREAK = 251,
  css_prop_start_up_count = 252,
};

// Adds a property if it is new and stores its change level (overwriting);
// answers its id, or -1 when the registry has no room for the name.
int css_prop_define(const char* name, int level);
// The id of a property, adding an unknown name with level 0; -1 when the
// registry has no room for it.
int css_prop_symbol(const char* name);
// The id of a known property, or the null value; adds nothing.
symbol_v css_prop_find(const tool::string& name);
symbol_v css_prop_find(const char* name);
// The change level; 0 for an id outside the registry.
int css_prop_level(int id);
// The name; an id outside the registry gives the first one, "direction".
void css_prop_name(int id, tool::string& out);
tool::string css_prop_name(int id);
// The number of properties defined.
int css_prop_count();
// The property registry itself: exact-case names with their change levels;
// a property's id is its item number - 1. Used under tool::global_mutex.
extern tool::ternary_tree<char, int, false> name_symbols;

// Fills the three registries at start-up (tags, then attributes, then
// properties) with true, once: a second call does nothing. With false, at
// shutdown, marks them as not started: the tables stay filled, and a later
// start-up finds every name again under its number. The engine starts and
// stops its names with its styles (style/html_style_startup.h).
void names_init(bool startup);
bool names_initialized();

}  // namespace html
