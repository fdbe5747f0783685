// Prints what a desktop knows a window by, as JSON: where it is on the screen, its title, its
// WM_CLASS and its icon (size and a digest of its pixels and mask, so two icons can be told apart);
// the freedesktop properties: the process id, the machine, the UTF-8 title and the sizes of the
// ARGB icons with each one's pixel at its centre and at its corner; and the protocols it announces.
// usage: window_facts WINDOW_ID   (DISPLAY names the server)
#include "window_tool.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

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

// A property as Xlib hands it over: its items (longs for 32-bit ones) and their format.
std::vector<unsigned char> property(Display* display, Window window, const char* name, int& format,
                                    unsigned long& items) {
    Atom type;
    unsigned long after;
    unsigned char* data = nullptr;
    items = 0;
    format = 0;
    XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1 << 20, False,
                       AnyPropertyType, &type, &format, &items, &after, &data);
    const size_t size = format == 32 ? sizeof(long) : static_cast<size_t>(format / 8);
    std::vector<unsigned char> bytes(data, data + items * size);
    if (data != nullptr) {
        XFree(data);
    }
    return bytes;
}

// The freedesktop properties as JSON members.
std::string freedesktop_facts(Display* display, Window window) {
    int format;
    unsigned long items;
    std::vector<unsigned char> bytes = property(display, window, "_NET_WM_PID", format, items);
    const long pid = items == 1 ? *reinterpret_cast<const long*>(bytes.data()) : 0;
    bytes = property(display, window, "WM_CLIENT_MACHINE", format, items);
    const std::string machine(bytes.begin(), bytes.end());
    bytes = property(display, window, "_NET_WM_NAME", format, items);
    const std::string name(bytes.begin(), bytes.end());
    bytes = property(display, window, "_NET_WM_ICON", format, items);
    const auto* icon = reinterpret_cast<const unsigned long*>(bytes.data());
    std::string icons;
    for (unsigned long at = 0; at + 2 <= items;) {
        const unsigned long w = icon[at], h = icon[at + 1];
        if (w * h > items - at - 2) {
            break;
        }
        char text[96];
        std::snprintf(text, sizeof text, "%s[%lu, %lu, %lu, %lu]", icons.empty() ? "" : ", ", w, h,
                      icon[at + 2 + h / 2 * w + w / 2] & 0xFFFFFFFF, icon[at + 2] & 0xFFFFFFFF);
        icons += text;
        at += 2 + w * h;
    }
    std::string protocols;
    Atom* atoms = nullptr;
    int count = 0;
    if (XGetWMProtocols(display, window, &atoms, &count) != 0) {
        for (int i = 0; i < count; ++i) {
            char* atom = XGetAtomName(display, atoms[i]);
            protocols += std::string(i ? ", " : "") + "\"" + atom + "\"";
            XFree(atom);
        }
        XFree(atoms);
    }
    char text[512];
    std::snprintf(text, sizeof text,
                  "\"pid\": %ld, \"machine\": \"%s\", \"net_name\": \"%s\", \"net_icons\": [%s], "
                  "\"protocols\": [%s]",
                  pid, machine.c_str(), name.c_str(), icons.c_str(), protocols.c_str());
    return text;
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
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    std::printf("{\"x\": %d, \"y\": %d, \"title\": \"%s\", \"instance\": \"%s\", "
                "\"class\": \"%s\", \"icon\": [%u, %u, \"%016llx%016llx\"], %s}\n",
                x, y, title ? title : "", hint.res_name ? hint.res_name : "",
                hint.res_class ? hint.res_class : "", icon.w, icon.h,
                static_cast<unsigned long long>(icon.digest),
                static_cast<unsigned long long>(mask.digest),
                freedesktop_facts(display, window).c_str());
    XCloseDisplay(display);
    return 0;
}
