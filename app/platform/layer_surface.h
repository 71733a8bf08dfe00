// A surface of our own over part of another client surface, showing buffers
// of device pixels 1:1: a subsurface of `parent` with a wp_viewport whose
// destination is the area's logical size, at buffer scale 1. Its input
// region is empty, so keys, clicks and the pointer stay with the parent.
//
// It never waits for the compositor. Its objects live on the display's
// default queue, so whoever dispatches that queue (Qt, in the program)
// delivers the compositor's answers, and `wake` is called from there when a
// picture that could not be shown can be shown now. Pictures are paced by
// frame callbacks: while a frame is on its way, a new picture is only
// noted, and the newest one is drawn once the compositor is ready for it,
// so a held key never queues frames. A picture goes into a buffer the
// compositor does not hold; while it holds every one, one more is made, up
// to a small number, and beyond that the picture waits for a release.
#pragma once

#include "gdi/pixel_buffer.h"

#include <wayland-client.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct wp_viewporter;
struct wp_viewport;
struct wp_fractional_scale_manager_v1;
struct wp_fractional_scale_v1;

namespace app {

class LayerSurface {
public:
    // Asks the compositor for what the surface needs; it is ready once the
    // default queue has been dispatched past the answer.
    LayerSurface(wl_display* display, wl_surface* parent, std::function<void()> wake);
    ~LayerSurface();
    LayerSurface(const LayerSurface&) = delete;
    LayerSurface& operator=(const LayerSurface&) = delete;

    enum class State { Starting, Ready, Failed };
    State state() const { return state_; }
    // The scale the compositor prefers for the surface, in 120ths, where it
    // offers wp_fractional_scale_v1 and has named one since the surface
    // first showed; 0 otherwise.
    int preferred120() const { return shown_ ? named120_ : 0; }

    // Moves the surface within the parent. The move and the next picture
    // wait for the parent's next commit, so a picture never shows a frame
    // at the old place.
    void SetPosition(int x, int y);
    // While a picture waits for the parent's commit.
    bool awaitingParent() const { return frame_ != nullptr && frameSynchronised_; }

    struct Picture {
        int deviceWidth = 0, deviceHeight = 0;    // the buffer
        int logicalWidth = 0, logicalHeight = 0;  // where it shows
        std::uint64_t number = 0;                 // the same number for the same pixels
        friend bool operator==(const Picture&, const Picture&) = default;
    };
    enum class Result {
        Shown,      // handed to the compositor
        Unchanged,  // it shows already: nothing was sent
        Later,      // wake comes when it can be shown
        Never,      // no buffer can be made at this size
    };
    // Shows `picture`. `draw` fills the buffer unless its second argument
    // says the buffer holds those pixels already.
    Result Show(const Picture& picture, const std::function<void(gdi::PixelBuffer, bool holds)>& draw);

    // Buffers made and not yet destroyed; pictures handed to the compositor.
    int bufferCount() const { return static_cast<int>(buffers_.size()); }
    int commits() const { return commits_; }
    // Frames the compositor has shown (frame callbacks answered).
    int framesShown() const { return framesShown_; }
    // Nothing on its way to the compositor and no picture waiting.
    bool idle() const { return frame_ == nullptr && !waiting_; }

    // At most this many buffers at once.
    static constexpr int kMaxBuffers = 3;

private:
    struct Buffer;
    Buffer* FreeBuffer(int width, int height);
    void DropBuffer(Buffer* buffer);
    void MakeSurface();
    void Wake();

    static void Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                       uint32_t version);
    static void GlobalRemove(void*, wl_registry*, uint32_t) {}
    static void Started(void* data, wl_callback* callback, uint32_t);
    static void FrameDone(void* data, wl_callback* callback, uint32_t);
    static void Released(void* data, wl_buffer*);
    static void PreferredScale(void* data, wp_fractional_scale_v1*, uint32_t scale);

    wl_display* display_;
    wl_surface* parent_;
    std::function<void()> wake_;
    State state_ = State::Starting;

    wl_registry* registry_ = nullptr;
    wl_callback* start_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    wl_subcompositor* subcompositor_ = nullptr;
    wl_shm* shm_ = nullptr;
    wp_viewporter* viewporter_ = nullptr;
    wp_fractional_scale_manager_v1* fractionalScales_ = nullptr;

    wl_surface* surface_ = nullptr;
    wl_subsurface* subsurface_ = nullptr;
    wp_viewport* viewport_ = nullptr;
    wp_fractional_scale_v1* fractionalScale_ = nullptr;
    int named120_ = 0;  // the last scale the compositor named

    std::vector<std::unique_ptr<Buffer>> buffers_;
    wl_callback* frame_ = nullptr;  // the compositor has not yet shown the last picture
    bool waiting_ = false;          // a picture waits: wake once one can be shown
    bool shown_ = false;            // a picture has been committed
    Picture showing_;               // the last one committed
    int x_ = 0, y_ = 0;
    bool synchronised_ = false;       // the surface is in synchronised mode
    bool frameSynchronised_ = false;  // and so was the commit of frame_
    int commits_ = 0;
    int framesShown_ = 0;
};

}  // namespace app
