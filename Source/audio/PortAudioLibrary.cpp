#include "audio/PortAudioLibrary.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <string>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace audio {

namespace {

template <typename F> bool bind(void* handle, const char* name, F& function)
{
    function = reinterpret_cast<F>(dlsym(handle, name));
    return function != nullptr;
}

// Copies a file into a new in-memory file; -1 on failure.
int memoryCopyOf(const char* path)
{
    const int source = open(path, O_RDONLY | O_CLOEXEC);
    if (source < 0) {
        return -1;
    }
    struct stat info {};
    const int copy = fstat(source, &info) == 0 ? memfd_create("portaudio", MFD_CLOEXEC) : -1;
    off_t offset = 0;
    bool copied = copy >= 0;
    while (copied && offset < info.st_size) {
        copied = sendfile(copy, source, &offset, static_cast<size_t>(info.st_size - offset)) > 0;
    }
    close(source);
    if (!copied && copy >= 0) {
        close(copy);
        return -1;
    }
    return copy;
}

} // namespace

// Every instance is a private copy: the system library's own globals would be shared by every
// engine of the process, and one engine leaving an instance behind would hand the next one a
// dead JACK client.
std::unique_ptr<PortAudioLibrary> PortAudioLibrary::load(const char*& error)
{
    // Loaded locally and never linked, so a copy finds its own functions, not these.
    void* system = dlopen(FRETQUILL_PORTAUDIO_SONAME, RTLD_LAZY | RTLD_LOCAL);
    if (system == nullptr) {
        error = "The PortAudio library could not be loaded";
        return nullptr;
    }
    return copyOf(system, error);
}

std::unique_ptr<PortAudioLibrary> PortAudioLibrary::freshCopy(const char*& error) const
{
    return copyOf(handle_, error);
}

std::unique_ptr<PortAudioLibrary> PortAudioLibrary::copyOf(void* loaded, const char*& error)
{
    error = "The PortAudio library could not be loaded";
    const link_map* map = nullptr;
    if (dlinfo(loaded, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) {
        return nullptr;
    }
    const int copy = memoryCopyOf(map->l_name);
    if (copy < 0) {
        return nullptr;
    }
    void* handle = dlopen(("/proc/self/fd/" + std::to_string(copy)).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        close(copy);
        return nullptr;
    }
    return resolve(handle, copy, error);
}

std::unique_ptr<PortAudioLibrary> PortAudioLibrary::resolve(void* handle, int copyFile, const char*& error)
{
    std::unique_ptr<PortAudioLibrary> library(new PortAudioLibrary());
    library->handle_ = handle;
    library->copyFile_ = copyFile;
    const bool complete =
        bind(handle, "Pa_Initialize", library->Initialize) &&
        bind(handle, "Pa_Terminate", library->Terminate) &&
        bind(handle, "Pa_GetErrorText", library->GetErrorText) &&
        bind(handle, "Pa_GetHostApiCount", library->GetHostApiCount) &&
        bind(handle, "Pa_GetHostApiInfo", library->GetHostApiInfo) &&
        bind(handle, "Pa_GetDefaultHostApi", library->GetDefaultHostApi) &&
        bind(handle, "Pa_HostApiTypeIdToHostApiIndex", library->HostApiTypeIdToHostApiIndex) &&
        bind(handle, "Pa_HostApiDeviceIndexToDeviceIndex", library->HostApiDeviceIndexToDeviceIndex) &&
        bind(handle, "Pa_GetDeviceCount", library->GetDeviceCount) &&
        bind(handle, "Pa_GetDeviceInfo", library->GetDeviceInfo) &&
        bind(handle, "Pa_IsFormatSupported", library->IsFormatSupported) &&
        bind(handle, "Pa_OpenStream", library->OpenStream) &&
        bind(handle, "Pa_StartStream", library->StartStream) &&
        bind(handle, "Pa_StopStream", library->StopStream) &&
        bind(handle, "Pa_CloseStream", library->CloseStream) &&
        bind(handle, "Pa_IsStreamStopped", library->IsStreamStopped) &&
        bind(handle, "Pa_IsStreamActive", library->IsStreamActive);
    if (!complete) {
        error = "The PortAudio library lacks a function the app needs";
        return nullptr;
    }
    bind(handle, "PaJack_SetClientName", library->JackSetClientName);
    return library;
}

// The code stays mapped: a library whose JACK client died may still have threads or callbacks
// in flight that nobody can stop, so it is never unloaded.
PortAudioLibrary::~PortAudioLibrary() = default;

} // namespace audio
