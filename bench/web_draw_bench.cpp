// Times DrawPattern at 3840 x 2160 in the full-screen mapping for the test
// card and the Sweep, and prints the median of several runs. The same source
// is built natively and to WebAssembly (`make bench-web` runs both), so that
// the two numbers come from the same loop. Google Benchmark has no
// WebAssembly build in Debian, hence this small loop of its own.
#include "gdi/device_context.h"
#include "render/canvas.h"
#include "render/display_settings.h"
#include "render/draw_pattern.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

int main()
{
    constexpr int kWidth = 3840, kHeight = 2160, kRuns = 21, kWarmUp = 10;
    struct Case {
        const char* name;
        int code;
    };
    const Case cases[] = {{"testcard", render::PATTERN_TESTCARD}, {"sweep", render::PATTERN_SWEEP}};
    const render::DisplaySettings s;
    gdi::Image image(kWidth, kHeight, 0xFF000000u);
    for (const Case& c : cases) {
        std::vector<double> times;
        for (int run = 0; run < kWarmUp + kRuns; ++run) {
            const auto start = std::chrono::steady_clock::now();
            {
                gdi::DeviceContext dc(image.buffer(), {kWidth, kHeight, 0});
                render::MapCanvas(dc, kWidth, kHeight, render::CanvasFit::Stretch);
                render::DrawPattern(dc, c.code, s.redMask, s.greenMask, s.blueMask, s.showText,
                                    s.thickLines, s.topCaption, s.bottomCaption);
            }
            const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
            if (run >= kWarmUp) times.push_back(took.count());  // the first opens the face; the engine may still be compiling
        }
        std::sort(times.begin(), times.end());
        std::printf("%s %dx%d: median %.2f ms (min %.2f, max %.2f, %d runs)\n", c.name, kWidth, kHeight,
                    times[times.size() / 2], times.front(), times.back(), kRuns);
    }
    return 0;
}
