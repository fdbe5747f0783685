// load_figures: what start-up's reading of one data file costs, as one line of JSON: the walk
// alone, the walk with the loading, and the process's peak resident memory once it is loaded.
// usage: load_figures FILE.dat   (one process a file, so that each peak is that file's own)
#include "globals.h"
#include "routines.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A line of /proc/self/status in kB, such as the peak resident set "VmHWM".
long status_kb(const char* field) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    char line[256];
    long kb = 0;
    const size_t length = std::strlen(field);
    while (f != nullptr && std::fgets(line, sizeof line, f) != nullptr) {
        if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
            kb = std::strtol(line + length + 1, nullptr, 10);
        }
    }
    if (f != nullptr) {
        std::fclose(f);
    }
    return kb;
}

// Milliseconds since `began`.
double ms_since(std::chrono::steady_clock::time_point began) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began)
        .count();
}

} // namespace

// The library started as the game starts it for loading (16-bit pictures), then the figures.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: load_figures FILE.dat\n");
        return 2;
    }
    install_allegro(SYSTEM_NONE, &errno, std::atexit);
    set_color_depth(screen_depth);
    use_window_pixel_layout();
    const long before_kb = status_kb("VmRSS");
    auto began = std::chrono::steady_clock::now();
    const std::string walked = data_file_problem(argv[1]);
    const double walk_ms = ms_since(began);
    began = std::chrono::steady_clock::now();
    DATAFILE* data = nullptr;
    const std::string damage = load_data_file(argv[1], data);
    const double load_ms = ms_since(began);
    std::printf("{\"walk_ms\": %.2f, \"load_ms\": %.2f, \"peak_mb\": %.1f, \"before_mb\": %.1f, "
                "\"loaded\": %s}\n",
                walk_ms, load_ms, static_cast<double>(status_kb("VmHWM")) / 1024.0,
                static_cast<double>(before_kb) / 1024.0,
                damage.empty() && data != nullptr ? "true" : "false");
    return damage.empty() && walked.empty() ? 0 : 1;
}
