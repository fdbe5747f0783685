// The game's own work per event, timed: a hit's restore and present, a level's preparation at
// route lengths 2, 44 and 88, and loading the data file.
#include "globals.h"
#include "routines.h"

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdlib>

namespace {

// The game's state as start-up leaves it, in memory bitmaps instead of a window.
void start_headless() {
    install_allegro(SYSTEM_NONE, &errno, std::atexit);
    set_color_depth(screen_depth);
    use_window_pixel_layout();
    screen = create_bitmap(screen_w, screen_h);
    window_picture = screen; // the window at the picture's own scale, as a desktop of 96 dpi has it
    buffer = create_bitmap(screen_w, screen_h);
    route_snapshot = create_bitmap(screen_w, screen_h);
    load_data_file(data_file_name, game_data);
    sprites = static_cast<BITMAP*>(game_data[object_sprites].dat);
    hud_font = static_cast<FONT*>(game_data[object_font].dat);
    set_up_board();
}

// A hit: the marker's square back from the snapshot, then rows 0-579 to the window.
void hit(benchmark::State& state) {
    const int x = cell_x[40] - end_marker_offset, y = cell_y[40] - end_marker_offset;
    for (auto _ : state) {
        blit(route_snapshot, buffer, x, y, x, y, cell_size, cell_size);
        present(0, hit_present_rows);
    }
}

// Status bar and a new route of the given length, after a route of the same length.
void prepare(benchmark::State& state) {
    route_length = static_cast<int>(state.range(0));
    level = route_length - 1;
    prepare_level();
    for (auto _ : state) {
        prepare_level();
        benchmark::DoNotOptimize(route[0]);
    }
}

// Reading, walking and loading the whole data file, as start-up does.
void load(benchmark::State& state) {
    for (auto _ : state) {
        DATAFILE* data = nullptr;
        benchmark::DoNotOptimize(load_data_file(data_file_name, data));
        unload_datafile(data);
    }
}

// Reading and walking alone, as the checker's first step does.
void check(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(data_file_problem(data_file_name));
    }
}

BENCHMARK(hit)->Unit(benchmark::kMicrosecond);
BENCHMARK(prepare)->Arg(2)->Arg(44)->Arg(88)->Unit(benchmark::kMicrosecond);
BENCHMARK(load)->Unit(benchmark::kMillisecond);
BENCHMARK(check)->Unit(benchmark::kMillisecond);

} // namespace

// The state first, then Google Benchmark's own command line.
int main(int argc, char** argv) {
    start_headless();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
