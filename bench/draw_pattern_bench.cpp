// Times DrawPattern for every pattern code, with thin and with thick lines, in
// the full-screen mapping from Full HD to 8K, beside one plain fill of a
// buffer of the same size, and prints each as a ratio to that fill; and the
// Saw on the largest image the program draws, 16384 x 16384; and the extras,
// drawn in device pixels, at 4K and 8K.
#include "gdi/device_context.h"
#include "render/canvas.h"
#include "render/display_settings.h"
#include "render/draw_pattern.h"
#include "render/extras.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

struct Size {
    int width, height;
};
constexpr Size kSizes[] = {{1920, 1080}, {3840, 2160}, {5120, 2880}, {7680, 4320}};
constexpr Size kLargest = {16384, 16384};

struct NamedCode {
    const char* name;
    int code;
};
constexpr NamedCode kCodes[] = {
    {"testcard", 1}, {"grid", 2}, {"bars75", 3}, {"bars75-red", 4}, {"grid-circle", 5},
    {"saw", 6}, {"sweep", 7}, {"none-8", 8}, {"steps", 9}, {"bars75-grey", 10}, {"bars100", 11},
};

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
constexpr Size kExtraSizes[] = {{3840, 2160}, {7680, 4320}};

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

void Draw(benchmark::State& state, Size size, int code, std::int32_t thickLines)
{
    gdi::Image image(size.width, size.height);
    gdi::DeviceContext dc(image.buffer(), {size.width, size.height, 0});
    render::MapCanvas(dc, size.width, size.height, render::CanvasFit::Stretch);
    const render::DisplaySettings s;
    for (auto _ : state) {
        render::DrawPattern(dc, code, s.redMask, s.greenMask, s.blueMask, s.showText, thickLines,
                            s.topCaption, s.bottomCaption);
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

// Keeps each benchmark's median time per iteration over its repetitions, to
// print the ratios at the end. The machine may be shared: the median of a few
// repetitions is steadier than one run, and the CPU time counts no other
// program's turns, as the wall-clock time does.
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

void PrintRatio(const RatioReporter& reporter, const std::string& fill, const std::string& draw,
                const char* size, const char* name, const char* lines)
{
    const auto f = reporter.times.find(fill);
    const auto d = reporter.times.find(draw);
    if (f == reporter.times.end() || d == reporter.times.end() || f->second.wall <= 0 ||
        f->second.cpu <= 0)
        return;
    std::printf("  %-11s %-12s %-5s %6.2f x fill (CPU time), %6.2f x (wall clock)\n", size, name,
                lines, d->second.cpu / f->second.cpu, d->second.wall / f->second.wall);
}

}  // namespace

int main(int argc, char** argv)
{
    for (Size size : kSizes) {
        Register("fill/" + SizeName(size), Fill, size);
        for (NamedCode c : kCodes) {
            Register("draw/" + SizeName(size) + "/" + c.name, Draw, size, c.code, 0);
            if (c.code != 8) Register("draw/" + SizeName(size) + "/" + c.name + "/thick", Draw, size, c.code, 1);
        }
    }
    Register("fill/" + SizeName(kLargest), Fill, kLargest);
    Register("draw/" + SizeName(kLargest) + "/saw", Draw, kLargest, 6, 0);
    for (Size size : kExtraSizes)
        for (NamedExtra e : kExtras) Register("extra/" + SizeName(size) + "/" + e.name, DrawExtra, size, e.extra);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nEach drawing as a multiple of one plain fill of the same buffer (medians):\n");
    for (Size size : kSizes) {
        const std::string fill = "fill/" + SizeName(size);
        for (NamedCode c : kCodes) {
            const std::string draw = "draw/" + SizeName(size) + "/" + c.name;
            PrintRatio(reporter, fill, draw, SizeName(size).c_str(), c.name, "thin");
            PrintRatio(reporter, fill, draw + "/thick", SizeName(size).c_str(), c.name, "thick");
        }
    }
    PrintRatio(reporter, "fill/" + SizeName(kLargest), "draw/" + SizeName(kLargest) + "/saw",
               SizeName(kLargest).c_str(), "saw", "thin");
    for (Size size : kExtraSizes)
        for (NamedExtra e : kExtras)
            PrintRatio(reporter, "fill/" + SizeName(size), "extra/" + SizeName(size) + "/" + e.name,
                       SizeName(size).c_str(), e.name, "");
    benchmark::Shutdown();
    return 0;
}
