#include "audio/PortAudioLibrary.h"

#include <algorithm>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <string>
#include <string_view>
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

constexpr std::string_view kCopyPrefix = "/proc/self/fd/";

// The loader keeps every object under the name it was loaded by and hands it back to anyone who
// asks by that name again; a copy is never unloaded, so its "/proc/self/fd/N" stays taken for
// good, even once descriptor N is closed. The first number no loaded object is named by.
int firstUntakenCopyNumber()
{
    int untaken = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            const std::string_view name = info->dlpi_name != nullptr ? info->dlpi_name : "";
            if (name.substr(0, kCopyPrefix.size()) == kCopyPrefix) {
                int& first = *static_cast<int*>(data);
                first = std::max(first, std::atoi(name.data() + kCopyPrefix.size()) + 1);
            }
            return 0;
        },
        &untaken);
    return untaken;
}

// The copy's file moved to a descriptor whose name no loaded object has; -1 on failure.
int underUntakenName(int copy)
{
    const int untaken = firstUntakenCopyNumber();
    if (copy < 0 || copy >= untaken) {
        return copy;
    }
    const int moved = fcntl(copy, F_DUPFD_CLOEXEC, untaken);
    close(copy);
    return moved;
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

// Copied from the system's file again: a copy's own file is closed once it is loaded.
std::unique_ptr<PortAudioLibrary> PortAudioLibrary::freshCopy(const char*& error) const
{
    return load(error);
}

std::unique_ptr<PortAudioLibrary> PortAudioLibrary::copyOf(void* loaded, const char*& error)
{
    error = "The PortAudio library could not be loaded";
    const link_map* map = nullptr;
    if (dlinfo(loaded, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) {
        return nullptr;
    }
    const int copy = underUntakenName(memoryCopyOf(map->l_name));
    if (copy < 0) {
        return nullptr;
    }
    void* handle = dlopen((std::string(kCopyPrefix) + std::to_string(copy)).c_str(), RTLD_NOW | RTLD_LOCAL);
    // The mapping keeps the in-memory file (and so its inode, which the loader also tells copies
    // apart by) for as long as the copy lives; the descriptor is not needed any more.
    close(copy);
    if (handle == nullptr) {
        return nullptr;
    }
    return resolve(handle, error);
}

std::unique_ptr<PortAudioLibrary> PortAudioLibrary::resolve(void* handle, const char*& error)
{
    std::unique_ptr<PortAudioLibrary> library(new PortAudioLibrary());
    library->handle_ = handle;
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
