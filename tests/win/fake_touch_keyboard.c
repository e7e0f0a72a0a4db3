/* A stand-in on-screen keyboard for the window tests: a top-level X window
   of the class "IPTip_Main_Window" that ends when asked to close. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>

int main(void) {
  Display* d = XOpenDisplay(NULL);
  if (!d) return 1;
  Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 10, 200, 120, 40, 0, 0, 0x404040);
  XClassHint hint;
  hint.res_name = "IPTip_Main_Window";
  hint.res_class = "IPTip_Main_Window";
  XSetClassHint(d, w, &hint);
  XStoreName(d, w, "touch keyboard");
  Atom remove = XInternAtom(d, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(d, w, &remove, 1);
  XMapWindow(d, w);
  XFlush(d);
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == ClientMessage && (Atom)e.xclient.data.l[0] == remove) break;
  }
  XDestroyWindow(d, w);
  XCloseDisplay(d);
  return 0;
}
