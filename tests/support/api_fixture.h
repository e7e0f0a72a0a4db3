// Test support of the engine's C tables: a document parsed into a test
// view that is registered as a window (so the table's window entries find
// it), the main table, and receivers that collect what the entries hand
// out.
#pragma once

#include <cstdint>
#include <string>

#include "engine/html/dom/html_document.h"
#include "sdk/include/dravin_api.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/test_view.h"

namespace dravin_test {

// The process's handle table, made once.
void ensure_handle_table();

class api_page {
 public:
  explicit api_page(const std::string& markup, const std::string& url = "file:///app/index.htm");
  ~api_page();
  api_page(const api_page&) = delete;
  api_page& operator=(const api_page&) = delete;

  // The root element's handle.
  DV_HELEMENT root();
  // The handle of the first element matching the selector, or 0.
  DV_HELEMENT find(const char* selector);
  // The element a handle names (for checks on the engine side).
  html::element* element(DV_HELEMENT h);

  dom_fixture dom;
  tool::handle<test_view> v;
  tool::handle<html::document> d;
  DV_HWINDOW w = nullptr;
  const dv_api_table* api;
};

// Receivers: the parameter is a std::string (std::u16string for the wide
// one) that the text is appended to, followed by "|" so that calls can be
// counted.
void narrow_into(const char* chars, uint32_t count, void* param);
void bytes_into(const uint8_t* bytes, uint32_t count, void* param);
void wide_into(const dv_wchar* chars, uint32_t count, void* param);

std::string utf8(const std::u16string& s);

// The element's markup through the table (outer or inner), without the
// receivers' "|".
std::string markup_of(api_page& p, DV_HELEMENT e, bool outer);

// A value record that ends its own life, with readers of what it holds.
struct value_cell {
  const dv_api_table* api;
  dv_value v;
  explicit value_cell(const dv_api_table* a) : api(a) { api->api_value_init(&v); }
  ~value_cell() { api->api_value_clear(&v); }
  value_cell(const value_cell&) = delete;
  value_cell& operator=(const value_cell&) = delete;
  uint32_t type() {
    uint32_t t = 99;
    api->api_value_type(&v, &t, nullptr);
    return t;
  }
  // -99 when it holds no integer.
  int32_t as_int() {
    int32_t i = -99;
    api->api_value_int_data(&v, &i);
    return i;
  }
  // "<not text>" when it holds no text.
  std::u16string as_text() {
    const dv_wchar* chars = nullptr;
    uint32_t n = 0;
    if (api->api_value_string_data(&v, &chars, &n) != DV_VALUE_OK) return u"<not text>";
    return std::u16string(chars, n);
  }
};

}  // namespace dravin_test
