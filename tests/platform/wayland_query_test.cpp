// The program's own Wayland connection keeps its keyboard and the outputs:
// the compositor's keyboard map and a new map when the layout changes; each
// output's name, mode and logical size, a new mode when it changes, and
// monitors plugged in and out; and nothing that waits.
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
        unsetenv("WAYLAND_DISPLAY");
        std::filesystem::remove_all(runtime_);
    }

    // Reads the connection until a new map has come, for up to 5 s.
    static bool NewMapCame(app::WaylandQuery& query)
    {
        for (int i = 0; i < 500; ++i) {
            if (query.ReadKeymapChanges()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    std::filesystem::path runtime_;
};

// Reads the connection until news of the outputs has come, for up to 5 s.
bool OutputNewsCame(app::WaylandQuery& query)
{
    for (int i = 0; i < 500; ++i) {
        if (query.ReadOutputChanges()) return true;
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
    app::WaylandQuery query;
    ASSERT_TRUE(query.connected());
    EXPECT_EQ(query.Keymap(), "map one");
    EXPECT_EQ(query.Keymap(), "map one");
    EXPECT_FALSE(query.ReadKeymapChanges());  // nothing new, and no waiting for it

    seat.ChangeKeymap("map two");
    EXPECT_TRUE(NewMapCame(query));
    EXPECT_EQ(query.Keymap(), "map two");
    EXPECT_FALSE(query.ReadKeymapChanges());
    // One keyboard for all of it.
    EXPECT_EQ(seat.keyboardsMade(), 1);
}

TEST_F(WaylandQueryTest, KeepsTheLastMapOnceTheCompositorHasGone)
{
    auto seat = std::make_unique<FakeCompositor>("seat-0", "map one");
    ASSERT_TRUE(seat->serving());
    app::WaylandQuery query;
    ASSERT_EQ(query.Keymap(), "map one");
    seat.reset();
    for (int i = 0; i < 20; ++i) EXPECT_FALSE(query.ReadKeymapChanges());
    EXPECT_EQ(query.Keymap(), "map one");
}

TEST_F(WaylandQueryTest, KnowsEachOutputsNameModeAndLogicalSize)
{
    FakeCompositor compositor("seat-0", "map", {kPanel, kMonitor});
    ASSERT_TRUE(compositor.serving());
    app::WaylandQuery query;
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
    EXPECT_FALSE(query.ReadOutputChanges());  // nothing new since
}

TEST_F(WaylandQueryTest, ANewModeIsReadWithoutWaiting)
{
    FakeCompositor compositor("seat-0", "map", {kPanel});
    app::WaylandQuery query;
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
    EXPECT_FALSE(query.ReadOutputChanges());
}

TEST_F(WaylandQueryTest, MonitorsPluggedInAndOut)
{
    FakeCompositor compositor("seat-0", "map", {kPanel});
    app::WaylandQuery query;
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

TEST_F(WaylandQueryTest, NoCompositorNoMap)
{
    app::WaylandQuery query;
    EXPECT_FALSE(query.connected());
    EXPECT_EQ(query.Keymap(), "");
    EXPECT_FALSE(query.ReadKeymapChanges());
}

}  // namespace
