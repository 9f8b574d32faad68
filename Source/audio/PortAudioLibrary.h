#pragma once

#include <memory>
#include <pa_jack.h>
#include <portaudio.h>

namespace audio {

// One instance of the PortAudio library, reached through the functions it exports.
//
// PortAudio keeps its state in globals, and its JACK host API cannot be used again once its
// server has gone: the library's client stays dead, Pa_Terminate then aborts or blocks for ten
// minutes, and so does closing a stream that died with the server. A private copy of the
// library has globals of its own and meets the server anew, so the audio engine takes one of
// those when it must reconnect, and leaves the dead instance alone for good.
class PortAudioLibrary {
public:
    // A private copy of the system's library; null (with why in error) when it cannot be loaded.
    static std::unique_ptr<PortAudioLibrary> load(const char*& error);
    // Another private copy of the same library file, with globals of its own.
    //
    // A copy holds no descriptor once loaded, but it keeps its name, "/proc/self/fd/N", for good,
    // and each new copy needs a number above all of those: after about as many copies as the
    // descriptor limit (RLIMIT_NOFILE, often 1024) in one process, this fails. One copy is made
    // per recovery from a lost JACK server.
    std::unique_ptr<PortAudioLibrary> freshCopy(const char*& error) const;

    ~PortAudioLibrary();
    PortAudioLibrary(const PortAudioLibrary&) = delete;
    PortAudioLibrary& operator=(const PortAudioLibrary&) = delete;

    decltype(&::Pa_Initialize) Initialize = nullptr;
    decltype(&::Pa_Terminate) Terminate = nullptr;
    decltype(&::Pa_GetErrorText) GetErrorText = nullptr;
    decltype(&::Pa_GetHostApiCount) GetHostApiCount = nullptr;
    decltype(&::Pa_GetHostApiInfo) GetHostApiInfo = nullptr;
    decltype(&::Pa_GetDefaultHostApi) GetDefaultHostApi = nullptr;
    decltype(&::Pa_HostApiTypeIdToHostApiIndex) HostApiTypeIdToHostApiIndex = nullptr;
    decltype(&::Pa_HostApiDeviceIndexToDeviceIndex) HostApiDeviceIndexToDeviceIndex = nullptr;
    decltype(&::Pa_GetDeviceCount) GetDeviceCount = nullptr;
    decltype(&::Pa_GetDeviceInfo) GetDeviceInfo = nullptr;
    decltype(&::Pa_IsFormatSupported) IsFormatSupported = nullptr;
    decltype(&::Pa_OpenStream) OpenStream = nullptr;
    decltype(&::Pa_StartStream) StartStream = nullptr;
    decltype(&::Pa_StopStream) StopStream = nullptr;
    decltype(&::Pa_CloseStream) CloseStream = nullptr;
    decltype(&::Pa_IsStreamStopped) IsStreamStopped = nullptr;
    decltype(&::Pa_IsStreamActive) IsStreamActive = nullptr;
    // Null when the library was built without JACK.
    decltype(&::PaJack_SetClientName) JackSetClientName = nullptr;

private:
    PortAudioLibrary() = default;
    static std::unique_ptr<PortAudioLibrary> copyOf(void* loaded, const char*& error);
    static std::unique_ptr<PortAudioLibrary> resolve(void* handle, const char*& error);

    void* handle_ = nullptr;
};

} // namespace audio
