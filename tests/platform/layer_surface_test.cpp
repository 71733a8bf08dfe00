// The device-pixel layer's surface against a small compositor: pictures at
// their device pixels, nothing sent for a picture that shows already, no
// waiting for the compositor while it holds every buffer or has not shown
// the last frame, the newest picture once it is ready, and a new mode's size
// while full screen is open.
#include "app/platform/layer_surface.h"
#include "app/platform/output_scale.h"
#include "app/platform/wayland_query.h"
#include "fake_compositor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using Result = app::LayerSurface::Result;

// GNOME's "175 %" on a 2880 x 1800 panel.
const FakeCompositor::Output kPanel{"eDP-1", 2880, 1800, 1648, 1030};

class LayerSurfaceTest : public testing::Test {
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/quelvarin-layer-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        runtime_ = folder;
        setenv("XDG_RUNTIME_DIR", folder, 1);
        setenv("WAYLAND_DISPLAY", "layer-0", 1);
        compositor_ = std::make_unique<FakeCompositor>("layer-0", "", Outputs());
        ASSERT_TRUE(compositor_->serving());
        // The window the layer goes over: a surface of the client's own, as
        // Qt's window is in the program.
        display_ = wl_display_connect(nullptr);
        ASSERT_NE(display_, nullptr);
        registry_ = wl_display_get_registry(display_);
        static constexpr wl_registry_listener kRegistry{
            [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
                if (std::strcmp(interface, wl_compositor_interface.name) == 0)
                    *static_cast<wl_compositor**>(data) = static_cast<wl_compositor*>(
                        wl_registry_bind(registry, name, &wl_compositor_interface, 4));
            },
            [](void*, wl_registry*, uint32_t) {}};
        wl_registry_add_listener(registry_, &kRegistry, &wlCompositor_);
        wl_display_roundtrip(display_);
        ASSERT_NE(wlCompositor_, nullptr);
        parent_ = wl_compositor_create_surface(wlCompositor_);
        wl_surface_commit(parent_);
        layer_ = std::make_unique<app::LayerSurface>(display_, parent_, [this] { ++wakes_; });
    }

    virtual std::vector<FakeCompositor::Output> Outputs() const { return {kPanel}; }

    void TearDown() override
    {
        layer_.reset();
        if (parent_ != nullptr) wl_surface_destroy(parent_);
        if (wlCompositor_ != nullptr) wl_compositor_destroy(wlCompositor_);
        if (registry_ != nullptr) wl_registry_destroy(registry_);
        if (display_ != nullptr) wl_display_disconnect(display_);
        compositor_.reset();
        unsetenv("WAYLAND_DISPLAY");
        std::filesystem::remove_all(runtime_);
    }

    // What Qt does in the program: reads the connection and dispatches its
    // default queue, where the layer's answers arrive.
    void Dispatch() { ASSERT_GE(wl_display_roundtrip(display_), 0); }

    // Qt's commit of the window beneath, which brings what the layer's
    // synchronised commits left waiting.
    void ParentCommits()
    {
        wl_surface_commit(parent_);
        ASSERT_GE(wl_display_flush(display_), 0);
    }

    void Start()
    {
        Dispatch();
        ASSERT_EQ(layer_->state(), app::LayerSurface::State::Ready);
    }

    // Shows picture `number` over the whole panel (`width` x `height` device
    // pixels over its logical size), drawing it as a fill of its number.
    Result Show(std::uint64_t number, int width = 2880, int height = 1800, int logicalWidth = 1648,
                int logicalHeight = 1030)
    {
        return layer_->Show({width, height, logicalWidth, logicalHeight, number},
                            [this, number](gdi::PixelBuffer pixels, bool holds) {
                                if (holds) return;
                                drawn_.push_back(number);
                                for (int y = 0; y < pixels.height; ++y)
                                    std::fill_n(pixels.row(y), pixels.width, static_cast<gdi::Pixel>(number));
                            });
    }

    std::filesystem::path runtime_;
    std::unique_ptr<FakeCompositor> compositor_;
    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_compositor* wlCompositor_ = nullptr;
    wl_surface* parent_ = nullptr;
    std::unique_ptr<app::LayerSurface> layer_;
    int wakes_ = 0;
    std::vector<std::uint64_t> drawn_;
};

TEST_F(LayerSurfaceTest, ShowsAPictureAtItsDevicePixelsAndNothingForTheSamePictureAgain)
{
    // Before the compositor has answered, the picture waits, and is asked
    // for again once it has.
    EXPECT_EQ(Show(1), Result::Later);
    Start();
    EXPECT_EQ(wakes_, 1);
    EXPECT_EQ(Show(1), Result::Shown);
    // A new subsurface shows with the parent's next commit, and its first
    // picture with it; after that, pictures show as they come.
    EXPECT_TRUE(layer_->awaitingParent());
    Dispatch();
    EXPECT_TRUE(layer_->awaitingParent());
    EXPECT_EQ(compositor_->layer().bufferWidth, 0);
    ParentCommits();
    Dispatch();
    EXPECT_FALSE(layer_->awaitingParent());
    FakeCompositor::Layer shown = compositor_->layer();
    EXPECT_FALSE(shown.synchronised);
    EXPECT_EQ(shown.bufferWidth, 2880);
    EXPECT_EQ(shown.bufferHeight, 1800);
    EXPECT_EQ(shown.destinationWidth, 1648);
    EXPECT_EQ(shown.destinationHeight, 1030);
    const int commits = shown.commits;

    for (int i = 0; i < 5; ++i) EXPECT_EQ(Show(1), Result::Unchanged);
    Dispatch();
    EXPECT_EQ(compositor_->layer().commits, commits);  // nothing damaged, nothing committed

    EXPECT_EQ(Show(2), Result::Shown);
    Dispatch();
    EXPECT_EQ(compositor_->layer().commits, commits + 1);
    EXPECT_EQ(drawn_, (std::vector<std::uint64_t>{1, 2}));
}

TEST_F(LayerSurfaceTest, APictureWhileTheCompositorHoldsEveryBufferReturnsAtOnce)
{
    Start();
    compositor_->HoldBuffers(true);
    for (std::uint64_t picture = 1; picture <= app::LayerSurface::kMaxBuffers; ++picture) {
        EXPECT_EQ(Show(picture), Result::Shown) << "one more buffer for picture " << picture;
        if (picture == 1) ParentCommits();
        Dispatch();  // the frame callback
    }
    EXPECT_EQ(layer_->bufferCount(), app::LayerSurface::kMaxBuffers);
    EXPECT_EQ(compositor_->layer().buffersHeld, app::LayerSurface::kMaxBuffers);

    // Every buffer is held and no more may be made: no round trip, no
    // waiting, nothing sent.
    const int roundTrips = compositor_->roundTrips();
    const int commits = compositor_->layer().commits;
    const int wakes = wakes_;
    EXPECT_EQ(Show(10), Result::Later);
    EXPECT_EQ(Show(11), Result::Later);
    EXPECT_EQ(compositor_->roundTrips(), roundTrips);
    EXPECT_EQ(layer_->bufferCount(), app::LayerSurface::kMaxBuffers);
    Dispatch();
    EXPECT_EQ(compositor_->layer().commits, commits);
    EXPECT_EQ(wakes_, wakes);

    // A release wakes the window, which shows its newest picture.
    compositor_->HoldBuffers(false);
    Dispatch();
    EXPECT_EQ(wakes_, wakes + 1);
    EXPECT_EQ(Show(11), Result::Shown);
    Dispatch();
    EXPECT_EQ(compositor_->layer().commits, commits + 1);
    EXPECT_EQ(drawn_, (std::vector<std::uint64_t>{1, 2, 3, 11}));
}

TEST_F(LayerSurfaceTest, PicturesFasterThanTheCompositorShowsThemAreDroppedNotQueued)
{
    Start();
    compositor_->HoldFrames(true);
    EXPECT_EQ(Show(1), Result::Shown);
    ParentCommits();
    Dispatch();
    const int commits = compositor_->layer().commits;
    // A held key: thirty new pictures before the compositor shows the first.
    for (std::uint64_t picture = 2; picture <= 31; ++picture) EXPECT_EQ(Show(picture), Result::Later);
    Dispatch();
    EXPECT_EQ(compositor_->layer().commits, commits);
    EXPECT_EQ(wakes_, 1);  // the start's alone

    compositor_->HoldFrames(false);
    Dispatch();
    EXPECT_EQ(wakes_, 2);
    EXPECT_EQ(Show(31), Result::Shown);
    Dispatch();
    EXPECT_EQ(compositor_->layer().commits, commits + 1);
    EXPECT_EQ(drawn_, (std::vector<std::uint64_t>{1, 31}));
    EXPECT_LE(layer_->bufferCount(), 2);
}

TEST_F(LayerSurfaceTest, AModeChangeWhileFullScreenIsOpen)
{
    // What the program asks beside Qt, on the same connection.
    app::WaylandQuery outputs(display_);
    ASSERT_NE(outputs.OutputNamed("eDP-1"), nullptr);
    const auto fullScreen = [&outputs](int logicalWidth, int logicalHeight) {
        return app::AreaOnOutput(*outputs.OutputNamed("eDP-1"), 0, 0, logicalWidth, logicalHeight);
    };
    Start();
    app::DevicePixels size = fullScreen(1648, 1030);
    ASSERT_EQ(size, (app::DevicePixels{2880, 1800}));
    EXPECT_EQ(Show(1, size.width, size.height, 1648, 1030), Result::Shown);
    ParentCommits();
    Dispatch();

    // The user picks 1920 x 1200 at GNOME's 150 %: the window becomes
    // 1280 x 800 logical pixels, and its picture the new mode's size.
    compositor_->ChangeOutput({"eDP-1", 1920, 1200, 1280, 800});
    bool told = false;
    for (int i = 0; i < 500 && !told; ++i) {
        outputs.ReadAndDispatch();
        told = outputs.TakeOutputNews();
        if (!told) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(told);
    size = fullScreen(1280, 800);
    EXPECT_EQ(size, (app::DevicePixels{1920, 1200}));
    EXPECT_EQ(Show(2, size.width, size.height, 1280, 800), Result::Shown);
    Dispatch();
    const FakeCompositor::Layer shown = compositor_->layer();
    EXPECT_EQ(shown.bufferWidth, 1920);
    EXPECT_EQ(shown.bufferHeight, 1200);
    EXPECT_EQ(shown.destinationWidth, 1280);
    EXPECT_EQ(shown.destinationHeight, 800);
    // The old size's buffer goes once the compositor has let go of it.
    Dispatch();
    EXPECT_EQ(layer_->bufferCount(), 1);
}

TEST_F(LayerSurfaceTest, AMoveAndItsPictureWaitForTheParentsCommit)
{
    Start();
    // The view below a menu bar: its first picture comes with the parent's
    // commit that puts it there, and not before.
    layer_->SetPosition(0, 24);
    EXPECT_EQ(Show(1, 300, 200, 200, 120), Result::Shown);
    EXPECT_TRUE(layer_->awaitingParent());
    Dispatch();
    EXPECT_TRUE(layer_->awaitingParent());
    FakeCompositor::Layer shown = compositor_->layer();
    EXPECT_EQ(shown.bufferWidth, 0);
    EXPECT_EQ(shown.y, 0);
    ParentCommits();
    Dispatch();
    shown = compositor_->layer();
    EXPECT_EQ(shown.y, 24);
    EXPECT_EQ(shown.bufferHeight, 200);
    EXPECT_FALSE(shown.synchronised);
    EXPECT_FALSE(layer_->awaitingParent());

    // The toolbar hides: the view moves up and grows, and its new picture
    // shows with the parent's commit of the new place.
    compositor_->HoldFrames(true);
    layer_->SetPosition(0, 0);
    EXPECT_EQ(Show(2, 300, 240, 200, 144), Result::Shown);
    Dispatch();
    EXPECT_TRUE(layer_->awaitingParent());
    shown = compositor_->layer();
    EXPECT_TRUE(shown.synchronised);
    EXPECT_EQ(shown.y, 24);
    EXPECT_EQ(shown.bufferHeight, 200);
    EXPECT_EQ(shown.destinationHeight, 120);
    ParentCommits();
    Dispatch();
    shown = compositor_->layer();
    EXPECT_EQ(shown.y, 0);
    EXPECT_EQ(shown.bufferHeight, 240);
    EXPECT_EQ(shown.destinationHeight, 144);
    // Once the compositor has shown it, pictures show as they come again.
    EXPECT_TRUE(layer_->awaitingParent());
    compositor_->HoldFrames(false);
    Dispatch();
    EXPECT_FALSE(layer_->awaitingParent());
    EXPECT_FALSE(compositor_->layer().synchronised);
}

// GNOME's "150 %" on a 2000 x 1250 panel: mutter 44 and later scale it by
// 2000/1336 = 1.49701, and name that scale for a surface as 180/120.
class RoundedScaleTest : public LayerSurfaceTest {
protected:
    std::vector<FakeCompositor::Output> Outputs() const override
    {
        return {{"eDP-1", 2000, 1250, 1336, 835, 0, /*scale*/ 2, /*preferred120*/ 180}};
    }
};

TEST_F(RoundedScaleTest, FullScreenIsTheModesSizeWhateverScaleTheCompositorNames)
{
    app::WaylandQuery outputs(display_);
    const app::WaylandOutput* panel = outputs.OutputNamed("eDP-1");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(outputs.offersFractionalScale());
    // The sizes the full-screen window's layer asks for, as it does.
    const auto fullScreen = [&] { return app::AreaDevicePixels(panel, layer_->preferred120(), 0, 0, 1336, 835); };
    Start();
    app::DevicePixels size = fullScreen();
    EXPECT_EQ(Show(1, size.width, size.height, 1336, 835), Result::Shown);
    ParentCommits();
    Dispatch();
    // Once it shows, the compositor names its scale: 1.5, rounded. The
    // picture is due again, and stays the panel's size: 1336 x 835 logical
    // pixels at 1.5 would make 2004 x 1253, which mutter shrinks.
    ASSERT_EQ(layer_->preferred120(), 180);
    size = fullScreen();
    EXPECT_EQ(size, (app::DevicePixels{2000, 1250}));
    EXPECT_EQ(Show(2, size.width, size.height, 1336, 835), Result::Shown);
    Dispatch();
    const FakeCompositor::Layer shown = compositor_->layer();
    EXPECT_EQ(shown.bufferWidth, 2000);
    EXPECT_EQ(shown.bufferHeight, 1250);
    EXPECT_EQ(shown.destinationWidth, 1336);
    EXPECT_EQ(shown.destinationHeight, 835);
}

}  // namespace
