/*
 * Keeps one mixer and one output device per engine and updates the device each frame. Whichever of
 * Mixer, AudioOut or NullAudio is called first installs a null device through Holder if
 * InstallAudio has not run.
 */
#include "game/platform/audio.h"

namespace Game::Platform {

namespace {
struct AudioHolder {
    std::shared_ptr<Engine::AudioMixer> mixer = std::make_shared<Engine::AudioMixer>();
    std::shared_ptr<Engine::AudioDevice> device;
};

AudioHolder& Holder() {
    Engine::Engine& e = Engine::Engine::Current();
    if (auto* h = e.Service<AudioHolder>()) return *h;
    InstallAudio(e, nullptr);
    return *e.Service<AudioHolder>();
}
}  // namespace

void InstallAudio(Engine::Engine& engine, std::shared_ptr<Engine::AudioDevice> device) {
    if (!device) device = std::make_shared<Engine::NullAudioDevice>();
    if (auto* h = engine.Service<AudioHolder>()) {
        // Only the device is swapped; the mixer stays, and the hook added at the first install
        // finds the new device through the holder. References from AudioOut to the old one may
        // then dangle.
        h->device = std::move(device);
        return;
    }
    auto h = std::make_shared<AudioHolder>();
    h->device = std::move(device);
    engine.SetService(h);
    engine.AddLateHook([&engine] {
        if (auto* a = engine.Service<AudioHolder>(); a && a->device)
            a->device->Update(engine.time().unscaledDeltaTime);
    });
}

Engine::AudioMixer& Mixer() { return *Holder().mixer; }
Engine::AudioDevice& AudioOut() { return *Holder().device; }
Engine::NullAudioDevice* NullAudio() {
    return dynamic_cast<Engine::NullAudioDevice*>(Holder().device.get());
}

}  // namespace Game::Platform
