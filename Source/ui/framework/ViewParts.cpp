/*
 * Bundles the pieces of the application core that individual views work with, so a view receives a
 * small struct rather than the whole core. The stream state is handed over as a function that asks
 * the engine anew on each call. Pointers and captured references in the bundles lead into the
 * core, which must therefore outlive them.
 */
#include "ui/framework/ViewParts.h"

#include "audio/AudioEngine.h"
#include "core/AppCore.h"

#include <utility>

namespace ui {

namespace {

// Asking whether the stream is open notices one that ended by itself, hence not const.
AudioInput audioInputOf(audio::AudioEngine& engine)
{
    if (engine.isStreamOpen()) {
        // An open stream may lack input: 0 input channels give OutputOnly, 2 give Open.
        return engine.inputChannels() > 0 ? AudioInput::Open : AudioInput::OutputOnly;
    }
    switch (engine.streamLoss()) {
    case audio::AudioEngine::StreamLoss::ServerWentAway:
        return AudioInput::ServerWentAway;
    case audio::AudioEngine::StreamLoss::DeviceWentAway:
        return AudioInput::DeviceWentAway;
    case audio::AudioEngine::StreamLoss::None:
        break;
    }
    return AudioInput::NoStream;
}

} // namespace

TrainingParts trainingParts(core::AppCore& core)
{
    audio::AudioEngine& audio = core.audioEngine();
    return TrainingParts{core.settings(), &core.trainingEngine(), [&audio] { return audioInputOf(audio); },
                         &core.history(), core.notesPerSession()};
}

AudioSettingsParts audioSettingsParts(core::AppCore& core, std::function<void*()> window)
{
    // An empty function is replaced by one that returns null, so whoever receives the parts can
    // call it unchecked.
    if (!window) {
        window = []() -> void* { return nullptr; };
    }
    return AudioSettingsParts{core.audioEngine(), core.settings(), std::move(window)};
}

TunerParts tunerParts(core::AppCore& core)
{
    audio::AudioEngine& audio = core.audioEngine();
    return TunerParts{core.settings(), &core.trainingEngine(),
                      [&audio] { return audio.isStreamOpen() && audio.inputChannels() > 0; }};
}

DueSource dueSource(core::AppCore& core)
{
    return DueSource{&core.history(), &core.settings()};
}

} // namespace ui
