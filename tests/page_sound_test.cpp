// The page's sound under node, with an audio output of the test's own that plays the port's
// worklet processor in bursts of render quanta, as browsers do: a sound started is heard whole
// and once, from the first frame the output had not yet played, whether it reaches the worklet
// before the next burst or only after it, or to an output suspended for having been idle.
#include <allegro.h>
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The verdict ends node there and then, with its status: the page's open channels would keep it
// running, and the exit() of Debian 13's emscripten unwinds without ending it.
EM_JS(void, end_with, (int status), { process.exit(status); });

int failures = 0;

void expect(bool holds, const char* what, int seen) {
    std::printf("%s %s (%d)\n", holds ? "ok    " : "FAILED", what, seen);
    failures += holds ? 0 : 1;
}

constexpr int output_rate = 44100;  // the test's output, and the sample's own rate
constexpr int sound_frames = 3000;  // the sample: longer than a burst of the output
constexpr int quantum_frames = 128; // a render quantum
constexpr int burst_quanta = 4;     // quanta the output renders at once

// The test's audio output (page_sound_output.js), at the sample's rate.
EM_JS(void, install_output, (int rate), { trasa_install_output(rate); });

// Renders a burst of quanta now, with whatever the worklet has been sent so far.
EM_JS(void, render_burst, (int quanta), { trasa_output.render(quanta); });

// Frames the output has played.
EM_JS(int, frames_played, (), { return trasa_output.played.length; });

// Whether the page has its worklet node yet.
EM_JS(int, worklet_ready, (), { return WebSound.node ? 1 : 0; });

// Whether the audio output runs (not suspended), and how long it runs on with nothing to play.
// JavaScript, which the C++ formatter would break:
// clang-format off
EM_JS(int, output_running, (), { return WebSound.audio.state === 'running' ? 1 : 0; });
// clang-format on
EM_JS(int, output_idle_ms, (), { return WebSound.IDLE_MS; });

// The frames played from `from` on that carry the sound: where they begin (-1 for none), how
// many there are up to the first silent one after, and how many in that run differ from its
// first by more than 1%: a sound heard twice over part of it, or a gap, shows in these.
struct heard_run {
    int first;
    int length;
    int uneven;
};

EM_JS(void, find_run, (int from, int* out), { HEAP32.set(trasa_find_run(from), out >> 2); });

heard_run run_from(int from) {
    int out[3] = {-1, 0, 0};
    find_run(from, out);
    return {out[0], out[1], out[2]};
}

// Bursts, each after the page has had its say, until the sound has long ended.
void play_out(int bursts) {
    for (int i = 0; i < bursts; ++i) {
        rest(1);
        render_burst(burst_quanta);
    }
}

// The sound started, then heard whole and once from the frame it was due at.
void check_sound(SAMPLE* sound, bool burst_before_delivery, const char* when) {
    play_out(20);
    const int due = frames_played() + (burst_before_delivery ? burst_quanta * quantum_frames : 0);
    const int from = frames_played();
    play_sample(sound, 255, 128, 1000, 0);
    if (burst_before_delivery)
        render_burst(burst_quanta);
    play_out(3 * sound_frames / (burst_quanta * quantum_frames));
    const heard_run run = run_from(from);
    char what[160];
    std::snprintf(what, sizeof what, "%s: heard from the first frame not yet played", when);
    expect(run.first == due, what, run.first - due);
    std::snprintf(what, sizeof what, "%s: heard whole, with no gap", when);
    expect(run.length >= sound_frames - 1 && run.length <= sound_frames + 1, what, run.length);
    std::snprintf(what, sizeof what, "%s: heard once, no part of it twice over", when);
    expect(run.uneven <= 2, what, run.uneven);
    expect(run_from(run.first + run.length).first == -1, "and nothing after it", 0);
}

} // namespace

int main() {
    install_output(output_rate);
    if (allegro_init() != 0 || install_timer() != 0 ||
        install_sound(DIGI_AUTODETECT, MIDI_NONE, nullptr) != 0) {
        std::puts("FAILED the library, its timer and its sound start");
        end_with(1);
    }
    for (int i = 0; i < 1000 && !worklet_ready(); ++i)
        rest(1);
    expect(worklet_ready() == 1, "the page plays through its worklet", 0);

    // A constant sample at the output's rate: each frame it is heard in has the same level.
    SAMPLE* sound = create_sample(8, 0, output_rate, sound_frames);
    if (!sound) {
        std::puts("FAILED a sample is made");
        end_with(1);
    }
    for (int i = 0; i < sound_frames; ++i)
        static_cast<unsigned char*>(sound->data)[i] = 200;

    check_sound(sound, false, "in time for the next burst");
    check_sound(sound, true, "only after the next burst");
    // Left idle, the output is suspended; the next sound starts it again, heard as before.
    play_out(20);
    rest(output_idle_ms() + 100);
    expect(output_running() == 0, "idle for a while, the output suspended", 0);
    check_sound(sound, false, "from a suspended output");
    expect(output_running() == 1, "the output running again for it", 0);
    destroy_sample(sound);
    end_with(failures == 0 ? 0 : 1);
}
