// A sound device of dmix's geometry, as a machine with no sound server has ALSA's default: 48 kHz
// stereo only, a buffer of 4,096 frames in periods of 1,024 (or of 2,048, as a device whose
// periods come in steps of 1,024 grants them), its pointer moving a whole period at a time by
// the clock. Each frame it takes is kept in a file; each start is a line in the file's log: the
// first frame it played (its place in the file) and when (CLOCK_MONOTONIC, ns), so that a test
// can tell when every recorded frame was heard.
#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

constexpr unsigned device_rate = 48000;         // Hz, the only rate taken
constexpr unsigned device_channels = 2;         // the only layout taken
constexpr unsigned device_period_frames = 1024; // dmix's period, and the step of longer ones
constexpr unsigned device_buffer_frames = 4096; // dmix's buffer
constexpr unsigned frame_bytes = device_channels * 2;

struct device {
    snd_pcm_ioplug_t io;
    int recording = -1;              // the frames taken, raw
    FILE* log = nullptr;             // one line a start
    int ticks = -1;                  // a timer at every period, the device's poll
    unsigned long long recorded = 0; // frames in the recording
    snd_pcm_uframes_t taken = 0;     // frames taken since the last prepare
    bool running = false;
    long long started_ns = 0;
};

// The clock the log is kept by, as the tests read it (Python's time.monotonic).
long long now_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

// Frames played since the start, a whole period at a time.
snd_pcm_uframes_t played(const device* d) {
    if (!d->running) {
        return 0;
    }
    const long long frames = (now_ns() - d->started_ns) * device_rate / 1'000'000'000LL;
    const auto period = static_cast<long long>(d->io.period_size);
    return static_cast<snd_pcm_uframes_t>(frames / period * period);
}

// The device's poll descriptor, readable at each of its moments.
void tick_every(device* d, long long first_ns, long long every_ns) {
    itimerspec when{};
    when.it_value = {static_cast<time_t>(first_ns / 1'000'000'000LL), first_ns % 1'000'000'000LL};
    when.it_interval = {static_cast<time_t>(every_ns / 1'000'000'000LL),
                        every_ns % 1'000'000'000LL};
    timerfd_settime(d->ticks, 0, &when, nullptr);
}

// Playing from now: the moment and the first frame, in the log.
int device_start(snd_pcm_ioplug_t* io) {
    auto* d = static_cast<device*>(io->private_data);
    d->running = true;
    d->started_ns = now_ns();
    std::fprintf(d->log, "start %llu %lld %lu\n", d->recorded - d->taken, d->started_ns,
                 io->period_size);
    std::fflush(d->log);
    const long long period_ns =
        static_cast<long long>(io->period_size) * 1'000'000'000LL / device_rate;
    tick_every(d, period_ns, period_ns);
    return 0;
}

// Stopped (dropped, or run dry): no more moments by the period.
int device_stop(snd_pcm_ioplug_t* io) {
    auto* d = static_cast<device*>(io->private_data);
    d->running = false;
    tick_every(d, 1'000'000, 1'000'000);
    return 0;
}

// Ready again, with nothing taken.
int device_prepare(snd_pcm_ioplug_t* io) {
    auto* d = static_cast<device*>(io->private_data);
    d->running = false;
    d->taken = 0;
    tick_every(d, 1'000'000, 1'000'000);
    return 0;
}

// How far the device has played since its start; run dry where it played past what it took.
snd_pcm_sframes_t device_pointer(snd_pcm_ioplug_t* io) {
    auto* d = static_cast<device*>(io->private_data);
    const snd_pcm_uframes_t at = played(d);
    if (at > d->taken) {
        return -EPIPE;
    }
    return static_cast<snd_pcm_sframes_t>(at);
}

// The frames written, kept in the recording as they come.
snd_pcm_sframes_t device_transfer(snd_pcm_ioplug_t* io, const snd_pcm_channel_area_t* areas,
                                  snd_pcm_uframes_t offset, snd_pcm_uframes_t size) {
    auto* d = static_cast<device*>(io->private_data);
    const char* frames =
        static_cast<const char*>(areas[0].addr) + (areas[0].first + offset * areas[0].step) / 8;
    size_t left = size * frame_bytes;
    while (left > 0) {
        const ssize_t written = write(d->recording, frames, left);
        if (written <= 0) {
            return -EIO;
        }
        frames += written;
        left -= static_cast<size_t>(written);
    }
    d->taken += size;
    d->recorded += size;
    return static_cast<snd_pcm_sframes_t>(size);
}

// Each moment of the timer is a chance to write; ALSA itself asks how much room there is.
int device_revents(snd_pcm_ioplug_t*, struct pollfd* fds, unsigned count, unsigned short* revents) {
    unsigned long long expirations = 0;
    for (unsigned k = 0; k < count; ++k) {
        if (read(fds[k].fd, &expirations, sizeof expirations) < 0 && errno != EAGAIN) {
            return -errno;
        }
    }
    *revents = POLLOUT;
    return 0;
}

// The recording, its log and the timer closed with the device.
int device_close(snd_pcm_ioplug_t* io) {
    auto* d = static_cast<device*>(io->private_data);
    if (d->recording >= 0) {
        close(d->recording);
    }
    if (d->ticks >= 0) {
        close(d->ticks);
    }
    if (d->log != nullptr) {
        std::fclose(d->log);
    }
    delete d;
    return 0;
}

// The device's routines as ALSA's external plugins give them.
snd_pcm_ioplug_callback_t callbacks() {
    snd_pcm_ioplug_callback_t c{};
    c.start = device_start;
    c.stop = device_stop;
    c.prepare = device_prepare;
    c.pointer = device_pointer;
    c.transfer = device_transfer;
    c.poll_revents = device_revents;
    c.close = device_close;
    return c;
}

const snd_pcm_ioplug_callback_t device_callbacks = callbacks();

// Only that geometry is taken: 48 kHz stereo, 16-bit, 4,096 frames in periods of 1,024 or 2,048.
int constrain(snd_pcm_ioplug_t* io) {
    static const unsigned access[] = {SND_PCM_ACCESS_RW_INTERLEAVED};
    static const unsigned formats[] = {SND_PCM_FORMAT_S16_LE};
    int error = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_ACCESS, 1, access);
    if (error >= 0) {
        error = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_FORMAT, 1, formats);
    }
    static const unsigned periods[] = {device_period_frames * frame_bytes,
                                       2 * device_period_frames * frame_bytes};
    if (error >= 0) {
        error = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_PERIOD_BYTES, 2, periods);
    }
    const struct {
        int what;
        unsigned value;
    } fixed[] = {{SND_PCM_IOPLUG_HW_CHANNELS, device_channels},
                 {SND_PCM_IOPLUG_HW_RATE, device_rate},
                 {SND_PCM_IOPLUG_HW_BUFFER_BYTES, device_buffer_frames * frame_bytes}};
    for (const auto& f : fixed) {
        if (error >= 0) {
            error = snd_pcm_ioplug_set_param_minmax(io, f.what, f.value, f.value);
        }
    }
    return error;
}

} // namespace

extern "C" {

// The device's one setting: `file`, where the frames are kept (its log beside it, ".log").
SND_PCM_PLUGIN_DEFINE_FUNC(trasa_fixed_periods) {
    const char* file = nullptr;
    snd_config_iterator_t i, next;
    snd_config_for_each(i, next, conf) {
        snd_config_t* n = snd_config_iterator_entry(i);
        const char* id = nullptr;
        if (snd_config_get_id(n, &id) < 0) {
            continue;
        }
        if (std::strcmp(id, "comment") == 0 || std::strcmp(id, "type") == 0 ||
            std::strcmp(id, "hint") == 0) {
            continue;
        }
        if (std::strcmp(id, "file") == 0 && snd_config_get_string(n, &file) >= 0) {
            continue;
        }
        SNDERR("Unknown field %s", id);
        return -EINVAL;
    }
    if (file == nullptr || stream != SND_PCM_STREAM_PLAYBACK) {
        return -EINVAL;
    }
    auto* d = new device;
    char log_name[4096];
    std::snprintf(log_name, sizeof log_name, "%s.log", file);
    d->recording = open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    d->log = std::fopen(log_name, "ae");
    d->ticks = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (d->recording < 0 || d->log == nullptr || d->ticks < 0) {
        const int error = -errno;
        device_close(&d->io);
        return error;
    }
    // Each program that opens the device adds to the same file: its frames are counted from
    // the file's end, as the log places them.
    d->recorded = static_cast<unsigned long long>(lseek(d->recording, 0, SEEK_END)) / frame_bytes;
    d->io.version = SND_PCM_IOPLUG_VERSION;
    d->io.name = "a device of fixed periods";
    d->io.poll_fd = d->ticks;
    d->io.poll_events = POLLIN;
    d->io.mmap_rw = 0;
    d->io.flags = SND_PCM_IOPLUG_FLAG_BOUNDARY_WA; // the pointer counts on, not round the buffer
    d->io.callback = &device_callbacks;
    d->io.private_data = d;
    int error = snd_pcm_ioplug_create(&d->io, name, stream, mode);
    if (error < 0) {
        device_close(&d->io);
        return error;
    }
    error = constrain(&d->io);
    if (error < 0) { // the plugin's close frees the device
        snd_pcm_ioplug_delete(&d->io);
        return error;
    }
    tick_every(d, 1'000'000, 1'000'000);
    *pcmp = d->io.pcm;
    return 0;
}

SND_PCM_PLUGIN_SYMBOL(trasa_fixed_periods);
}
