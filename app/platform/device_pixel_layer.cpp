#include "app/platform/device_pixel_layer.h"

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace app {
namespace {

// Enough for the compositor to hold one buffer on screen and one on its way
// while the next is drawn.
constexpr int kBuffers = 3;

// What the compositor tells of one output.
struct Output {
    wl_output* proxy = nullptr;
    zxdg_output_v1* xdg = nullptr;
    std::string name;
    QSize mode;     // current mode, in device pixels, before the output's transform
    int transform = WL_OUTPUT_TRANSFORM_NORMAL;
    QSize logical;  // xdg_output's logical size
};

struct Buffer {
    wl_buffer* proxy = nullptr;
    gdi::Pixel* pixels = nullptr;
    bool busy = false;          // the compositor has it
    std::uint64_t picture = 0;  // what it holds; 0 for nothing yet
};

template <typename T>
T* Bind(wl_registry* registry, uint32_t name, const wl_interface& interface, uint32_t version)
{
    return static_cast<T*>(wl_registry_bind(registry, name, &interface, version));
}

// The outputs' names, modes and logical sizes, read over a short connection
// of our own. Not on Qt's: the compositor tells every wl_output a client
// bound when a surface enters an output, and Qt takes any wl_output it is
// told of for one of its own.
class OutputsQuery {
public:
    std::vector<Output> Read()
    {
        wl_display* display = wl_display_connect(nullptr);
        if (display == nullptr) return {};
        wl_registry* registry = wl_display_get_registry(display);
        wl_registry_add_listener(registry, &kRegistry, this);
        std::vector<Output> read;
        if (wl_display_roundtrip(display) >= 0) {  // the globals
            if (manager_ != nullptr) {
                for (auto& output : outputs_) {
                    output->xdg = zxdg_output_manager_v1_get_xdg_output(manager_, output->proxy);
                    zxdg_output_v1_add_listener(output->xdg, &kXdgOutput, output.get());
                }
            }
            if (wl_display_roundtrip(display) >= 0) {  // the modes, names and sizes
                for (const auto& output : outputs_) read.push_back(*output);
            }
        }
        for (const auto& output : outputs_) {
            if (output->xdg != nullptr) zxdg_output_v1_destroy(output->xdg);
            wl_output_destroy(output->proxy);
        }
        if (manager_ != nullptr) zxdg_output_manager_v1_destroy(manager_);
        wl_registry_destroy(registry);
        wl_display_disconnect(display);
        return read;
    }

private:
    static void Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                       uint32_t version)
    {
        auto* self = static_cast<OutputsQuery*>(data);
        if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0 && version >= 2 &&
            self->manager_ == nullptr) {
            self->manager_ = Bind<zxdg_output_manager_v1>(registry, name, zxdg_output_manager_v1_interface,
                                                          std::min<uint32_t>(version, 3));
        } else if (std::strcmp(interface, wl_output_interface.name) == 0 && version >= 2) {
            auto output = std::make_unique<Output>();
            output->proxy = Bind<wl_output>(registry, name, wl_output_interface, 2);
            wl_output_add_listener(output->proxy, &kOutput, output.get());
            self->outputs_.push_back(std::move(output));
        }
    }
    static void GlobalRemove(void*, wl_registry*, uint32_t) {}
    static constexpr wl_registry_listener kRegistry{Global, GlobalRemove};

    static void OutputGeometry(void* data, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t,
                               const char*, const char*, int32_t transform)
    {
        static_cast<Output*>(data)->transform = transform;
    }
    static void OutputMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height,
                           int32_t)
    {
        if ((flags & WL_OUTPUT_MODE_CURRENT) != 0) static_cast<Output*>(data)->mode = {width, height};
    }
    static void OutputDone(void*, wl_output*) {}
    static void OutputScale(void*, wl_output*, int32_t) {}
    static constexpr wl_output_listener kOutput{OutputGeometry, OutputMode, OutputDone, OutputScale,
                                                nullptr, nullptr};

    static void XdgPosition(void*, zxdg_output_v1*, int32_t, int32_t) {}
    static void XdgSize(void* data, zxdg_output_v1*, int32_t width, int32_t height)
    {
        static_cast<Output*>(data)->logical = {width, height};
    }
    static void XdgDone(void*, zxdg_output_v1*) {}
    static void XdgName(void* data, zxdg_output_v1*, const char* name)
    {
        static_cast<Output*>(data)->name = name;
    }
    static void XdgDescription(void*, zxdg_output_v1*, const char*) {}
    static constexpr zxdg_output_v1_listener kXdgOutput{XdgPosition, XdgSize, XdgDone, XdgName,
                                                        XdgDescription};


    zxdg_output_manager_v1* manager_ = nullptr;
    std::vector<std::unique_ptr<Output>> outputs_;
};

}  // namespace

struct DevicePixelLayer::Connection {
    wl_display* display = nullptr;  // Qt's
    wl_event_queue* queue = nullptr;
    wl_display* wrapper = nullptr;  // the display, with our queue
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_subcompositor* subcompositor = nullptr;
    wl_shm* shm = nullptr;
    wp_viewporter* viewporter = nullptr;
    wp_fractional_scale_manager_v1* fractionalScales = nullptr;
    std::vector<Output> outputs;

    wl_surface* surface = nullptr;
    wl_subsurface* subsurface = nullptr;
    wp_viewport* viewport = nullptr;
    wp_fractional_scale_v1* fractionalScale = nullptr;
    int preferred120 = 0;  // 0 until the compositor says, once the surface shows
    bool shown = false;    // a buffer has been committed

    // One pool for every buffer, made anew when the device size changes.
    QSize size;
    int fd = -1;
    void* memory = MAP_FAILED;
    std::size_t memorySize = 0;
    wl_shm_pool* pool = nullptr;
    std::array<Buffer, kBuffers> buffers;
    int current = -1;
    std::uint64_t currentPicture = 0;

    ~Connection();
    bool Start(wl_display* qtDisplay);
    bool MakeSurface(wl_surface* parent);
    void DropPool();
    bool MakePool(QSize deviceSize);
    Buffer* FreeBuffer();
    int BufferCount() const;
    const Output* OutputNamed(const QString& name) const;

    static void Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                       uint32_t version);
    static void GlobalRemove(void*, wl_registry*, uint32_t) {}
    static constexpr wl_registry_listener kRegistry{Global, GlobalRemove};

    static void PreferredScale(void* data, wp_fractional_scale_v1*, uint32_t scale)
    {
        // Before the surface shows it is on no output, and KWin 5.27 then
        // names a scale of 1 whatever output the window is on.
        auto* self = static_cast<Connection*>(data);
        if (self->shown) self->preferred120 = static_cast<int>(scale);
    }
    static constexpr wp_fractional_scale_v1_listener kFractionalScale{PreferredScale};

    static void Release(void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; }
    static constexpr wl_buffer_listener kBuffer{Release};
};

void DevicePixelLayer::Connection::Global(void* data, wl_registry* registry, uint32_t name,
                                          const char* interface, uint32_t version)
{
    auto* self = static_cast<Connection*>(data);
    const auto is = [interface](const wl_interface& wanted) {
        return std::strcmp(interface, wanted.name) == 0;
    };
    if (is(wl_compositor_interface) && self->compositor == nullptr) {
        if (version < 4) return;  // damage in buffer pixels
        self->compositor = Bind<wl_compositor>(registry, name, wl_compositor_interface, 4);
    } else if (is(wl_subcompositor_interface) && self->subcompositor == nullptr) {
        self->subcompositor = Bind<wl_subcompositor>(registry, name, wl_subcompositor_interface, 1);
    } else if (is(wl_shm_interface) && self->shm == nullptr) {
        self->shm = Bind<wl_shm>(registry, name, wl_shm_interface, 1);
    } else if (is(wp_viewporter_interface) && self->viewporter == nullptr) {
        self->viewporter = Bind<wp_viewporter>(registry, name, wp_viewporter_interface, 1);
    } else if (is(wp_fractional_scale_manager_v1_interface) && self->fractionalScales == nullptr) {
        self->fractionalScales = Bind<wp_fractional_scale_manager_v1>(
            registry, name, wp_fractional_scale_manager_v1_interface, 1);
    }
}

bool DevicePixelLayer::Connection::Start(wl_display* qtDisplay)
{
    display = qtDisplay;
    queue = wl_display_create_queue(display);
    wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    if (queue == nullptr || wrapper == nullptr) return false;
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
    registry = wl_display_get_registry(wrapper);
    wl_registry_add_listener(registry, &kRegistry, this);
    if (wl_display_roundtrip_queue(display, queue) < 0) return false;  // the globals
    if (compositor == nullptr || subcompositor == nullptr || shm == nullptr || viewporter == nullptr)
        return false;
    outputs = OutputsQuery().Read();
    return true;
}

bool DevicePixelLayer::Connection::MakeSurface(wl_surface* parent)
{
    surface = wl_compositor_create_surface(compositor);
    subsurface = wl_subcompositor_get_subsurface(subcompositor, surface, parent);
    // Our frames show when we commit them, not when Qt commits its window.
    wl_subsurface_set_desync(subsurface);
    viewport = wp_viewporter_get_viewport(viewporter, surface);
    if (fractionalScales != nullptr) {
        fractionalScale = wp_fractional_scale_manager_v1_get_fractional_scale(fractionalScales, surface);
        wp_fractional_scale_v1_add_listener(fractionalScale, &kFractionalScale, this);
    }
    // Keys, clicks and the pointer go through to Qt's window beneath.
    wl_region* none = wl_compositor_create_region(compositor);
    wl_surface_set_input_region(surface, none);
    wl_region_destroy(none);
    wl_surface_commit(surface);
    return wl_display_roundtrip_queue(display, queue) >= 0;
}

const Output* DevicePixelLayer::Connection::OutputNamed(const QString& name) const
{
    for (const Output& output : outputs)
        if (QString::fromStdString(output.name) == name) return &output;
    return outputs.size() == 1 ? &outputs.front() : nullptr;
}

void DevicePixelLayer::Connection::DropPool()
{
    for (Buffer& buffer : buffers) {
        if (buffer.proxy != nullptr) wl_buffer_destroy(buffer.proxy);
        buffer = Buffer{};
    }
    current = -1;
    if (pool != nullptr) wl_shm_pool_destroy(pool);
    pool = nullptr;
    if (memory != MAP_FAILED) munmap(memory, memorySize);
    memory = MAP_FAILED;
    memorySize = 0;
    if (fd >= 0) close(fd);
    fd = -1;
    size = {};
}

bool DevicePixelLayer::Connection::MakePool(QSize deviceSize)
{
    DropPool();
    const std::size_t one = static_cast<std::size_t>(deviceSize.width()) *
                            static_cast<std::size_t>(deviceSize.height()) * sizeof(gdi::Pixel);
    const std::size_t total = one * kBuffers;
    // wl_shm_pool takes a 32-bit size.
    if (one == 0 || total > static_cast<std::size_t>(INT32_MAX)) return false;
    fd = memfd_create("quelvarin-pixels", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(total)) != 0) {
        DropPool();
        return false;
    }
    memory = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        DropPool();
        return false;
    }
    memorySize = total;
    pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(total));
    size = deviceSize;
    for (int i = 0; i < kBuffers; ++i) {
        buffers[i].pixels = reinterpret_cast<gdi::Pixel*>(static_cast<char*>(memory) + one * i);
    }
    return true;
}

Buffer* DevicePixelLayer::Connection::FreeBuffer()
{
    for (Buffer& buffer : buffers) {
        if (buffer.busy) continue;
        if (buffer.proxy == nullptr) {
            const auto offset = reinterpret_cast<char*>(buffer.pixels) - static_cast<char*>(memory);
            buffer.proxy = wl_shm_pool_create_buffer(pool, static_cast<int32_t>(offset), size.width(),
                                                     size.height(), size.width() * 4,
                                                     WL_SHM_FORMAT_XRGB8888);
            wl_buffer_add_listener(buffer.proxy, &kBuffer, &buffer);
        }
        return &buffer;
    }
    return nullptr;
}

int DevicePixelLayer::Connection::BufferCount() const
{
    int count = 0;
    for (const Buffer& buffer : buffers) count += buffer.proxy != nullptr ? 1 : 0;
    return count;
}

DevicePixelLayer::Connection::~Connection()
{
    DropPool();
    if (fractionalScale != nullptr) wp_fractional_scale_v1_destroy(fractionalScale);
    if (viewport != nullptr) wp_viewport_destroy(viewport);
    if (subsurface != nullptr) wl_subsurface_destroy(subsurface);
    if (surface != nullptr) wl_surface_destroy(surface);
    if (fractionalScales != nullptr) wp_fractional_scale_manager_v1_destroy(fractionalScales);
    if (viewporter != nullptr) wp_viewporter_destroy(viewporter);
    if (shm != nullptr) wl_shm_destroy(shm);
    if (subcompositor != nullptr) wl_subcompositor_destroy(subcompositor);
    if (compositor != nullptr) wl_compositor_destroy(compositor);
    if (registry != nullptr) wl_registry_destroy(registry);
    if (wrapper != nullptr) wl_proxy_wrapper_destroy(wrapper);
    if (display != nullptr) wl_display_flush(display);
    if (queue != nullptr) wl_event_queue_destroy(queue);
}

// --- The layer ----------------------------------------------------------------

std::unique_ptr<DevicePixelLayer> DevicePixelLayer::Over(QWindow& window)
{
    if (QGuiApplication::platformName() != QLatin1String("wayland")) return nullptr;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (native == nullptr) return nullptr;
    auto* display = static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
    auto* parent = static_cast<wl_surface*>(native->nativeResourceForWindow("surface", &window));
    if (display == nullptr || parent == nullptr) return nullptr;

    auto connection = std::make_unique<Connection>();
    if (!connection->Start(display) || !connection->MakeSurface(parent)) return nullptr;
    std::unique_ptr<DevicePixelLayer> layer(new DevicePixelLayer(window, std::move(connection)));
    // Where Qt's own scale is the output's, Qt's pixels are exact already.
    const int scale = layer->scale120();
    if (scale <= 0 || scale == qRound(window.devicePixelRatio() * 120)) return nullptr;
    return layer;
}

DevicePixelLayer::DevicePixelLayer(QWindow& window, std::unique_ptr<Connection> connection)
    : window_(&window), wl_(std::move(connection))
{
}

DevicePixelLayer::~DevicePixelLayer() = default;

void DevicePixelLayer::Dispatch()
{
    wl_display_dispatch_queue_pending(wl_->display, wl_->queue);
}

int DevicePixelLayer::scale120() const
{
    if (wl_->preferred120 > 0) return wl_->preferred120;
    const QScreen* screen = window_->screen();
    const Output* output = screen != nullptr ? wl_->OutputNamed(screen->name()) : nullptr;
    if (output == nullptr || output->logical.width() <= 0 || output->mode.width() <= 0) return 0;
    const bool turned = (output->transform & 1) != 0;  // by 90 or 270 degrees
    const int modeWidth = turned ? output->mode.height() : output->mode.width();
    return qRound(modeWidth * 120.0 / output->logical.width());
}

QSize DevicePixelLayer::ScreenDeviceSize()
{
    Dispatch();
    const QScreen* screen = window_->screen();
    if (screen == nullptr) return {};
    if (const Output* output = wl_->OutputNamed(screen->name());
        output != nullptr && !output->mode.isEmpty()) {
        return (output->transform & 1) != 0 ? output->mode.transposed() : output->mode;
    }
    const double scale = scale120() / 120.0;
    return {static_cast<int>(std::lround(screen->geometry().width() * scale)),
            static_cast<int>(std::lround(screen->geometry().height() * scale))};
}

void DevicePixelLayer::SetArea(QRect area)
{
    if (area.topLeft() != area_.topLeft()) {
        // Takes effect with Qt's next commit of the window.
        wl_subsurface_set_position(wl_->subsurface, area.x(), area.y());
    }
    area_ = area;
}

QSize DevicePixelLayer::DeviceSize()
{
    Dispatch();
    const int scale = scale120();
    // Rounded half away from zero, as the compositor rounds.
    const auto scaled = [scale](int logical) {
        return static_cast<int>(std::lround(static_cast<double>(logical) * scale / 120.0));
    };
    return {scaled(area_.width()), scaled(area_.height())};
}

gdi::PixelBuffer DevicePixelLayer::BeginFrame(std::uint64_t picture, bool* holds)
{
    *holds = false;
    waiting_ = false;
    wl_->current = -1;
    const QSize size = DeviceSize();
    if (size.isEmpty()) return {};
    if (size != wl_->size && !wl_->MakePool(size)) return {};
    Buffer* buffer = wl_->FreeBuffer();
    // Every buffer is on its way: wait for the compositor to hand one back.
    for (int tries = 0; buffer == nullptr && tries < 3; ++tries) {
        if (wl_display_roundtrip_queue(wl_->display, wl_->queue) < 0) return {};
        buffer = wl_->FreeBuffer();
    }
    if (buffer == nullptr) {
        waiting_ = true;
        return {};
    }
    const gdi::PixelBuffer pixels{buffer->pixels, size.width(), size.height(), size.width()};
    if (buffer->picture != picture) {
        for (const Buffer& other : wl_->buffers) {
            if (other.proxy == nullptr || other.picture != picture) continue;
            std::memcpy(buffer->pixels, other.pixels,
                        static_cast<std::size_t>(size.width()) * size.height() * sizeof(gdi::Pixel));
            buffer->picture = picture;
            break;
        }
    }
    *holds = buffer->picture == picture;
    wl_->current = static_cast<int>(buffer - wl_->buffers.data());
    wl_->currentPicture = picture;
    return pixels;
}

bool DevicePixelLayer::EndFrame()
{
    if (wl_->current < 0) return false;
    Buffer& buffer = wl_->buffers[wl_->current];
    wl_->current = -1;
    buffer.picture = wl_->currentPicture;
    buffer.busy = true;
    wl_surface_attach(wl_->surface, buffer.proxy, 0, 0);
    wl_surface_damage_buffer(wl_->surface, 0, 0, wl_->size.width(), wl_->size.height());
    wp_viewport_set_destination(wl_->viewport, area_.width(), area_.height());
    wl_surface_commit(wl_->surface);
    wl_display_flush(wl_->display);
    if (wl_->shown) return false;
    // Once the surface shows on an output, the compositor tells the scale
    // it prefers for it.
    wl_->shown = true;
    const QSize drawn = wl_->size;
    wl_display_roundtrip_queue(wl_->display, wl_->queue);
    return DeviceSize() != drawn;
}

int DevicePixelLayer::bufferCount() const
{
    return wl_->BufferCount();
}

}  // namespace app
