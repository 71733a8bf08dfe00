// settings.dat on disk: the bytes a save leaves, what a load takes in, and
// what hostile files and failing saves do.
#include "settings/settings_file.h"

#include "failing_reads.h"
#include "no_unnamed_files.h"
#include "open_files.h"
#include "settings_bytes.h"
#include "unprivileged.h"

#include "settings/settings_codec.h"

#include "files/descriptor.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <acl/libacl.h>
#include <sys/acl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <stdexcept>
#include <ostream>
#include <string>
#include <vector>

namespace settings {
namespace {

namespace fs = std::filesystem;
using settings_test::Bytes;
using settings_test::Concat;
using settings_test::kFirstRunFile;
using settings_test::kHelloWorldFile;
using namespace std::literals;
using Status = LoadResult::Status;

// rwxr-xr-x: a folder that others may enter but not change.
constexpr fs::perms kRootsOwnFolder = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec;

class TempDir {
public:
    // `under`: the folder to make it in.
    explicit TempDir(const char* under = "/tmp")
    {
        std::string name = std::string(under) + "/quelvarin-settings-XXXXXX";
        if (!::mkdtemp(name.data())) throw std::runtime_error("mkdtemp failed");
        path_ = name;
    }
    ~TempDir()
    {
        ::chmod(path_.c_str(), 0755);
        std::error_code error;
        fs::remove_all(path_, error);
    }
    const fs::path& path() const { return path_; }
    fs::path file() const { return path_ / kSettingsFileName; }

private:
    fs::path path_;
};

Bytes ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> Listing(const fs::path& directory)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Bytes this process has read through read() so far.
std::uint64_t BytesRead()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return 0;
}

TEST(SettingsSave, FirstRunClosedWithoutChangeWrites62Bytes)
{
    TempDir dir;
    render::DisplaySettings settings;
    EXPECT_EQ(SaveSettings(dir.file(), settings).status, SaveResult::Status::Saved);
    EXPECT_EQ(kFirstRunFile.size(), 62u);
    EXPECT_EQ(ReadFile(dir.file()), kFirstRunFile);
    EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"settings.dat"});
}

TEST(SettingsSave, PatternCaptionsAndFlagsAsChosen)
{
    TempDir dir;
    render::DisplaySettings settings;
    settings.pattern = render::PATTERN_BARS100;
    settings.topCaption = "Hello";
    settings.bottomCaption = "World";
    settings.ToggleText();
    settings.ToggleThickLinesByKey();
    ASSERT_EQ(SaveSettings(dir.file(), settings).status, SaveResult::Status::Saved);
    EXPECT_EQ(ReadFile(dir.file()), kHelloWorldFile);

    render::DisplaySettings loaded;
    EXPECT_EQ(LoadSettings(dir.file(), loaded).status, Status::Loaded);
    EXPECT_EQ(loaded.pattern, 11);
    EXPECT_EQ(loaded.topCaption, "Hello");
    EXPECT_EQ(loaded.bottomCaption, "World");
    EXPECT_EQ(loaded.defaultTopCaption, "Quelvarin");
    EXPECT_EQ(loaded.defaultBottomCaption, "\xA9Vorandelkisto");
    EXPECT_EQ(loaded.showText, 0);
    EXPECT_EQ(loaded.thickLines, 1);
}

TEST(SettingsFile, LoadThenSaveRewritesTheSameBytes)
{
    for (const Bytes& file : {kFirstRunFile, kHelloWorldFile}) {
        TempDir dir;
        WriteFile(dir.file(), file);
        render::DisplaySettings settings;
        ASSERT_EQ(LoadSettings(dir.file(), settings).status, Status::Loaded);
        ASSERT_EQ(SaveSettings(dir.file(), settings).status, SaveResult::Status::Saved);
        EXPECT_EQ(ReadFile(dir.file()), file);
    }
}

TEST(SettingsFile, PlainNameIsInTheCurrentDirectory)
{
    TempDir dir;
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    render::DisplaySettings settings;
    const SaveResult saved = SaveSettings(kSettingsFileName, settings);
    render::DisplaySettings loaded;
    const LoadResult load = LoadSettings(kSettingsFileName, loaded);
    fs::current_path(before);

    EXPECT_EQ(saved.status, SaveResult::Status::Saved) << saved.reason;
    EXPECT_EQ(load.status, Status::Loaded);
    EXPECT_EQ(ReadFile(dir.file()), kFirstRunFile);
}

TEST(SettingsFile, SixteenBitCaptionLoadsAsWindows1252AndSavesAsBytes)
{
    TempDir dir;
    // "Café €中": é and € have Windows-1252 bytes, 中 has none.
    WriteFile(dir.file(), Concat({"\x03\x00\x00\x00"sv,
                                  "\xFF\xFE\xFF\x07"sv, "C\x00"sv, "a\x00"sv, "f\x00"sv, "\xE9\x00"sv, " \x00"sv,
                                  "\xAC\x20"sv, "\x2D\x4E"sv,
                                  "\x05" "World"sv, "\x09" "Quelvarin"sv, "\x0E\xA9Vorandelkisto"sv,
                                  "\x01\x00\x00\x00"sv, "\x00\x00\x00\x00"sv}));
    render::DisplaySettings settings;
    ASSERT_EQ(LoadSettings(dir.file(), settings).status, Status::Loaded);
    EXPECT_EQ(settings.topCaption, "Caf\xE9 \x80?");

    ASSERT_EQ(SaveSettings(dir.file(), settings).status, SaveResult::Status::Saved);
    EXPECT_EQ(ReadFile(dir.file()),
              Concat({"\x03\x00\x00\x00"sv, "\x07" "Caf\xE9 \x80?"sv, "\x05" "World"sv, "\x09" "Quelvarin"sv,
                      "\x0E\xA9Vorandelkisto"sv, "\x01\x00\x00\x00"sv, "\x00\x00\x00\x00"sv}));
}

TEST(SettingsFile, BytesAfterTheLastFieldAreIgnoredAndGoneAfterSave)
{
    TempDir dir;
    Bytes file = kHelloWorldFile;
    const Bytes extra = Concat({"trailing\xFF\xFF\x00\x01"sv});
    file.insert(file.end(), extra.begin(), extra.end());
    WriteFile(dir.file(), file);

    render::DisplaySettings settings;
    ASSERT_EQ(LoadSettings(dir.file(), settings).status, Status::Loaded);
    EXPECT_EQ(settings.pattern, 11);
    EXPECT_EQ(settings.thickLines, 1);
    ASSERT_EQ(SaveSettings(dir.file(), settings).status, SaveResult::Status::Saved);
    EXPECT_EQ(ReadFile(dir.file()), kHelloWorldFile);
}

TEST(SettingsFile, CaptionLongerThanTheFirstReadLoadsInFull)
{
    TempDir dir;
    const std::string caption(1'000'000, 'W');
    WriteFile(dir.file(), Concat({"\x01\x00\x00\x00"sv, "\xFF\xFF\xFF\x40\x42\x0F\x00"sv, caption,
                                  "\x00\x00\x00"sv, "\x01\x00\x00\x00"sv, "\x01\x00\x00\x00"sv}));
    render::DisplaySettings settings;
    const std::uint64_t before = BytesRead();
    ASSERT_EQ(LoadSettings(dir.file(), settings).status, Status::Loaded);
    EXPECT_LE(BytesRead() - before, fs::file_size(dir.file()) + 1024);
    EXPECT_EQ(settings.topCaption, caption);
    EXPECT_EQ(settings.bottomCaption, "");
    EXPECT_EQ(settings.thickLines, 1);
}

struct FlagCase {
    const char* name;
    std::string_view pattern, textFlag, thickFlag;  // as stored in the file
    std::int32_t loadedPattern, loadedShowText, loadedThickLines;
    std::string_view savedTextFlag, savedThickFlag;
};

void PrintTo(const FlagCase& c, std::ostream* os)
{
    *os << c.name;
}

class StoredValues : public testing::TestWithParam<FlagCase> {};

// Codes and flags that no command produces: the code is kept, only a stored
// 1 switches a flag on, and the next save writes 0 or 1.
TEST_P(StoredValues, LoadAsTheyStandAndSaveAsZeroOrOne)
{
    const FlagCase& c = GetParam();
    const std::string_view captions = "\x05Hello\x05World\x03Top\x06" "Bottom"sv;
    TempDir dir;
    WriteFile(dir.file(), Concat({c.pattern, captions, c.textFlag, c.thickFlag}));

    render::DisplaySettings settings;
    ASSERT_EQ(LoadSettings(dir.file(), settings).status, Status::Loaded);
    EXPECT_EQ(settings.pattern, c.loadedPattern);
    EXPECT_EQ(settings.showText, c.loadedShowText);
    EXPECT_EQ(settings.thickLines, c.loadedThickLines);

    ASSERT_EQ(SaveSettings(dir.file(), settings).status, SaveResult::Status::Saved);
    EXPECT_EQ(ReadFile(dir.file()), Concat({c.pattern, captions, c.savedTextFlag, c.savedThickFlag}));
}

INSTANTIATE_TEST_SUITE_P(
    Values, StoredValues,
    testing::Values(
        FlagCase{"TextFlag2", "\x01\x00\x00\x00"sv, "\x02\x00\x00\x00"sv, "\x00\x00\x00\x00"sv, 1, 0, 0,
                 "\x00\x00\x00\x00"sv, "\x00\x00\x00\x00"sv},
        FlagCase{"ThickFlagMinus1", "\x01\x00\x00\x00"sv, "\x01\x00\x00\x00"sv, "\xFF\xFF\xFF\xFF"sv, 1, 1, 0,
                 "\x01\x00\x00\x00"sv, "\x00\x00\x00\x00"sv},
        FlagCase{"TextFlagMinus1ThickFlag2", "\x01\x00\x00\x00"sv, "\xFF\xFF\xFF\xFF"sv, "\x02\x00\x00\x00"sv, 1, 0,
                 0, "\x00\x00\x00\x00"sv, "\x00\x00\x00\x00"sv},
        FlagCase{"Pattern8", "\x08\x00\x00\x00"sv, "\x01\x00\x00\x00"sv, "\x01\x00\x00\x00"sv, 8, 1, 1,
                 "\x01\x00\x00\x00"sv, "\x01\x00\x00\x00"sv},
        FlagCase{"Pattern0", "\x00\x00\x00\x00"sv, "\x01\x00\x00\x00"sv, "\x00\x00\x00\x00"sv, 0, 1, 0,
                 "\x01\x00\x00\x00"sv, "\x00\x00\x00\x00"sv},
        FlagCase{"Pattern12", "\x0C\x00\x00\x00"sv, "\x00\x00\x00\x00"sv, "\x01\x00\x00\x00"sv, 12, 0, 1,
                 "\x00\x00\x00\x00"sv, "\x01\x00\x00\x00"sv},
        FlagCase{"PatternMinimum", "\x00\x00\x00\x80"sv, "\x01\x00\x00\x00"sv, "\x00\x00\x00\x00"sv, INT32_MIN, 1,
                 0, "\x01\x00\x00\x00"sv, "\x00\x00\x00\x00"sv}),
    [](const testing::TestParamInfo<FlagCase>& info) { return info.param.name; });

// Pattern 11, Hello, World, Top, Bottom, text flag 2, thick-lines flag 1: every
// field differs from its initial value, so a test can tell which were read.
const Bytes kDistinctFile = Concat({"\x0B\x00\x00\x00"sv, "\x05" "Hello"sv, "\x05" "World"sv, "\x03" "Top"sv,
                                    "\x06" "Bottom"sv, "\x02\x00\x00\x00"sv, "\x01\x00\x00\x00"sv});

Bytes DistinctFileCutTo(std::size_t size)
{
    return Bytes(kDistinctFile.begin(), kDistinctFile.begin() + static_cast<std::ptrdiff_t>(size));
}

// The first `fieldsRead` fields hold kDistinctFile's values, the others their
// initial ones; the flags themselves are applied only from a whole file.
void ExpectFieldsRead(const render::DisplaySettings& s, int fieldsRead)
{
    const render::DisplaySettings initial;
    EXPECT_EQ(s.pattern, fieldsRead > 0 ? 11 : initial.pattern);
    EXPECT_EQ(s.topCaption, fieldsRead > 1 ? "Hello" : initial.topCaption);
    EXPECT_EQ(s.bottomCaption, fieldsRead > 2 ? "World" : initial.bottomCaption);
    EXPECT_EQ(s.defaultTopCaption, fieldsRead > 3 ? "Top" : initial.defaultTopCaption);
    EXPECT_EQ(s.defaultBottomCaption, fieldsRead > 4 ? "Bottom" : initial.defaultBottomCaption);
    EXPECT_EQ(s.storedShowText, fieldsRead > 5 ? 2 : initial.storedShowText);
    EXPECT_EQ(s.storedThickLines, fieldsRead > 6 ? 1 : initial.storedThickLines);
    EXPECT_EQ(s.showText, fieldsRead == 7 ? 0 : initial.showText);
    EXPECT_EQ(s.thickLines, fieldsRead == 7 ? 1 : initial.thickLines);
    EXPECT_EQ(s.redMask, 255);
}

void MakeSparseFile(const fs::path& file, const Bytes& head, off_t size)
{
    WriteFile(file, head);
    if (::truncate(file.c_str(), size) != 0) throw std::runtime_error("truncate failed");
}

void MakeRandomFile(const fs::path& file, std::size_t size)
{
    std::mt19937_64 random(20240611);
    std::ofstream out(file, std::ios::binary);
    std::vector<std::uint64_t> block(1 << 17);
    for (std::size_t written = 0; written < size; written += block.size() * 8) {
        for (auto& word : block) word = random();
        out.write(reinterpret_cast<const char*>(block.data()),
                  static_cast<std::streamsize>(std::min(block.size() * 8, size - written)));
    }
}

struct HostileCase {
    const char* name;
    std::function<void(const fs::path& file)> make;
    std::optional<Status> status;  // nothing: loaded or damaged, whichever the bytes make it
    std::string message;           // after the file's path: ": <field>: ..." or " is too large ..."
    int fieldsRead;                // -1: not checked
    std::uint64_t maxBytesRead;
};

void PrintTo(const HostileCase& c, std::ostream* os)
{
    *os << c.name;
}

class HostileFile : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileFile, LoadsOrReportsAndTheProgramGoesOn)
{
    const HostileCase& c = GetParam();
    TempDir dir;
    c.make(dir.file());

    render::DisplaySettings settings;
    const std::uint64_t before = BytesRead();
    const LoadResult result = LoadSettings(dir.file(), settings);
    const std::uint64_t read = BytesRead() - before;

    if (c.status) {
        EXPECT_EQ(result.status, *c.status);
    } else {
        EXPECT_NE(result.status, Status::FirstRun);
    }
    if (result.status == Status::Damaged || result.status == Status::Unreadable) {
        if (!c.message.empty()) {
            EXPECT_EQ(result.message, dir.file().string() + c.message);
        }
        EXPECT_EQ(result.message.find('\n'), std::string::npos);
    } else {
        EXPECT_EQ(result.message, "");
    }
    if (c.fieldsRead >= 0) ExpectFieldsRead(settings, c.fieldsRead);
    EXPECT_LE(read, c.maxBytesRead);

    // The program goes on, and closing it writes a sound file.
    EXPECT_EQ(SaveSettings(dir.path() / "after.dat", settings).status, SaveResult::Status::Saved);
    render::DisplaySettings reloaded;
    EXPECT_EQ(LoadSettings(dir.path() / "after.dat", reloaded).status, Status::Loaded);
}

constexpr std::uint64_t kSmallRead = 4096 + 1024;  // the first read, and the test's own reading of /proc

auto Cut(std::size_t size)
{
    return [size](const fs::path& file) { WriteFile(file, DistinctFileCutTo(size)); };
}

INSTANTIATE_TEST_SUITE_P(
    Files, HostileFile,
    testing::Values(
        HostileCase{"Missing", [](const fs::path&) {}, Status::FirstRun, "", 0, kSmallRead},
        HostileCase{"Directory", [](const fs::path& f) { fs::create_directory(f); }, Status::FirstRun, "", 0,
                    kSmallRead},
        HostileCase{"Fifo", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0); }, Status::FirstRun,
                    "", 0, kSmallRead},
        HostileCase{"LinkToDevZero", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); },
                    Status::FirstRun, "", 0, kSmallRead},
        HostileCase{"Empty", Cut(0), Status::Damaged,
                    ": pattern code: the file ends before the 4-byte integer is complete", 0, kSmallRead},
        HostileCase{"ThreeBytes", Cut(3), Status::Damaged,
                    ": pattern code: the file ends before the 4-byte integer is complete", 0, kSmallRead},
        HostileCase{"CutInTopCaption", Cut(7), Status::Damaged,
                    ": top caption: the length prefix announces 5 characters, more than the file holds", 1, kSmallRead},
        HostileCase{"CutBeforeBottomCaption", Cut(10), Status::Damaged,
                    ": bottom caption: the file ends before the length prefix is complete", 2, kSmallRead},
        HostileCase{"CutInBottomCaption", Cut(13), Status::Damaged,
                    ": bottom caption: the length prefix announces 5 characters, more than the file holds", 2,
                    kSmallRead},
        HostileCase{"CutInDefaultTopCaption", Cut(18), Status::Damaged,
                    ": default top caption: the length prefix announces 3 characters, more than the file holds", 3,
                    kSmallRead},
        HostileCase{"CutInDefaultBottomCaption", Cut(24), Status::Damaged,
                    ": default bottom caption: the length prefix announces 6 characters, more than the file holds", 4,
                    kSmallRead},
        HostileCase{"CutInTextFlag", Cut(29), Status::Damaged,
                    ": text flag: the file ends before the 4-byte integer is complete", 5, kSmallRead},
        HostileCase{"CutInThickLinesFlag", Cut(34), Status::Damaged,
                    ": thick-lines flag: the file ends before the 4-byte integer is complete", 6, kSmallRead},
        HostileCase{"Whole", Cut(35), Status::Loaded, "", 7, kSmallRead},
        HostileCase{"LengthFFFFFFFFWith10BytesBehind",
                    [](const fs::path& f) {
                        WriteFile(f, Concat({"\x0B\x00\x00\x00\xFF\xFF\xFF\xFF\xFF\xFF\xFF" "0123456789"sv}));
                    },
                    Status::Damaged,
                    ": top caption: the length prefix announces 4294967295 characters, more than the file holds", 1,
                    kSmallRead},
        HostileCase{"SixteenBitCaptionWithOddByteCount",
                    [](const fs::path& f) { WriteFile(f, Concat({"\x0B\x00\x00\x00\xFF\xFE\xFF\x03" "abcde"sv})); },
                    Status::Damaged,
                    ": top caption: the length prefix announces 3 16-bit characters (6 bytes), more than the file holds",
                    1, kSmallRead},
        // A file of the largest size a settings file may have, whose first
        // caption announces more than it holds: told from the first read, the
        // rest never read.
        HostileCase{"AtTheBoundAnnouncingMore",
                    [](const fs::path& f) {
                        MakeSparseFile(f, Concat({"\x0B\x00\x00\x00\xFF\xFF\xFF\x00\x00\x00\x10"sv}),
                                       kMaxSettingsSize);
                    },
                    Status::Damaged,
                    ": top caption: the length prefix announces 268435456 characters, more than the file holds",
                    1, kSmallRead},
        HostileCase{"AtTheBoundWithZerosBehind",
                    [](const fs::path& f) { MakeSparseFile(f, DistinctFileCutTo(35), kMaxSettingsSize); },
                    Status::Loaded, "", 7, kSmallRead},
        HostileCase{"MebibyteOfRandomBytes", [](const fs::path& f) { MakeRandomFile(f, kMaxSettingsSize); },
                    std::nullopt, "", -1, kMaxSettingsSize + 1024},
        // Beyond the bound nothing is read, whatever the bytes: a whole file
        // with one byte too many behind it, and a sparse gibibyte whose caption
        // announces as much and would fit.
        HostileCase{"OneByteBeyondTheBound",
                    [](const fs::path& f) { MakeSparseFile(f, DistinctFileCutTo(35), kMaxSettingsSize + 1); },
                    Status::Unreadable, " is too large for a settings file: 1048577 bytes, more than 1048576 (1 MiB)",
                    0, kSmallRead},
        HostileCase{"SparseGibibyteWhoseCaptionFits",
                    [](const fs::path& f) {
                        MakeSparseFile(f, Concat({"\x02\x00\x00\x00\xFF\xFF\xFF\x00\x00\x00\x40"sv}),
                                       11 + (off_t{1} << 30) + 100);
                    },
                    Status::Unreadable,
                    " is too large for a settings file: 1073741935 bytes, more than 1048576 (1 MiB)", 0,
                    kSmallRead}),
    [](const testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

// A planted sparse file that announces a caption of a gibibyte, or of 4 GiB,
// as large as the file: loading it takes no memory to speak of, and the file
// stays as it was. The load runs in a child, whose peak memory is its own;
// outside the sanitizers it may not even map 1 GiB.
TEST(SettingsFile, SparseFileAnnouncingGibibytesTakesNoMemory)
{
    struct Sparse {
        const char* name;
        std::string_view head;
        off_t size;
    };
    const Sparse files[] = {
        {"a 1 GiB caption", "\x02\x00\x00\x00\xFF\xFF\xFF\x00\x00\x00\x40"sv, 11 + (off_t{1} << 30) + 100},
        {"a 4 GiB caption", "\x02\x00\x00\x00\xFF\xFF\xFF\xFF\xFF\xFF\xFF"sv, 11 + (off_t{1} << 32)},
    };
    for (const Sparse& f : files) {
        TempDir dir;
        const Bytes head = Concat({f.head});
        MakeSparseFile(dir.file(), head, f.size);
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
            const rlimit limit{1u << 30, 1u << 30};
            ::setrlimit(RLIMIT_AS, &limit);
#endif
            render::DisplaySettings settings;
            const LoadResult result = LoadSettings(dir.file(), settings);
            rusage usage{};
            ::getrusage(RUSAGE_SELF, &usage);
            const long peak = usage.ru_maxrss;  // KiB
            if (::write(report[1], &peak, sizeof peak) != sizeof peak) ::_exit(3);
            ::_exit(result.status == Status::Unreadable && settings.pattern == render::DisplaySettings{}.pattern ? 0 : 1);
        }
        ::close(report[1]);
        long peak = -1;
        const bool reported = ::read(report[0], &peak, sizeof peak) == sizeof peak;
        ::close(report[0]);
        int wait = 0;
        ASSERT_EQ(::waitpid(child, &wait, 0), child);
        EXPECT_TRUE(WIFEXITED(wait) && WEXITSTATUS(wait) == 0)
            << f.name << ": not refused as too large (wait status " << wait << ")";
        EXPECT_TRUE(reported) << f.name;
        EXPECT_LT(peak, 100 * 1024) << f.name << ": peak memory " << peak << " KiB";
        EXPECT_EQ(fs::file_size(dir.file()), static_cast<std::uintmax_t>(f.size)) << f.name;
        Bytes start(head.size());
        std::ifstream in(dir.file(), std::ios::binary);
        in.read(reinterpret_cast<char*>(start.data()), static_cast<std::streamsize>(start.size()));
        EXPECT_EQ(start, head) << f.name;
    }
}

// A settings file that is there but cannot be read is no first run: it may
// hold the user's settings. Nothing of it is taken, the load says why, and
// the file keeps its bytes. Each case loads in a child: one that has given
// up root (root reads any file), or one whose reads fail as on a failing
// disk.
struct UnreadableCase {
    const char* name;
    fs::perms mode;   // of settings.dat, which belongs to the child's user
    bool failingDisk;  // read() fails with EIO; else the child gives up root
    const char* why;
};

void PrintTo(const UnreadableCase& c, std::ostream* os)
{
    *os << c.name;
}

class UnreadableFile : public testing::TestWithParam<UnreadableCase> {};

TEST_P(UnreadableFile, IsKeptAndNothingOfItIsTaken)
{
    const UnreadableCase& c = GetParam();
    TempDir dir;
    fs::permissions(dir.path(), kRootsOwnFolder);
    WriteFile(dir.file(), kHelloWorldFile);
    const test_support::User user = c.failingDisk ? test_support::User{::geteuid(), ::getegid()}
                                                  : test_support::UnprivilegedUser();
    ASSERT_EQ(::chown(dir.file().c_str(), user.uid, user.gid), 0) << std::strerror(errno);
    fs::permissions(dir.file(), c.mode);
    const std::string expected = dir.file().string() + " cannot be read: " + c.why;

    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    auto load = [&] {
        render::DisplaySettings settings;
        const LoadResult result = LoadSettings(dir.file(), settings);
        const render::DisplaySettings initial;
        const bool untouched = settings.pattern == initial.pattern && settings.topCaption == initial.topCaption &&
                               settings.bottomCaption == initial.bottomCaption &&
                               settings.showText == initial.showText && settings.thickLines == initial.thickLines;
        const std::string message = result.message + "\n";
        if (::write(report[1], message.data(), message.size()) != static_cast<ssize_t>(message.size())) return 4;
        if (result.status != Status::Unreadable) return 1;
        return untouched ? 0 : 2;
    };
    int status = -1;
    if (c.failingDisk) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) ::_exit(test_support::FailReadsWithIoError() ? load() : 3);
        int wait = 0;
        ASSERT_EQ(::waitpid(child, &wait, 0), child);
        status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
    } else {
        status = test_support::RunUnprivileged(load);
    }
    ::close(report[1]);
    std::string message;
    char buffer[512];
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) message.append(buffer, std::size_t(n));
    ::close(report[0]);

    EXPECT_NE(status, test_support::kCannotDropRoot) << "the child could not give up root";
    EXPECT_NE(status, 3) << "the child could not make its reads fail";
    EXPECT_NE(status, 1) << "the load did not say that the file cannot be read";
    EXPECT_NE(status, 2) << "the unreadable file changed the settings";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(message, expected + "\n");
    fs::permissions(dir.file(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadFile(dir.file()), kHelloWorldFile);
    EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"settings.dat"});
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableFile,
    testing::Values(UnreadableCase{"WriteOnly", fs::perms::owner_write, false, "Permission denied"},
                    UnreadableCase{"NoPermissionAtAll", fs::perms::none, false, "Permission denied"},
                    UnreadableCase{"ReadFailsWithIoError", fs::perms::owner_read | fs::perms::owner_write, true,
                                   "Input/output error"}),
    [](const testing::TestParamInfo<UnreadableCase>& info) { return info.param.name; });

// After a save that could not be made, the old file is there byte for byte
// and nothing else is left in its directory.
void ExpectOldFileKept(const fs::path& directory, const SaveResult& result,
                       std::vector<std::string> listing = {"settings.dat"})
{
    EXPECT_EQ(result.status, SaveResult::Status::NotWritten);
    EXPECT_NE(result.reason, "");
    EXPECT_EQ(ReadFile(directory / kSettingsFileName), kHelloWorldFile);
    EXPECT_EQ(Listing(directory), listing);
}

TEST(SettingsSaveFails, ReadOnlyFileIsNotReplaced)
{
    TempDir dir;
    WriteFile(dir.file(), kHelloWorldFile);
    fs::permissions(dir.file(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    render::DisplaySettings settings;
    ExpectOldFileKept(dir.path(), SaveSettings(dir.file(), settings));
}

// As root the system would let the program write here; the program itself
// leaves a directory without any write bit alone.
TEST(SettingsSaveFails, ReadOnlyDirectoryGetsNothing)
{
    TempDir dir;
    WriteFile(dir.file(), kHelloWorldFile);
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    render::DisplaySettings settings;
    const SaveResult result = SaveSettings(dir.file(), settings);
    fs::permissions(dir.path(), fs::perms::owner_all);
    ExpectOldFileKept(dir.path(), result);
}

TEST(SettingsSaveFails, DirectoryNamedSettingsDatIsLeftAlone)
{
    TempDir dir;
    fs::create_directory(dir.file());
    WriteFile(dir.file() / "inside", kHelloWorldFile);
    render::DisplaySettings settings;
    const SaveResult result = SaveSettings(dir.file(), settings);
    EXPECT_EQ(result.status, SaveResult::Status::NotWritten);
    EXPECT_EQ(ReadFile(dir.file() / "inside"), kHelloWorldFile);
    EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"settings.dat"});
}

// A real full disk: a tmpfs of two pages, one holding the old file, the other
// taken by a filler file.
TEST(SettingsSaveFails, FullDiskKeepsTheOldFile)
{
    TempDir dir;
    const fs::path disk = dir.path() / "disk";
    fs::create_directory(disk);
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=8k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    struct Unmount {
        const fs::path& at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{disk};

    WriteFile(disk / kSettingsFileName, kHelloWorldFile);
    {
        const int fd = ::open((disk / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        const std::vector<char> block(4096, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
    }

    render::DisplaySettings settings;
    const SaveResult result = SaveSettings(disk / kSettingsFileName, settings);
    EXPECT_NE(result.reason.find(std::strerror(ENOSPC)), std::string::npos) << result.reason;
    ExpectOldFileKept(disk, result, {"filler", "settings.dat"});

    // With room again the same save goes through.
    fs::remove(disk / "filler");
    EXPECT_EQ(SaveSettings(disk / kSettingsFileName, settings).status, SaveResult::Status::Saved);
    EXPECT_EQ(ReadFile(disk / kSettingsFileName), kFirstRunFile);
}

// A write that fails part way, without needing to mount anything: the file
// size limit stops the new file after 16 bytes.
TEST(SettingsSaveFails, WriteCutShortKeepsTheOldFile)
{
    TempDir dir;
    WriteFile(dir.file(), kHelloWorldFile);

    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 16;
    const auto oldSignal = ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    render::DisplaySettings settings;
    const SaveResult result = SaveSettings(dir.file(), settings);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldSignal);

    EXPECT_NE(result.reason.find(std::strerror(EFBIG)), std::string::npos) << result.reason;
    ExpectOldFileKept(dir.path(), result);
}

// A file the program could not decode is kept beside before the first save
// over it, under the first free of settings.dat.damaged, .damaged.2 to
// .damaged.9, which the load names already; the new file takes the name
// settings.dat. Later saves keep nothing more. A file that another one
// replaced since the load is not the damaged one; with every name taken,
// nothing is saved over it.
struct DamagedCase {
    const char* name;
    int namesTaken;          // settings.dat.damaged and the numbered names after it that hold other files
    bool replacedMeanwhile;  // a sound file took settings.dat's place after the load
    const char* keptAs;      // "" for none
    SaveResult::Status saved;
};

void PrintTo(const DamagedCase& c, std::ostream* os)
{
    *os << c.name;
}

class DamagedFileSaved : public testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedFileSaved, IsKeptBesideFirst)
{
    const DamagedCase& c = GetParam();
    TempDir dir;
    const Bytes damaged = DistinctFileCutTo(13);
    WriteFile(dir.file(), damaged);
    std::vector<std::string> names{"settings.dat"};
    for (int i = 1; i <= c.namesTaken; ++i) {
        names.push_back(KeptName("settings.dat", i));
        WriteFile(dir.path() / names.back(), kHelloWorldFile);
    }

    render::DisplaySettings settings;
    const LoadResult loaded = LoadSettings(dir.file(), settings);
    ASSERT_EQ(loaded.status, Status::Damaged);
    ASSERT_TRUE(loaded.damaged.has_value());
    const std::string keptAs = *c.keptAs ? (dir.path() / c.keptAs).string() : "";
    EXPECT_EQ(loaded.damaged->keptAs, c.namesTaken < kKeptNames ? (dir.path() / KeptName("settings.dat", c.namesTaken + 1)).string() : "");
    if (c.replacedMeanwhile) {
        WriteFile(dir.path() / "new.dat", kHelloWorldFile);
        fs::rename(dir.path() / "new.dat", dir.file());
    }

    for (int save = 0; save < 2; ++save) {
        const SaveResult result = SaveSettings(dir.file(), settings, Folder::Any, &*loaded.damaged);
        EXPECT_EQ(result.status, c.saved) << result.reason;
        EXPECT_EQ(result.keptAs, save == 0 ? keptAs : "") << "save " << save;
    }
    if (*c.keptAs) {
        EXPECT_EQ(ReadFile(dir.path() / c.keptAs), damaged);
        names.push_back(c.keptAs);
    }
    for (int i = 1; i <= c.namesTaken; ++i) EXPECT_EQ(ReadFile(dir.path() / KeptName("settings.dat", i)), kHelloWorldFile);
    EXPECT_EQ(ReadFile(dir.file()), c.saved == SaveResult::Status::Saved ? EncodeSettings(settings) : damaged);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(Listing(dir.path()), names);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedFileSaved,
    testing::Values(DamagedCase{"KeptAsDamaged", 0, false, "settings.dat.damaged", SaveResult::Status::Saved},
                    DamagedCase{"NameTakenKeptAsDamaged2", 1, false, "settings.dat.damaged.2", SaveResult::Status::Saved},
                    DamagedCase{"EveryNameTaken", kKeptNames, false, "", SaveResult::Status::NotWritten},
                    DamagedCase{"ReplacedSinceTheLoad", 0, true, "", SaveResult::Status::Saved}),
    [](const testing::TestParamInfo<DamagedCase>& info) { return info.param.name; });

TEST(SettingsSave, ReplacementKeepsModeAndSymbolicLink)
{
    TempDir dir;
    fs::create_directory(dir.path() / "real");
    const fs::path real = dir.path() / "real" / kSettingsFileName;
    WriteFile(real, kHelloWorldFile);
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink("real/settings.dat", dir.file());

    render::DisplaySettings settings;
    ASSERT_EQ(SaveSettings(dir.file(), settings).status, SaveResult::Status::Saved);
    EXPECT_TRUE(fs::is_symlink(dir.file()));
    EXPECT_EQ(ReadFile(real), kFirstRunFile);
    EXPECT_EQ(fs::status(real).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(Listing(dir.path() / "real"), std::vector<std::string>{"settings.dat"});
}

// Gives `path` the access control list `text` (with ACL_TYPE_DEFAULT, the
// one a folder gives new files), in which "u:other:" and "g:other:" name the
// user the test plants as and that user's group; false where the file system
// keeps no such lists.
bool GiveAccessList(const fs::path& path, std::string text, acl_type_t type = ACL_TYPE_ACCESS)
{
    const test_support::User other = test_support::UnprivilegedUser();
    for (const auto& [from, to] : {std::pair{"u:other:"s, "u:" + std::to_string(other.uid) + ":"},
                                   std::pair{"g:other:"s, "g:" + std::to_string(other.gid) + ":"}})
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from))
            text.replace(at, from.size(), to);
    const acl_t list = ::acl_from_text(text.c_str());
    if (list == nullptr) throw std::runtime_error("not an access control list: " + text);
    const int result = ::acl_set_file(path.c_str(), type, list);
    const int error = errno;
    ::acl_free(list);
    if (result != 0 && error != ENOTSUP) throw std::runtime_error("acl_set_file " + path.string());
    return result == 0;
}

// The access control list of `path`, as getfacl shows it with numeric ids;
// empty where the file system keeps none.
std::string AccessListText(const fs::path& path)
{
    const acl_t list = ::acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
    if (list == nullptr) return {};
    char* text = ::acl_to_any_text(list, nullptr, ',', TEXT_NUMERIC_IDS);
    std::string shown = text != nullptr ? text : "";
    ::acl_free(text);
    ::acl_free(list);
    return shown;
}

struct AccessListCase {
    const char* name;
    const char* fileList;       // the old file's, as setfacl takes it; "other" names another user and group
    const char* folderDefault;  // what the folder gives new files, or null
};

void PrintTo(const AccessListCase& c, std::ostream* os)
{
    *os << c.name;
}

class AccessListKept : public testing::TestWithParam<AccessListCase> {};

// A save gives the new file the old one's access control list, and with it
// its permission bits: no one gains access through the save and no one
// loses it, whatever the folder gives new files.
TEST_P(AccessListKept, ByTheNewFile)
{
    const AccessListCase& c = GetParam();
    TempDir dir;
    WriteFile(dir.file(), kHelloWorldFile);
    if (!GiveAccessList(dir.file(), c.fileList)) GTEST_SKIP() << "the file system keeps no access control lists";
    if (c.folderDefault != nullptr) {
        ASSERT_TRUE(GiveAccessList(dir.path(), c.folderDefault, ACL_TYPE_DEFAULT));
    }
    const std::string before = AccessListText(dir.file());
    const fs::perms mode = fs::status(dir.file()).permissions();

    render::DisplaySettings settings;
    const SaveResult result = SaveSettings(dir.file(), settings);
    ASSERT_EQ(result.status, SaveResult::Status::Saved) << result.reason;
    EXPECT_EQ(ReadFile(dir.file()), kFirstRunFile);
    EXPECT_EQ(AccessListText(dir.file()), before);
    EXPECT_EQ(fs::status(dir.file()).permissions(), mode);
    EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"settings.dat"});
}

INSTANTIATE_TEST_SUITE_P(
    Lists, AccessListKept,
    testing::Values(
        // Shared with one other user, kept from the owning group.
        AccessListCase{"SharedWithAnotherUser", "u::rw-,u:other:rw-,g::---,m::rw-,o::---", nullptr},
        AccessListCase{"SharedWithAnotherGroupReadOnly", "u::rw-,g::r--,g:other:r--,m::r--,o::---", nullptr},
        // A plain 0600 file in a folder whose default list would let another
        // user in: the new file takes nothing from the folder.
        AccessListCase{"PlainFileInAFolderThatSharesNewFiles", "u::rw-,g::---,o::---",
                       "u::rwx,u:other:rwx,g::r-x,m::rwx,o::r-x"}),
    [](const testing::TestParamInfo<AccessListCase>& info) { return info.param.name; });

// A link that points nowhere yet gets its file made where it points, as
// opening it for writing would; the link stays.
TEST(SettingsSave, DanglingLinkGetsItsFileMadeWhereItPoints)
{
    TempDir dir;
    fs::create_directory(dir.path() / "real");
    fs::create_symlink("real/settings.dat", dir.file());
    render::DisplaySettings settings;
    const SaveResult result = SaveSettings(dir.file(), settings);
    EXPECT_EQ(result.status, SaveResult::Status::Saved) << result.reason;
    EXPECT_EQ(fs::read_symlink(dir.file()), "real/settings.dat");
    EXPECT_EQ(ReadFile(dir.path() / "real" / kSettingsFileName), kFirstRunFile);
    EXPECT_EQ(Listing(dir.path() / "real"), std::vector<std::string>{"settings.dat"});
}

// The group of a test's folder, for folders that their group may write to.
enum class FolderGroup {
    Root,                      // root's own group, which only root belongs to
    OfAnotherUser,             // the primary group of the user the test plants as
    WithoutMembers,            // a group no user belongs to
    ListingTheUserAndAnother,  // a shared group whose member list names the user and that user
    RootWithAnAlias,           // root's group, with a second entry of its id that lists that user
};

// Group entries added to the system's group database for as long as this
// lives, in a mount namespace of the test process's own: a copy of
// /etc/group with the lines added is mounted over it there.
class ExtraGroups {
public:
    ExtraGroups(const fs::path& copy, const std::string& lines)
    {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return;
        std::ifstream in("/etc/group", std::ios::binary);
        std::ofstream out(copy, std::ios::binary);
        out << in.rdbuf() << lines;
        out.close();
        mounted_ = out && ::mount(copy.c_str(), "/etc/group", nullptr, MS_BIND, nullptr) == 0;
    }
    ~ExtraGroups()
    {
        if (mounted_) ::umount2("/etc/group", MNT_DETACH);
    }
    ExtraGroups(const ExtraGroups&) = delete;
    ExtraGroups& operator=(const ExtraGroups&) = delete;
    bool mounted() const { return mounted_; }

private:
    bool mounted_ = false;
};

// A group id that no group has.
gid_t FreeGroupId()
{
    gid_t gid = 45000;
    while (::getgrgid(gid) != nullptr) ++gid;
    return gid;
}

std::string UserName(uid_t uid)
{
    const passwd* entry = ::getpwuid(uid);
    if (entry == nullptr) throw std::runtime_error("no name for user " + std::to_string(uid));
    return entry->pw_name;
}

// The group database lines that `which` needs.
std::optional<std::string> ExtraGroupLines(FolderGroup which)
{
    const std::string other = UserName(test_support::UnprivilegedUser().uid);
    if (which == FolderGroup::ListingTheUserAndAnother)
        return "quelvarin-shared:x:" + std::to_string(FreeGroupId()) + ":" + UserName(::geteuid()) + "," + other + "\n";
    if (which == FolderGroup::RootWithAnAlias) return "quelvarin-alias:x:0:" + other + "\n";
    return std::nullopt;
}

// A group that no user has as primary group and whose member list is empty.
std::optional<gid_t> GroupWithoutMembers()
{
    std::vector<gid_t> empty;
    ::setgrent();
    while (const group* entry = ::getgrent())
        if (entry->gr_mem == nullptr || entry->gr_mem[0] == nullptr) empty.push_back(entry->gr_gid);
    ::endgrent();
    ::setpwent();
    while (const passwd* user = ::getpwent()) std::erase(empty, user->pw_gid);
    ::endpwent();
    if (empty.empty()) return std::nullopt;
    return empty.front();
}

// Gives `folder` the group `which`; false when the system has no such group.
bool GiveGroup(const fs::path& folder, FolderGroup which)
{
    std::optional<gid_t> gid;
    switch (which) {
    case FolderGroup::Root: {
        const group* root = ::getgrgid(0);
        if (root == nullptr || (root->gr_mem != nullptr && root->gr_mem[0] != nullptr)) return false;
        gid = 0;
        break;
    }
    case FolderGroup::OfAnotherUser: gid = test_support::UnprivilegedUser().gid; break;
    case FolderGroup::WithoutMembers: gid = GroupWithoutMembers(); break;
    case FolderGroup::ListingTheUserAndAnother: {
        const group* shared = ::getgrnam("quelvarin-shared");
        if (shared != nullptr) gid = shared->gr_gid;
        break;
    }
    case FolderGroup::RootWithAnAlias: gid = 0; break;
    }
    return gid && ::chown(folder.c_str(), static_cast<uid_t>(-1), *gid) == 0;
}

void GiveToAnotherUser(const fs::path& path)
{
    const test_support::User other = test_support::UnprivilegedUser();
    if (::lchown(path.c_str(), other.uid, other.gid) != 0) throw std::runtime_error("lchown " + path.string());
}

struct PlantedLinkCase {
    const char* name;
    fs::perms folderMode;
    bool linkOfAnotherUser;
    bool followed;
    FolderGroup folderGroup = FolderGroup::Root;
    const char* accessList = nullptr;  // the folder's, as setfacl takes it; "other" names the other user and group
    bool folderOfAnotherUser = false;
};


void PrintTo(const PlantedLinkCase& c, std::ostream* os)
{
    *os << c.name;
}

class PlantedLink : public testing::TestWithParam<PlantedLinkCase> {};

// settings.dat in a folder, linking to a file elsewhere: whether the load and
// the save go through the link follows the kernel's protected_symlinks rule, however
// the system itself is set.
TEST_P(PlantedLink, IsFollowedOnlyWhenNoOtherUserCouldHavePlantedIt)
{
    const PlantedLinkCase& c = GetParam();
    if (::geteuid() != 0) GTEST_SKIP() << "making a link that belongs to another user needs root";
    TempDir dir;
    std::optional<ExtraGroups> groups;
    if (const auto lines = ExtraGroupLines(c.folderGroup)) {
        groups.emplace(dir.path() / "group", *lines);
        if (!groups->mounted()) GTEST_SKIP() << "cannot add to the group database in a mount namespace of our own";
    }
    const fs::path victim = dir.path() / "victim";
    WriteFile(victim, kHelloWorldFile);
    const fs::path folder = dir.path() / "folder";
    fs::create_directory(folder);
    fs::permissions(folder, c.folderMode);
    if (!GiveGroup(folder, c.folderGroup)) GTEST_SKIP() << "this system has no such group";
    if (c.accessList != nullptr && !GiveAccessList(folder, c.accessList))
        GTEST_SKIP() << "the file system keeps no access control lists";
    if (c.folderOfAnotherUser) GiveToAnotherUser(folder);
    fs::create_symlink(victim, folder / kSettingsFileName);
    if (c.linkOfAnotherUser) {
        const test_support::User other = test_support::UnprivilegedUser();
        ASSERT_EQ(::lchown((folder / kSettingsFileName).c_str(), other.uid, other.gid), 0) << std::strerror(errno);
    }

    const std::string refusal = (folder / kSettingsFileName).string() +
                                " is a symbolic link that another user made in a folder others may write to; it is "
                                "not followed";
    render::DisplaySettings settings;
    const LoadResult load = LoadSettings(folder / kSettingsFileName, settings);
    if (c.followed) {
        EXPECT_EQ(load.status, Status::Loaded);
        EXPECT_EQ(settings.pattern, 11);
    } else {
        EXPECT_EQ(load.status, Status::Refused);
        EXPECT_EQ(load.message, refusal);
        EXPECT_EQ(settings.pattern, render::DisplaySettings().pattern) << "nothing was read";
    }
    settings = render::DisplaySettings();
    const SaveResult result = SaveSettings(folder / kSettingsFileName, settings);
    EXPECT_EQ(fs::read_symlink(folder / kSettingsFileName), victim) << "the link stays";
    EXPECT_EQ(Listing(folder), std::vector<std::string>{"settings.dat"});
    if (c.followed) {
        EXPECT_EQ(result.status, SaveResult::Status::Saved) << result.reason;
        EXPECT_EQ(ReadFile(victim), kFirstRunFile);
    } else {
        EXPECT_EQ(result.status, SaveResult::Status::NotWritten);
        EXPECT_EQ(result.reason, refusal);
        EXPECT_EQ(ReadFile(victim), kHelloWorldFile) << "the file the link points to is untouched";
    }
}

constexpr fs::perms kShared = fs::perms::all;
constexpr fs::perms kSharedSticky = fs::perms::all | fs::perms::sticky_bit;
constexpr fs::perms kPrivate = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec;
constexpr fs::perms kGroupWritable = fs::perms::owner_all | fs::perms::group_all | fs::perms::others_read |
                                     fs::perms::others_exec;

INSTANTIATE_TEST_SUITE_P(
    Links, PlantedLink,
    testing::Values(PlantedLinkCase{"AnotherUsersInAStickySharedFolder", kSharedSticky, true, false},
                    PlantedLinkCase{"AnotherUsersInASharedFolder", kShared, true, false},
                    PlantedLinkCase{"OwnInAStickySharedFolder", kSharedSticky, false, true},
                    PlantedLinkCase{"AnotherUsersInAPrivateFolder", kPrivate, true, true},
                    // A folder that its group may write to is private only
                    // when the group is the user's own: no other member.
                    PlantedLinkCase{"AnotherUsersInAFolderOfAGroupWithAnotherUser", kGroupWritable, true, false,
                                    FolderGroup::OfAnotherUser},
                    PlantedLinkCase{"AnotherUsersInAFolderOfAGroupWithoutMembers", kGroupWritable, true, false,
                                    FolderGroup::WithoutMembers},
                    PlantedLinkCase{"AnotherUsersInAFolderOfTheUsersOwnGroup", kGroupWritable, true, true,
                                    FolderGroup::Root},
                    // The ordinary shared group: its member list names the
                    // user and another user.
                    PlantedLinkCase{"AnotherUsersInAFolderOfAGroupListingTheUserAndAnother", kGroupWritable, true,
                                    false, FolderGroup::ListingTheUserAndAnother},
                    // A second entry of the user's group id, listing another user.
                    PlantedLinkCase{"AnotherUsersInAFolderOfAGroupWithAnAlias", kGroupWritable, true, false,
                                    FolderGroup::RootWithAnAlias},
                    // The other user's own folder, which no one else may write to.
                    PlantedLinkCase{.name = "AnotherUsersInThatUsersOwnFolder", .folderMode = kPrivate,
                                    .linkOfAnotherUser = true, .followed = false, .folderOfAnotherUser = true},
                    // A folder shared through its access control list: with
                    // another user, or with another user's group, unless the
                    // mask takes write away; a named user who may only read,
                    // and write for the user's own group, let no one else in.
                    PlantedLinkCase{.name = "AnotherUsersInAFolderSharedWithThatUser", .folderMode = kPrivate,
                                    .linkOfAnotherUser = true, .followed = false,
                                    .accessList = "u::rwx,u:other:rwx,g::r-x,m::rwx,o::r-x"},
                    PlantedLinkCase{.name = "AnotherUsersInAFolderSharedWithThatUsersGroup", .folderMode = kPrivate,
                                    .linkOfAnotherUser = true, .followed = false,
                                    .accessList = "u::rwx,g::r-x,g:other:rwx,m::rwx,o::r-x"},
                    PlantedLinkCase{.name = "AnotherUsersInAFolderWhoseMaskTakesWriteAway", .folderMode = kPrivate,
                                    .linkOfAnotherUser = true, .followed = true,
                                    .accessList = "u::rwx,u:other:rwx,g::r-x,m::r-x,o::r-x"},
                    PlantedLinkCase{.name = "AnotherUsersInAFolderThatUserMayOnlyRead", .folderMode = kPrivate,
                                    .linkOfAnotherUser = true, .followed = true,
                                    .accessList = "u::rwx,u:other:r-x,g::rwx,m::rwx,o::r-x"}),
    [](const testing::TestParamInfo<PlantedLinkCase>& info) { return info.param.name; });

// The way to a settings folder of the user's own (--user-settings), laid
// out as another user could lay it: `shared` is a folder of root's with
// `sharedMode`, the settings file is `way` below the test's folder, and root's
// folder `victim` holds settings.dat and important.conf. Another user's
// names are made by root and given to that user. A refused way is neither
// read nor written, and the victim keeps its bytes and modes; an accepted
// one is read and written like any other.
struct WayCase {
    const char* name;
    fs::perms sharedMode;
    std::function<void(const fs::path& base)> lay;
    const char* way;
    const char* refused;  // the refusal, "@" standing for the test's folder; null when the way is used
};

void PrintTo(const WayCase& c, std::ostream* os)
{
    *os << c.name;
}

void AnotherUsersLink(const fs::path& target, const fs::path& link)
{
    fs::create_symlink(target, link);
    GiveToAnotherUser(link);
}

void AnotherUsersFolder(const fs::path& folder)
{
    fs::create_directory(folder);
    GiveToAnotherUser(folder);
}

class PlantedWay : public testing::TestWithParam<WayCase> {};

TEST_P(PlantedWay, IsNotUsedWhenAnotherUserCouldHaveLaidIt)
{
    const WayCase& c = GetParam();
    if (::geteuid() != 0) GTEST_SKIP() << "making links and folders that belong to another user needs root";
    TempDir dir;
    const fs::path victim = dir.path() / "victim";
    fs::create_directory(victim);
    WriteFile(victim / kSettingsFileName, kHelloWorldFile);
    WriteFile(victim / "important.conf", kDistinctFile);
    fs::permissions(victim / kSettingsFileName, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_directory(dir.path() / "shared");
    fs::permissions(dir.path() / "shared", c.sharedMode);
    c.lay(dir.path());
    const fs::path file = dir.path() / c.way;

    render::DisplaySettings settings;
    const LoadResult load = LoadSettings(file, settings, Folder::Own);
    if (c.refused == nullptr) {
        EXPECT_EQ(load.status, Status::Loaded) << load.message;
        EXPECT_EQ(settings.pattern, 11);
        settings.pattern = render::PATTERN_TESTCARD;
        const SaveResult save = SaveSettings(file, settings, Folder::Own);
        EXPECT_EQ(save.status, SaveResult::Status::Saved) << save.reason;
        EXPECT_EQ(ReadFile(victim / kSettingsFileName)[0], 1) << "the new pattern was saved";
        return;
    }
    std::string reason = c.refused;
    reason.replace(reason.find('@'), 1, dir.path().string());
    EXPECT_EQ(load.status, Status::Refused);
    EXPECT_EQ(load.message, reason);
    EXPECT_EQ(settings.pattern, render::DisplaySettings().pattern) << "nothing was read";
    const SaveResult save = SaveSettings(file, settings, Folder::Own);
    EXPECT_EQ(save.status, SaveResult::Status::NotWritten);
    EXPECT_EQ(save.reason, reason);
    EXPECT_EQ(ReadFile(victim / kSettingsFileName), kHelloWorldFile);
    EXPECT_EQ(ReadFile(victim / "important.conf"), kDistinctFile);
    EXPECT_EQ(fs::symlink_status(victim / kSettingsFileName).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(Listing(victim), (std::vector<std::string>{"important.conf", "settings.dat"}));
}

constexpr fs::perms kRootsOwn = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec;

INSTANTIATE_TEST_SUITE_P(
    Ways, PlantedWay,
    testing::Values(
        WayCase{"AnotherUsersFolderLinkInASharedFolder", fs::perms::all,
                [](const fs::path& base) { AnotherUsersLink(base / "victim", base / "shared/quelvarin"); },
                "shared/quelvarin/settings.dat",
                "@/shared/quelvarin is a symbolic link that another user made in a folder others may write to; it "
                "is not followed"},
        WayCase{"AnotherUsersFolderLinkInAStickySharedFolder", fs::perms::all | fs::perms::sticky_bit,
                [](const fs::path& base) { AnotherUsersLink(base / "victim", base / "shared/quelvarin"); },
                "shared/quelvarin/settings.dat",
                "@/shared/quelvarin is a symbolic link that another user made in a folder others may write to; it "
                "is not followed"},
        WayCase{"AnotherUsersFolderHoldingALink", fs::perms::all,
                [](const fs::path& base) {
                    AnotherUsersFolder(base / "shared/quelvarin");
                    AnotherUsersLink(base / "victim/important.conf", base / "shared/quelvarin/settings.dat");
                },
                "shared/quelvarin/settings.dat",
                "@/shared/quelvarin is a folder that another user made in a folder others may write to; it is not "
                "used"},
        WayCase{"AnotherUsersLinkFurtherUp", fs::perms::all | fs::perms::sticky_bit,
                [](const fs::path& base) {
                    fs::create_directory(base / "config");
                    fs::create_directory_symlink(base / "victim", base / "config/quelvarin");
                    AnotherUsersLink(base / "config", base / "shared/config");
                },
                "shared/config/quelvarin/settings.dat",
                "@/shared/config is a symbolic link that another user made in a folder others may write to; it is "
                "not followed"},
        WayCase{"AnotherUsersFolderFurtherUp", fs::perms::all,
                [](const fs::path& base) {
                    AnotherUsersFolder(base / "shared/config");
                    fs::create_directory_symlink(base / "victim", base / "shared/config/quelvarin");
                },
                "shared/config/quelvarin/settings.dat",
                "@/shared/config is a folder that another user made in a folder others may write to; it is not used"},
        WayCase{"LastFolderOthersMayWrite", kRootsOwn,
                [](const fs::path& base) {
                    fs::create_directory_symlink(base / "victim", base / "shared/quelvarin");
                    fs::permissions(base / "victim", fs::perms::all);
                },
                "shared/quelvarin/settings.dat",
                "the folder @/victim may be written by other users; it is not used"},
        WayCase{"LastFolderOfAnotherUser", kRootsOwn,
                [](const fs::path& base) {
                    AnotherUsersFolder(base / "shared/quelvarin");
                    fs::permissions(base / "shared/quelvarin", fs::perms::owner_all);
                    fs::create_symlink(base / "victim/settings.dat", base / "shared/quelvarin/settings.dat");
                },
                "shared/quelvarin/settings.dat",
                "the folder @/shared/quelvarin belongs to another user; it is not used"},
        // A quelvarin/ folder of root's that its group may write to, the
        // group holding another user, who planted settings.dat there.
        WayCase{"LastFolderOfAGroupWithAnotherUser", kRootsOwn,
                [](const fs::path& base) {
                    fs::create_directory(base / "shared/quelvarin");
                    fs::permissions(base / "shared/quelvarin", kGroupWritable);
                    if (!GiveGroup(base / "shared/quelvarin", FolderGroup::OfAnotherUser))
                        throw std::runtime_error("no group of another user");
                    AnotherUsersLink(base / "victim/settings.dat", base / "shared/quelvarin/settings.dat");
                },
                "shared/quelvarin/settings.dat",
                "the folder @/shared/quelvarin may be written by other users; it is not used"},
        // Used: the user's own link in a shared folder, another user's
        // link in a folder that only root may change, and a quelvarin/
        // folder that only the user's own group may write to, as a umask
        // of 002 makes it.
        WayCase{"LastFolderOfTheUsersOwnGroup", kRootsOwn,
                [](const fs::path& base) {
                    fs::create_directory(base / "shared/quelvarin");
                    fs::permissions(base / "shared/quelvarin", kGroupWritable);
                    if (!GiveGroup(base / "shared/quelvarin", FolderGroup::Root))
                        throw std::runtime_error("root's group has members");
                    fs::create_symlink(base / "victim/settings.dat", base / "shared/quelvarin/settings.dat");
                },
                "shared/quelvarin/settings.dat", nullptr},
        // A quelvarin/ folder of root's whose access control list lets
        // another user's group write, and that user's link in it.
        WayCase{"LastFolderSharedWithAGroupThroughItsList", kRootsOwn,
                [](const fs::path& base) {
                    fs::create_directory(base / "shared/quelvarin");
                    if (!GiveAccessList(base / "shared/quelvarin", "u::rwx,g::r-x,g:other:rwx,m::rwx,o::r-x"))
                        throw std::runtime_error("the file system keeps no access control lists");
                    AnotherUsersLink(base / "victim/settings.dat", base / "shared/quelvarin/settings.dat");
                },
                "shared/quelvarin/settings.dat",
                "the folder @/shared/quelvarin may be written by other users; it is not used"},
        WayCase{"OwnFolderLinkInASharedFolder", fs::perms::all,
                [](const fs::path& base) { fs::create_directory_symlink(base / "victim", base / "shared/quelvarin"); },
                "shared/quelvarin/settings.dat", nullptr},
        WayCase{"AnotherUsersFolderLinkInAPrivateFolder", kRootsOwn,
                [](const fs::path& base) { AnotherUsersLink(base / "victim", base / "shared/quelvarin"); },
                "shared/quelvarin/settings.dat", nullptr}),
    [](const testing::TestParamInfo<WayCase>& info) { return info.param.name; });

// Hidden names that a save killed at its last moment left behind, and names
// that only look like them: a save removes the first, regular files of the
// user's own with exactly the pattern of those names, and nothing else.
TEST(SettingsSave, RemovesTheHiddenNamesThatAKilledSaveLeft)
{
    TempDir dir;
    WriteFile(dir.file(), kHelloWorldFile);
    for (const char* name : {".quelvarin-a7j68k7s", ".quelvarin-00000000", ".quelvarin-a7j68k7", ".quelvarin-A7J68K7S",
                             ".quelvarin-a7j68k7s~", "quelvarin-a7j68k7s", ".quelvarin-a7j6-k7s"})
        WriteFile(dir.path() / name, kDistinctFile);
    WriteFile(dir.path() / "kept", kDistinctFile);
    fs::create_symlink("kept", dir.path() / ".quelvarin-link0000");
    fs::create_directory(dir.path() / ".quelvarin-folder00");
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        WriteFile(dir.path() / ".quelvarin-others00", kDistinctFile);
        GiveToAnotherUser(dir.path() / ".quelvarin-others00");
    }

    render::DisplaySettings settings;
    const SaveResult result = SaveSettings(dir.file(), settings);
    ASSERT_EQ(result.status, SaveResult::Status::Saved) << result.reason;
    EXPECT_EQ(ReadFile(dir.file()), kFirstRunFile);
    std::vector<std::string> left = {".quelvarin-A7J68K7S", ".quelvarin-a7j6-k7s", ".quelvarin-a7j68k7",
                                     ".quelvarin-a7j68k7s~", ".quelvarin-folder00", ".quelvarin-link0000",
                                     "kept", "quelvarin-a7j68k7s", "settings.dat"};
    if (asRoot) left.push_back(".quelvarin-others00");
    std::sort(left.begin(), left.end());
    EXPECT_EQ(Listing(dir.path()), left);
    EXPECT_EQ(ReadFile(dir.path() / "kept"), kDistinctFile) << "the link's file is untouched";
}

// A hidden name is left alone while another save in the folder may be
// using it: one holds the folder's lock, shared. The next save removes it.
TEST(SettingsSave, LeavesHiddenNamesWhileAnotherSaveIsUnderWay)
{
    TempDir dir;
    WriteFile(dir.file(), kHelloWorldFile);
    const fs::path hidden = dir.path() / ".quelvarin-b8k79l8t";
    WriteFile(hidden, kDistinctFile);
    {
        const files::Descriptor otherSave(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_EQ(::flock(otherSave.get(), LOCK_SH), 0) << std::strerror(errno);
        render::DisplaySettings settings;
        ASSERT_EQ(SaveSettings(dir.file(), settings).status, SaveResult::Status::Saved);
        EXPECT_EQ(ReadFile(hidden), kDistinctFile);
    }
    render::DisplaySettings settings;
    ASSERT_EQ(SaveSettings(dir.file(), settings).status, SaveResult::Status::Saved);
    EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"settings.dat"});
}

// The folders a save makes are the user's alone, whatever the umask gives;
// the file itself gets 0666 less the umask, as any file the user makes. A
// folder that was there keeps its mode.
TEST(SettingsSave, MissingFoldersAreMadeForTheUserAlone)
{
    TempDir dir;
    fs::permissions(dir.path(), kRootsOwn);
    const fs::path file = dir.path() / "config" / "quelvarin" / kSettingsFileName;
    render::DisplaySettings settings;
    const mode_t mask = ::umask(022);
    const SaveResult result = SaveSettings(file, settings, Folder::Own);
    ::umask(mask);
    ASSERT_EQ(result.status, SaveResult::Status::Saved) << result.reason;
    EXPECT_EQ(ReadFile(file), kFirstRunFile);
    EXPECT_EQ(fs::status(dir.path() / "config").permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(dir.path() / "config" / "quelvarin").permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write |
                                                  fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(fs::status(dir.path()).permissions(), kRootsOwn);
}

// A child saves over and over while a second thread of it waits with the
// signals open, and gets SIGINT, SIGTERM or SIGHUP at moments of chance.
// While the saving thread holds the signals back, the kernel gives them to
// the other thread; still the child ends by the signal and leaves
// settings.dat, old or new, and nothing else. On tmpfs no save waits for a
// disk, so most of the time goes to making and removing names.
class SignalDuringSave : public testing::TestWithParam<bool> {};

TEST_P(SignalDuringSave, InAnyThreadLeavesOnlySettingsDat)
{
    const bool unnamedFiles = GetParam();
    if (!fs::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm";
    TempDir dir("/dev/shm");
    constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
    std::mt19937 random(20261213);

    for (int round = 0; round < 150; ++round) {
        const int signal = kSignals[round % 3];
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (!unnamedFiles && !test_support::RefuseUnnamedFiles()) ::_exit(3);
            std::thread([] {
                for (;;) ::pause();
            }).detach();
            render::DisplaySettings settings;
            SaveSettings(dir.file(), settings);
            if (::write(ready[1], "r", 1) != 1) ::_exit(4);
            for (;;) SaveSettings(dir.file(), settings);
        }
        ::close(ready[1]);
        char byte = 0;
        const bool started = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
        ::kill(child, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(started) << "round " << round << ": the child ended before it saved";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "round " << round << ": status " << status;

        EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"settings.dat"}) << "round " << round;
        EXPECT_EQ(ReadFile(dir.file()), kFirstRunFile) << "round " << round;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            if (entry.path() != dir.file()) fs::remove(entry.path());
        if (HasFailure()) break;
    }
}

INSTANTIATE_TEST_SUITE_P(Threads, SignalDuringSave, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "UnnamedFiles" : "NamedTemporaryFiles";
                         });

// A program with a handler of its own for SIGINT, SIGTERM and SIGHUP that
// returns (the desktop program closes its window in order when one comes): a
// signal in the middle of a save neither spoils the save nor leaves a name
// behind. A child saves over and over and gets some 150 signals at moments
// of chance; every save must succeed.
volatile sig_atomic_t gSignalsSeen = 0;
extern "C" void CountSignal(int)
{
    gSignalsSeen = gSignalsSeen + 1;
}

class SignalToAHandlerThatReturns : public testing::TestWithParam<bool> {};

TEST_P(SignalToAHandlerThatReturns, LeavesEverySaveWhole)
{
    const bool unnamedFiles = GetParam();
    if (!fs::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm";
    TempDir dir("/dev/shm");
    int ready[2], stop[2], report[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe2(stop, O_NONBLOCK), 0);
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!unnamedFiles && !test_support::RefuseUnnamedFiles()) ::_exit(3);
        struct sigaction action {};
        action.sa_handler = CountSignal;
        sigemptyset(&action.sa_mask);
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
        render::DisplaySettings settings;
        if (::write(ready[1], "r", 1) != 1) ::_exit(4);
        char byte = 0;
        for (int saves = 0;; ++saves) {
            const SaveResult result = SaveSettings(dir.file(), settings);
            if (result.status != SaveResult::Status::Saved) {
                const std::string line = "save " + std::to_string(saves) + " after " +
                                         std::to_string(gSignalsSeen) + " signals: " + result.reason;
                if (::write(report[1], line.data(), line.size()) < 0) ::_exit(4);
                ::_exit(1);
            }
            if (::read(stop[0], &byte, 1) == 1) ::_exit(gSignalsSeen > 0 ? 0 : 2);
        }
    }
    ::close(ready[1]);
    ::close(report[1]);
    char byte = 0;
    const bool started = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    std::mt19937 random(20261213);
    constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
    for (int i = 0; i < 150 && ::kill(child, kSignals[i % 3]) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 400));
    EXPECT_EQ(::write(stop[1], "s", 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    std::string reason;
    char buffer[512];
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) reason.append(buffer, std::size_t(n));
    for (int fd : {report[0], stop[0], stop[1]}) ::close(fd);

    ASSERT_TRUE(started);
    EXPECT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << reason;
    EXPECT_EQ(reason, "");
    EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"settings.dat"});
    EXPECT_EQ(ReadFile(dir.file()), kFirstRunFile);
}

INSTANTIATE_TEST_SUITE_P(Threads, SignalToAHandlerThatReturns, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "UnnamedFiles" : "NamedTemporaryFiles";
                         });

// A child saves a 16 MB settings file over and over; it is killed with
// SIGKILL while it writes, and at moments of chance. Each time settings.dat
// is the old file or the new one, and nothing else is there.
TEST(SettingsSave, KilledWhileSavingLeavesOnlySettingsDat)
{
    TempDir dir;
    WriteFile(dir.file(), kHelloWorldFile);
    render::DisplaySettings big;
    big.topCaption.assign(16u << 20, 'K');
    render::DisplaySettings copy = big;
    copy.PrepareForSave();
    const Bytes bigFile = EncodeSettings(copy);
    std::mt19937 random(20261212);

    for (int kill = 0; kill < 12; ++kill) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (;;) SaveSettings(dir.file(), big);
        }
        if (kill % 2 == 0) {
            EXPECT_TRUE(test_support::WaitUntilWriting(child, dir.path(), std::chrono::seconds(60)))
                << "kill " << kill << ": the save never began";
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(random() % 200));
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));

        EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"settings.dat"}) << "kill " << kill;
        const Bytes now = ReadFile(dir.file());
        EXPECT_TRUE(now == kHelloWorldFile || now == bigFile)
            << "kill " << kill << ": settings.dat holds " << now.size() << " bytes of neither";
        for (const auto& entry : fs::directory_iterator(dir.path()))
            if (entry.path() != dir.file()) fs::remove(entry.path());
    }
}

}  // namespace
}  // namespace settings
