// The sound path's own floor: the bare window with its click written straight to ALSA's default
// device by a thread of its own, in blocking writes of one period, with the buffer given, and
// silence between clicks so that the device never runs dry. No mixer, no polling: what reaches
// the ear later than this is the program's, not the sound path's. Each time the device runs dry
// it prints a line "underrun", which the benchmark counts to find the smallest buffer that stays
// whole.
// usage: alsa_floor SECONDS PERIODS PERIOD_FRAMES
#include "floor_window.h"

#include <alsa/asoundlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

constexpr unsigned floor_rate = 44100; // Hz, as the game's output
constexpr unsigned floor_channels = 2; // as the game's output

std::atomic<bool> click_asked{false}; // set by a press, taken by the writer
std::atomic<bool> writing{true};      // the writer runs until this is cleared

// Each press's sound: the writer starts the click at its next period.
void ask_click() {
    click_asked = true;
}

// Write period after period, the click's where one is asked for, silence otherwise.
void write_periods(snd_pcm_t* pcm, snd_pcm_uframes_t period) {
    const std::vector<short> click = floor_click(floor_rate);
    std::vector<short> frames(period * floor_channels);
    size_t at = click.size(); // of the click being played: none
    while (writing) {
        if (click_asked.exchange(false)) {
            at = 0;
        }
        for (snd_pcm_uframes_t f = 0; f < period; ++f) {
            const short v = at < click.size() ? click[at++] : 0;
            for (unsigned c = 0; c < floor_channels; ++c) {
                frames[f * floor_channels + c] = v;
            }
        }
        snd_pcm_sframes_t written = snd_pcm_writei(pcm, frames.data(), period);
        if (written < 0) {
            if (written == -EPIPE) {
                std::puts("underrun");
                std::fflush(stdout);
            }
            snd_pcm_recover(pcm, static_cast<int>(written), 1);
        }
    }
}

// The default device with the given buffer, as near as it allows; null where it cannot be had.
snd_pcm_t* open_device(unsigned periods, snd_pcm_uframes_t* period) {
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) {
        return nullptr;
    }
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    unsigned rate = floor_rate;
    if (snd_pcm_hw_params_any(pcm, hw) < 0 ||
        snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
        snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16) < 0 ||
        snd_pcm_hw_params_set_channels(pcm, hw, floor_channels) < 0 ||
        snd_pcm_hw_params_set_rate_near(pcm, hw, &rate, nullptr) < 0 ||
        snd_pcm_hw_params_set_period_size_near(pcm, hw, period, nullptr) < 0 ||
        snd_pcm_hw_params_set_periods_near(pcm, hw, &periods, nullptr) < 0 ||
        snd_pcm_hw_params(pcm, hw) < 0) {
        snd_pcm_close(pcm);
        return nullptr;
    }
    snd_pcm_hw_params_get_period_size(hw, period, nullptr);
    return pcm;
}

} // namespace

// Open the window and the device, then answer presses while the writer plays.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: alsa_floor SECONDS PERIODS PERIOD_FRAMES\n", stderr);
        return 2;
    }
    const int seconds = std::atoi(argv[1]);
    snd_pcm_uframes_t period = std::strtoul(argv[3], nullptr, 10);
    snd_pcm_t* pcm = open_device(static_cast<unsigned>(std::atoi(argv[2])), &period);
    if (pcm == nullptr) {
        std::fputs("alsa_floor: no ALSA default device\n", stderr);
        return 1;
    }
    if (!open_floor_window()) {
        return 1;
    }
    std::thread writer(write_periods, pcm, period);
    answer_floor_presses(seconds, ask_click);
    writing = false;
    writer.join();
    snd_pcm_close(pcm);
    return 0;
}
END_OF_MAIN()
