// Native menus without a display: the records (insertion, removal, states,
// captions, pop-up ownership), the bar in the strip above a window's client
// area, and the menu loop driven by posted mouse and key messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/menu/pl_menu.h"
#include "platform/window/pl_window.h"

namespace {

std::u16string caption_of(HMENU m, int index) {
  WCHAR buffer[64];
  const int n = GetMenuStringW(m, UINT(index), buffer, 64, MF_BYPOSITION);
  return std::u16string(buffer, size_t(n));
}

LRESULT plain_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(h, m, wp, lp); }

class Menu : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    platform::set_headless(true);
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = plain_proc;
    cls.lpszClassName = u"MenuTestWindow";
    ASSERT_NE(RegisterClassExW(&cls), 0);
  }
  void SetUp() override { drain(); }
  void TearDown() override {
    if (window) DestroyWindow(window);
    for (HMENU m : made) DestroyMenu(m);
    drain();
  }
  static void drain() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);  // paints validate
  }
  HMENU make() {
    made.push_back(CreateMenu());
    return made.back();
  }
  // A window with a bar of File (Open 101, a separator, Recent > [Old 103],
  // Quit 102 grayed) and Edit (Undo 201 checked, Redo 202 in a new column).
  void open_window() {
    window = CreateWindowExW(0, u"MenuTestWindow", u"t", WS_OVERLAPPEDWINDOW, 10, 20, 300, 200, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    bar = make();
    file = CreatePopupMenu();
    edit = CreatePopupMenu();
    recent = CreatePopupMenu();
    AppendMenuW(recent, MF_STRING, 103, u"Old");
    AppendMenuW(file, MF_STRING, 101, u"Open\tCtrl+O");
    AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(file, MF_POPUP, uintptr_t(recent), u"Recent");
    AppendMenuW(file, MF_STRING | MF_GRAYED, 102, u"Quit");
    AppendMenuW(edit, MF_STRING | MF_CHECKED, 201, u"Undo");
    AppendMenuW(edit, MF_STRING | MF_MENUBARBREAK, 202, u"Redo");
    AppendMenuW(bar, MF_POPUP, uintptr_t(file), u"File");
    AppendMenuW(bar, MF_POPUP, uintptr_t(edit), u"Edit");
    ASSERT_TRUE(SetMenu(window, bar));
  }
  // The bar window's point inside the bar item's rectangle.
  LPARAM on_bar_item(int index) {
    RECT r{};
    EXPECT_TRUE(platform::menu_bar_item_rect(window, index, &r));
    return MAKELPARAM(r.left + 3, r.top + 3);
  }
  // The point, in the bar window's coordinates, of a pop-up item of the
  // bar item's menu (pop-ups open under their bar item; items start after
  // the one-pixel border and have rows of 24, separators 9).
  LPARAM in_popup_of(int bar_index, int y_in_popup) {
    RECT r{};
    EXPECT_TRUE(platform::menu_bar_item_rect(window, bar_index, &r));
    return MAKELPARAM(r.left + 8, r.bottom + y_in_popup);
  }
  // Runs the loop: the messages are posted first, then the bar is pressed
  // on the item; answers the command posted to the window, -1 for none.
  int run(int bar_index, const std::vector<MSG>& input) {
    HWND b = platform::menu_bar_window(window);
    for (const MSG& m : input) PostMessageW(b, m.message, m.wParam, m.lParam);
    SendMessageW(b, WM_LBUTTONDOWN, MK_LBUTTON, on_bar_item(bar_index));
    int command = -1;
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_COMMAND && m.hwnd == window) {
        EXPECT_EQ(HIWORD(m.wParam), 0);
        EXPECT_EQ(m.lParam, 0);
        command = int(LOWORD(m.wParam));
      }
      DispatchMessageW(&m);
    }
    return command;
  }
  static MSG key(UINT vk) { return MSG{nullptr, WM_KEYDOWN, vk, 1, 0, {0, 0}}; }
  static MSG mouse(UINT message, LPARAM at) { return MSG{nullptr, message, 0, at, 0, {0, 0}}; }

  HWND window = nullptr;
  HMENU bar = nullptr, file = nullptr, edit = nullptr, recent = nullptr;
  std::vector<HMENU> made;
};

TEST_F(Menu, InsertionRemovalAndStates) {
  HMENU m = make();
  ASSERT_TRUE(InsertMenuW(m, 0, MF_BYPOSITION | MF_STRING, 7, u"B"));
  ASSERT_TRUE(InsertMenuW(m, 0, MF_BYPOSITION | MF_STRING | MF_CHECKED, 8, u"A"));  // before B
  ASSERT_TRUE(InsertMenuW(m, 99, MF_BYPOSITION | MF_SEPARATOR, 0, u"ignored"));     // past the end: appended
  ASSERT_TRUE(InsertMenuW(m, 7, MF_BYCOMMAND | MF_STRING, 9, u"before B"));         // by command id
  ASSERT_EQ(GetMenuItemCount(m), 4);
  EXPECT_EQ(caption_of(m, 0), u"A");
  EXPECT_EQ(caption_of(m, 1), u"before B");
  EXPECT_EQ(caption_of(m, 2), u"B");
  EXPECT_EQ(caption_of(m, 3), u"");
  EXPECT_EQ(GetMenuState(m, 0, MF_BYPOSITION), MF_CHECKED);
  EXPECT_EQ(GetMenuState(m, 3, MF_BYPOSITION), MF_SEPARATOR);
  EXPECT_EQ(GetMenuState(m, 8, MF_BYCOMMAND), MF_CHECKED);
  EXPECT_EQ(GetMenuState(m, 4, MF_BYPOSITION), 0xFFFFFFFFu);
  EXPECT_EQ(GetMenuItemID(m, 2), 7u);
  WCHAR small[3];
  EXPECT_EQ(GetMenuStringW(m, 1, small, 3, MF_BYPOSITION), 2);  // cut to the room, terminated
  EXPECT_EQ(std::u16string(small), u"be");
  EXPECT_EQ(GetMenuStringW(m, 1, nullptr, 0, MF_BYPOSITION), 8);

  EXPECT_TRUE(RemoveMenu(m, 9, MF_BYCOMMAND));
  EXPECT_FALSE(RemoveMenu(m, 9, MF_BYCOMMAND));
  EXPECT_FALSE(RemoveMenu(m, 5, MF_BYPOSITION));
  EXPECT_EQ(GetMenuItemCount(m), 3);
}

TEST_F(Menu, PopupsLiveOnAfterRemovalAndDieWithTheirMenu) {
  HMENU outer = make();
  HMENU inner = CreatePopupMenu();
  ASSERT_TRUE(AppendMenuW(outer, MF_POPUP, uintptr_t(inner), u"More"));
  EXPECT_EQ(GetSubMenu(outer, 0), inner);
  EXPECT_EQ(GetMenuItemID(outer, 0), 0xFFFFFFFFu);
  // a menu may not open itself, nor a menu that opens it
  EXPECT_FALSE(AppendMenuW(inner, MF_POPUP, uintptr_t(outer), u"Loop"));
  EXPECT_FALSE(AppendMenuW(inner, MF_POPUP, uintptr_t(inner), u"Self"));
  ASSERT_TRUE(RemoveMenu(outer, 0, MF_BYPOSITION));
  EXPECT_TRUE(IsMenu(inner));
  ASSERT_TRUE(AppendMenuW(outer, MF_POPUP, uintptr_t(inner), u"More"));
  ASSERT_TRUE(DestroyMenu(outer));
  made.clear();
  EXPECT_FALSE(IsMenu(inner));
  EXPECT_FALSE(DestroyMenu(outer));
  EXPECT_EQ(GetMenuItemCount(outer), -1);
  EXPECT_FALSE(AppendMenuW(outer, MF_STRING, 1, u"x"));
}

TEST_F(Menu, TheBarTakesItsHeightFromTheClientArea) {
  open_window();
  RECT c{};
  GetClientRect(window, &c);
  const int inset = platform::top_inset(window);
  EXPECT_GT(inset, 0);
  EXPECT_EQ(c.bottom, 200 - inset);
  EXPECT_EQ(GetMenu(window), bar);
  POINT p{0, 0};
  ClientToScreen(window, &p);
  EXPECT_EQ(p.y, 20 + inset);  // client coordinates begin below the bar
  RECT file_rect{}, edit_rect{};
  ASSERT_TRUE(platform::menu_bar_item_rect(window, 0, &file_rect));
  ASSERT_TRUE(platform::menu_bar_item_rect(window, 1, &edit_rect));
  EXPECT_EQ(file_rect.right, edit_rect.left);
  EXPECT_FALSE(platform::menu_bar_item_rect(window, 2, &edit_rect));

  // a child window cannot have a bar; taking the bar away gives the room back
  HWND child = CreateWindowExW(0, u"MenuTestWindow", u"c", WS_CHILD, 0, 0, 10, 10, window, nullptr, nullptr, nullptr);
  EXPECT_FALSE(SetMenu(child, make()));
  ASSERT_TRUE(SetMenu(window, nullptr));
  GetClientRect(window, &c);
  EXPECT_EQ(c.bottom, 200);
  EXPECT_EQ(platform::menu_bar_window(window), nullptr);
  // destroying the bar's menu takes it off its window too
  ASSERT_TRUE(SetMenu(window, bar));
  DestroyMenu(bar);
  made.erase(made.begin());
  EXPECT_EQ(GetMenu(window), nullptr);
  EXPECT_EQ(platform::top_inset(window), 0);
}

TEST_F(Menu, TheLoopChoosesByKeysAndMouse) {
  open_window();
  struct Row {
    const char* why;
    int bar_item;
    std::vector<MSG> input;
    int command;
  } rows[] = {
      {"Down, Enter: the first item", 0, {key(VK_DOWN), key(VK_RETURN)}, 101},
      {"Down skips the separator, Right opens Recent, Enter",
       0,
       {key(VK_DOWN), key(VK_DOWN), key(VK_RIGHT), key(VK_RETURN)},
       103},
      {"Up wraps past the grayed Quit to Recent, whose Enter only opens it", 0, {key(VK_UP), key(VK_RETURN)}, -1},
      {"Escape closes the menu", 0, {key(VK_DOWN), key(VK_ESCAPE), key(VK_RETURN)}, -1},
      {"Right moves to Edit's menu with its first item", 0, {key(VK_RIGHT), key(VK_RETURN)}, 201},
      {"Left from File wraps to Edit", 0, {key(VK_LEFT), key(VK_DOWN), key(VK_RETURN)}, 202},
      {"a release over Open chooses it", 0, {mouse(WM_MOUSEMOVE, MAKELPARAM(0, 0)), mouse(WM_LBUTTONUP, 0)}, 101},
      {"a release over the grayed Quit does nothing", 0, {mouse(WM_LBUTTONUP, 0)}, -1},
      {"the pointer opens Recent; Right enters it and Enter chooses Old",
       0,
       {mouse(WM_MOUSEMOVE, 0), key(VK_RIGHT), key(VK_RETURN)},
       103},
      {"the pointer opens Recent; Down stays in File, past the grayed Quit round to Open",
       0,
       {mouse(WM_MOUSEMOVE, 0), key(VK_DOWN), key(VK_RETURN)},
       101},
      {"Left closes an entered submenu: Up then moves in File",
       0,
       {key(VK_UP), key(VK_RIGHT), key(VK_LEFT), key(VK_UP), key(VK_RETURN)},
       101},
      {"a press outside ends the loop", 0, {mouse(WM_LBUTTONDOWN, MAKELPARAM(2000, 2000)), key(VK_RETURN)}, -1},
  };
  // the mouse rows point at Open (row 1) and Quit (row 4: 1 + 24 + 9 + 24)
  rows[6].input[0].lParam = in_popup_of(0, 1 + 10);
  rows[6].input[1].lParam = in_popup_of(0, 1 + 10);
  rows[7].input[0].lParam = in_popup_of(0, 1 + 24 + 9 + 24 + 10);
  rows[8].input[0].lParam = in_popup_of(0, 1 + 24 + 9 + 10);  // Recent
  rows[9].input[0].lParam = in_popup_of(0, 1 + 24 + 9 + 10);
  for (const Row& r : rows) {
    EXPECT_EQ(run(r.bar_item, r.input), r.command) << r.why;
    EXPECT_EQ(platform::open_menu_popups(nullptr, 0), 0) << r.why;
  }
}

}  // namespace
