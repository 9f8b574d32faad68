// An ALSA device for tests, loaded by ALSA from the path in the tests' configuration: silence in,
// output dropped, like ALSA's null device, but with a sound card's buffer sizes and pace. The null
// device offers buffers of an hour, which every format probe of the audio library allocates (gigabytes
// that a sanitizer's allocator takes seconds to free), and never makes its reader or writer wait.

#include <algorithm>
#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

class QuietAlsaDevice {
public:
    static int open(snd_pcm_t** pcm, const char* name, snd_pcm_stream_t stream, int mode);

private:
    static QuietAlsaDevice& of(snd_pcm_ioplug_t* io)
    {
        return *static_cast<QuietAlsaDevice*>(io->private_data);
    }
    static snd_pcm_ioplug_callback_t callbacks();
    static int prepare(snd_pcm_ioplug_t* io);
    static int start(snd_pcm_ioplug_t* io);
    static int stop(snd_pcm_ioplug_t* io);
    static snd_pcm_sframes_t pointer(snd_pcm_ioplug_t* io);
    static snd_pcm_sframes_t transfer(snd_pcm_ioplug_t* io, const snd_pcm_channel_area_t* areas,
                                      snd_pcm_uframes_t offset, snd_pcm_uframes_t size);
    static int pollRevents(snd_pcm_ioplug_t* io, pollfd* fds, unsigned int count, unsigned short* revents);
    static int close(snd_pcm_ioplug_t* io);

    int constrain();
    void advance();

    snd_pcm_ioplug_callback_t callbacks_ = callbacks();
    snd_pcm_ioplug_t io_{};
    // Fires once a period while the device runs, so a poll on it waits as on a sound card.
    int timer_ = -1;
    // When the device last started, and its position then.
    std::chrono::steady_clock::time_point started_;
    snd_pcm_uframes_t startPosition_ = 0;
    // Frames played or recorded since the last prepare.
    snd_pcm_uframes_t position_ = 0;
};

snd_pcm_ioplug_callback_t QuietAlsaDevice::callbacks()
{
    snd_pcm_ioplug_callback_t callbacks{};
    callbacks.prepare = prepare;
    callbacks.start = start;
    callbacks.stop = stop;
    callbacks.pointer = pointer;
    callbacks.transfer = transfer;
    callbacks.poll_revents = pollRevents;
    callbacks.close = close;
    return callbacks;
}

int QuietAlsaDevice::open(snd_pcm_t** pcm, const char* name, snd_pcm_stream_t stream, int mode)
{
    auto* device = new QuietAlsaDevice;
    device->timer_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (device->timer_ < 0) {
        const int error = -errno;
        delete device;
        return error;
    }
    device->io_.version = SND_PCM_IOPLUG_VERSION;
    device->io_.name = "Fretquill quiet test device";
    device->io_.callback = &device->callbacks_;
    device->io_.private_data = device;
    device->io_.poll_fd = device->timer_;
    device->io_.poll_events = POLLIN;
    int error = snd_pcm_ioplug_create(&device->io_, name, stream, mode);
    if (error < 0) {
        ::close(device->timer_);
        delete device;
        return error;
    }
    // From here on the device goes through close.
    error = device->constrain();
    if (error < 0) {
        snd_pcm_ioplug_delete(&device->io_);
        return error;
    }
    *pcm = device->io_.pcm;
    return 0;
}

// A stereo card's formats and rates, with buffers of a few milliseconds to about a second.
int QuietAlsaDevice::constrain()
{
    static const unsigned int access[] = {SND_PCM_ACCESS_MMAP_INTERLEAVED, SND_PCM_ACCESS_MMAP_NONINTERLEAVED,
                                          SND_PCM_ACCESS_RW_INTERLEAVED, SND_PCM_ACCESS_RW_NONINTERLEAVED};
    static const unsigned int formats[] = {SND_PCM_FORMAT_S16_LE, SND_PCM_FORMAT_S32_LE,
                                           SND_PCM_FORMAT_FLOAT_LE};
    const int errors[] = {
        snd_pcm_ioplug_set_param_list(&io_, SND_PCM_IOPLUG_HW_ACCESS, std::size(access), access),
        snd_pcm_ioplug_set_param_list(&io_, SND_PCM_IOPLUG_HW_FORMAT, std::size(formats), formats),
        snd_pcm_ioplug_set_param_minmax(&io_, SND_PCM_IOPLUG_HW_CHANNELS, 1, 2),
        snd_pcm_ioplug_set_param_minmax(&io_, SND_PCM_IOPLUG_HW_RATE, 8000, 192000),
        snd_pcm_ioplug_set_param_minmax(&io_, SND_PCM_IOPLUG_HW_PERIOD_BYTES, 64, 64 * 1024),
        snd_pcm_ioplug_set_param_minmax(&io_, SND_PCM_IOPLUG_HW_PERIODS, 2, 64),
        snd_pcm_ioplug_set_param_minmax(&io_, SND_PCM_IOPLUG_HW_BUFFER_BYTES, 128, 512 * 1024),
    };
    return *std::min_element(std::begin(errors), std::end(errors));
}

int QuietAlsaDevice::prepare(snd_pcm_ioplug_t* io)
{
    of(io).position_ = 0;
    return 0;
}

int QuietAlsaDevice::start(snd_pcm_ioplug_t* io)
{
    QuietAlsaDevice& device = of(io);
    device.started_ = std::chrono::steady_clock::now();
    device.startPosition_ = device.position_;
    const long period_ns = static_cast<long>(1e9 * static_cast<double>(io->period_size) / io->rate);
    const itimerspec everyPeriod{{period_ns / 1000000000, period_ns % 1000000000},
                                 {period_ns / 1000000000, period_ns % 1000000000}};
    return timerfd_settime(device.timer_, 0, &everyPeriod, nullptr) < 0 ? -errno : 0;
}

int QuietAlsaDevice::stop(snd_pcm_ioplug_t* io)
{
    const itimerspec never{};
    return timerfd_settime(of(io).timer_, 0, &never, nullptr) < 0 ? -errno : 0;
}

// The clock moves the position, but never past what was written (playback) or beyond a full
// buffer not read yet (capture): a slow client waits instead of running over, as nothing listens.
void QuietAlsaDevice::advance()
{
    const std::chrono::duration<double> elapsed_s = std::chrono::steady_clock::now() - started_;
    const auto clock = startPosition_ + static_cast<snd_pcm_uframes_t>(elapsed_s.count() * io_.rate);
    const snd_pcm_uframes_t limit =
        io_.stream == SND_PCM_STREAM_PLAYBACK ? io_.appl_ptr : io_.appl_ptr + io_.buffer_size;
    position_ = std::max(position_, std::min(clock, limit));
}

snd_pcm_sframes_t QuietAlsaDevice::pointer(snd_pcm_ioplug_t* io)
{
    QuietAlsaDevice& device = of(io);
    if (io->state == SND_PCM_STATE_RUNNING || io->state == SND_PCM_STATE_DRAINING) {
        device.advance();
    }
    return static_cast<snd_pcm_sframes_t>(device.position_ % io->buffer_size);
}

snd_pcm_sframes_t QuietAlsaDevice::transfer(snd_pcm_ioplug_t* io, const snd_pcm_channel_area_t* areas,
                                            snd_pcm_uframes_t offset, snd_pcm_uframes_t size)
{
    if (io->stream == SND_PCM_STREAM_CAPTURE) {
        snd_pcm_areas_silence(areas, offset, io->channels, size, io->format);
    }
    return static_cast<snd_pcm_sframes_t>(size);
}

// A period went by: the client may read or write (it checks how much itself).
int QuietAlsaDevice::pollRevents(snd_pcm_ioplug_t* io, pollfd* fds, unsigned int count,
                                 unsigned short* revents)
{
    std::uint64_t periods = 0;
    const bool ticked = count == 1 && (fds[0].revents & POLLIN) != 0 &&
                        read(of(io).timer_, &periods, sizeof periods) == sizeof periods;
    *revents = !ticked ? 0 : io->stream == SND_PCM_STREAM_PLAYBACK ? POLLOUT : POLLIN;
    return 0;
}

int QuietAlsaDevice::close(snd_pcm_ioplug_t* io)
{
    QuietAlsaDevice* device = &of(io);
    ::close(device->timer_);
    delete device;
    return 0;
}

} // namespace

// The entry point ALSA looks up for "type fretquill_quiet"; the configuration's other fields
// (type, comment) need no reading.
extern "C" SND_PCM_PLUGIN_DEFINE_FUNC(fretquill_quiet)
{
    static_cast<void>(root);
    static_cast<void>(conf);
    return QuietAlsaDevice::open(pcmp, name, stream, mode);
}
// The interface version ALSA checks before it calls the entry point.
SND_PCM_PLUGIN_SYMBOL(fretquill_quiet);
