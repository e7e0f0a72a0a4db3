// The process-wide start-up choices of the platform layer: the graphics
// back-end switches of the command line, and the one registration of the
// standard behaviors in the engine's behavior registry.
//
// Switches. Every argument of the command line (the program path
// included) is trimmed of white space and compared whole and
// case-sensitively with "dravin-gfx=d2d-warp" (mode 2), "dravin-gfx=d2d"
// (3), "dravin-gfx=skia" (4), "dravin-gfx=skia-opengl" (5) and
// "ux-theming" (platform themes off); the last mode switch wins and
// nothing undoes "ux-theming". A last mode switch "dravin-gfx=skia-opengl"
// also forces OpenGL: the windows keep their GL context even when a
// software rasteriser draws it, where mode 5 set any other way (the
// engine's option, a script) lets such a window fall to raster. Modes 2 and 3 ask for the Direct2D
// application, every other mode for the vector back end's; this platform
// has no Direct2D, so those requests fall back to the vector back end.
//
// Registration. Once per process the behavior registry is emptied and each
// control file's initialiser adds its factories, in the fixed order of
// standard_registrations. A file that is not part of the program leaves its
// slot empty and the order of the others stays the same.
#pragma once

namespace mswin {

// The back-end mode: 9 until a switch or the engine option sets it.
extern int gfx_backend_mode;
// OpenGL was named on the command line: GPU kinds accept a software
// rasteriser. False until a switch or a test sets it.
extern bool gfx_opengl_forced;
// The media variable "uses-platform-themes" of new views (the process-wide
// media flag, html_media_vars.h).
extern bool& uses_platform_themes;

// Reads the command line's switches (see above). Runs inside the first
// request for the application, before the back end is chosen, so a switch
// overrides a mode set earlier through the engine's options.
void parse_gfx_switches();

// One control file's place in the registration: the file, the behavior
// names its initialiser adds (in that order, null-terminated) and the
// initialiser, null while that file is not part of the program.
struct behavior_registration {
  const char* owner;
  const char* const* names;
  void (*init)();
};
constexpr int standard_registration_count = 27;
extern behavior_registration standard_registrations[standard_registration_count];

// The initialiser of the table that maps the 512 virtual-key codes to the
// engine's key codes (html::init_key_table); null leaves the table empty.
extern void (*keyboard_table_init)();

// Registers the standard behaviors once per process: fills the name tables
// and the keyboard table, empties the registry, then runs the initialisers
// in order. Later calls return at once.
void register_standard_behaviors();
// Whether the registration has run.
bool standard_behaviors_registered();

}  // namespace mswin
