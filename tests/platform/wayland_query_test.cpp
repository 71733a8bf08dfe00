// The program's own Wayland connection keeps its keyboard: the compositor's
// keyboard map, a new map when the layout changes, and nothing that waits.
#include "app/platform/wayland_query.h"
#include "fake_wayland_seat.h"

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

TEST_F(WaylandQueryTest, KeepsTheKeyboardAndReadsANewMapWhenTheLayoutChanges)
{
    FakeWaylandSeat seat("seat-0", "map one");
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
    auto seat = std::make_unique<FakeWaylandSeat>("seat-0", "map one");
    ASSERT_TRUE(seat->serving());
    app::WaylandQuery query;
    ASSERT_EQ(query.Keymap(), "map one");
    seat.reset();
    for (int i = 0; i < 20; ++i) EXPECT_FALSE(query.ReadKeymapChanges());
    EXPECT_EQ(query.Keymap(), "map one");
}

TEST_F(WaylandQueryTest, NoCompositorNoMap)
{
    app::WaylandQuery query;
    EXPECT_FALSE(query.connected());
    EXPECT_EQ(query.Keymap(), "");
    EXPECT_FALSE(query.ReadKeymapChanges());
}

}  // namespace
