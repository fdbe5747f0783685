// The page's sound under node, with an audio output of the test's own that plays the port's
// worklet processor in bursts of render quanta, as browsers do: a sound started is heard whole
// and once, from the first frame the output had not yet played, whether it reaches the worklet
// before the next burst or only after it.
#include <allegro.h>
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>

namespace {

int failures = 0;

void expect(bool holds, const char* what, int seen) {
    std::printf("%s %s (%d)\n", holds ? "ok    " : "FAILED", what, seen);
    failures += holds ? 0 : 1;
}

constexpr int output_rate = 44100;  // the test's output, and the sample's own rate
constexpr int sound_frames = 3000;  // the sample: longer than a burst and than the queue
constexpr int quantum_frames = 128; // a render quantum
constexpr int burst_quanta = 4;     // quanta the output renders at once

// The page's side of the test is JS, which is left as written.
// clang-format off

// An AudioContext, AudioWorkletNode and worklet scope of the test's own: the processor is the
// port's, from the module the page hands to addModule; what it plays is kept, frame by frame.
EM_JS(void, install_output, (int rate), {
    globalThis.window = globalThis;
    var played = globalThis.trasa_played = [];
    var frame = 0, waiting_port = null, processors = {};
    globalThis.currentFrame = 0;
    globalThis.AudioWorkletProcessor = function() { this.port = waiting_port; };
    globalThis.registerProcessor = function(name, kind) { processors[name] = kind; };
    globalThis.AudioContext = function() {
        this.sampleRate = rate;
        this.state = 'running';
        this.destination = {};
        this.audioWorklet = {
            addModule: function(url) {
                return require('buffer').resolveObjectURL(url).text().then(function(text) {
                    (0, eval)(text);
                });
            }
        };
    };
    Object.defineProperty(AudioContext.prototype, 'currentTime', {
        get: function() { return frame / rate; }
    });
    AudioContext.prototype.resume = function() {};
    AudioContext.prototype.close = function() {};
    globalThis.AudioWorkletNode = function(context, name) {
        var channel = new MessageChannel();
        this.port = channel.port1;
        waiting_port = channel.port2;
        var processor = new processors[name]();
        this.connect = function() {};
        this.disconnect = function() { channel.port1.close(); channel.port2.close(); };
        globalThis.trasa_render = function(quanta) {
            for (var q = 0; q < quanta; q++) {
                var left = new Float32Array(128), right = new Float32Array(128);
                currentFrame = frame;
                processor.process([], [[left, right]]);
                for (var i = 0; i < 128; i++) played.push(left[i]);
                frame += 128;
            }
        };
    };
});

// Renders a burst of quanta now, with whatever the worklet has been sent so far.
EM_JS(void, render_burst, (int quanta), { globalThis.trasa_render(quanta); });

// Frames the output has played.
EM_JS(int, frames_played, (), { return globalThis.trasa_played.length; });

// Whether the page has its worklet node yet.
EM_JS(int, worklet_ready, (), { return Web.sound && Web.sound.node ? 1 : 0; });

// The frames played from `from` on that carry the sound: where they begin (-1 for none), how
// many there are up to the first silent one after, and how many in that run differ from its
// first by more than 1%: a sound heard twice over part of it, or a gap, shows in these.
struct heard_run {
    int first;
    int length;
    int uneven;
};

EM_JS(void, find_run, (int from, int* out), {
    var played = globalThis.trasa_played, i = from;
    while (i < played.length && played[i] === 0) i++;
    if (i === played.length) {
        HEAP32[out >> 2] = -1;
        return;
    }
    var first = i, level = played[i], uneven = 0;
    while (i < played.length && played[i] !== 0) {
        if (Math.abs(played[i] - level) > Math.abs(level) / 100) uneven++;
        i++;
    }
    HEAP32[out >> 2] = first;
    HEAP32[(out >> 2) + 1] = i - first;
    HEAP32[(out >> 2) + 2] = uneven;
});

// clang-format on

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
        std::exit(1);
    }
    for (int i = 0; i < 1000 && !worklet_ready(); ++i)
        rest(1);
    expect(worklet_ready() == 1, "the page plays through its worklet", 0);

    // A constant sample at the output's rate: each frame it is heard in has the same level.
    SAMPLE* sound = create_sample(8, 0, output_rate, sound_frames);
    if (!sound) {
        std::puts("FAILED a sample is made");
        std::exit(1);
    }
    for (int i = 0; i < sound_frames; ++i)
        static_cast<unsigned char*>(sound->data)[i] = 200;

    check_sound(sound, false, "in time for the next burst");
    check_sound(sound, true, "only after the next burst");
    destroy_sample(sound);
    // The page's open channels would keep node running: the verdict ends it.
    std::exit(failures == 0 ? 0 : 1);
}
