// The icon behaviors: an element shows an image that stands for a file.
//   "file-icon"       the shell's icon of the file as the file system has it
//   "shell-icon"      the icon of the file name's type alone (the file need
//                     not exist)
//   "file-thumbnail"  a thumbnail the shell renders in the background (the
//                     application's thumbnail task), the element "busy"
//                     until it arrives
// The file is named by the "filename" attribute (for a TEXT or ICON
// element without one, its owner's or parent's), else by the element's
// text; one space names nothing and has no fallback. "icon-size" picks the
// size: "small", "large", "x-large", "xx-large", anything else the system
// default. The image is the element's content image; a script reads and
// sets the file name as the element's value.
//
// The image is asked for again whenever the name or the size read from
// the element differ from those it was made for; otherwise the held image
// (null while a thumbnail is pending) is answered. An element without an
// image is "invalid".
//
// Trust: in an untrusted document no behavior reads the file system: all
// three answer the icon of the name's type, as "shell-icon" does for the
// name without its folders.
//
// The five icon lists (one per size) are process-wide, made on first use
// and released by release_file_icon_lists (the windowed behavior's
// shutdown step); each caches by name under its own lock.
//
// Threads: everything runs on the UI thread but the thumbnail task's
// callback, which only posts through the view's poster (html_view_poster.h)
// taken when the task starts; the delivery runs on the UI thread and
// touches the element only while the behavior is still attached.
#pragma once

#include <optional>

#include "engine/gool/gool_application.h"
#include "engine/gool/gool_image.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/view/html_view_poster.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_string_t.h"

namespace gool::icon {
class file_icon_list;
}

namespace html::behavior {

// Size codes of "icon-size".
enum class icon_size : int { sys_default = 0, small = 1, large = 2, x_large = 3, xx_large = 4 };

// The size code of an "icon-size" value (anything unknown: sys_default).
icon_size icon_size_of(tool::slice<char16_t> value);
// The shell's image-list kind of the size's list (3, 1, 0, 2, 4).
int image_list_kind(icon_size s);
// The thumbnail size the size asks for (0, 16, 32, 48, 256).
int thumbnail_size(icon_size s);
// The process-wide icon list of the size, made on first use.
gool::icon::file_icon_list* file_icon_list_of(icon_size s);
// Lets go of the five lists (application shutdown).
void release_file_icon_lists();

class fileicon_ctl : public ctl {
 public:
  tool::string get_behavior_name() const override { return tool::string("file-icon"); }
  int get_ctl_type() const override { return CTL_NO_TYPE; }
  gool::image* get_content_image(view& v, element* e) override;
  bool set_value(view& v, element* e, const tool::value& val) override;
  bool get_value(view& v, element* e, tool::value& out) override;
  element* get_content_root(element* e) override { return e; }

  // Whether the shell may look at the file itself.
  virtual bool uses_file_system() const { return true; }
  // Makes `image` for `file_name` and `size_code`.
  virtual void load_image(view& v, element* e);

  std::optional<icon_size> size_code;
  tool::handle<gool::image> image;
  tool::ustring file_name;
  bool requested = false;

 protected:
  // The icon of the held name from its size's list; `by_type_only` asks
  // for the name's type alone.
  void load_icon(element* e, bool by_type_only);
};

class shellicon_ctl : public fileicon_ctl {
 public:
  tool::string get_behavior_name() const override { return tool::string("shell-icon"); }
  bool uses_file_system() const override { return false; }
};

class filethumbnail_ctl : public fileicon_ctl {
 public:
  tool::string get_behavior_name() const override { return tool::string("file-thumbnail"); }
  bool attach(view& v, element* e) override;
  void detach(view& v, element* e) override;
  void load_image(view& v, element* e) override;
  // The thumbnail arrived (UI thread): kept; the element, while attached,
  // is no longer busy, and no longer invalid when a picture came.
  void deliver(gool::bitmap* b);

  view* attached_view = nullptr;
  tool::weak_handle<element> attached_element;
};

// Registers "file-icon", "shell-icon" and "file-thumbnail", in that order.
void init_file_icon_behaviors();

}  // namespace html::behavior
