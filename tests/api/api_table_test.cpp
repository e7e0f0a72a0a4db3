// The main table's shape, and a host written in C that drives a window
// through it.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "engine/api/api_entries.h"
#include "engine/html/events/html_event_names.h"
#include "engine/html/events/html_events.h"
#include "engine/html/resources/html_request.h"
#include "engine/tool/tl_vok.h"
#include "sdk/include/dravin_behaviors.h"
#include "tests/api/api_host_c.h"
#include "tests/support/api_fixture.h"
#include "tests/support/files.h"

namespace {

// Pins the binary contract between the engine and hosts built against its C header: slot
// positions, version answers, record sizes and numeric codes are compared with fixed values, so a
// moved entry or a renumbered constant fails here. Where the C side matters, c_host_ functions do
// the work and fill plain records, and the tests check those field by field. The slot helper reads
// the table as a flat array of pointers: the version is a 32-bit word, so stepping over two of
// them skips 8 bytes, and n counts pointers from there.
void* slot(const dv_api_table* t, int n) { return reinterpret_cast<void* const*>(&t->version + 2)[n]; }

// The checks go from the outside in: one shared record, its total size, which slots are filled,
// and then which entry sits in a few chosen slots. The fill check alone would not notice two
// filled entries changing places.
TEST(ApiTable, ShapeAndFixedAnswers) {
  const dv_api_table* t = api_get_table();
  // One constant record: hosts keep the pointer.
  ASSERT_EQ(t, api_get_table());
  // A literal on purpose: changing the table's version number has to be matched by an edit here.
  EXPECT_EQ(t->version, 10u);
  // 186 pointers are the 8-byte header, as large as one pointer on a 64-bit build, plus 185 slots.
  // Adding or dropping an entry stops the compile instead of failing at run time.
  static_assert(sizeof(dv_api_table) == sizeof(void*) * 186);
  // The reserved slots are null, every other one is there.
  for (int n = 0; n < DV_API_SLOTS; ++n) {
    // Six slots in all: 28, 29 and 156 to 159. An entry put in one of them must leave this
    // condition too, because the check below works both ways: a filled reserved slot fails just as
    // an empty ordinary one does.
    const bool reserved = n == 28 || n == 29 || (n >= 156 && n <= 159);
    EXPECT_EQ(slot(t, n) == nullptr, reserved) << "slot " << n;
  }
  // Slots in the documented places (a shifted table would swap these).
  EXPECT_EQ(slot(t, 6), reinterpret_cast<void*>(t->api_load_file));
  // 30 is the first slot after the reserved pair 28 and 29, so an entry lost or added before it
  // shows up here.
  EXPECT_EQ(slot(t, 30), reinterpret_cast<void*>(t->api_create_window));
  EXPECT_EQ(slot(t, 128), reinterpret_cast<void*>(t->api_value_init));
  // The last slot before the reserved run of 156 to 159.
  EXPECT_EQ(slot(t, 155), reinterpret_cast<void*>(t->api_value_is_native_functor));
  // The last slot of all, 184 of 0 to 184; its place depends on everything declared before it.
  EXPECT_EQ(slot(t, 184), reinterpret_cast<void*>(t->api_window_command));
  // The entries this platform does not provide answer fixed values.
  EXPECT_EQ(t->api_stub_19(7), 0);
  EXPECT_EQ(t->api_stub_22(7, 8), 0);
  EXPECT_EQ(t->api_stub_106(1, 2, 3), 5);
  EXPECT_EQ(t->api_stub_107(1, 2), 5);
  EXPECT_EQ(t->api_window_message(1, 2), 0);
}

// The SDK's version, then the table's own version word and slot count, as
// a host built against a later header asks for them; nothing past them.
TEST(ApiTable, VersionNumbers) {
  const dv_api_table* t = api_get_table();
  // The position in the array is the index asked for: 5 gives the table's version word and 6 its
  // slot count, while 7 and 8 lie past the last answer and must give 0. Taking t->version here
  // ties the entry's answer to the record's own word.
  const uint32_t expected[] = {1, 0, 0, 1, 100, t->version, DV_API_SLOTS, 0, 0};
  for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(t->api_get_version(i), expected[i]) << i;
  // The same two answers asked for by their header names and compared with literals, so the names,
  // the indexes and the numbers cannot drift apart together.
  EXPECT_EQ(t->api_get_version(DV_VERSION_TABLE), 10u);
  EXPECT_EQ(t->api_get_version(DV_VERSION_SLOTS), 185u);
  // The largest 32-bit index: an unknown index has to be answered with 0 however large it is.
  EXPECT_EQ(t->api_get_version(0xFFFFFFFFu), 0u);
}

// Every record a host fills or reads has the size its header names (the
// sizes that never change), measured from C as a C host lays them out, and
// the fields that follow padding sit where the sizes were made with them.
TEST(ApiTable, RecordsKeepTheirNamedSizes) {
  c_record_layout rows[C_RECORDS];
  const int n = c_host_record_layouts(rows);
  // Fatal, unlike the checks in the loop: with a different count the loop could read rows that
  // were never filled, or leave some records unchecked.
  ASSERT_EQ(n, C_RECORDS);
  for (int i = 0; i < n; ++i) EXPECT_EQ(rows[i].measured, rows[i].named) << rows[i].what;
}

// The header's codes are the engine's own: each names the event (or kind of
// data) the engine gives that code.
TEST(ApiCodes, HeaderCodesNameTheEnginesEvents) {
  // A code has meaning only within its group, so each row carries both. Names need not be unique:
  // a mouse click, a button click and a hyperlink click are all "click", so a name cannot be
  // turned back into one code.
  struct row {
    uint32_t group;
    uint32_t code;
    // Tells apart events that share one code: DV_EVENT_ANIMATION is "animationend" with 0,
    // "animationstart" with 1 and "animationloop" with 2. Rows whose name does not hang on a
    // reason pass -1.
    int reason;
    const char16_t* name;
  } rows[] = {
      {DV_HANDLE_MOUSE, DV_MOUSE_ENTER, -1, u"mouseenter"},
      {DV_HANDLE_MOUSE, DV_MOUSE_LEAVE, -1, u"mouseleave"},
      {DV_HANDLE_MOUSE, DV_MOUSE_MOVE, -1, u"mousemove"},
      {DV_HANDLE_MOUSE, DV_MOUSE_UP, -1, u"mouseup"},
      {DV_HANDLE_MOUSE, DV_MOUSE_DOWN, -1, u"mousedown"},
      {DV_HANDLE_MOUSE, DV_MOUSE_DOUBLE_CLICK, -1, u"dblclick"},
      {DV_HANDLE_MOUSE, DV_MOUSE_WHEEL, -1, u"wheel"},
      {DV_HANDLE_MOUSE, DV_MOUSE_TICK, -1, u"mousetick"},
      {DV_HANDLE_MOUSE, DV_MOUSE_IDLE, -1, u"mouseidle"},
      {DV_HANDLE_MOUSE, DV_MOUSE_TRIPLE_CLICK, -1, u"tripleclick"},
      {DV_HANDLE_MOUSE, DV_MOUSE_OUT, -1, u"mouseout"},
      {DV_HANDLE_MOUSE, DV_MOUSE_OVER, -1, u"mouseover"},
      {DV_HANDLE_MOUSE, DV_MOUSE_DRAG_REQUEST, -1, u"mousedragrequest"},
      {DV_HANDLE_MOUSE, DV_MOUSE_CLICK, -1, u"click"},
      {DV_HANDLE_MOUSE, DV_MOUSE_HIT_TEST, -1, u"mousehittest"},
      {DV_HANDLE_KEY, DV_KEY_DOWN, -1, u"keydown"},
      {DV_HANDLE_KEY, DV_KEY_UP, -1, u"keyup"},
      {DV_HANDLE_KEY, DV_KEY_CHAR, -1, u"keypress"},
      {DV_HANDLE_KEY, DV_KEY_COMPOSITION_UPDATE, -1, u"compositionupdate"},
      {DV_HANDLE_KEY, DV_KEY_COMPOSITION_END, -1, u"compositionend"},
      {DV_HANDLE_KEY, DV_KEY_COMPOSITION_START, -1, u"compositionstart"},
      {DV_HANDLE_FOCUS, DV_FOCUS_OUT, -1, u"focusout"},
      {DV_HANDLE_FOCUS, DV_FOCUS_IN, -1, u"focusin"},
      {DV_HANDLE_FOCUS, DV_FOCUS_GOT, -1, u"focus"},
      {DV_HANDLE_FOCUS, DV_FOCUS_LOST, -1, u"blur"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_BUTTON_CLICK, -1, u"click"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_BUTTON_PRESS, -1, u"press"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_BUTTON_STATE_CHANGED, -1, u"input"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_EDIT_CHANGING, -1, u"changing"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_EDIT_CHANGED, -1, u"input"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_SELECTION_CHANGED, -1, u"input"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_VALUE_CHANGED, -1, u"input"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_POPUP_REQUEST, -1, u"popuprequest"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_POPUP_READY, -1, u"popupready"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_POPUP_DISMISSED, -1, u"popupdismissed"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_MENU_ITEM_CLICK, -1, u"click"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_OTHER_INPUT, -1, u"input"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_CONTEXT_MENU_SETUP, -1, u"contextmenusetup"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_CONTEXT_MENU, -1, u"contextmenu"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_VISUAL_STATE_CHANGE, -1, u"visualstatechange"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_DISABLED_STATE_CHANGE, -1, u"disabledstatechange"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_POPUP_DISMISSING, -1, u"popupdismissing"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_CONTENT_CHANGE, -1, u"contentchange"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_CLICK, -1, u"click"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_CHANGE, -1, u"change"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_MEDIA_CHANGE, -1, u"mediachange"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_INPUT_LANG_CHANGE, -1, u"inputlangchange"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_CONTENT_MODIFICATION, -1, u"contentmodification"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_READONLY_STATE_CHANGE, -1, u"readonlystatechange"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_CURRENT_STATE_CHANGE, -1, u"currentstatechange"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_IMAGE_LOAD, -1, u"load"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_IMAGE_ERROR, -1, u"error"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_INPUT, -1, u"input"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_SIZE_CHANGE, -1, u"sizechange"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_NAVIGATE, -1, u"navigate"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_HYPERLINK_CLICK, -1, u"click"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_PASTE_IMAGE, -1, u"pasteimage"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_PASTE_TEXT, -1, u"pastetext"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_PASTE_HTML, -1, u"pastehtml"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_COLLAPSE, -1, u"collapse"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_EXPAND, -1, u"expand"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_STATE_CHANGE, -1, u"statechange"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_FORM_SUBMIT, -1, u"submit"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_FORM_RESET, -1, u"reset"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_DOCUMENT_COMPLETE, -1, u"complete"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_HISTORY_STATE_CHANGE, -1, u"historystatechange"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_TOOLTIP_REQUEST, -1, u"tooltiprequest"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_ANIMATION, 0, u"animationend"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_ANIMATION, 1, u"animationstart"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_ANIMATION, 2, u"animationloop"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_TRANSITION, 0, u"transitionend"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_TRANSITION, 1, u"transitionstart"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_DOCUMENT_CREATED, -1, u"newdocument"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_DOCUMENT_CLOSE_REQUEST, -1, u"closerequest"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_DOCUMENT_CLOSE, -1, u"close"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_DOCUMENT_READY, -1, u"ready"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_DOCUMENT_PARSED, -1, u"parsed"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_DOCUMENT_BEFORE_UNLOAD, -1, u"beforeunload"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_VIDEO_READY, -1, u"videoready"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_VIDEO_START, -1, u"start"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_VIDEO_STOP, -1, u"stop"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_VIDEO_COORDINATE, -1, u"videocoordinate"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_VIDEO_FRAME_READY, -1, u"videoframeready"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_PAGINATION_START, -1, u"paginationstart"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_PAGINATION_PAGE, -1, u"paginationpage"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_PAGINATION_END, -1, u"paginationend"},
      {DV_HANDLE_BEHAVIOR_EVENT, DV_EVENT_CONTENT_REQUIRED, -1, u"contentrequired"},
  };
  // Copying into a u16string makes this a comparison of text, not of pointers. The message prints
  // group and code, which point to the failing row.
  for (const row& r : rows)
    EXPECT_EQ(std::u16string(html::event_name(r.group, r.code, r.reason).c_str()), r.name)
        << "group " << r.group << " code " << r.code;
  // The named event carries its name; the engine's table has no record for it.
  EXPECT_EQ(uint32_t(DV_EVENT_CUSTOM), html::EVENT_CUSTOM);
  // These are flags and not events with names, so their values are compared directly; the casts
  // bring both enumerations to one type.
  EXPECT_EQ(uint32_t(DV_EVENT_SINKING), uint32_t(html::SINKING));
  EXPECT_EQ(uint32_t(DV_EVENT_HANDLED), uint32_t(html::HANDLED));

  // Eight kinds with their names, then code 8, which must fall back to "unknown". A new kind given
  // that code would need the last row changed.
  const struct {
    uint32_t code;
    const char* name;
  } kinds[] = {{DV_DATA_HTML, "html"},     {DV_DATA_IMAGE, "image"},   {DV_DATA_STYLE, "style"},
               {DV_DATA_CURSOR, "cursor"}, {DV_DATA_SCRIPT, "script"}, {DV_DATA_RAW, "data"},
               {DV_DATA_FONT, "font"},     {DV_DATA_AUDIO, "audio"},   {8, "unknown"}};
  for (const auto& k : kinds) EXPECT_STREQ(html::request_type_name(int(k.code)), k.name) << k.code;
  // The modifier bits of input records are the engine's.
  EXPECT_EQ(uint32_t(DV_KEY_STATE_CONTROL), uint32_t(html::KEY_STATE_CONTROL));
  EXPECT_EQ(uint32_t(DV_KEY_STATE_SHIFT), uint32_t(html::KEY_STATE_SHIFT));
  EXPECT_EQ(uint32_t(DV_KEY_STATE_ALT), uint32_t(html::KEY_STATE_ALT));
  EXPECT_EQ(uint32_t(DV_KEY_STATE_COMMAND), uint32_t(html::KEY_STATE_COMMAND));
  EXPECT_EQ(uint32_t(DV_KEY_STATE_EXTENDED), uint32_t(html::KEY_STATE_EXTENDED));
  // The two sides use different names for this bit; only the value has to agree.
  EXPECT_EQ(uint32_t(DV_KEY_STATE_SYNTHESISED), uint32_t(html::KEY_STATE_PLATFORM));
}

// The page's root element carries an attribute that the C host reads back, so "maximized" in the
// result shows that the load, the root lookup and the attribute read all worked on this very file.
TEST(ApiHostC, LoadsReadsAttributeAndAttachesHandler) {
  dravin_test::dom_fixture dom;
  dravin_test::ensure_handle_table();
  const std::string dir = dravin_test::temp_dir("api_host_c");
  const std::string page = dir + "/page.htm";
  // The stream is a temporary, destroyed at the end of this statement, so the page is written out
  // and closed before the host loads it.
  std::ofstream(page) << "<html window-state=\"maximized\"><body><p>hello</p></body></html>";
  // Widens the path one byte to one UTF-16 unit, which holds for ASCII only; the directory name
  // given above must stay ASCII.
  const std::u16string wide(page.begin(), page.end());

  c_host_result r;
  // No display here: the host asks for a window in memory.
  c_host_run(reinterpret_cast<const dv_wchar*>(wide.c_str()), DV_WINDOW_HEADLESS, &r);
  EXPECT_EQ(r.window_made, 1);
  EXPECT_EQ(r.loaded, 1);
  EXPECT_EQ(r.root_code, DV_OK);
  EXPECT_EQ(r.attr_code, DV_OK);
  EXPECT_STREQ(r.attr, "maximized");
  EXPECT_EQ(r.attach_code, DV_OK);
  // The subscription request, "attached", and "detached" at the end.
  EXPECT_GE(r.handler_calls, 3u);
  EXPECT_EQ(r.init_command, 1u);
  EXPECT_EQ(r.shown_state, DV_WINDOW_STATE_SHOWN);
  // The main window's end posts the quit message with 0.
  EXPECT_EQ(r.loop_code, 0);
  std::remove(page.c_str());
}

// An archive closed once names nothing: a get or a close through its old
// handle answers 0 (under the sanitizers, without touching freed memory),
// and so does a handle of another kind.
TEST(ApiHostC, AClosedArchiveAnswersFailure) {
  // Supplies a live element whose handle is valid but is no archive, for the last check of this
  // test.
  dravin_test::api_page p("<html><body><p id=p>x</p></body></html>");
  std::vector<uint8_t> bytes;
  bool given = false;
  tool::vok packer{tool::slice<uint8_t>()};
  // Builds the archive in memory through two callbacks: the first hands over one item per call
  // until it returns false, the second receives the packed output in pieces.
  packer.pack_items(
      [&](tool::ustring& name, tool::array<uint8_t>& data) {
        // Ends the list on the second call; without the flag the same item would be offered again
        // and again.
        if (given) return false;
        given = true;
        name = tool::ustring(u"index.htm");
        // The length 6 leaves out the literal's terminating zero, and it is the count expected
        // back from the archive below. The literal has static storage, so the slice stays valid
        // after the callback returns.
        data = tool::slice<uint8_t>(reinterpret_cast<const uint8_t*>("<html>"), 6);
        return true;
      },
      [&](tool::slice<uint8_t> piece) {
        // Pieces are appended in the order they arrive, since together they form one archive.
        bytes.insert(bytes.end(), piece.start, piece.start + piece.length);
        // Reports the whole piece as taken.
        return uint32_t(piece.length);
      });
  c_archive_result r;
  // The vector is complete by now and outlives the call, so the pointer to its bytes stays valid
  // for as long as the host works with the archive.
  c_host_archive(bytes.data(), uint32_t(bytes.size()), reinterpret_cast<const dv_wchar*>(u"index.htm"), p.find("#p"),
                 &r);
  EXPECT_EQ(r.made, 1);
  EXPECT_EQ(r.got, 1);
  EXPECT_EQ(r.count, 6u);
  EXPECT_EQ(r.first_byte, '<');
  EXPECT_EQ(r.closed, 1);
  EXPECT_EQ(r.got_after_close, 0);
  // After the close, a failed get must leave a null pointer and not the address of the earlier
  // data.
  EXPECT_EQ(r.data_after, nullptr);
  EXPECT_EQ(r.closed_again, 0);
  // This is the element handle of #p: closing it as an archive must be refused.
  EXPECT_EQ(r.closed_other_kind, 0);
}

}  // namespace
