// The game's own sound output on ALSA, a digital sound driver of the library's kind: the
// library's mixer, each period written to the device by a thread of the game's own.
#include "globals.h"
#include "routines.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>
#include <type_traits>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <dlfcn.h>
#include <signal.h>

#include <allegro/internal/aintern.h>
#include <allegro/platform/aintunix.h>

namespace {

// ALSA's messages while the sound starts, held back until it is known whether a device was
// found: without one they are nine lines of no use to a player on every start.
char held_alsa_messages[4096]; // ALSA's messages while the sound starts, as many as fit
size_t held_alsa_bytes = 0;    // of them

// What the game calls of ALSA, found in its library when the sound starts: the game does not
// link ALSA itself, and plays silent where it is not installed. A PCM and its settings are
// opaque to the game.
struct alsa_calls {
    int (*open)(void** pcm, const char* name, int stream, int mode);
    int (*close)(void* pcm);
    int (*params_malloc)(void** params);
    void (*params_free)(void* params);
    int (*params_any)(void* pcm, void* params);
    int (*set_access)(void* pcm, void* params, int access);
    int (*set_format)(void* pcm, void* params, int format);
    int (*set_channels)(void* pcm, void* params, unsigned channels);
    int (*set_rate_near)(void* pcm, void* params, unsigned* rate, int* direction);
    int (*set_period_near)(void* pcm, void* params, unsigned long* frames, int* direction);
    int (*set_periods_near)(void* pcm, void* params, unsigned* periods, int* direction);
    int (*apply)(void* pcm, void* params);
    int (*get_period)(const void* params, unsigned long* frames, int* direction);
    int (*get_rate)(const void* params, unsigned* rate, int* direction);
    int (*get_buffer)(const void* params, unsigned long* frames);
    int (*sw_params_malloc)(void** params);
    void (*sw_params_free)(void* params);
    int (*sw_params_current)(void* pcm, void* params);
    int (*set_start_threshold)(void* pcm, void* params, unsigned long frames);
    int (*sw_apply)(void* pcm, void* params);
    long (*write)(void* pcm, const void* frames, unsigned long count);
    long (*avail)(void* pcm);
    int (*recover)(void* pcm, int error, int silent);
    int (*drop)(void* pcm);
    int (*set_nonblocking)(void* pcm, int nonblocking);
    const char* (*error_text)(int error);
    int (*set_error_handler)(void (*handler)(const char*, int, const char*, int, const char*, ...));
};

// ALSA's numbers for what the game asks of it.
constexpr int alsa_playback = 0;    // SND_PCM_STREAM_PLAYBACK
constexpr int alsa_nonblocking = 1; // SND_PCM_NONBLOCK
constexpr int alsa_interleaved = 3; // SND_PCM_ACCESS_RW_INTERLEAVED
constexpr int alsa_s16 =            // SND_PCM_FORMAT_S16, the machine's own order
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? 2 : 3;
constexpr int alsa_error_underrun = -EPIPE; // the device ran dry
constexpr int alsa_error_suspended = -ESTRPIPE;

alsa_calls alsa{}; // ALSA's routines, once found
bool alsa_found = false;

// Find ALSA's routines, once; false where its library or one of them is not there.
bool find_alsa() {
    if (alsa_found) {
        return true;
    }
    void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        return false;
    }
    bool whole = true;
    const auto find = [&](auto& call, const char* name) {
        call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(dlsym(library, name));
        whole = whole && call != nullptr;
    };
    find(alsa.open, "snd_pcm_open");
    find(alsa.close, "snd_pcm_close");
    find(alsa.params_malloc, "snd_pcm_hw_params_malloc");
    find(alsa.params_free, "snd_pcm_hw_params_free");
    find(alsa.params_any, "snd_pcm_hw_params_any");
    find(alsa.set_access, "snd_pcm_hw_params_set_access");
    find(alsa.set_format, "snd_pcm_hw_params_set_format");
    find(alsa.set_channels, "snd_pcm_hw_params_set_channels");
    find(alsa.set_rate_near, "snd_pcm_hw_params_set_rate_near");
    find(alsa.set_period_near, "snd_pcm_hw_params_set_period_size_near");
    find(alsa.set_periods_near, "snd_pcm_hw_params_set_periods_near");
    find(alsa.apply, "snd_pcm_hw_params");
    find(alsa.get_period, "snd_pcm_hw_params_get_period_size");
    find(alsa.get_rate, "snd_pcm_hw_params_get_rate");
    find(alsa.get_buffer, "snd_pcm_hw_params_get_buffer_size");
    find(alsa.sw_params_malloc, "snd_pcm_sw_params_malloc");
    find(alsa.sw_params_free, "snd_pcm_sw_params_free");
    find(alsa.sw_params_current, "snd_pcm_sw_params_current");
    find(alsa.set_start_threshold, "snd_pcm_sw_params_set_start_threshold");
    find(alsa.sw_apply, "snd_pcm_sw_params");
    find(alsa.write, "snd_pcm_writei");
    find(alsa.avail, "snd_pcm_avail_update");
    find(alsa.recover, "snd_pcm_recover");
    find(alsa.drop, "snd_pcm_drop");
    find(alsa.set_nonblocking, "snd_pcm_nonblock");
    find(alsa.error_text, "snd_strerror");
    find(alsa.set_error_handler, "snd_lib_error_set_handler");
    alsa_found = whole; // the library stays loaded: the library's own ALSA output may use it
    return whole;
}

// ALSA's error handler while the sound starts: the message as ALSA would print it, kept.
extern "C" void hold_alsa_message(const char* file, int line, const char* function, int error,
                                  const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    char whole[768];
    std::snprintf(whole, sizeof whole, "ALSA lib %s:%d:(%s) %s%s%s\n", file, line, function, text,
                  error != 0 ? ": " : "", error != 0 ? alsa.error_text(error) : "");
    const size_t room = sizeof held_alsa_messages - 1 - held_alsa_bytes;
    const size_t length = std::min(std::strlen(whole), room);
    std::memcpy(held_alsa_messages + held_alsa_bytes, whole, length);
    held_alsa_bytes += length;
    held_alsa_messages[held_alsa_bytes] = '\0';
}

// The game's sound output: the library's mixer, a short period of it at a time, written to
// ALSA's device by a thread of the game's own as soon as the queue has room for it. A sound
// started between two writes is in the next period; the library's own ALSA output looks for
// room every 10 ms instead, and under a busy machine or a server that takes its periods in
// bursts (PipeWire) it lets the device run dry, which cuts the sound. The queue is the buffer
// the device grants for two periods as short as asked (the sound servers' plugins grant three);
// where its periods are longer than asked (dmix's four of 1,024 frames) only two of them are
// queued, the rest is room, not delay. It starts as short as a click wants and doubles each time
// the device runs dry, up to the longest: the shortest that stays whole on the player's
// machine, found while the game is mostly silent.
// The library's name for the output.
constexpr int digi_game_output_id = AL_ID('T', 'R', 'S', 'A');
extern DIGI_DRIVER digi_game_output; // below, with its routines

void* output_pcm = nullptr;             // the device, while the output runs
void* found_pcm = nullptr;              // the device as detection opened it, until the start
pthread_t output_writer;                // writes period after period while `output_on`
std::atomic<bool> output_on{false};     // cleared to end the writer
short* output_period = nullptr;         // one period of mixed frames, interleaved
unsigned long output_period_frames = 0; // of a mixed period: the first queue's, at the rate
unsigned long output_first_period = 0;  // frames of the device's period as it first took it
unsigned long output_queue_period = 0;  // frames of the device's period now
unsigned long output_queue_asked = 0;   // frames of the period asked of it for that queue
unsigned long output_queue_frames = 0;  // frames of the device's whole buffer now
unsigned long output_queued_most = 0;   // frames the writer queues at most: see take_queue
unsigned output_rate = 0;               // Hz, as the device took it
int output_channels = 0;                // 1 or 2

// The device the player's configuration names, as the library's own ALSA output reads it.
const char* output_device() {
    return get_config_string("sound", "alsa_device", "default");
}

// Whether the device can be opened for playing. Opened without waiting for a device another
// program holds, then kept for the start, in blocking writes: a sound server's client is made
// once, not twice, as the game starts.
int detect_output(int input) {
    void* pcm = nullptr;
    if (input != 0 || !find_alsa() ||
        alsa.open(&pcm, output_device(), alsa_playback, alsa_nonblocking) < 0) {
        return FALSE;
    }
    if (alsa.set_nonblocking(pcm, 0) < 0) {
        alsa.close(pcm);
        return FALSE;
    }
    found_pcm = pcm;
    return TRUE;
}

// The device detection kept, let go where the output did not start with it.
void let_go_of_found_device() {
    if (found_pcm != nullptr) {
        alsa.close(found_pcm);
        found_pcm = nullptr;
    }
}

// The device starts playing only once the writer's whole queue is in it, and so again after it
// ran dry: started with one period in it, as ALSA would start it, a device set anew runs dry at
// once and the queue grows on and on with no cause.
bool start_when_full(unsigned long queue) {
    void* params = nullptr;
    if (alsa.sw_params_malloc(&params) < 0) {
        return false;
    }
    const bool set = alsa.sw_params_current(output_pcm, params) >= 0 &&
                     alsa.set_start_threshold(output_pcm, params, queue) >= 0 &&
                     alsa.sw_apply(output_pcm, params) >= 0;
    alsa.sw_params_free(params);
    return set;
}

// Set the device to `sound_periods` periods of about `period` frames at about the given rate,
// as near as it allows: the period it took (0 where it took none), the rate in `rate` and the
// whole buffer in `buffer`. The rate is read back once set: some plugins answer the rate asked
// while they narrow it, and then run at their own.
unsigned long set_queue(unsigned long period, unsigned& rate, unsigned long& buffer) {
    unsigned periods = sound_periods;
    void* params = nullptr;
    if (alsa.params_malloc(&params) < 0) {
        return 0;
    }
    const bool set =
        alsa.params_any(output_pcm, params) >= 0 &&
        alsa.set_access(output_pcm, params, alsa_interleaved) >= 0 &&
        alsa.set_format(output_pcm, params, alsa_s16) >= 0 &&
        alsa.set_channels(output_pcm, params, static_cast<unsigned>(output_channels)) >= 0 &&
        alsa.set_rate_near(output_pcm, params, &rate, nullptr) >= 0 &&
        alsa.set_period_near(output_pcm, params, &period, nullptr) >= 0 &&
        alsa.set_periods_near(output_pcm, params, &periods, nullptr) >= 0 &&
        alsa.apply(output_pcm, params) >= 0 && alsa.get_period(params, &period, nullptr) >= 0 &&
        alsa.get_rate(params, &rate, nullptr) >= 0 && alsa.get_buffer(params, &buffer) >= 0;
    alsa.params_free(params);
    return set ? period : 0;
}

// The frames of the longest period, at the output's rate.
unsigned long longest_period() {
    return (static_cast<unsigned long>(sound_period_most_frames) * output_rate + sound_period_rate -
            1) /
           sound_period_rate;
}

// Take the queue the device was just set to, asked for periods of `asked` frames. A device that
// took the period asked for is kept full: a sound server's plugin grants a period more than
// asked, and starts its stream again only with all but one of them in it. One whose periods
// are longer (dmix's 1,024 frames) is given two of them, the rest of its buffer left as room.
// The last mixed period that fits starts it. False where it cannot be started so.
bool take_queue(unsigned long period, unsigned long buffer, unsigned long asked) {
    output_queue_asked = asked;
    output_queue_period = period;
    output_queue_frames = buffer;
    output_queued_most = period > asked ? std::min(buffer, period * sound_periods) : buffer;
    const unsigned long mixed = output_period_frames;
    return start_when_full(std::max(mixed, output_queued_most / mixed * mixed));
}

// After the device ran dry: a queue twice as long, up to the longest at the output's rate,
// else the same one again. A device whose periods come in steps that pass the longest keeps its
// queue. False where the device cannot go on.
bool recover_from_underrun() {
    const unsigned long longest = longest_period();
    if (output_queue_period < longest) {
        unsigned rate = output_rate;
        unsigned long buffer = 0;
        alsa.drop(output_pcm);
        const unsigned long asked = std::min(output_queue_period * 2, longest);
        const unsigned long longer = set_queue(asked, rate, buffer);
        if (longer > output_queue_period && longer <= longest && rate == output_rate) {
            return take_queue(longer, buffer, asked);
        }
        rate = output_rate;
        const unsigned long same = set_queue(output_queue_period, rate, buffer);
        return same != 0 && rate == output_rate && take_queue(same, buffer, output_queue_asked);
    }
    return alsa.recover(output_pcm, alsa_error_underrun, 1) >= 0;
}

// The device's own time, as far as the writer can tell it: a device that keeps time makes a
// write wait for room once its buffer is full, and one that keeps none (ALSA's null device, a
// file) takes every write at once, so that the writer would mix on and on as fast as it can.
struct device_time {
    std::chrono::steady_clock::time_point since; // the last write the device made wait for
    unsigned long frames = 0;                    // written since then
};

// After a write of `frames` that began at `began`: where the device made it wait, its time is
// taken as it stands; where it did not, the writer waits itself once it is more than its
// queue ahead of the clock, so that each sound is mixed at its moment, and then long enough
// for a burst of periods.
void keep_device_time(device_time& time, std::chrono::steady_clock::time_point began,
                      unsigned long frames) {
    using std::chrono::microseconds;
    const auto now = std::chrono::steady_clock::now();
    const auto period = microseconds(frames * 1'000'000 / output_rate);
    if (now - began >= period / 2) {
        time = {now, 0};
        return;
    }
    time.frames += frames;
    const auto ahead =
        microseconds(static_cast<long long>(time.frames) * 1'000'000 / output_rate) -
        std::chrono::duration_cast<microseconds>(now - time.since) -
        microseconds(static_cast<long long>(output_queued_most) * 1'000'000 / output_rate);
    if (ahead > microseconds(0)) {
        const bool timeless = time.frames * 1000 >= output_rate * sound_timeless_after_ms;
        std::this_thread::sleep_for(
            std::min(ahead, period) +
            (timeless ? period * (sound_timeless_burst_periods - 1) : microseconds(0)));
    }
}

// After a quiet spell, with only silence queued: the queue half as long again, down to the
// first, the silence in it let go. False where the device keeps the queue it had.
bool step_down() {
    unsigned rate = output_rate;
    unsigned long buffer = 0;
    alsa.drop(output_pcm);
    const unsigned long asked = output_queue_period / 2;
    const unsigned long shorter = set_queue(asked, rate, buffer);
    if (shorter != 0 && shorter < output_queue_period && rate == output_rate) {
        return take_queue(shorter, buffer, asked);
    }
    rate = output_rate;
    const unsigned long same = set_queue(output_queue_period, rate, buffer);
    if (same != 0 && rate == output_rate) {
        take_queue(same, buffer, output_queue_asked);
    }
    return false;
}

// Wait until `frames` more fit in the writer's queue, by the device's own count of the room it
// has: what the device grants beyond the queue stays room. ALSA's error where the device cannot
// say (it ran dry, it was suspended), else 0. A device that does not play on is asked again
// every half a mixed period, not spun on.
long wait_for_room(unsigned long frames) {
    using std::chrono::microseconds;
    const unsigned long wanted = std::min(frames, output_queued_most);
    while (output_on) {
        const long room = alsa.avail(output_pcm);
        if (room < 0) {
            return room;
        }
        const unsigned long held =
            output_queue_frames - std::min(static_cast<unsigned long>(room), output_queue_frames);
        if (held + wanted <= output_queued_most) {
            break;
        }
        const unsigned long short_by =
            std::max(held + wanted - output_queued_most, output_period_frames / 2);
        std::this_thread::sleep_for(microseconds(short_by * 1'000'000 / output_rate));
    }
    return 0;
}

// The period just mixed is silence: no voice is playing.
bool mixed_silence() {
    const short* begin = output_period;
    const short* end = begin + output_period_frames * static_cast<unsigned long>(output_channels);
    return std::all_of(begin, end, [](short frame) { return frame == 0; });
}

// Mix and write period after period, the thread's whole life. A device that was suspended is
// made ready again; one that is gone ends the writing, and the game plays on silent.
void* write_output(void*) {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr); // signals are the game thread's to take
    device_time time{std::chrono::steady_clock::now(), 0};
    auto queue_set = time.since; // when the queue was last set anew
    auto quiet_spell = std::chrono::milliseconds(sound_quiet_spell_ms);
    bool stepped_down = false;       // since the last underrun
    unsigned long silent_frames = 0; // mixed in a row, up to now
    // After ALSA's error: the device made ready again, false where it cannot go on.
    const auto go_on_after = [&](long error) {
        if (error == alsa_error_underrun) {
            if (!recover_from_underrun()) {
                return false;
            }
            const auto now = std::chrono::steady_clock::now();
            if (stepped_down && now - queue_set < quiet_spell) {
                quiet_spell =
                    std::min(quiet_spell * 2, std::chrono::milliseconds(sound_quiet_spell_most_ms));
            }
            stepped_down = false;
            queue_set = now;
            time = {now, 0};
            return true;
        }
        return error == alsa_error_suspended &&
               alsa.recover(output_pcm, static_cast<int>(error), 1) >= 0;
    };
    while (output_on) {
        // The period is mixed once the queue has room for it, so that it holds every sound
        // started until then.
        const auto began = std::chrono::steady_clock::now();
        const long waited = wait_for_room(output_period_frames);
        if (waited < 0) {
            if (!go_on_after(waited)) {
                return nullptr;
            }
            continue;
        }
        _mix_some_samples(reinterpret_cast<uintptr_t>(output_period), 0, TRUE);
        silent_frames = mixed_silence() ? silent_frames + output_period_frames : 0;
        const auto mixed = std::chrono::steady_clock::now();
        if (output_queue_period > output_first_period && silent_frames >= output_queue_frames &&
            mixed - queue_set >= quiet_spell && step_down()) {
            queue_set = mixed;
            time = {mixed, 0};
            stepped_down = true;
        }
        const short* frames = output_period;
        unsigned long left = output_period_frames;
        while (left > 0 && output_on) {
            const long written = alsa.write(output_pcm, frames, left);
            if (written < 0) {
                if (!go_on_after(written)) {
                    return nullptr;
                }
            } else {
                frames += written * output_channels;
                left -= static_cast<unsigned long>(written);
            }
        }
        keep_device_time(time, began, output_period_frames);
    }
    return nullptr;
}

// The writer before the machine's other work where the system grants the game real-time
// priority (RLIMIT_RTPRIO, as a desktop gives its audio group, or the user's own rights): then
// a busy machine does not make the device run dry. Where it is not granted the system refuses
// it, and the writer keeps its plain priority and writes the same.
void raise_writer_priority() {
    rlimit granted{};
    sched_param priority{};
    priority.sched_priority = sound_writer_priority;
    if (getrlimit(RLIMIT_RTPRIO, &granted) == 0 && granted.rlim_cur > 0 &&
        granted.rlim_cur < static_cast<rlim_t>(sound_writer_priority)) {
        priority.sched_priority = static_cast<int>(granted.rlim_cur);
    }
    pthread_setschedparam(output_writer, SCHED_FIFO, &priority);
}

// A sound's copy at the output's rate. The library's mixer steps through a sound in 256ths of a
// sample, so that a 22,050 Hz file at 48 kHz plays half a per cent flat (its step cut to
// 117/256 from 117.6); the copy is stepped through a sample at a time.
struct fitted_sound {
    const SAMPLE* sound = nullptr; // as the game plays it
    SAMPLE* copy = nullptr;        // at the output's rate
};
fitted_sound fitted_sounds[sound_fitted_most]; // made as each sound is first played
struct voice_rates {
    int heard = 1; // Hz of what the voice plays
    int own = 1;   // Hz of the sound the library gave it
};
voice_rates voice_rates_now[MIXER_MAX_SFX]; // by the mixer's voice

// Linear steps between a sound's samples (unsigned, as the library keeps them) at `rate`.
template <typename value> void fit_samples(const SAMPLE* sound, SAMPLE* copy) {
    const auto* from = static_cast<const value*>(sound->data);
    auto* to = static_cast<value*>(copy->data);
    const unsigned long channels = sound->stereo ? 2 : 1;
    for (unsigned long k = 0; k < copy->len; ++k) {
        const unsigned long long at =
            (static_cast<unsigned long long>(k) * static_cast<unsigned>(sound->freq) << 16) /
            static_cast<unsigned>(copy->freq);
        const unsigned long first = static_cast<unsigned long>(at >> 16);
        const unsigned long next = std::min(first + 1, sound->len - 1);
        const long long part = static_cast<long long>(at & 0xffff);
        for (unsigned long c = 0; c < channels; ++c) {
            const long long a = from[first * channels + c];
            const long long b = from[next * channels + c];
            to[k * channels + c] = static_cast<value>(a + (((b - a) * part) >> 16));
        }
    }
}

// The sound as the output plays it: itself where the mixer steps through it exactly at the
// output's rate, else its copy at that rate, made the first time. Where no copy can be had
// (no room among the copies, no memory) the sound itself, a little out of tune.
const SAMPLE* sound_heard(const SAMPLE* sound) {
    const unsigned rate = output_rate;
    if (sound->freq <= 0 || sound->len == 0 || sound->len > sound_fitted_longest_frames ||
        (static_cast<unsigned long>(sound->freq) << 8) % rate == 0) {
        return sound;
    }
    for (fitted_sound& fitted : fitted_sounds) {
        if (fitted.sound == sound) {
            return fitted.copy;
        }
        if (fitted.sound == nullptr) {
            const unsigned long frames =
                (static_cast<unsigned long long>(sound->len) * rate + sound->freq / 2) /
                static_cast<unsigned>(sound->freq);
            SAMPLE* copy = create_sample(sound->bits, sound->stereo, static_cast<int>(rate),
                                         static_cast<int>(frames));
            if (copy == nullptr) {
                return sound;
            }
            const auto scaled = [&](unsigned long frame) {
                return std::min(
                    frames, static_cast<unsigned long>(static_cast<unsigned long long>(frame) *
                                                       rate / static_cast<unsigned>(sound->freq)));
            };
            copy->priority = sound->priority;
            copy->loop_start = scaled(sound->loop_start);
            copy->loop_end = scaled(sound->loop_end);
            if (sound->bits == 8) {
                fit_samples<unsigned char>(sound, copy);
            } else {
                fit_samples<unsigned short>(sound, copy);
            }
            fitted = {sound, copy};
            return copy;
        }
    }
    return sound;
}

// The copies let go of as the output stops, every voice having let go of them first.
void let_go_of_fitted_sounds() {
    for (fitted_sound& fitted : fitted_sounds) {
        if (fitted.copy != nullptr) {
            destroy_sample(fitted.copy);
        }
        fitted = {};
    }
}

// A frequency of the sound the library gave a voice, as the mixer's of what the voice plays.
int heard_frequency(int voice, int frequency) {
    const voice_rates& rates = voice_rates_now[voice];
    return static_cast<int>(static_cast<long long>(frequency) * rates.heard / rates.own);
}

// A voice given a sound: the mixer is given what the output plays of it.
void init_voice(int voice, const SAMPLE* sound) {
    const SAMPLE* heard = sound_heard(sound);
    voice_rates_now[voice] = {heard->freq, sound->freq > 0 ? sound->freq : heard->freq};
    _phys_voice[voice].freq = heard->freq << 12;
    _mixer_init_voice(voice, heard);
}

// The library sets the voice's frequency in the sound's own terms before it calls this.
void set_frequency(int voice, int frequency) {
    _phys_voice[voice].freq = heard_frequency(voice, frequency) << 12;
    _mixer_set_frequency(voice, _phys_voice[voice].freq >> 12);
}

int get_frequency(int voice) {
    const voice_rates& rates = voice_rates_now[voice];
    return static_cast<int>(static_cast<long long>(_mixer_get_frequency(voice)) * rates.own /
                            rates.heard);
}

void sweep_frequency(int voice, int time, int end) {
    _mixer_sweep_frequency(voice, time, heard_frequency(voice, end));
}

// Set the device to the game's shortest queue and the mixer to its periods, at the player's
// rate and channels if set, then start writing.
int start_output(int input, int voices) {
    if (input != 0 || !find_alsa()) {
        return -1;
    }
    output_pcm = found_pcm;
    found_pcm = nullptr;
    if (output_pcm == nullptr && alsa.open(&output_pcm, output_device(), alsa_playback, 0) < 0) {
        output_pcm = nullptr;
        return -1;
    }
    output_rate = _sound_freq > 0 ? static_cast<unsigned>(_sound_freq) : sound_default_rate;
    output_channels = _sound_stereo != 0 ? 2 : 1;
    const auto first_period = [] {
        return (static_cast<unsigned long>(sound_period_frames) * output_rate + sound_period_rate -
                1) /
               sound_period_rate;
    };
    unsigned long buffer = 0;
    output_first_period = set_queue(first_period(), output_rate, buffer);
    output_period_frames = first_period(); // at the rate the device took
    output_period = output_first_period == 0
                        ? nullptr
                        : new (std::nothrow) short[output_period_frames *
                                                   static_cast<unsigned long>(output_channels)];
    bool started =
        output_period != nullptr && take_queue(output_first_period, buffer, output_period_frames) &&
        _mixer_init(static_cast<int>(output_period_frames) * output_channels,
                    static_cast<int>(output_rate), output_channels == 2, TRUE, &voices) == 0;
    if (started) {
        digi_game_output.voices = voices;
        output_on = true;
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, sound_writer_stack_bytes);
        started = pthread_create(&output_writer, &attributes, write_output, nullptr) == 0;
        pthread_attr_destroy(&attributes);
        if (started) {
            raise_writer_priority();
        } else {
            output_on = false;
            _mixer_exit();
        }
    }
    if (!started) {
        delete[] output_period;
        output_period = nullptr;
        alsa.close(output_pcm);
        output_pcm = nullptr;
        return -1;
    }
    return 0;
}

// Stop writing, let the queue go and hand the mixer back.
void stop_output(int input) {
    if (input != 0 || output_pcm == nullptr) {
        return;
    }
    output_on = false;
    pthread_join(output_writer, nullptr);
    alsa.drop(output_pcm);
    alsa.close(output_pcm);
    output_pcm = nullptr;
    _mixer_exit();
    delete[] output_period;
    output_period = nullptr;
    let_go_of_fitted_sounds();
}

// The frames the mixer fills at a time, for the library's streams.
int output_buffer_size() {
    return static_cast<int>(output_period_frames);
}

// The game's sound output as the library's sound routines see a driver: its own start, stop and
// buffer, the library's mixer for every voice.
DIGI_DRIVER digi_game_output = {digi_game_output_id,
                                empty_string,
                                empty_string,
                                "ALSA",
                                0,
                                0,
                                MIXER_MAX_SFX,
                                MIXER_DEF_SFX,
                                detect_output,
                                start_output,
                                stop_output,
                                nullptr,
                                nullptr,
                                nullptr,
                                nullptr,
                                output_buffer_size,
                                init_voice,
                                _mixer_release_voice,
                                _mixer_start_voice,
                                _mixer_stop_voice,
                                _mixer_loop_voice,
                                _mixer_get_position,
                                _mixer_set_position,
                                _mixer_get_volume,
                                _mixer_set_volume,
                                _mixer_ramp_volume,
                                _mixer_stop_volume_ramp,
                                get_frequency,
                                set_frequency,
                                sweep_frequency,
                                _mixer_stop_frequency_sweep,
                                _mixer_get_pan,
                                _mixer_set_pan,
                                _mixer_sweep_pan,
                                _mixer_stop_pan_sweep,
                                _mixer_set_echo,
                                _mixer_set_tremolo,
                                _mixer_set_vibrato,
                                0,
                                0,
                                0,
                                0,
                                0,
                                0,
                                0,
                                0};
} // namespace

// The sound output with a short queue, so that a sound is heard as its click is made: the
// game's own first, then what the library finds (a player's configuration may name either).
// ALSA's messages are shown only where a device was found.
bool start_game_output() {
    if (_unix_digi_driver_list != nullptr) { // the library's Unix system keeps its outputs there
        _unix_register_digi_driver(digi_game_output_id, &digi_game_output, TRUE, TRUE);
    }
    held_alsa_bytes = 0;
    held_alsa_messages[0] = '\0';
    const bool holding = find_alsa();
    if (holding) {
        alsa.set_error_handler(hold_alsa_message);
    }
    const bool found = install_sound_or_silence(MIDI_AUTODETECT);
    let_go_of_found_device();
    if (holding) {
        alsa.set_error_handler(nullptr);
    }
    if (found) {
        std::fputs(held_alsa_messages, stderr);
    }
    return found;
}
