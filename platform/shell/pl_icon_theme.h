// The freedesktop side of the shell's file icons: which icon a file name
// gets, and where the icon theme keeps its picture of that icon at a size.
//
// Data folders: $XDG_DATA_HOME (else ~/.local/share), then each folder of
// $XDG_DATA_DIRS (else /usr/local/share and /usr/share). A file name's MIME
// type comes from shared-mime-info's "mime/globs2" files (the highest
// weight, then the longest pattern, wins; patterns match without regard to
// case unless marked "cs"); its icon name from "mime/icons", else the type
// with "/" turned into "-"; its generic icon from "mime/generic-icons",
// else the media type + "-x-generic". Icon themes live in "icons/<theme>"
// of those folders and ~/.icons; the themes asked are "Adwaita", its
// parents and then "hicolor", as index.theme describes them (fixed,
// scalable and threshold directories of scale 1); only PNG pictures are
// taken. The tables are read once and read again when the environment
// names other folders.
#pragma once

#include <string>
#include <vector>

#include "platform/base/pl_types.h"

namespace platform {

// The icon names to try, in order, for a file name (its last path part)
// with the attributes (FILE_ATTRIBUTE_*): "folder" for a folder; a device's
// "drive-harddisk", then "folder"; otherwise the MIME type's icon, its
// generic icon, then "text-x-generic" (an unknown name has the type
// "application/octet-stream").
std::vector<std::string> file_icon_names(const std::string& file_name, DWORD attributes);

// The MIME type of a file name by the globs; empty when no glob matches.
std::string mime_type_of_name(const std::string& file_name);

// The PNG file of the icon at the size: a directory of that size, else the
// nearest one, in the first theme of the chain that has the icon; empty
// when no theme has it.
std::string find_icon_file(const std::string& icon, int size);

// A number that changes whenever the tables are read afresh (the
// environment named other folders), so that what was read through them
// can be dropped.
int theme_generation();

}  // namespace platform
