// Prints what a desktop knows a window by, as JSON: its title, its WM_CLASS and its icon (size
// and a digest of its pixels and mask, so two icons can be told apart).
// usage: window_facts WINDOW_ID   (DISPLAY names the server)
#include "window_tool.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdio>

namespace {

// The width, height and an FNV-1a digest of a pixmap's pixels; zeros when there is none.
struct pixmap_facts {
    unsigned w = 0, h = 0;
    uint64_t digest = 14695981039346656037ull;
};

pixmap_facts read_pixmap(Display* display, Pixmap pixmap) {
    pixmap_facts facts;
    if (pixmap == None) {
        return facts;
    }
    Window root;
    int x, y;
    unsigned border, depth;
    XGetGeometry(display, pixmap, &root, &x, &y, &facts.w, &facts.h, &border, &depth);
    XImage* image = XGetImage(display, pixmap, 0, 0, facts.w, facts.h, AllPlanes, ZPixmap);
    for (unsigned row = 0; row < facts.h; ++row) {
        for (unsigned column = 0; column < facts.w; ++column) {
            facts.digest =
                (facts.digest ^ XGetPixel(image, static_cast<int>(column), static_cast<int>(row))) *
                1099511628211ull;
        }
    }
    XDestroyImage(image);
    return facts;
}

} // namespace

int main(int argc, char** argv) {
    Display* display;
    Window window;
    if (const int failed = open_window_argument("window_facts", argc, argv, display, window)) {
        return failed;
    }
    char* title = nullptr;
    XFetchName(display, window, &title);
    XClassHint hint{};
    XGetClassHint(display, window, &hint);
    XWMHints* hints = XGetWMHints(display, window);
    const bool has_icon = hints != nullptr && (hints->flags & IconPixmapHint) != 0;
    const pixmap_facts icon = read_pixmap(display, has_icon ? hints->icon_pixmap : None);
    const pixmap_facts mask =
        read_pixmap(display, has_icon && (hints->flags & IconMaskHint) ? hints->icon_mask : None);
    std::printf("{\"title\": \"%s\", \"instance\": \"%s\", \"class\": \"%s\", "
                "\"icon\": [%u, %u, \"%016llx%016llx\"]}\n",
                title ? title : "", hint.res_name ? hint.res_name : "",
                hint.res_class ? hint.res_class : "", icon.w, icon.h,
                static_cast<unsigned long long>(icon.digest),
                static_cast<unsigned long long>(mask.digest));
    XCloseDisplay(display);
    return 0;
}
