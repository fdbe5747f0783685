// The page's rest under input that races its timers, on node's real clock: every rest lasts as
// long as it was asked to, and takes one sleep of the page. A wake-up still on its way from one
// sleep once woke the next early and left that one's timer to wake the one after, so that the
// program slept and woke thousands of times a second too many, on a full core of CPU. The rest
// until input sleeps on past its time in one sleep, until the page has input or a press of its
// close control, answered within that event; input during its time ends it at its time.
#include <allegro.h>
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace {

// The verdict ends node there and then, with its status: the page's open channels would keep it
// running, and the exit() of Debian 13's emscripten unwinds without ending it.
EM_JS(void, end_with, (int status), { process.exit(status); });

int failures = 0;

// A check's words with what it names.
const char* format_what(const char* pattern, const char* what) {
    static char words[200];
    std::snprintf(words, sizeof words, pattern, what);
    return words;
}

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

// The page's input, or a press of its close control, `after_ms` from now, and the moment it
// came kept; and a pointer event 2 s on, so that a rest that missed the first still ends.
// JavaScript, which the C++ formatter would break:
// clang-format off
EM_JS(void, stir_later, (int after_ms, int close), {
    setTimeout(function() {
        globalThis.trasa_stirred_at = performance.now();
        if (close) Module.closeButton();
        else WebInput.queue(WebInput.POINTER, 0, 0, 0);
    }, after_ms);
    setTimeout(function() { WebInput.queue(WebInput.POINTER, 0, 0, 0); }, after_ms + 2000);
});
// clang-format on
EM_JS(double, stirred_at, (), { return globalThis.trasa_stirred_at; });

// A rest until input of `ms`, the page stirred `after_ms` into it: how long it took, how long
// after the stir it ended, and the page's sleeps it took.
struct waited {
    double took_ms;
    double after_stir_ms;
    int sleeps;
};

waited rest_until_stirred(unsigned ms, int after_ms, int close) {
    stir_later(after_ms, close);
    const int sleeps_before = page_sleeps();
    const double began = now_ms();
    web_rest_until_input(ms);
    const double ended = now_ms();
    return {ended - began, ended - stirred_at(), page_sleeps() - sleeps_before};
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

    for (const int close : {0, 1}) {
        const waited slept = rest_until_stirred(1, 300, close);
        const char* by = close ? "the close control" : "input";
        // The stir comes some 300 ms into the rest, long past its 1 ms.
        expect(slept.after_stir_ms >= 0.0 && slept.after_stir_ms < 5.0,
               format_what("a rest until input sleeps until %s, ending within its event", by),
               slept.after_stir_ms);
        expect(slept.sleeps <= 2, format_what("... in one sleep past its time, until %s", by),
               slept.sleeps);
    }
    const waited early = rest_until_stirred(20, 0, 0);
    expect(early.took_ms >= 20.0 && early.took_ms < 1000.0,
           "input within its time ends a rest until input at its time", early.took_ms);
    end_with(failures == 0 ? 0 : 1);
}
