// The page's rest under input that races its timers, on node's real clock: every rest lasts as
// long as it was asked to, and takes one sleep of the page. A wake-up still on its way from one
// sleep once woke the next early and left that one's timer to wake the one after, so that the
// program slept and woke thousands of times a second too many, on a full core of CPU.
#include <allegro.h>
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The verdict ends node there and then, with its status: the page's open channels would keep it
// running, and the exit() of Debian 13's emscripten unwinds without ending it.
EM_JS(void, end_with, (int status), { process.exit(status); });

int failures = 0;

void expect(bool holds, const char* what, double seen) {
    std::printf("%s %s (%.3f)\n", holds ? "ok    " : "FAILED", what, seen);
    failures += holds ? 0 : 1;
}

// Sleeps the page has begun so far.
EM_JS(int, page_sleeps, (), { return WebWake.sleeps; });

// Milliseconds on the page's clock.
EM_JS(double, now_ms, (), { return performance.now(); });

// A pointer event from the page at every turn of its timers, until stopped.
EM_JS(void, start_input, (), {
    globalThis.trasa_feeder = setInterval(
        function() { WebInput.queue(WebInput.POINTER, 0, 0, 0); }, 0);
});
EM_JS(void, stop_input, (), { clearInterval(globalThis.trasa_feeder); });

// What `count` rests of `ms` took: the shortest of them, and the page's sleeps per rest.
struct rests {
    double shortest_ms;
    double sleeps_per_rest;
};

rests rest_in_turn(int count, unsigned ms) {
    const int sleeps_before = page_sleeps();
    double shortest = 1e9;
    for (int i = 0; i < count; ++i) {
        const double began = now_ms();
        rest(ms);
        const double took = now_ms() - began;
        shortest = took < shortest ? took : shortest;
    }
    return {shortest, static_cast<double>(page_sleeps() - sleeps_before) / count};
}

} // namespace

// Rests with no input, then with a pointer event from the page at every turn of its timers.
int main() {
    if (allegro_init() != 0 || install_timer() != 0) {
        std::puts("FAILED the library and its timer start");
        end_with(1);
    }
    const rests quiet = rest_in_turn(200, 2);
    expect(quiet.shortest_ms >= 2.0, "with no input, no rest of 2 ms is shorter",
           quiet.shortest_ms);
    expect(quiet.sleeps_per_rest == 1.0, "with no input, each rest is one sleep",
           quiet.sleeps_per_rest);

    start_input();
    const rests raced = rest_in_turn(1000, 1);
    stop_input();
    expect(raced.shortest_ms >= 1.0, "with input racing the timers, no rest of 1 ms is shorter",
           raced.shortest_ms);
    expect(raced.sleeps_per_rest == 1.0, "with input racing the timers, each rest is one sleep",
           raced.sleeps_per_rest);

    const rests after = rest_in_turn(200, 2);
    expect(after.sleeps_per_rest == 1.0, "once the input stops, each rest is one sleep again",
           after.sleeps_per_rest);
    end_with(failures == 0 ? 0 : 1);
}
