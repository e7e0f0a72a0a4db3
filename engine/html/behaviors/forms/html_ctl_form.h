// html::behavior::form_ctl: the "form" behavior. Its value is a map from
// the names of the named elements inside it to their values, in document
// order (a later element of one name with a defined value replaces an
// earlier one; a named container without a value of its own gives a nested
// map). It submits that map as a request whose answer goes to a frame or to
// the window, resets its controls to the value taken at attach (or the last
// map set from outside), clicks its "[role='default-button']" on Enter and
// its "[role='cancel-button']" on Escape, and reports every value change of
// its controls as an "input" event (13) of its own.
//
// Submitting: "submit" (150) is sent with the values as its data, and the
// request is made when it comes back to the form, so handlers on the way
// may change or stop it. Only "http"/"https" URLs with a host are sent;
// "method" is compared without regard to ASCII case, so "POST" posts.
// Controls of type 24 (file inputs) make the body multipart; a value with
// units 0xFFFE names a local file whose bytes go in it only when it is such
// a control's own value and the document is trusted, otherwise the path
// is sent as text.
//
// The value to reset to is taken at attach and again once the loop has
// run (the controls inside attach after the form, so only then do a drop-
// down or a check box give their values), unless a map was set meanwhile.
// In that value a check box without a state counts as unchecked, so that a
// reset also clears the boxes checked since.
//
// Names go into selectors as CSS strings, so a quote in a name cannot
// change what they match. UI thread only.
#pragma once

#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_control_types.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_value.h"

namespace html {
class request;
}

namespace html::behavior {

// The units of a string value that names a local file path.
inline constexpr uint32_t FILE_PATH_UNITS = 0xFFFE;

class form_ctl : public ctl {
 public:
  form_ctl() = default;
  ~form_ctl() override;

  const dravin::om::passport* asset_get_passport() override;
  tool::string get_behavior_name() const override;
  int get_ctl_type() const override { return CTL_FORM; }
  // Records the element and the value to reset to.
  bool attach(view& v, element* e) override;
  bool call_method(view& v, element* e, const char* name, const tool::value* argv, int argc,
                   tool::value& result) override;
  // Undefined or null: back to the kept value; a map or object: kept and
  // applied; anything else false.
  bool set_value(view& v, element* e, const tool::value& val) override;
  bool get_value(view& v, element* e, tool::value& out) override;
  element* get_content_root(element* e) override { return e; }
  bool on_behavior_event(view& v, element* e, event_behavior& evt) override;
  bool on_key(view& v, element* e, event_key& evt) override;

  // The value of e (a control, or a container of named elements: a map, or
  // undefined without any); the submitter alone among buttons gives true.
  tool::value collect(view& v, element* e, element* submitter, bool skip_self);
  void apply_values(view& v, element* container, const tool::value& map);
  // Sends "submit" (or "reset") with the values from the initiator.
  bool request_submit(view& v, element* f, element* initiator);
  bool request_reset(view& v, element* f, element* initiator);
  // Makes and sends the request for the values.
  void submit(view& v, element* f, const tool::value& values);

  element* owner() const { return owner_element; }
  const tool::value& initial() const { return initial_values; }
  bool needs_multipart = false;

 private:
  void apply_field(view& v, element* container, const tool::value& key, const tool::value& val);
  void add_request_param(request* rq, const tool::value& name, const tool::value& val);

  // The value to reset to, check boxes without a state as unchecked.
  tool::value snapshot(view& v, element* e);

  element* owner_element = nullptr;
  tool::value initial_values;
  // Set while snapshot() collects; set_value's map replaces the snapshot.
  bool snapshotting = false;
  bool initial_set_from_outside = false;
  // The file paths the last collection read from file inputs themselves.
  tool::array<tool::ustring> native_file_paths;
};

}  // namespace html::behavior
