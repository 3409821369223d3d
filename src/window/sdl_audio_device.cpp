/*
 * Connects an SDL output device to a VoiceMixer: Open prepares both, SDL's callback pulls sound
 * from the mixer, and the AudioDevice methods forward to it. The callback runs on SDL's own
 * thread, so the mixer is shared between that thread and the callers. The callback holds a raw
 * pointer to the mixer, so the device must be closed before the mixer is destroyed or replaced.
 */
#include "window/sdl_audio_device.h"

#include <SDL.h>

#include "window/voice_mixer.h"

namespace Window {
namespace {

void Callback(void* user, Uint8* stream, int bytes) {
    auto* mixer = static_cast<VoiceMixer*>(user);
    // A frame is one float for each of the two channels, so 8192 bytes are 1024 frames. The 2 must
    // match the channel count requested in Open.
    const std::size_t frames = static_cast<std::size_t>(bytes) / (sizeof(float) * 2);
    mixer->Mix(reinterpret_cast<float*>(stream), frames);
}

}  // namespace

SdlAudioDevice::SdlAudioDevice(Token, std::uint32_t device, int rate, int channels)
    : device_(device), rate_(rate), mixer_(std::make_unique<VoiceMixer>(rate, channels)) {}

std::shared_ptr<SdlAudioDevice> SdlAudioDevice::Open(std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("no audio output: ") + SDL_GetError();
        return nullptr;
    }
    // The mixer must exist before the callback can run, so the device is opened paused and
    // its user data set to the voice mixer the object owns.
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = Callback;
    // The device id stays 0 until opening succeeds. On the failure paths the destructor therefore
    // does nothing, and those paths release the audio subsystem themselves.
    auto dev = std::make_shared<SdlAudioDevice>(Token{}, 0, want.freq, 2);
    want.userdata = dev->mixer_.get();
    SDL_AudioSpec have{};
    // Only the rate may differ from the request; SDL converts format and channels, so the callback
    // can rely on float stereo.
    SDL_AudioDeviceID id =
        SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (id == 0) {
        error = std::string("no audio output: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        // SDL shuts down completely only when no other subsystem, such as an open window's video,
        // is still in use.
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
        return nullptr;
    }
    if (have.freq != want.freq) {
        // SDL settled on another rate: mix at that one (still paused, so no callback yet).
        SDL_CloseAudioDevice(id);
        dev->mixer_ = std::make_unique<VoiceMixer>(have.freq, 2);
        want.freq = have.freq;
        want.userdata = dev->mixer_.get();
        // With no changes allowed this time, SDL converts if it must, and the callback runs at
        // exactly the new mixer's rate.
        id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (id == 0) {
            error = std::string("no audio output: ") + SDL_GetError();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
            return nullptr;
        }
    }
    dev->device_ = id;
    dev->rate_ = have.freq;
    SDL_PauseAudioDevice(id, 0);
    return dev;
}

SdlAudioDevice::~SdlAudioDevice() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);  // stops the callback before the mixer goes
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    }
}

Engine::AudioPlayId SdlAudioDevice::Play(const Engine::AudioPlayRequest& request) {
    return mixer_->Play(request);
}
void SdlAudioDevice::Stop(Engine::AudioPlayId id) {
    mixer_->Stop(id);
}
bool SdlAudioDevice::IsPlaying(Engine::AudioPlayId id) const {
    return mixer_->IsPlaying(id);
}
void SdlAudioDevice::Update(double seconds) {
    mixer_->Update(seconds);
}
std::size_t SdlAudioDevice::ActiveCount() const {
    return mixer_->ActiveCount();
}

}  // namespace Window
