// What the program asks the compositor beside Qt, on a connection of the
// test's own here: the compositor's keyboard map and a new map when the
// layout changes; each output's name, mode and logical size, a new mode
// when it changes, and monitors plugged in and out; and nothing that waits.
#include "app/platform/output_scale.h"
#include "app/platform/wayland_query.h"
#include "fake_compositor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <unistd.h>

namespace {

class WaylandQueryTest : public testing::Test {
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/quelvarin-wayland-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        runtime_ = folder;
        setenv("XDG_RUNTIME_DIR", folder, 1);
        setenv("WAYLAND_DISPLAY", "seat-0", 1);
    }
    void TearDown() override
    {
        if (display_ != nullptr) wl_display_disconnect(display_);
        unsetenv("WAYLAND_DISPLAY");
        std::filesystem::remove_all(runtime_);
    }

    // A connection to the compositor of WAYLAND_DISPLAY, as Qt's in the
    // program; null without one.
    wl_display* Connect()
    {
        display_ = wl_display_connect(nullptr);
        return display_;
    }

    // Reads the connection until a new map has come, for up to 5 s.
    static bool NewMapCame(app::WaylandQuery& query)
    {
        for (int i = 0; i < 500; ++i) {
            query.ReadAndDispatch();
            if (query.TakeKeymapNews()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    std::filesystem::path runtime_;
    wl_display* display_ = nullptr;
};

// Reads the connection until news of the outputs has come, for up to 5 s.
bool OutputNewsCame(app::WaylandQuery& query)
{
    for (int i = 0; i < 500; ++i) {
        query.ReadAndDispatch();
        if (query.TakeOutputNews()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

const FakeCompositor::Output kPanel{"eDP-1", 2880, 1800, 1648, 1030};
const FakeCompositor::Output kMonitor{"DP-2", 3840, 2160, 2560, 1440};

TEST_F(WaylandQueryTest, KeepsTheKeyboardAndReadsANewMapWhenTheLayoutChanges)
{
    FakeCompositor seat("seat-0", "map one");
    ASSERT_TRUE(seat.serving());
    app::WaylandQuery query(Connect());
    ASSERT_TRUE(query.connected());
    EXPECT_EQ(query.Keymap(), "map one");
    EXPECT_EQ(query.Keymap(), "map one");
    query.ReadAndDispatch();
    EXPECT_FALSE(query.TakeKeymapNews());  // nothing new, and no waiting for it

    seat.ChangeKeymap("map two");
    EXPECT_TRUE(NewMapCame(query));
    EXPECT_EQ(query.Keymap(), "map two");
    query.ReadAndDispatch();
    EXPECT_FALSE(query.TakeKeymapNews());
    // One keyboard for all of it.
    EXPECT_EQ(seat.keyboardsMade(), 1);
}

TEST_F(WaylandQueryTest, KeepsTheLastMapOnceTheCompositorHasGone)
{
    auto seat = std::make_unique<FakeCompositor>("seat-0", "map one");
    ASSERT_TRUE(seat->serving());
    app::WaylandQuery query(Connect());
    ASSERT_EQ(query.Keymap(), "map one");
    seat.reset();
    for (int i = 0; i < 20; ++i) {
        query.ReadAndDispatch();
        EXPECT_FALSE(query.TakeKeymapNews());
    }
    EXPECT_EQ(query.Keymap(), "map one");
}

TEST_F(WaylandQueryTest, KnowsEachOutputsNameModeAndLogicalSize)
{
    FakeCompositor compositor("seat-0", "map", {kPanel, kMonitor});
    ASSERT_TRUE(compositor.serving());
    app::WaylandQuery query(Connect());
    ASSERT_EQ(query.outputs().size(), 2u);
    const app::WaylandOutput* monitor = query.OutputNamed("DP-2");
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(monitor->deviceWidth(), 3840);
    EXPECT_EQ(monitor->deviceHeight(), 2160);
    EXPECT_EQ(monitor->logicalWidth, 2560);
    EXPECT_EQ(monitor->logicalHeight, 1440);
    const app::WaylandOutput* panel = query.OutputNamed("eDP-1");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->logicalWidth, 1648);
    // With two outputs, a name that matches neither is neither.
    EXPECT_EQ(query.OutputNamed("HDMI-1"), nullptr);
    EXPECT_TRUE(query.offersViewporter());
    EXPECT_FALSE(query.offersFractionalScale());
    query.ReadAndDispatch();
    EXPECT_FALSE(query.TakeOutputNews());  // nothing new since
}

TEST_F(WaylandQueryTest, ANewModeIsReadWithoutWaiting)
{
    FakeCompositor compositor("seat-0", "map", {kPanel});
    app::WaylandQuery query(Connect());
    const app::WaylandOutput* panel = query.OutputNamed("eDP-1");
    ASSERT_NE(panel, nullptr);
    const app::DevicePixels before = app::AreaOnOutput(*panel, 0, 0, 1648, 1030);
    EXPECT_EQ(before, (app::DevicePixels{2880, 1800}));

    // GNOME's 150 % on a 1920 x 1200 mode: 1280 x 800 logical pixels.
    compositor.ChangeOutput({"eDP-1", 1920, 1200, 1280, 800});
    ASSERT_TRUE(OutputNewsCame(query));
    panel = query.OutputNamed("eDP-1");
    ASSERT_NE(panel, nullptr);
    // A full-screen window of the new logical size is the new mode's size.
    EXPECT_EQ(app::AreaOnOutput(*panel, 0, 0, 1280, 800), (app::DevicePixels{1920, 1200}));
    query.ReadAndDispatch();
    EXPECT_FALSE(query.TakeOutputNews());
}

TEST_F(WaylandQueryTest, MonitorsPluggedInAndOut)
{
    FakeCompositor compositor("seat-0", "map", {kPanel});
    app::WaylandQuery query(Connect());
    ASSERT_EQ(query.outputs().size(), 1u);
    compositor.AddOutput(kMonitor);
    ASSERT_TRUE(OutputNewsCame(query));
    ASSERT_EQ(query.outputs().size(), 2u);
    const app::WaylandOutput* monitor = query.OutputNamed("DP-2");
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(monitor->deviceWidth(), 3840);
    EXPECT_EQ(monitor->logicalWidth, 2560);

    compositor.RemoveOutput("eDP-1");
    ASSERT_TRUE(OutputNewsCame(query));
    ASSERT_EQ(query.outputs().size(), 1u);
    EXPECT_EQ(query.outputs().front()->name, "DP-2");
}

TEST_F(WaylandQueryTest, NoConnectionNoMap)
{
    app::WaylandQuery query(nullptr);
    EXPECT_FALSE(query.connected());
    EXPECT_EQ(query.Keymap(), "");
    query.ReadAndDispatch();
    EXPECT_FALSE(query.TakeKeymapNews());
    EXPECT_EQ(query.OutputNamed("eDP-1"), nullptr);
}

}  // namespace
