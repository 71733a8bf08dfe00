#include "app/platform/layer_surface.h"

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace app {

struct LayerSurface::Buffer {
    LayerSurface* owner = nullptr;
    wl_buffer* proxy = nullptr;
    gdi::Pixel* pixels = nullptr;
    std::size_t bytes = 0;
    int width = 0, height = 0;
    bool busy = false;          // the compositor has it
    std::uint64_t picture = 0;  // what it holds; 0 for nothing yet

    ~Buffer()
    {
        if (proxy != nullptr) wl_buffer_destroy(proxy);
        if (pixels != nullptr) munmap(pixels, bytes);
    }
};

namespace {

template <typename T>
T* Bind(wl_registry* registry, uint32_t name, const wl_interface& interface, uint32_t version)
{
    return static_cast<T*>(wl_registry_bind(registry, name, &interface, version));
}

}  // namespace

LayerSurface::LayerSurface(wl_display* display, wl_surface* parent, std::function<void()> wake)
    : display_(display), parent_(parent), wake_(std::move(wake))
{
    static constexpr wl_registry_listener kRegistry{Global, GlobalRemove};
    static constexpr wl_callback_listener kStart{Started};
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &kRegistry, this);
    // Answered after every global: then all that is offered is known.
    start_ = wl_display_sync(display_);
    wl_callback_add_listener(start_, &kStart, this);
    wl_display_flush(display_);
}

LayerSurface::~LayerSurface()
{
    buffers_.clear();
    if (frame_ != nullptr) wl_callback_destroy(frame_);
    if (start_ != nullptr) wl_callback_destroy(start_);
    if (fractionalScale_ != nullptr) wp_fractional_scale_v1_destroy(fractionalScale_);
    if (viewport_ != nullptr) wp_viewport_destroy(viewport_);
    if (subsurface_ != nullptr) wl_subsurface_destroy(subsurface_);
    if (surface_ != nullptr) wl_surface_destroy(surface_);
    if (fractionalScales_ != nullptr) wp_fractional_scale_manager_v1_destroy(fractionalScales_);
    if (viewporter_ != nullptr) wp_viewporter_destroy(viewporter_);
    if (shm_ != nullptr) wl_shm_destroy(shm_);
    if (subcompositor_ != nullptr) wl_subcompositor_destroy(subcompositor_);
    if (compositor_ != nullptr) wl_compositor_destroy(compositor_);
    if (registry_ != nullptr) wl_registry_destroy(registry_);
    wl_display_flush(display_);
}

void LayerSurface::Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                          uint32_t version)
{
    auto* self = static_cast<LayerSurface*>(data);
    const auto is = [interface](const wl_interface& wanted) {
        return std::strcmp(interface, wanted.name) == 0;
    };
    if (is(wl_compositor_interface) && self->compositor_ == nullptr) {
        if (version < 4) return;  // damage in buffer pixels
        self->compositor_ = Bind<wl_compositor>(registry, name, wl_compositor_interface, 4);
    } else if (is(wl_subcompositor_interface) && self->subcompositor_ == nullptr) {
        self->subcompositor_ = Bind<wl_subcompositor>(registry, name, wl_subcompositor_interface, 1);
    } else if (is(wl_shm_interface) && self->shm_ == nullptr) {
        self->shm_ = Bind<wl_shm>(registry, name, wl_shm_interface, 1);
    } else if (is(wp_viewporter_interface) && self->viewporter_ == nullptr) {
        self->viewporter_ = Bind<wp_viewporter>(registry, name, wp_viewporter_interface, 1);
    } else if (is(wp_fractional_scale_manager_v1_interface) && self->fractionalScales_ == nullptr) {
        self->fractionalScales_ = Bind<wp_fractional_scale_manager_v1>(
            registry, name, wp_fractional_scale_manager_v1_interface, 1);
    }
}

void LayerSurface::Started(void* data, wl_callback* callback, uint32_t)
{
    auto* self = static_cast<LayerSurface*>(data);
    wl_callback_destroy(callback);
    self->start_ = nullptr;
    if (self->compositor_ == nullptr || self->subcompositor_ == nullptr || self->shm_ == nullptr ||
        self->viewporter_ == nullptr) {
        self->state_ = State::Failed;
    } else {
        self->MakeSurface();
        self->state_ = State::Ready;
    }
    // The first picture, or the news that there is none.
    self->waiting_ = false;
    if (self->wake_) self->wake_();
}

void LayerSurface::MakeSurface()
{
    static constexpr wp_fractional_scale_v1_listener kFractionalScale{PreferredScale};
    surface_ = wl_compositor_create_surface(compositor_);
    subsurface_ = wl_subcompositor_get_subsurface(subcompositor_, surface_, parent_);
    // A new subsurface, and its place, take effect with the parent's next
    // commit: until then it stays synchronised, as it begins, so its first
    // picture shows with that commit. From then on pictures show as they
    // come.
    if (x_ != 0 || y_ != 0) wl_subsurface_set_position(subsurface_, x_, y_);
    synchronised_ = true;
    viewport_ = wp_viewporter_get_viewport(viewporter_, surface_);
    if (fractionalScales_ != nullptr) {
        fractionalScale_ = wp_fractional_scale_manager_v1_get_fractional_scale(fractionalScales_, surface_);
        wp_fractional_scale_v1_add_listener(fractionalScale_, &kFractionalScale, this);
    }
    // Keys, clicks and the pointer go through to the parent beneath.
    wl_region* none = wl_compositor_create_region(compositor_);
    wl_surface_set_input_region(surface_, none);
    wl_region_destroy(none);
    wl_display_flush(display_);
}

void LayerSurface::PreferredScale(void* data, wp_fractional_scale_v1*, uint32_t scale)
{
    // Before the surface shows it is on no output, and KWin 5.27 then names
    // a scale of 1 whatever output the parent is on; or it names the
    // parent's output's scale already, and not again once the surface shows.
    // The scale counts once the surface shows, and the last one named then.
    auto* self = static_cast<LayerSurface*>(data);
    if (self->named120_ == static_cast<int>(scale)) return;
    self->named120_ = static_cast<int>(scale);
    // The picture is due again at the new size.
    if (self->shown_ && self->wake_) self->wake_();
}

void LayerSurface::Wake()
{
    if (!waiting_) return;
    waiting_ = false;
    if (wake_) wake_();
}

void LayerSurface::FrameDone(void* data, wl_callback* callback, uint32_t)
{
    auto* self = static_cast<LayerSurface*>(data);
    wl_callback_destroy(callback);
    self->frame_ = nullptr;
    ++self->framesShown_;
    if (self->synchronised_ && self->frameSynchronised_) {
        // The parent's commit has shown the picture at the new place: from
        // now on pictures show as they come again.
        wl_subsurface_set_desync(self->subsurface_);
        wl_display_flush(self->display_);
        self->synchronised_ = false;
    }
    self->Wake();
}

void LayerSurface::Released(void* data, wl_buffer*)
{
    auto* buffer = static_cast<Buffer*>(data);
    LayerSurface* self = buffer->owner;
    buffer->busy = false;
    if (buffer->width != self->showing_.deviceWidth || buffer->height != self->showing_.deviceHeight)
        self->DropBuffer(buffer);  // of a size no longer shown
    self->Wake();
}

void LayerSurface::DropBuffer(Buffer* buffer)
{
    std::erase_if(buffers_, [buffer](const auto& kept) { return kept.get() == buffer; });
}

void LayerSurface::SetPosition(int x, int y)
{
    if (x == x_ && y == y_) return;
    x_ = x;
    y_ = y;
    if (subsurface_ == nullptr) return;  // set when the surface is made
    if (!synchronised_) {
        wl_subsurface_set_sync(subsurface_);
        synchronised_ = true;
    }
    // Takes effect with the parent's next commit.
    wl_subsurface_set_position(subsurface_, x, y);
}

LayerSurface::Buffer* LayerSurface::FreeBuffer(int width, int height)
{
    // Buffers of another size go once the compositor lets go of them.
    std::erase_if(buffers_, [width, height](const auto& buffer) {
        return !buffer->busy && (buffer->width != width || buffer->height != height);
    });
    for (const auto& buffer : buffers_)
        if (!buffer->busy) return buffer.get();
    if (static_cast<int>(buffers_.size()) >= kMaxBuffers) return nullptr;

    auto buffer = std::make_unique<Buffer>();
    buffer->owner = this;
    buffer->width = width;
    buffer->height = height;
    const std::size_t stride = static_cast<std::size_t>(width) * sizeof(gdi::Pixel);
    buffer->bytes = stride * static_cast<std::size_t>(height);
    // wl_shm_pool takes a 32-bit size.
    if (buffer->bytes > static_cast<std::size_t>(INT32_MAX)) return nullptr;
    const int fd = memfd_create("quelvarin-pixels", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return nullptr;
    void* memory = MAP_FAILED;
    if (ftruncate(fd, static_cast<off_t>(buffer->bytes)) == 0)
        memory = mmap(nullptr, buffer->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    buffer->pixels = static_cast<gdi::Pixel*>(memory);
    // The compositor keeps the memory through the buffer; the pool and the
    // descriptor are not needed once it is made.
    wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<int32_t>(buffer->bytes));
    buffer->proxy = wl_shm_pool_create_buffer(pool, 0, width, height, static_cast<int32_t>(stride),
                                              WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    static constexpr wl_buffer_listener kBuffer{Released};
    wl_buffer_add_listener(buffer->proxy, &kBuffer, buffer.get());
    buffers_.push_back(std::move(buffer));
    return buffers_.back().get();
}

LayerSurface::Result LayerSurface::Show(const Picture& picture,
                                        const std::function<void(gdi::PixelBuffer, bool)>& draw)
{
    if (state_ == State::Failed) return Result::Never;
    if (picture.deviceWidth <= 0 || picture.deviceHeight <= 0 || picture.logicalWidth <= 0 ||
        picture.logicalHeight <= 0)
        return Result::Never;
    if (state_ == State::Starting) {
        waiting_ = true;
        return Result::Later;
    }
    if (shown_ && picture == showing_) {
        // A move alone waits for nothing of ours: the parent's commit
        // brings it.
        if (synchronised_ && frame_ == nullptr) {
            wl_subsurface_set_desync(subsurface_);
            synchronised_ = false;
        }
        return Result::Unchanged;
    }
    if (frame_ != nullptr) {
        // The compositor has not yet shown the last picture: the newest
        // one follows when it has.
        waiting_ = true;
        return Result::Later;
    }
    const int width = picture.deviceWidth;
    const int height = picture.deviceHeight;
    Buffer* buffer = FreeBuffer(width, height);
    if (buffer == nullptr) {
        // Every buffer is held: the picture follows a release. With none
        // held, none can be made at this size.
        if (std::none_of(buffers_.begin(), buffers_.end(), [](const auto& b) { return b->busy; }))
            return Result::Never;
        waiting_ = true;
        return Result::Later;
    }
    bool holds = buffer->picture == picture.number;
    for (const auto& other : buffers_) {
        if (holds) break;
        if (other.get() == buffer || other->picture != picture.number || other->width != width ||
            other->height != height)
            continue;
        std::memcpy(buffer->pixels, other->pixels, buffer->bytes);
        holds = true;
    }
    draw(gdi::PixelBuffer{buffer->pixels, width, height, width}, holds);
    buffer->picture = picture.number;
    buffer->busy = true;

    static constexpr wl_callback_listener kFrame{FrameDone};
    wl_surface_attach(surface_, buffer->proxy, 0, 0);
    wl_surface_damage_buffer(surface_, 0, 0, width, height);
    if (!shown_ || picture.logicalWidth != showing_.logicalWidth ||
        picture.logicalHeight != showing_.logicalHeight)
        wp_viewport_set_destination(viewport_, picture.logicalWidth, picture.logicalHeight);
    frame_ = wl_surface_frame(surface_);
    wl_callback_add_listener(frame_, &kFrame, this);
    frameSynchronised_ = synchronised_;
    wl_surface_commit(surface_);
    wl_display_flush(display_);
    showing_ = picture;
    // A scale named before the first picture counts from now: the picture
    // is due again, at its size, once this one has shown.
    if (!shown_ && named120_ > 0) waiting_ = true;
    shown_ = true;
    ++commits_;
    return Result::Shown;
}

}  // namespace app
