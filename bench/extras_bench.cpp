// Times each extra at 4K and 8K beside one plain fill of a buffer of the same
// size and beside the colour bars, DrawPattern in the full-screen mapping, and
// prints each as a ratio to that fill.
#include "gdi/device_context.h"
#include "render/canvas.h"
#include "render/display_settings.h"
#include "render/draw_pattern.h"
#include "render/extras.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

struct Size {
    int width, height;
};
constexpr Size kSizes[] = {{3840, 2160}, {7680, 4320}};

struct NamedExtra {
    const char* name;
    render::Extra extra;
};
constexpr NamedExtra kExtras[] = {
    {"colours", render::Extra::Colours},
    {"checkerboard", render::Extra::Checkerboard},
    {"checkerboard-2", render::Extra::Checkerboard2},
    {"gamma", render::Extra::Gamma},
};
constexpr const char* kBars[] = {"bars75", "bars100"};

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

void DrawExtra(benchmark::State& state, Size size, render::Extra extra)
{
    gdi::Image image(size.width, size.height);
    int colour = 0;
    for (auto _ : state) {
        // The colours step on as a user's key would.
        render::DrawExtra(image.buffer(), {extra, colour++, {}});
        benchmark::DoNotOptimize(image.data());
        benchmark::ClobberMemory();
    }
}

void DrawBars(benchmark::State& state, Size size, std::int32_t code)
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

// Keeps each benchmark's median CPU and wall time per iteration over its
// repetitions, for the ratios printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                times[r.run_name.function_name] = {r.GetAdjustedRealTime(), r.GetAdjustedCPUTime()};
        ConsoleReporter::ReportRuns(runs);
    }
    struct Times {
        double wall, cpu;
    };
    std::map<std::string, Times> times;
};

void Register(const std::string& name, auto function, auto... arguments)
{
    benchmark::RegisterBenchmark(name.c_str(), function, arguments...)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
}

}  // namespace

int main(int argc, char** argv)
{
    for (Size size : kSizes) {
        Register("fill/" + SizeName(size), Fill, size);
        for (NamedExtra e : kExtras) Register("extra/" + SizeName(size) + "/" + e.name, DrawExtra, size, e.extra);
        Register("pattern/" + SizeName(size) + "/bars75", DrawBars, size, 3);
        Register("pattern/" + SizeName(size) + "/bars100", DrawBars, size, 11);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nEach drawing as a multiple of one plain fill of the same buffer (medians):\n");
    for (Size size : kSizes) {
        const auto fill = reporter.times.find("fill/" + SizeName(size));
        if (fill == reporter.times.end() || fill->second.cpu <= 0 || fill->second.wall <= 0) continue;
        std::vector<std::string> rows;
        for (NamedExtra e : kExtras) rows.push_back("extra/" + SizeName(size) + "/" + e.name);
        for (const char* bars : kBars) rows.push_back("pattern/" + SizeName(size) + "/" + bars);
        for (const std::string& row : rows) {
            const auto draw = reporter.times.find(row);
            if (draw == reporter.times.end()) continue;
            std::printf("  %-32s %6.2f x fill (CPU time), %6.2f x (wall clock)\n", row.c_str(),
                        draw->second.cpu / fill->second.cpu, draw->second.wall / fill->second.wall);
        }
    }
    benchmark::Shutdown();
    return 0;
}
