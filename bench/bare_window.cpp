// The floor the game is measured against: what any program of this library must do to play in
// the same window, its click played with the library's own sound set-up, so that the benchmark
// can time a press to the screen and to the ear as it does the game's erasure of a marker and
// its hit sound.
// usage: bare_window [SECONDS]   (300 by default, as on a page, which gives no arguments)
#include "floor_window.h"

#include <cstdlib>

namespace {

constexpr int click_rate = 22050; // Hz, as the game's sounds

SAMPLE* click = nullptr; // the click, as the library plays it

// The click as the library's unsigned samples.
SAMPLE* make_click() {
    const std::vector<short> tone = floor_click(click_rate);
    SAMPLE* s = create_sample(16, FALSE, click_rate, static_cast<int>(tone.size()));
    auto* data = static_cast<unsigned short*>(s->data);
    for (size_t i = 0; i < tone.size(); ++i) {
        data[i] = static_cast<unsigned short>(tone[i] + 0x8000);
    }
    return s;
}

// Each press's sound.
void play_click() {
    play_sample(click, sound_volume, sound_pan, sound_frequency, sound_loop);
}

} // namespace

// Start as the game does, then wait and answer presses.
int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 300;
    if (!open_floor_window()) {
        return 1;
    }
    if (install_sound(DIGI_AUTODETECT, MIDI_AUTODETECT, "") != 0) {
        install_sound(DIGI_NONE, MIDI_NONE, "");
    }
    click = make_click();
    answer_floor_presses(seconds, play_click);
    return 0;
}
END_OF_MAIN()
