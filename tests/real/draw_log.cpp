// Prints, in the order the X server takes them from its clients, each picture put on a window
// and each change of a window's WM_STATE, one line each, until it is ended: the tests tell by it
// what a game drew while its window manager had it iconified, which no screenshot can show.
// usage: draw_log   (DISPLAY names the server; prints "put WINDOW WIDTH HEIGHT" and
//                   "state WINDOW STATE", STATE 1 for normal and 3 for iconic, ICCCM's numbers;
//                   "recording" once it records)
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>

#include <cstdint>
#include <cstdio>

namespace {

Atom wm_state = None; // the ICCCM property a window manager keeps a window's state in
int shm_major = -1;   // the MIT-SHM extension's request code, where the server has it

constexpr int shm_put_image = 3; // MIT-SHM's request to put a picture from shared memory

// A little-endian 16 or 32-bit field of a request, as this machine's clients send them.
uint32_t field(const unsigned char* request, int at, int bytes) {
    uint32_t value = 0;
    for (int k = bytes - 1; k >= 0; --k) {
        value = value << 8 | request[at + k];
    }
    return value;
}

// One request a client sent, as the server takes it.
void on_request(XPointer, XRecordInterceptData* data) {
    if (data->category == XRecordStartOfData) {
        std::printf("recording\n");
        std::fflush(stdout);
    } else if (data->category == XRecordFromClient && data->data_len > 0) {
        const unsigned char* r = data->data;
        if (r[0] == X_PutImage) {
            std::printf("put %u %u %u\n", field(r, 4, 4), field(r, 12, 2), field(r, 14, 2));
        } else if (shm_major >= 0 && r[0] == shm_major && r[1] == shm_put_image) {
            std::printf("put %u %u %u\n", field(r, 4, 4), field(r, 20, 2), field(r, 22, 2));
        } else if (r[0] == X_ChangeProperty && field(r, 8, 4) == wm_state &&
                   data->data_len * 4 >= 28) {
            std::printf("state %u %u\n", field(r, 4, 4), field(r, 24, 4));
        }
        std::fflush(stdout);
    }
    XRecordFreeData(data);
}

} // namespace

int main() {
    Display* control = XOpenDisplay(nullptr);
    Display* recorded = XOpenDisplay(nullptr);
    if (control == nullptr || recorded == nullptr) {
        std::fprintf(stderr, "draw_log: no display\n");
        return 1;
    }
    wm_state = XInternAtom(control, "WM_STATE", False);
    int event, error;
    if (!XQueryExtension(control, "MIT-SHM", &shm_major, &event, &error)) {
        shm_major = -1;
    }
    XRecordRange* ranges[3];
    for (XRecordRange*& range : ranges) {
        range = XRecordAllocRange();
    }
    ranges[0]->core_requests = {X_PutImage, X_PutImage};
    ranges[1]->core_requests = {X_ChangeProperty, X_ChangeProperty};
    const int count = shm_major >= 0 ? 3 : 2;
    if (shm_major >= 0) {
        const auto major = static_cast<unsigned char>(shm_major);
        ranges[2]->ext_requests.ext_major = {major, major};
        ranges[2]->ext_requests.ext_minor = {shm_put_image, shm_put_image};
    }
    XRecordClientSpec clients = XRecordAllClients;
    const XRecordContext context = XRecordCreateContext(control, 0, &clients, 1, ranges, count);
    XSync(control, False);
    return XRecordEnableContext(recorded, context, on_request, nullptr) ? 0 : 1;
}
