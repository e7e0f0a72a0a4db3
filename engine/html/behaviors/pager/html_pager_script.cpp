// The pager's script interface "pager" (the passport's methods and
// properties) and its named calls. Both end in the pager's operations.
#include <mutex>
#include <stdexcept>

#include "engine/html/behaviors/editors/html_ctl_masked_edit.h"
#include "engine/html/behaviors/pager/html_pager.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_ustring.h"

namespace html::behavior {

namespace {

// Failures in call_method are reported as a result value built here, while the call itself still
// returns true because the name was recognised.
tool::value error_value(const char* message) { return tool::value(tool::ustring(tool::string(message)), 1); }

tool::string utf8_of(const tool::value& v) { return tool::to_utf8(v.to_string()); }

// Runs a member of the asset's pager with its element's view (null when
// it has none); a runtime error's message becomes the result.
template <class F> int32_t run_member(vom_asset_t* a, dv_value* result, F&& member) {
  return run_passport_member<pager_ctl>(a, passport_value(result), [&](pager_ctl& p, tool::value& out) {
    member(p, p.element_ ? p.element_->get_view() : nullptr, out);
  });
}

// The page list of a script value: each item's integer (0 for
// non-numbers) of an array-like value; empty for anything else. A list
// longer than a print job may be is not copied: one entry past the bound
// stands for it, which the job refuses.
tool::array<int> page_list_of(const tool::value& given) {
  tool::array<int> list;
  // A value that is not array-like may count below 0; the loop then does not run and the list
  // stays empty, which pager_print_list takes as every page rather than none.
  const int n = tool::min(array_like_count(given), document::max_pages + 1);
  for (int i = 0; i < n; ++i) list.push(array_like_item(given, i).get_int(0));
  return list;
}

int32_t pp_load_file(vom_asset_t* a, uint32_t argc, const dv_value* argv, dv_value* result) {
  const tool::value url = passport_argument(argc, argv, 0), tpl = passport_argument(argc, argv, 1);
  return run_member(a, result, [&](pager_ctl& p, view*, tool::value& out) {
    // Only an undefined template turns into the empty string. A null one goes through utf8_of like
    // any other value, unlike the file argument of pp_print, where null also means absent.
    out = tool::value(p.load_file(utf8_of(url), tpl.is_undefined() ? tool::string() : utf8_of(tpl)));
  });
}

int32_t pp_load_html(vom_asset_t* a, uint32_t argc, const dv_value* argv, dv_value* result) {
  const tool::value markup = passport_argument(argc, argv, 0), base = passport_argument(argc, argv, 1),
                    tpl = passport_argument(argc, argv, 2);
  // The markup is handed to load_html as a script value, not converted here, so load_html sees its
  // type; only the base and the template become UTF-8 first.
  return run_member(a, result, [&](pager_ctl& p, view*, tool::value& out) {
    out = tool::value(p.load_html(markup, base.is_undefined() ? tool::string() : utf8_of(base),
                                  tpl.is_undefined() ? tool::string() : utf8_of(tpl)));
  });
}

// The three printer selections: the dialog (owner, no id), the default
// printer (neither), a printer by id (owner and id).
int32_t select(vom_asset_t* a, dv_value* result, bool owner, const tool::ustring& id) {
  return run_member(a, result, [&](pager_ctl& p, view* v, tool::value& out) {
    // Without a view the answer is false and select_printer is not called, even for the default
    // printer, because the view is needed as its first argument and not just as the owner.
    out = tool::value(v && p.select_printer(*v, p.element_, owner ? v : nullptr, id));
  });
}

int32_t pp_select_printer_dialog(vom_asset_t* a, uint32_t, const dv_value*, dv_value* result) {
  return select(a, result, true, tool::ustring());
}

int32_t pp_select_default_printer(vom_asset_t* a, uint32_t, const dv_value*, dv_value* result) {
  return select(a, result, false, tool::ustring());
}

int32_t pp_select_printer(vom_asset_t* a, uint32_t argc, const dv_value* argv, dv_value* result) {
  return select(a, result, true, passport_argument(argc, argv, 0).to_string());
}

// A first argument that is not array-like gives an empty page list here, whereas the named call
// "print" answers an error for it. The file name is empty when the argument is undefined or null.
int32_t pp_print(vom_asset_t* a, uint32_t argc, const dv_value* argv, dv_value* result) {
  const tool::value given = passport_argument(argc, argv, 0), file = passport_argument(argc, argv, 1);
  return run_member(a, result, [&](pager_ctl& p, view* v, tool::value& out) {
    if (!v) {
      out = tool::value(false);
      return;
    }
    out = tool::value(p.print(*v, p.element_, page_list_of(given),
                              file.is_undefined() || file.is_null() ? tool::string() : utf8_of(file)));
  });
}

int32_t pp_printers(vom_asset_t* a, uint32_t, const dv_value*, dv_value* result) {
  return run_member(a, result, [](pager_ctl& p, view*, tool::value& out) { out = p.printer_list(); });
}

int32_t pp_cancel_pagination(vom_asset_t* a, uint32_t, const dv_value*, dv_value* result) {
  return run_member(a, result, [](pager_ctl& p, view*, tool::value& out) { out = tool::value(p.cancel_pagination()); });
}

int32_t pp_get_pages(vom_asset_t* a, dv_value* out) {
  return run_member(a, out, [](pager_ctl& p, view*, tool::value& r) { r = tool::value(p.pages.size()); });
}

int32_t pp_get_page(vom_asset_t* a, dv_value* out) {
  // Reads 0 while no current page is set, so script can tell that state from the 1-based page
  // numbers.
  return run_member(a, out, [](pager_ctl& p, view*, tool::value& r) { r = tool::value(p.current_page.val(0)); });
}

// Needs the element's view: without one the setter answers false and the page stays as it was. A
// value that is not a number is passed to set_page as 0.
int32_t pp_set_page(vom_asset_t* a, dv_value* val) {
  return run_passport_setter<pager_ctl>(a, val, [](pager_ctl& p, const tool::value& given) {
    view* v = p.element_ ? p.element_->get_view() : nullptr;
    if (!v) return false;
    p.set_page(*v, p.element_, given.get_int(0));
    return true;
  });
}

int32_t pp_get_document_name(vom_asset_t* a, dv_value* out) {
  return run_member(a, out, [](pager_ctl& p, view*, tool::value& r) { r = tool::value(p.document_name); });
}

int32_t pp_set_document_name(vom_asset_t* a, dv_value* val) {
  return run_passport_setter<pager_ctl>(a, val, [](pager_ctl& p, const tool::value& given) {
    p.document_name = given.to_string();
    return true;
  });
}

int32_t pp_get_document(vom_asset_t* a, dv_value* out) {
  return run_member(a, out, [](pager_ctl& p, view*, tool::value& r) {
    // Null is set first, so script reads null and not undefined while there is no paged document.
    r = tool::value::make_null();
    if (p.paged) r.set_resource(p.paged.ptr());
  });
}

}  // namespace

// Builds the passport on the first call and returns the same one afterwards. The arrays are static
// because the passport points into them, and call_once keeps two threads from filling them at the
// same time. A new method needs a larger array, its entry and a matching n_methods; properties
// work the same way with n_properties.
const dravin::om::passport* pager_ctl::asset_get_passport() {
  static vom_method_def_t methods[8];
  static vom_property_def_t properties[4];
  static dravin::om::passport p{};
  static std::once_flag once;
  std::call_once(once, [] {
    using dravin::om::atom_of;
    // The number in each entry equals how many arguments its function reads, for example 3 for
    // loadHtml: markup, base and template.
    methods[0] = {nullptr, atom_of("loadFile"), 2, &pp_load_file};
    methods[1] = {nullptr, atom_of("loadHtml"), 3, &pp_load_html};
    methods[2] = {nullptr, atom_of("selectPrinterDialog"), 0, &pp_select_printer_dialog};
    methods[3] = {nullptr, atom_of("selectDefaultPrinter"), 0, &pp_select_default_printer};
    methods[4] = {nullptr, atom_of("selectPrinter"), 1, &pp_select_printer};
    methods[5] = {nullptr, atom_of("print"), 2, &pp_print};
    methods[6] = {nullptr, atom_of("printers"), 0, &pp_printers};
    methods[7] = {nullptr, atom_of("cancelPagination"), 0, &pp_cancel_pagination};
    // "pages" and "document" are given no setter function; "page" and "documentName" have both.
    properties[0] = passport_accessor("pages", &pp_get_pages, nullptr);
    properties[1] = passport_accessor("page", &pp_get_page, &pp_set_page);
    properties[2] = passport_accessor("documentName", &pp_get_document_name, &pp_set_document_name);
    properties[3] = passport_accessor("document", &pp_get_document, nullptr);
    p.name = atom_of("pager");
    p.methods = methods;
    p.n_methods = 8;
    p.properties = properties;
    p.n_properties = 4;
  });
  return &p;
}

// Matches a call by its name and its exact argument count, so "loadDocument" with three arguments
// matches no branch and goes to ctl::call_method. A matched call returns true even when the
// operation fails; the failure shows in the result, if at all. Some branches, such as
// "setDocumentName" and a "print" that is accepted, leave the result untouched.
bool pager_ctl::call_method(view& v, element* e, const char* name, const tool::value* argv, int argc,
                            tool::value& result) {
  const tool::slice<char> n = tool::make_slice(name);
  auto is = [&](const char* what, int count) { return n == tool::make_slice(what) && argc == count; };
  // Holds a reference until the function returns, so the pager stays alive even if loading,
  // printing or a dialog drops the last other one.
  const tool::handle<pager_ctl> hold(this);
  if (is("pagesTotal", 0)) {
    result = tool::value(pages.size());
  } else if (is("loadDocument", 1)) {
    paged = nullptr;
    const tool::string url = tool::to_utf8(argv[0].to_string());
    // An empty URL just drops the current document; the result is true either way.
    if (url.length()) open_document(v, e, url);
    result = tool::value(true);
  } else if (is("loadDocument", 2)) {
    paged = nullptr;
    // The template is opened first, and if that fails the document is not tried. Pagination is
    // started again only once both have opened, and the error text tells which step failed.
    if (!open_template(tool::to_utf8(argv[0].to_string())))
      result = error_value("loading template");
    else if (!open_document(v, e, tool::to_utf8(argv[1].to_string())))
      result = error_value("loading document");
    else {
      repaginate(v, e);
      result = tool::value(true);
    }
  } else if (is("loadHtml", 2)) {
    paged = nullptr;
    tool::array<uint8_t> bytes;
    // Bytes are taken as they are and a string is converted to UTF-8; any other type ends the call
    // with an error. By then the former paged document has already been dropped.
    if (argv[0].type() == tool::value::t_bytes) {
      bytes = argv[0].get_bytes();
    } else if (argv[0].is_string()) {
      const tool::string u8 = tool::to_utf8(argv[0].get_string());
      bytes.push(tool::slice<uint8_t>(reinterpret_cast<const uint8_t*>(u8.c_str()), u8.length()));
    } else {
      result = error_value("bytes or string expected");
      return true;
    }
    const tool::string base = tool::to_utf8(argv[1].to_string());
    // Checked before open_template and open_html, so a refused base URL loads nothing and the
    // result is false rather than an error value.
    if (!may_use_base_url(base)) {
      result = tool::value(false);
      return true;
    }
    open_template(tool::string());
    open_html(v, e, tool::slice<uint8_t>(bytes), tool::ustring(base));
    result = tool::value(true);
  } else if (is("pageNo", 0)) {
    result = tool::value(current_page.val(0));
  } else if (is("pageNo", 1)) {
    set_page(v, e, argv[0].get_int(0));
    // Read back after set_page, so the result is the page the pager is now on, which may differ
    // from the number asked for.
    result = tool::value(current_page.val(0));
  } else if (is("selectPrinter", 0) || is("selectPrinter", 1) || is("setPrinter", 1) || is("selectDefaultPrinter", 0)) {
    // True when a printer was chosen; the result is left alone otherwise.
    const tool::handle<gool::print_target> before = print_target;
    // No argument gives an owner and an empty id, which is the dialog; one argument gives an owner
    // and an id; "selectDefaultPrinter" gives neither.
    const bool dialog_or_id = n != tool::make_slice("selectDefaultPrinter");
    select_printer(v, e, dialog_or_id ? &v : nullptr, argc ? argv[0].to_string() : tool::ustring());
    // The handle `before` keeps the former target alive during the call, so a new target cannot be
    // given the same address and a replacement always shows as a different pointer.
    if (print_target.ptr() != before.ptr()) result = tool::value(true);
  } else if (is("setDocumentName", 1)) {
    document_name = argv[0].to_string();
  } else if (is("print", 0)) {
    print(v, e, tool::array<int>());
  } else if (is("print", 1) || is("print", 2)) {
    // Only a negative count is refused. An empty array passes and becomes an empty page list, the
    // same as "print" without arguments.
    if (array_like_count(argv[0]) < 0) {
      result = error_value("expecting array of page numbers");
      return true;
    }
    print(v, e, page_list_of(argv[0]), argc == 2 ? tool::to_utf8(argv[1].to_string()) : tool::string());
  } else if (is("printers", 0)) {
    result = printer_list();
  } else if (is("cancelPagination", 0)) {
    result = tool::value(cancel_pagination());
  } else {
    return ctl::call_method(v, e, name, argv, argc, result);
  }
  return true;
}

}  // namespace html::behavior
