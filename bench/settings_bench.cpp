// Load and save of settings.dat: a normal file, and the 100 MB hostile ones.
#include "settings/settings_codec.h"
#include "settings/settings_file.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A scratch directory under $TMPDIR (or /tmp): its file system decides what a
// save's fsync costs.
class ScratchDir {
public:
    ScratchDir()
    {
        const char* base = std::getenv("TMPDIR");
        std::string name = std::string(base ? base : "/tmp") + "/quelvarin-bench-XXXXXX";
        // mkdtemp fills in the trailing XXXXXX inside the buffer itself, so afterwards `name`
        // holds the created directory's path; a failure throws, so no benchmark runs without the
        // directory.
        if (!::mkdtemp(name.data())) throw std::runtime_error("mkdtemp failed");
        path_ = name;
    }
    ~ScratchDir()
    {
        std::error_code error;
        // The error_code overload keeps the destructor from throwing when removal fails.
        fs::remove_all(path_, error);
    }
    fs::path file() const { return path_ / settings::kSettingsFileName; }

private:
    fs::path path_;
};

void BM_DecodeNormalFile(benchmark::State& state)
{
    // Encoded once, outside the loop, so only DecodeSettings is timed; the two DoNotOptimize calls
    // keep its result and the filled settings from being discarded.
    const auto bytes = settings::EncodeSettings(render::DisplaySettings{});
    for (auto _ : state) {
        render::DisplaySettings s;
        benchmark::DoNotOptimize(settings::DecodeSettings(bytes, s));
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_DecodeNormalFile);

void BM_LoadNormalFile(benchmark::State& state)
{
    ScratchDir dir;
    render::DisplaySettings initial;
    // The file is written once before timing, and each iteration reads it into fresh default
    // settings.
    settings::SaveSettings(dir.file(), initial);
    for (auto _ : state) {
        render::DisplaySettings s;
        if (settings::LoadSettings(dir.file(), s).status != settings::LoadResult::Status::Loaded)
            state.SkipWithError("not loaded");
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_LoadNormalFile)->Unit(benchmark::kMicrosecond);

void BM_SaveNormalFile(benchmark::State& state)
{
    ScratchDir dir;
    render::DisplaySettings s;
    for (auto _ : state) {
        // Every iteration writes the same settings to the same path again.
        if (settings::SaveSettings(dir.file(), s).status != settings::SaveResult::Status::Saved)
            state.SkipWithError("not saved");
    }
}
BENCHMARK(BM_SaveNormalFile)->Unit(benchmark::kMicrosecond);

void BM_LoadHundredMegabytes(benchmark::State& state)
{
    ScratchDir dir;
    // 100 << 20 is 104,857,600 bytes, written as 1 MiB blocks of 131,072 eight-byte words: exactly
    // 100 of them.
    const std::size_t size = 100u << 20;
    {
        std::ofstream out(dir.file(), std::ios::binary);
        // A fixed seed gives the same file on every run.
        std::mt19937_64 random(20240611);
        std::vector<std::uint64_t> block(1 << 17);
        for (std::size_t written = 0; written < size; written += block.size() * 8) {
            for (auto& word : block) word = random();
            out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
        }
        // state.range(0) == 1: the first caption announces 256 M characters.
        if (state.range(0) == 1) {
            out.seekp(0);
            out.write("\x0B\x00\x00\x00\xFF\xFF\xFF\x00\x00\x00\x10", 11);
        }
    }
    // The stream closed at the end of the block above, so the file is whole before the first load;
    // the load's status is kept from being optimized away but is not checked.
    for (auto _ : state) {
        render::DisplaySettings s;
        benchmark::DoNotOptimize(settings::LoadSettings(dir.file(), s));
    }
}
BENCHMARK(BM_LoadHundredMegabytes)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
