// Device sizes where the compositor names no scale of its own: from the
// output's mode and logical size, exactly, per axis.
#include "app/platform/output_scale.h"
#include "app/platform/wayland_query.h"

#include <gtest/gtest.h>

namespace {

app::WaylandOutput Output(int modeWidth, int modeHeight, int logicalWidth, int logicalHeight,
                          int transform = WL_OUTPUT_TRANSFORM_NORMAL)
{
    app::WaylandOutput output;
    output.modeWidth = modeWidth;
    output.modeHeight = modeHeight;
    output.logicalWidth = logicalWidth;
    output.logicalHeight = logicalHeight;
    output.transform = transform;
    return output;
}

struct Row {
    const char* why;
    app::WaylandOutput output;
    int x, y, width, height;
    app::DevicePixels expected;
};

TEST(OutputScale, AreasOfAnOutput)
{
    const Row rows[] = {
        // GNOME's "175 %" on a 2880 x 1800 panel is 2880/1648 = 1.7476 on
        // both axes: a 1.75 rounded to 120ths (210) would make 2884 x 1803.
        {"GNOME's 175 % on 2880 x 1800, full screen", Output(2880, 1800, 1648, 1030), 0, 0, 1648, 1030,
         {2880, 1800}},
        {"GNOME's 150 % on 2880 x 1800 (1.5 exactly)", Output(2880, 1800, 1920, 1200), 0, 0, 1920, 1200,
         {2880, 1800}},
        {"GNOME's 125 % on 1920 x 1200", Output(1920, 1200, 1536, 960), 0, 0, 1536, 960, {1920, 1200}},
        // GNOME's "150 %" on 1366 x 768 is 1366/911 across and 768/512 down.
        {"a scale that differs per axis, full screen", Output(1366, 768, 911, 512), 0, 0, 911, 512,
         {1366, 768}},
        // sway at 1.75 on 1920 x 1080 gives 1097 x 617 logical pixels.
        {"sway's truncated logical size, full screen", Output(1920, 1080, 1097, 617), 0, 0, 1097, 617,
         {1920, 1080}},
        // 100 logical pixels at 1.5 from 0 and from 1: 150, and
        // round(151.5) - round(1.5) = 152 - 2 = 150; 1 pixel from 1 is
        // round(3) - round(1.5) = 1.
        {"a view at the surface's corner", Output(2880, 1800, 1920, 1200), 0, 0, 100, 60, {150, 90}},
        {"a view one pixel in", Output(2880, 1800, 1920, 1200), 1, 1, 1, 1, {1, 1}},
        // round(6) - round(1.5) = 4 across; round(6) - round(4.5) = 1 down.
        {"a view that begins half a device pixel in", Output(2880, 1800, 1920, 1200), 1, 3, 3, 1, {4, 1}},
        // Turned by 90 degrees: the mode's height is the width shown.
        {"a turned output", Output(2880, 1800, 1030, 1648, WL_OUTPUT_TRANSFORM_90), 0, 0, 1030, 1648,
         {1800, 2880}},
        {"an output with no logical size yet", Output(2880, 1800, 0, 0), 0, 0, 100, 100, {0, 0}},
        {"an empty area", Output(2880, 1800, 1648, 1030), 0, 0, 0, 10, {0, 17}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(app::AreaOnOutput(row.output, row.x, row.y, row.width, row.height), row.expected);
    }
}

TEST(OutputScale, TheOutputsModeAndLogicalSizeBeforeTheCompositorsScaleInHundredTwentieths)
{
    const app::WaylandOutput gnome = Output(2000, 1250, 1336, 835);  // 1.49701, named 180/120
    const app::WaylandOutput kwin = Output(2000, 1250, 1600, 1000);  // 1.25, named 150/120
    const app::WaylandOutput kwin175 = Output(1792, 1120, 1024, 640);  // 1.75, named 210/120
    const app::WaylandOutput noLogicalSize = Output(2000, 1250, 0, 0);
    struct Case {
        const char* why;
        const app::WaylandOutput* output;
        int preferred120, x, y, width, height;
        app::DevicePixels expected;
    };
    const Case cases[] = {
        {"GNOME's 150 %, full screen: the mode, not 2004 x 1253", &gnome, 180, 0, 0, 1336, 835, {2000, 1250}},
        {"GNOME's 150 %, a view", &gnome, 180, 0, 0, 668, 500, {1000, 749}},
        {"KWin's 125 %, where both agree", &kwin, 150, 0, 0, 1600, 1000, {2000, 1250}},
        {"KWin's 175 %, a view 61 logical pixels down: 378 x 1.75 rounded, not its edges' 661", &kwin175, 210, 0,
         61, 539, 378, {943, 662}},
        {"no scale named: the edges rounded", &kwin175, 0, 0, 61, 539, 378, {943, 661}},
        {"no logical size: the 120ths", &noLogicalSize, 150, 0, 0, 1600, 1000, {2000, 1250}},
        {"no output known: the 120ths", nullptr, 150, 0, 0, 1600, 1000, {2000, 1250}},
        {"neither", nullptr, 0, 0, 0, 1600, 1000, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(app::AreaDevicePixels(c.output, c.preferred120, c.x, c.y, c.width, c.height), c.expected);
    }
}

TEST(OutputScale, RoundsHalfAwayFromZeroAsCompositorsDo)
{
    // 1.25 in 120ths: 3 logical pixels make 3.75, 2 make 2.5.
    EXPECT_EQ(app::DeviceLength(0, 3, {150, 120}), 4);
    EXPECT_EQ(app::DeviceLength(0, 2, {150, 120}), 3);
    EXPECT_EQ(app::DeviceLength(0, 1, {150, 120}), 1);
    // Sizes near what a 32-bit multiplication would overflow.
    EXPECT_EQ(app::DeviceLength(0, 1600000, {7680, 6144}), 2000000);
}

}  // namespace
