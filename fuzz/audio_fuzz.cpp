// The voice-clip decoder and the music sequencer with the mixer. Input: a little-endian u16
// giving the voice clip's length (cut to what is there), the clip (B_01.VOC), then the song
// (FM01.FMU). Both play from a scratch game folder; a fifth of a second is mixed, the song is
// stopped and started again, and another fifth is mixed.

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#include "audio/audio_engine.h"
#include "dos/game_sound.h"
#include "scratch_folder.h"

namespace {

constexpr int frames_per_slice = 2205;
constexpr int slices = 4;

void mix_slices(AudioEngine& audio) {
    std::vector<i16> samples(2 * frames_per_slice);
    for (int i = 0; i < slices; ++i)
        audio.mix(samples.data(), frames_per_slice);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size) {
    if (size < 2)
        return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::string_view clip = rest.substr(0, data[0] | data[1] << 8);
    const std::string_view song = rest.substr(clip.size());

    ScratchFolder& folder = scratch_folder();
    folder.reset({{"B_01.VOC", clip}, {"FM01.FMU", song}});
    AudioEngine audio;
    play_song(audio, folder.game_text(), 0x01);
    play_voice_clip(audio, folder.game_text(), 1);
    mix_slices(audio);
    audio.stop_music();
    play_song(audio, folder.game_text(), 0x01);
    mix_slices(audio);
    return 0;
}
