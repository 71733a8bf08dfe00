// Times DrawPattern for every pattern code in the full-screen mapping, beside
// one plain fill of a buffer of the same size, and prints each as a ratio to
// that fill.
#include "gdi/device_context.h"
#include "render/canvas.h"
#include "render/display_settings.h"
#include "render/draw_pattern.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

struct Size {
    int width, height;
};
constexpr Size kSizes[] = {{1920, 1080}, {3840, 2160}};

struct NamedCode {
    const char* name;
    int code;
};
constexpr NamedCode kCodes[] = {
    {"testcard", 1}, {"grid", 2}, {"bars75", 3}, {"bars75-red", 4}, {"grid-circle", 5},
    {"saw", 6}, {"sweep", 7}, {"none-8", 8}, {"steps", 9}, {"bars75-grey", 10}, {"bars100", 11},
};

std::string SizeName(Size s)
{
    return std::to_string(s.width) + "x" + std::to_string(s.height);
}

void Fill(benchmark::State& state, Size size)
{
    gdi::Image image(size.width, size.height);
    for (auto _ : state) {
        gdi::Fill(image.buffer(), 0xFF000000u);
        benchmark::DoNotOptimize(image.data());
        benchmark::ClobberMemory();
    }
}

void Draw(benchmark::State& state, Size size, int code)
{
    gdi::Image image(size.width, size.height);
    gdi::DeviceContext dc(image.buffer(), {size.width, size.height, 0});
    render::MapCanvas(dc, size.width, size.height, render::CanvasFit::Stretch);
    const render::DisplaySettings s;
    for (auto _ : state) {
        render::DrawPattern(dc, code, s.redMask, s.greenMask, s.blueMask, s.showText, s.thickLines,
                            s.topCaption, s.bottomCaption);
        benchmark::DoNotOptimize(image.data());
        benchmark::ClobberMemory();
    }
}

// Keeps each benchmark's median time per iteration over its repetitions, to
// print the ratios at the end. The machine may be shared: the median of a few
// repetitions is steadier than one run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                times[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv)
{
    for (Size size : kSizes) {
        benchmark::RegisterBenchmark(("fill/" + SizeName(size)).c_str(), Fill, size)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
        for (NamedCode c : kCodes)
            benchmark::RegisterBenchmark(("draw/" + SizeName(size) + "/" + c.name).c_str(), Draw,
                                         size, c.code)
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(5)
                ->ReportAggregatesOnly(true);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nEach drawing as a multiple of one plain fill of the same buffer (medians):\n");
    for (Size size : kSizes) {
        const auto fill = reporter.times.find("fill/" + SizeName(size));
        if (fill == reporter.times.end() || fill->second <= 0) continue;
        for (NamedCode c : kCodes) {
            const auto draw = reporter.times.find("draw/" + SizeName(size) + "/" + c.name);
            if (draw != reporter.times.end())
                std::printf("  %-10s %-12s %6.2f x fill\n", SizeName(size).c_str(), c.name,
                            draw->second / fill->second);
        }
    }
    benchmark::Shutdown();
    return 0;
}
