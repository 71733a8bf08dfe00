#include "app/platform/pipewire_frame.h"

#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace app {
namespace {

// The largest frame taken: 16384 pixels a side.
constexpr int kLargestSide = 16384;

class Reader : public QObject, public PipeWireFrame {
public:
    Reader(std::uint32_t node, int boundMilliseconds, Done done, int remote) : done_(std::move(done))
    {
        static std::once_flag initialised;
        std::call_once(initialised, [] { pw_init(nullptr, nullptr); });
        QTimer::singleShot(boundMilliseconds, this, [this] { Deliver({}, "the screen cast sent no frame in time"); });

        loop_ = pw_thread_loop_new("quelvarin-cast", nullptr);
        if (loop_ == nullptr) {
            if (remote >= 0) ::close(remote);
            Deliver({}, "no PipeWire loop");
            return;
        }
        context_ = pw_context_new(pw_thread_loop_get_loop(loop_), nullptr, 0);
        if (context_ == nullptr || pw_thread_loop_start(loop_) != 0) {
            if (remote >= 0) ::close(remote);
            Deliver({}, "no PipeWire context");
            return;
        }
        pw_thread_loop_lock(loop_);
        // PipeWire takes the remote's descriptor over, connected or not.
        core_ = remote >= 0 ? pw_context_connect_fd(context_, remote, nullptr, 0)
                            : pw_context_connect(context_, nullptr, 0);
        if (core_ == nullptr) {
            pw_thread_loop_unlock(loop_);
            Deliver({}, remote >= 0 ? "the portal's PipeWire connection does not answer"
                                    : "PipeWire is not running in this session");
            return;
        }
        stream_ = pw_stream_new(core_, "quelvarin-check",
                                pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                                  PW_KEY_MEDIA_ROLE, "Screen", nullptr));
        if (stream_ == nullptr) {
            pw_thread_loop_unlock(loop_);
            Deliver({}, "no PipeWire stream");
            return;
        }
        static const pw_stream_events events = [] {
            pw_stream_events e{};
            e.version = PW_VERSION_STREAM_EVENTS;
            e.state_changed = StateChanged;
            e.param_changed = ParamChanged;
            e.process = Process;
            return e;
        }();
        pw_stream_add_listener(stream_, &listener_, &events, this);

        // 32-bit pixels in memory, blue, green, red and a fourth byte: our
        // own layout, at any size.
        std::uint8_t buffer[1024];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
        spa_rectangle size{1920, 1080}, smallest{1, 1}, largest{kLargestSide, kLargestSide};
        spa_fraction rate{0, 1}, slowest{0, 1}, fastest{1000, 1};
        const spa_pod* params[] = {static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType,
            SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw),
            SPA_FORMAT_VIDEO_format,
            SPA_POD_CHOICE_ENUM_Id(3, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA),
            SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&size, &smallest, &largest),
            SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&rate, &slowest, &fastest)))};
        const int connected =
            pw_stream_connect(stream_, PW_DIRECTION_INPUT, node,
                              static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS),
                              params, 1);
        pw_thread_loop_unlock(loop_);
        if (connected != 0) Deliver({}, "cannot connect to the screen cast's stream");
    }

    ~Reader() override
    {
        if (loop_ != nullptr) pw_thread_loop_stop(loop_);
        if (stream_ != nullptr) {
            spa_hook_remove(&listener_);
            pw_stream_destroy(stream_);
        }
        if (core_ != nullptr) pw_core_disconnect(core_);
        if (context_ != nullptr) pw_context_destroy(context_);
        if (loop_ != nullptr) pw_thread_loop_destroy(loop_);
    }

private:
    // From PipeWire's thread, or the event loop: `done` runs once, from the
    // event loop, unless this is deleted first.
    void Deliver(gdi::Image frame, std::string why)
    {
        if (delivered_.exchange(true)) return;
        QMetaObject::invokeMethod(
            this,
            [this, frame = std::move(frame), why = std::move(why)]() mutable {
                done_(std::move(frame), std::move(why));
            },
            Qt::QueuedConnection);
    }

    static void StateChanged(void* data, pw_stream_state, pw_stream_state state, const char* error)
    {
        if (state == PW_STREAM_STATE_ERROR)
            static_cast<Reader*>(data)->Deliver({}, std::string("the screen cast's stream failed: ") +
                                                        (error != nullptr ? error : "no reason given"));
    }

    static void ParamChanged(void* data, std::uint32_t id, const spa_pod* param)
    {
        auto* self = static_cast<Reader*>(data);
        if (param == nullptr || id != SPA_PARAM_Format) return;
        spa_video_info_raw info{};
        if (spa_format_video_raw_parse(param, &info) < 0) return;
        self->width_ = static_cast<int>(info.size.width);
        self->height_ = static_cast<int>(info.size.height);
        // Frames in memory, mapped by PipeWire, not in the graphics card's.
        std::uint8_t buffer[256];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
        const spa_pod* params[] = {static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_dataType,
            SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_MemFd))))};
        pw_stream_update_params(self->stream_, params, 1);
    }

    static void Process(void* data)
    {
        auto* self = static_cast<Reader*>(data);
        pw_buffer* buffer = pw_stream_dequeue_buffer(self->stream_);
        if (buffer == nullptr) return;
        self->Take(*buffer->buffer);
        pw_stream_queue_buffer(self->stream_, buffer);
    }

    void Take(const spa_buffer& buffer)
    {
        if (delivered_ || buffer.n_datas < 1 || buffer.datas[0].data == nullptr || buffer.datas[0].chunk == nullptr)
            return;
        const spa_data& plane = buffer.datas[0];
        // A frame that only moves the pointer, or is marked damaged, holds
        // no picture.
        if (plane.chunk->size == 0 || (plane.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED) != 0) return;
        const int width = width_, height = height_;
        const std::int64_t stride = plane.chunk->stride;
        if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide || stride < width * 4 ||
            plane.chunk->offset > plane.maxsize || stride * height > plane.maxsize - plane.chunk->offset) {
            Deliver({}, "the screen cast's frame has no usable size");
            return;
        }
        gdi::Image frame(width, height);
        const gdi::PixelBuffer target = frame.buffer();
        const auto* bytes = static_cast<const std::uint8_t*>(plane.data) + plane.chunk->offset;
        for (int y = 0; y < height; ++y) {
            gdi::Pixel* row = target.row(y);
            std::memcpy(row, bytes + y * stride, static_cast<std::size_t>(width) * 4);
            for (int x = 0; x < width; ++x) row[x] |= 0xFF000000u;
        }
        Deliver(std::move(frame), {});
    }

    Done done_;
    std::atomic<bool> delivered_{false};
    pw_thread_loop* loop_ = nullptr;
    pw_context* context_ = nullptr;
    pw_core* core_ = nullptr;
    pw_stream* stream_ = nullptr;
    spa_hook listener_{};
    int width_ = 0, height_ = 0;  // written and read on PipeWire's thread
};

}  // namespace

std::unique_ptr<PipeWireFrame> PipeWireFrame::Read(std::uint32_t node, int boundMilliseconds, Done done, int remote)
{
    return std::make_unique<Reader>(node, boundMilliseconds, std::move(done), remote);
}

}  // namespace app
