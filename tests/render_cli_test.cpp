// quelvarin-render tried as a new user would: good and bad command lines,
// what each name and option draws, and what the output does to the files it
// reaches.
#include "no_unnamed_files.h"
#include "open_files.h"
#include "unprivileged.h"

#include <png.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <signal.h>
#include <stddef.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The result of one run: how it ended, and the bytes it wrote to standard output and standard
// error, read back from the files Spawn sent them to.
struct Outcome {
    int status = -1;  // the exit status, or -1 when a signal ended the run
    std::string out;
    std::string err;
};

// Reads the whole file as bytes. A file that cannot be opened gives an empty string, since the
// stream then yields no characters. On a FIFO it blocks until a writer opens it, and it returns
// once the last writer closes.
std::string Slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces the file's contents with the bytes, creating it if needed; binary mode keeps every byte
// as given.
void Spit(const fs::path& p, const std::string& bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// fs::status follows symbolic links, so for a link this gives the permissions of its target.
fs::perms Mode(const fs::path& p)
{
    return fs::status(p).permissions();
}

using test_support::RefuseUnnamedFiles;

// Names only, sorted, so tests can compare a listing with a fixed vector. Subfolders are not
// entered, and a folder that does not exist throws.
std::vector<std::string> FilesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// How one run of the program is started.
struct Launch {
    // The arguments after the program's own name, which Spawn puts first.
    std::vector<std::string> args;
    bool unprivileged = false;    // as nobody when the test runs as root
    bool noUnnamedFiles = false;  // as on a file system without O_TMPFILE
    rlim_t addressSpace = 0;      // a memory limit, 0 for none
    // When set, this file is opened without O_TRUNC, so a device such as /dev/full is opened as it
    // stands.
    std::string standardOutput{}; // a file for standard output instead of Outcome::out
};

// Gives each test two fresh folders under the system temporary directory. It runs the program in a
// child process whose standard streams are redirected to files in io.
class RenderCli : public testing::Test {
protected:
    void SetUp() override
    {
        // A parameterised test's name holds a '/', which would make the
        // folder a subfolder of one nobody removes.
        std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(test.begin(), test.end(), '/', '-');
        // The process id keeps suites that run at the same time in separate folders; pid 4242 and
        // test Foo give quelvarin-cli-4242-Foo.
        const std::string name = std::string("quelvarin-cli-") + std::to_string(::getpid()) + "-" + test;
        dir = fs::temp_directory_path() / name;
        // A sibling of dir rather than a folder inside it, so Files() never lists the run's stdout
        // and stderr.
        io = fs::temp_directory_path() / (name + "-io");
        for (const fs::path& d : {dir, io}) {
            // Removes leftovers of an earlier run with the same name first, so each test starts
            // with empty folders.
            fs::remove_all(d);
            fs::create_directories(d);
            // Mode 0755 lets the unprivileged user enter and list both folders. That user can
            // write in dir only where a case hands the folder over with ChownAll.
            fs::permissions(d, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
        }
    }
    // Runs after failed expectations too, so the folders never outlive the test.
    void TearDown() override
    {
        fs::remove_all(dir);
        fs::remove_all(io);
    }

    // The program as the unprivileged user can run it: a copy in a folder
    // that anyone may enter, since the build tree may be closed to others.
    std::string UnprivilegedBinary()
    {
        // Copied once per test, since io is made afresh in SetUp; later unprivileged runs in the
        // same test reuse the copy.
        const fs::path copy = io / "quelvarin-render";
        if (!fs::exists(copy)) fs::copy_file(QUELVARIN_RENDER, copy);
        return copy.string();
    }

    // Forks and returns the child's pid without waiting. Paths, argv and the user are prepared
    // before the fork, so the child does little more than system calls before execv.
    pid_t Spawn(const Launch& launch)
    {
        // An unprivileged run needs the copy under io; any other run uses the path
        // QUELVARIN_RENDER directly.
        const std::string binary = launch.unprivileged ? UnprivilegedBinary() : QUELVARIN_RENDER;
        std::vector<std::string> args{binary};
        args.insert(args.end(), launch.args.begin(), launch.args.end());
        std::vector<char*> argv;
        // execv takes non-const char*, so argv points into args, and args must stay alive until
        // the exec.
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // Defaults to io/stdout, the file Wait reads back.
        const std::string out = launch.standardOutput.empty() ? (io / "stdout").string() : launch.standardOutput;
        const std::string err = (io / "stderr").string();
        // Looked up before the fork for every launch, though only an unprivileged run uses it.
        const test_support::User user = test_support::UnprivilegedUser();

        const pid_t child = ::fork();
        // The parent returns the pid at once; everything below runs in the child only.
        if (child != 0) return child;
        // The default io/stdout is truncated, so Wait reads only this run's output. A file named
        // by the launch is opened without O_TRUNC.
        const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | (launch.standardOutput.empty() ? O_TRUNC : 0), 0644);
        const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Exit status 124 marks a failure of the test's own setup in the child, apart from the
        // statuses 0, 1 and 2 the tests expect from the program.
        if (outFd < 0 || errFd < 0 || ::dup2(outFd, 1) < 0 || ::dup2(errFd, 2) < 0) ::_exit(124);
        ::umask(022);
        // Set before exec so it binds the program itself. The soft and hard limits are equal, so
        // the program cannot raise its own limit.
        if (launch.addressSpace != 0) {
            const rlimit limit{launch.addressSpace, launch.addressSpace};
            if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(124);
        }
        // If root cannot be dropped, the child exits with the support library's own status instead
        // of running the program as root.
        if (launch.unprivileged && !test_support::BecomeUser(user)) ::_exit(test_support::kCannotDropRoot);
        // Exit status 126 marks that unnamed temporary files could not be refused, a setup failure
        // rather than a result of the program.
        if (launch.noUnnamedFiles && !RefuseUnnamedFiles()) ::_exit(126);
        ::execv(argv[0], argv.data());
        // Reached only when execv fails; the message goes to the redirected standard error, so
        // Outcome::err explains the 127.
        const std::string why = std::string("the test could not start ") + argv[0] + ": " + std::strerror(errno) + "\n";
        // The result is ignored, since there is nowhere left to report a failed write.
        [[maybe_unused]] const ssize_t n = ::write(2, why.data(), why.size());
        ::_exit(127);
    }

    // Blocks until the child ends, retrying waitpid when a signal interrupts it, then reads both
    // streams back from io.
    Outcome Wait(pid_t child)
    {
        int raw = 0;
        while (::waitpid(child, &raw, 0) < 0 && errno == EINTR) {
        }
        Outcome r;
        // A run ended by a signal gives -1, which KilledWhileWriting expects; a normal exit gives
        // its status, 0 to 255.
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = Slurp(io / "stdout");
        r.err = Slurp(io / "stderr");
        return r;
    }

    // Runs to the end; a test that must act while the program runs calls Spawn and Wait itself.
    Outcome Start(const Launch& launch) { return Wait(Spawn(launch)); }
    // Launch{args} sets only the arguments. The run is then as the test's own user, with unnamed
    // files allowed and no memory limit.
    Outcome Start(const std::vector<std::string>& args) { return Start(Launch{args}); }

    // The files the run left in the directory.
    std::vector<std::string> Files() const { return FilesIn(dir); }

    fs::path dir;  // where the output goes
    fs::path io;   // the run's standard output and error, out of the way
};

// A decoded image as 8-bit RGB: three bytes per pixel, rows one after another with no padding.
struct Png {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    unsigned pixel(int x, int y) const
    {
        // The index is computed in size_t, so a 16384 x 16384 image cannot overflow int. There is
        // no bounds check, so callers must stay inside the image.
        const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
        // Packs the pixel as 0xRRGGBB: bytes 255, 255, 0 give 0xFFFF00, the form the tests'
        // expected colours use.
        return (p[0] << 16) | (p[1] << 8) | p[2];
    }
    // How many pixels of the box [x0, x1) × [y0, y1) are not black.
    int lit(int x0, int y0, int x1, int y1) const
    {
        // Counts pixels whose packed value is not zero; an empty box, where x1 <= x0 or y1 <= y0,
        // gives 0.
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += pixel(x, y) != 0;
        return n;
    }
};

// Decodes with libpng's simplified API and converts whatever the file holds to RGB. Returns false
// when the bytes are no PNG or decoding fails.
bool ReadPng(const std::string& bytes, Png& png)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
    // Set between begin and finish, so libpng converts to three bytes per pixel even from a grey
    // or palette PNG.
    image.format = PNG_FORMAT_RGB;
    png.width = static_cast<int>(image.width);
    png.height = static_cast<int>(image.height);
    // PNG_IMAGE_SIZE uses the format just set, so the buffer is width * height * 3 bytes. Row
    // stride 0 in finish_read means rows are packed at that width.
    png.rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, png.rgb.data(), 0, nullptr) != 0;
}

// One command line the program must refuse: why names it in failure messages, status is the exit
// status, and message is a piece that the first line of standard error must contain.
struct BadCase {
    const char* why;
    std::vector<std::string> args;
    int status;
    std::string message;
};

// A caption a user might paste by mistake: terminal escape sequences, a
// character Windows-1252 lacks, and 120 KB more (128 KB is the most one
// argument may hold).
const std::string kHostileCaption = "\x1B[2J\x1B]0;owned\x07\xE6\x97\xA5" + std::string(120 * 1024, 'A');

TEST_F(RenderCli, BadArgumentsSayWhatIsWrongAndLeaveNoFile)
{
    // Status 2 is for a command line the program refuses, 1 for a failure while writing, as in the
    // last case.
    const BadCase cases[] = {
        {"zero size", {"--size", "0x0", "grid", "out.png"}, 2, "invalid size '0x0'"},
        {"huge size", {"--size", "100000x100000", "grid", "out.png"}, 2, "invalid size '100000x100000'"},
        {"negative size", {"--size", "-3x5", "grid", "out.png"}, 2, "invalid size '-3x5'"},
        {"size without x", {"--size=640", "grid", "out.png"}, 2, "invalid size '640'"},
        {"unknown pattern", {"nosuch", "out.png"}, 2, "unknown pattern 'nosuch'"},
        {"pattern code out of range", {"99999999999", "out.png"}, 2, "unknown pattern '99999999999'"},
        {"unknown option", {"--frobnicate", "grid", "out.png"}, 2, "unknown option '--frobnicate'"},
        {"option without value", {"grid", "out.png", "--size"}, 2, "option --size needs a value"},
        {"bad channels", {"--channels", "rx", "grid", "out.png"}, 2, "invalid channels 'rx'"},
        {"bad screen width", {"--screen-width", "-1", "grid", "out.png"}, 2, "invalid screen width '-1'"},
        {"caption outside Windows-1252", {"--top", "\xE6\x97\xA5", "testcard", "out.png"}, 2, "Windows-1252"},
        {"caption with escape sequences, 120 KB long",
         {"--top", kHostileCaption, "testcard", "out.png"},
         2,
         "Windows-1252 can hold: '\\x1B[2J\\x1B]0;owned\\x07\xE6\x97\xA5" + std::string(65, 'A') + "...'"},
        {"caption that is no UTF-8", {"--bottom", "a\xFF\xC3", "testcard", "out.png"}, 2,
         "Windows-1252 can hold: 'a\\xFF\\xC3'"},
        {"C1 control and quote in a pattern name", {"\xC2\x9B" "6n'", "out.png"}, 2,
         "unknown pattern '\\u{9B}6n\\''"},
        {"colour past the cycle", {"--colour", "7", "colours", "out.png"}, 2, "invalid colour '7'"},
        {"colour 0", {"--colour=0", "colours", "out.png"}, 2, "invalid colour '0'"},
        {"unknown colour", {"--colour", "purple", "colours", "out.png"}, 2, "invalid colour 'purple'"},
        {"colour for another extra", {"--colour", "red", "gamma", "out.png"}, 2,
         "option --colour is for the extra 'colours' only"},
        {"colour for a pattern", {"--colour", "red", "grid", "out.png"}, 2,
         "option --colour is for the extra 'colours' only"},
        {"missing output", {"grid"}, 2, "missing OUTPUT"},
        {"nothing", {}, 2, "missing PATTERN and OUTPUT"},
        {"too many", {"grid", "a.png", "b.png"}, 2, "too many arguments"},
        {"missing output directory", {"grid", "no/such/dir/out.png"}, 1,
         "cannot write 'no/such/dir/out.png': No such file or directory"},
    };
    // Relative outputs such as out.png and no/such/dir/out.png resolve in dir, and every forked
    // child inherits this working directory, so Files() sees anything a refused run leaves.
    fs::current_path(dir);
    for (const BadCase& c : cases) {
        const Outcome r = Start(c.args);
        EXPECT_EQ(r.status, c.status) << c.why;
        // Only the first line is matched. When there is no newline, find gives npos and substr
        // takes all of err.
        const std::string firstLine = r.err.substr(0, r.err.find('\n'));
        EXPECT_NE(firstLine.find(c.message), std::string::npos) << c.why << ": " << firstLine;
        // rfind at position 0 checks that the line starts with the program's prefix.
        EXPECT_EQ(firstLine.rfind("quelvarin-render: ", 0), 0u) << c.why;
        // Bounds how much of an argument is echoed: the 120 KB caption must be cut short in the
        // message, not copied whole.
        EXPECT_LE(firstLine.size(), 250u) << c.why;
        // Fails on any byte below 0x20 other than newline, or on 0x7F. Where char is signed, bytes
        // from 0x80 up are negative and pass, so UTF-8 text may still appear.
        EXPECT_TRUE(std::none_of(r.err.begin(), r.err.end(),
                                 [](char ch) { return (ch >= 0 && ch < 0x20 && ch != '\n') || ch == 0x7F; }))
            << c.why << ": a control character reached the terminal";
        // A refused command line draws nothing, not even to standard output.
        EXPECT_TRUE(r.out.empty()) << c.why;
        // dir is the working directory, so a temporary or half-written out.png would show up here.
        EXPECT_TRUE(Files().empty()) << c.why << " left a file behind";
    }
}

// A directory standing at the output path: the write must fail with the system's message and leave
// only that directory.
TEST_F(RenderCli, AnOutputThatIsADirectoryFailsWithoutLeavingATemporaryFile)
{
    fs::create_directory(dir / "out.png");
    const Outcome r = Start({"grid", (dir / "out.png").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write"), std::string::npos);
    EXPECT_NE(r.err.find("Is a directory"), std::string::npos) << r.err;
    // Only out.png, the directory itself, remains; no temporary file sits beside it.
    EXPECT_EQ(Files(), std::vector<std::string>{"out.png"});
}

TEST_F(RenderCli, AllChannelsOffDrawABlackImageOfTheRequestedSize)
{
    const fs::path out = dir / "card.png";
    // --channels none clears red, green and blue, so every pixel must come out 0.
    const Outcome r = Start({"--size", "640x480", "--channels", "none", "testcard", out.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.err.empty());
    Png png;
    ASSERT_TRUE(ReadPng(Slurp(out), png));
    EXPECT_EQ(png.width, 640);
    EXPECT_EQ(png.height, 480);
    EXPECT_EQ(png.lit(0, 0, 640, 480), 0) << "every colour, the test card's white included, has no channel left";
    EXPECT_EQ(Files(), std::vector<std::string>{"card.png"});
}

TEST_F(RenderCli, DashWritesToStandardOutputAndAnyCodeIsAccepted)
{
    // -1 is a pattern code the program takes without drawing a pattern, and - sends the PNG to
    // standard output. --size=32x24 also tries the option=value spelling.
    const Outcome r = Start({"--size=32x24", "-1", "-"});
    ASSERT_EQ(r.status, 0) << r.err;
    Png png;
    ASSERT_TRUE(ReadPng(r.out, png));
    EXPECT_EQ(png.width, 32);
    EXPECT_EQ(png.pixel(5, 5), 0x000000u) << "a code without a pattern leaves the image black";
    // With - as OUTPUT, nothing is made in dir.
    EXPECT_TRUE(Files().empty());
}

// The 4:3 canvas at the top-left, the rest white: on a wide image the canvas
// ends 80 pixels in (4:3 at a height of 60), on a tall one 45 pixels down.
// The colour bars' last bar is black and runs to the canvas's right edge.
TEST_F(RenderCli, KeepAspectLeavesTheRestOfTheImageWhite)
{
    Png wide, tall;
    const Outcome w = Start({"--size", "160x60", "--keep-aspect", "bars100", "-"});
    ASSERT_EQ(w.status, 0) << w.err;
    ASSERT_TRUE(ReadPng(w.out, wide));
    // The canvas here is 80 x 60 (60 * 4 / 3 = 80), so column 78 lies in its last bar and column
    // 80 is the first one past it.
    EXPECT_EQ(wide.pixel(78, 30), 0x000000u) << "the black bar at the canvas's right edge";
    EXPECT_EQ(wide.pixel(80, 30), 0xFFFFFFu) << "white beside the canvas";
    EXPECT_EQ(wide.pixel(159, 59), 0xFFFFFFu);
    EXPECT_EQ(wide.pixel(15, 30), 0xFFFF00u) << "the yellow bar, 2.5 bars of 10 pixels in";

    // On 60 x 160 the canvas is 60 wide and 45 high (60 * 3 / 4), so row 43 lies inside it and row
    // 45 is below it.
    const Outcome t = Start({"--size", "60x160", "--keep-aspect", "bars100", "-"});
    ASSERT_EQ(t.status, 0) << t.err;
    ASSERT_TRUE(ReadPng(t.out, tall));
    EXPECT_EQ(tall.pixel(58, 43), 0x000000u) << "the black bar at the canvas's bottom edge";
    EXPECT_EQ(tall.pixel(58, 45), 0xFFFFFFu) << "white below the canvas";
    EXPECT_EQ(tall.pixel(0, 159), 0xFFFFFFu);
}

// --- What each name and option draws -----------------------------------------

// A probe of the image at one canvas unit per pixel: a pixel's colour, or
// whether a box holds any pixel that is not black.
struct Probe {
    int x0, y0, x1, y1;  // x1 == 0: the pixel (x0, y0)
    unsigned colour;     // for a pixel
    bool lit;            // for a box
};

// A pixel probe: x1 stays 0, which is how the landmark test tells it from a box; lit is not used.
Probe At(int x, int y, unsigned colour)
{
    return {x, y, 0, 0, colour, false};
}

// The test card's caption windows.
Probe TopCaption(bool lit)
{
    // A box 720 x 180 canvas units in size; lit says whether any pixel in it may be non-black.
    return {1240, 201, 1960, 381, 0, lit};
}
Probe BottomCaption(bool lit)
{
    // A box 1080 x 180 units in size, wider than the top caption's window.
    return {1060, 1821, 2140, 2001, 0, lit};
}

// One row of kLandmarks: the options and pattern name to draw, and the probes the image must pass.
struct Landmark {
    const char* why;
    std::vector<std::string> args;  // before PATTERN and OUTPUT, which are last
    std::vector<Probe> probes;
};

// Each row tells its name or option apart from its neighbours: the pattern
// next to it in the table, the same pattern without the option.
const Landmark kLandmarks[] = {
    {"testcard: the centre cross over the black centre rectangle",
     {"testcard"},
     {At(1600, 1000, 0xFFFFFF), At(1560, 1000, 0x000000), TopCaption(true), BottomCaption(true)}},
    {"grid: the line at x = 70, nothing at the circle's left end",
     {"grid"},
     {At(70, 1000, 0xFFFFFF), At(73, 1000, 0x000000), At(510, 1200, 0x000000), At(1600, 1000, 0x000000)}},
    {"grid-circle: the circle's left end", {"grid-circle"}, {At(510, 1200, 0xFFFFFF), At(70, 1000, 0xFFFFFF)}},
    {"bars75: yellow at 75 % from top to bottom",
     {"bars75"},
     {At(600, 200, 0xBFBF00), At(600, 1200, 0xBFBF00), At(600, 2000, 0xBFBF00)}},
    {"bars100: yellow at 100 %", {"bars100"}, {At(600, 1200, 0xFFFF00), At(3000, 1200, 0x000000)}},
    {"bars75-grey: the grey band over the yellow bar",
     {"bars75-grey"},
     {At(600, 200, 0xBFBFBF), At(600, 1200, 0xBFBF00), At(200, 200, 0xFFFFFF)}},
    {"bars75-red: the red lower half", {"bars75-red"}, {At(600, 200, 0xBFBF00), At(600, 2000, 0xBF0000)}},
    {"saw: black at the left, level 120 at x = 1500",
     {"saw"},
     {At(0, 1200, 0x000000), At(1500, 1200, 0x787878), At(1601, 1200, 0x808080)}},
    {"sweep: mid-grey at the left", {"sweep"}, {At(0, 1200, 0x7F7F7F)}},
    {"steps: step 5 of 11 at level 127", {"steps"}, {At(1500, 1200, 0x7F7F7F), At(100, 1200, 0x000000)}},
    {"--thick-lines: the grid's line 8 units wide",
     {"--thick-lines", "grid"},
     {At(73, 1000, 0xFFFFFF), At(67, 1000, 0xFFFFFF), At(80, 1000, 0x000000)}},
    {"--no-text: both caption windows black", {"--no-text", "testcard"}, {TopCaption(false), BottomCaption(false)}},
    {"--top: an empty top caption only", {"--top", "", "testcard"}, {TopCaption(false), BottomCaption(true)}},
    {"--bottom: an empty bottom caption only", {"--bottom", "", "testcard"}, {TopCaption(true), BottomCaption(false)}},
    {"--screen-width 1: two lines, at x = 0 and x = 1600",
     {"--screen-width", "1", "saw"},
     {At(1600, 1200, 0x808080), At(1601, 1200, 0x000000), At(1500, 1200, 0x000000)}},
    {"--channels r: yellow without green", {"--channels", "r", "bars100"}, {At(600, 1200, 0xFF0000)}},
    {"--channels gb: yellow without red", {"--channels", "gb", "bars100"}, {At(600, 1200, 0x00FF00)}},
};

TEST_F(RenderCli, EachNameAndOptionDrawsItsLandmarks)
{
    for (const Landmark& row : kLandmarks) {
        // Drawn at 3199 x 2399 so that probe coordinates are pixels, as Probe's comment says;
        // Launch{{...}} sets only args.
        Launch launch{{"--size", "3199x2399"}};
        launch.args.insert(launch.args.end(), row.args.begin(), row.args.end());
        // The PNG goes to standard output, so no row makes a file.
        launch.args.push_back("-");
        const Outcome r = Start(launch);
        // ASSERT ends the whole test at the first row that fails to run, since its probes would
        // read an empty image.
        ASSERT_EQ(r.status, 0) << row.why << ": " << r.err;
        Png png;
        ASSERT_TRUE(ReadPng(r.out, png)) << row.why;
        for (const Probe& p : row.probes) {
            // x1 == 0 marks a pixel probe made by At; any other probe is a box checked with
            // Png::lit.
            if (p.x1 == 0) {
                EXPECT_EQ(png.pixel(p.x0, p.y0), p.colour)
                    << row.why << " at (" << p.x0 << ", " << p.y0 << ")";
            } else {
                EXPECT_EQ(png.lit(p.x0, p.y0, p.x1, p.y1) > 0, p.lit)
                    << row.why << " in the box from (" << p.x0 << ", " << p.y0 << ")";
            }
        }
    }
}

TEST_F(RenderCli, EveryNameDrawsTheSameImageAsItsCode)
{
    // Ten pattern names, each with the numeric code that must draw the same image.
    const std::pair<const char*, const char*> names[] = {
        {"testcard", "1"}, {"grid", "2"},  {"bars75", "3"}, {"bars75-red", "4"},  {"grid-circle", "5"},
        {"saw", "6"},      {"sweep", "7"}, {"steps", "9"},  {"bars75-grey", "10"}, {"bars100", "11"},
    };
    std::vector<std::string> images;
    for (const auto& [name, code] : names) {
        // Both drawn at 320 x 240 to standard output, so the comparison is of PNG bytes; equal
        // pixels must therefore encode to equal bytes.
        const Outcome byName = Start({"--size", "320x240", name, "-"});
        const Outcome byCode = Start({"--size", "320x240", code, "-"});
        ASSERT_EQ(byName.status, 0) << name << ": " << byName.err;
        ASSERT_EQ(byCode.status, 0) << code << ": " << byCode.err;
        // EXPECT_TRUE on == rather than EXPECT_EQ, so a failure prints the message and not two
        // whole PNGs.
        EXPECT_TRUE(byName.out == byCode.out) << name << " does not draw pattern " << code;
        images.push_back(byName.out);
    }
    // No two patterns look alike at this size, so a name that drew another
    // pattern's code could not pass.
    for (std::size_t i = 0; i < images.size(); ++i)
        for (std::size_t j = i + 1; j < images.size(); ++j)
            EXPECT_FALSE(images[i] == images[j]) << names[i].first << " and " << names[j].first;
}

// --- The extras, one to one in the image's pixels ------------------------------

// What a channel switch leaves of a level: the test's own spelling of the rule.
struct Channels {
    // The value passed to --channels, as in --channels=rg.
    const char* letters;
    bool r, g, b;
    unsigned Of(int red, int green, int blue) const
    {
        // Keeps red, green and blue each only where its switch is on, packed as 0xRRGGBB: for gb,
        // Of(255, 255, 0) gives 0x00FF00.
        return (r ? unsigned(red) << 16 : 0u) | (g ? unsigned(green) << 8 : 0u) | (b ? unsigned(blue) : 0u);
    }
    // Grey(128) with only r on is 0x800000.
    unsigned Grey(int level) const { return Of(level, level, level); }
};
// All eight subsets of the three channels. Index 0 is all three, 1 is red only and 5 is green and
// blue, indices the cases below use directly.
constexpr Channels kChannelSets[] = {
    {"rgb", true, true, true}, {"r", true, false, false},  {"g", false, true, false},
    {"b", false, false, true}, {"rg", true, true, false},  {"gb", false, true, true},
    {"rb", true, false, true}, {"none", false, false, false},
};

// The colour cycle as a user reads it: white, red, green, blue, black, 50 % grey.
struct SolidColour {
    // The word --colour accepts for this colour; r, g and b are the levels every pixel must have.
    const char* name;
    int r, g, b;
};
// Position i is --colour i + 1, so 1 is white and 6 is grey 128, and 7 is past the cycle, as the
// bad-argument cases expect.
constexpr SolidColour kCycle[] = {
    {"white", 255, 255, 255}, {"red", 255, 0, 0},  {"green", 0, 255, 0},
    {"blue", 0, 0, 255},      {"black", 0, 0, 0}, {"grey", 128, 128, 128},
};

// Empty when the image is right, else what is wrong (the first fault).
using ImageCheck = std::function<std::string(const Png&)>;

// Formats a pixel position for failure messages: Where(3, 7) gives "(3, 7)".
std::string Where(int x, int y)
{
    return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

// Checks that every pixel is exactly the colour and reports the first mismatch in row order; a 0 x
// 0 image would pass.
ImageCheck EveryPixel(unsigned colour)
{
    // The colour is captured by value because the check runs after EveryPixel has returned.
    return [colour](const Png& png) -> std::string {
        for (int y = 0; y < png.height; ++y)
            for (int x = 0; x < png.width; ++x)
                if (png.pixel(x, y) != colour) return "pixel " + Where(x, y) + " is not the colour";
        return {};
    };
}

// Squares of `side` pixels, black at the top-left, every pixel; the four
// corners are named apart so that a failure says which.
ImageCheck Checkerboard(int side, const Channels& on)
{
    // side and on are copied into the lambda for the same reason, since the check outlives this
    // call.
    return [side, on](const Png& png) -> std::string {
        const unsigned black = on.Grey(0), white = on.Grey(255);
        // Uses the parity of the square's column plus row: with side 2, pixel (3, 1) is in square
        // (1, 0), which is odd, so white.
        auto expected = [&](int x, int y) { return (x / side + y / side) % 2 == 0 ? black : white; };
        // The corners are checked first so a failure names which one, before the full scan would
        // report it as an anonymous pixel.
        if (png.pixel(0, 0) != black) return "the top-left corner is not black";
        // The last column and row. On a 1 x 1 image all four corners are (0, 0).
        const int r = png.width - 1, b = png.height - 1;
        for (auto [x, y, name] : {std::tuple{r, 0, "top-right"}, {0, b, "bottom-left"}, {r, b, "bottom-right"}})
            if (png.pixel(x, y) != expected(x, y)) return std::string("the ") + name + " corner is wrong";
        for (int y = 0; y < png.height; ++y)
            for (int x = 0; x < png.width; ++x)
                if (png.pixel(x, y) != expected(x, y)) return "pixel " + Where(x, y) + " breaks the parity";
        return {};
    };
}

// The level whose gamma power is one half: 255 * 0.5^(1/gamma), rounded. For gamma 2.2 that is 255
// * 0.7297, which rounds to 186.
int GammaLevel(double gamma)
{
    return static_cast<int>(std::lround(255.0 * std::pow(0.5, 1.0 / gamma)));
}

// The gamma chart read off the image: the five fields share the width, their
// lines alternate black and white from black at the top down to the labels'
// row, which is mid-grey with black text under each field; in each field's
// middle a grey square at least a third of the field wide at the gamma's level.
ImageCheck GammaChart(const Channels& on)
{
    return [on](const Png& png) -> std::string {
        const int w = png.width, h = png.height;
        // The labels' background is Grey(128), so with gb on it is 0x008080.
        const unsigned black = on.Grey(0), white = on.Grey(255), background = on.Grey(128);
        int fieldHeight = 0;
        while (fieldHeight < h && png.pixel(0, fieldHeight) != background) ++fieldHeight;
        // The lines must fill at least four fifths of the height, and the labels' row must exist.
        // At 1080 rows, fieldHeight below 864 fails.
        if (fieldHeight < h * 4 / 5 || fieldHeight == h)
            return "the lines end at row " + std::to_string(fieldHeight) + " of " + std::to_string(h);
        const double gammas[] = {1.8, 2.0, 2.2, 2.4, 2.6};
        for (int i = 0; i < 5; ++i) {
            // Integer fifths of the width: at 333 pixels the edges are 0, 66, 133, 199, 266 and
            // 333, so the fields are 66, 67, 66, 67 and 67 wide.
            const int left = i * w / 5, right = (i + 1) * w / 5, width = right - left;
            const std::string field = "field " + std::to_string(i + 1);
            // The field's outer columns: the lines, from black at the top.
            for (int x : {left, right - 1})
                for (int y = 0; y < fieldHeight; ++y)
                    if (png.pixel(x, y) != (y % 2 == 0 ? black : white))
                        return field + ": pixel " + Where(x, y) + " breaks the lines";
            // The square, along the middle row and down the middle column.
            const unsigned grey = on.Grey(GammaLevel(gammas[i]));
            const int middleRow = fieldHeight / 2, middleColumn = left + width / 2;
            // x0 becomes the square's left edge, the first pixel of the gamma's grey on the middle
            // row, scanning from the field's left.
            int x0 = left;
            while (x0 < right && png.pixel(x0, middleRow) != grey) ++x0;
            int x1 = x0;
            while (x1 < right && png.pixel(x1, middleRow) == grey) ++x1;
            // x1 == x0 means the middle row holds no pixel of that grey at all.
            if (x1 == x0) return field + ": no square at the gamma's level on row " + std::to_string(middleRow);
            // Any grey pixel after the first run means the square is split.
            for (int x = x1; x < right; ++x)
                if (png.pixel(x, middleRow) == grey) return field + ": the square is not one piece";
            // The one-third test done in integers: a 66-wide field needs a square at least 22
            // wide.
            if ((x1 - x0) * 3 < width) return field + ": the square is narrower than a third of the field";
            // The left and right margins may differ by one pixel, which allows for an odd
            // leftover.
            if (std::abs((x0 - left) - (right - x1)) > 1) return field + ": the square is not in the middle";
            int y0 = 0;
            while (y0 < fieldHeight && png.pixel(middleColumn, y0) != grey) ++y0;
            int y1 = y0;
            while (y1 < fieldHeight && png.pixel(middleColumn, y1) == grey) ++y1;
            // The height measured down the middle column must equal the width measured along the
            // middle row.
            if (y1 - y0 != x1 - x0) return field + ": the square is not square";
            if (std::abs(y0 - (fieldHeight - y1)) > 1) return field + ": the square is not halfway down";
            // The label: black text on the background, under this field.
            int inkLeft = right, inkRight = -1;
            // Every pixel of the field below the lines must be black ink or the background.
            for (int y = fieldHeight; y < h; ++y)
                for (int x = left; x < right; ++x) {
                    const unsigned p = png.pixel(x, y);
                    if (p != black && p != background) return field + ": pixel " + Where(x, y) + " in the labels' row";
                    // Tracks the outermost black columns, so the label's centring can be measured.
                    if (p == black) inkLeft = std::min(inkLeft, x), inkRight = std::max(inkRight, x);
                }
            if (inkRight < 0) return field + ": no label";
            // The label counts as centred when its margins to the field's edges differ by at most
            // one pixel.
            if (std::abs((inkLeft - left) - (right - 1 - inkRight)) > 1) return field + ": the label is not centred";
        }
        return {};
    };
}

// For sizes too small for the chart's layout: every pixel is one the chart
// draws with (black, white, the background or a gamma's grey), nothing else.
ImageCheck OnlyGammaChartColours()
{
    return [](const Png& png) -> std::string {
        // Black, white and grey 128 with all channels on, since these cases pass no --channels.
        std::vector<unsigned> allowed = {0x000000, 0xFFFFFF, 0x808080};
        // kChannelSets[0] has every channel on, so Grey puts the level in red, green and blue.
        for (double gamma : {1.8, 2.0, 2.2, 2.4, 2.6}) allowed.push_back(kChannelSets[0].Grey(GammaLevel(gamma)));
        for (int y = 0; y < png.height; ++y)
            for (int x = 0; x < png.width; ++x)
                if (std::find(allowed.begin(), allowed.end(), png.pixel(x, y)) == allowed.end())
                    return "pixel " + Where(x, y) + " is no colour of the chart";
        return {};
    };
}

struct ExtraCase {
    std::string why;
    std::vector<std::string> args;  // before OUTPUT, which is '-'
    ImageCheck check;
};

// Builds every case. The colour part alone is 8 channel sets times 6 colours times 2 spellings, 96
// cases.
std::vector<ExtraCase> ExtraCases()
{
    std::vector<ExtraCase> cases;
    for (const Channels& on : kChannelSets) {
        const std::string channels = std::string("--channels=") + on.letters;
        for (std::size_t i = 0; i < std::size(kCycle); ++i) {
            const SolidColour& c = kCycle[i];
            const unsigned colour = on.Of(c.r, c.g, c.b);
            // By name at 7 x 5 and by number at 6 x 4, so the size check also confirms that each
            // spelling honours --size.
            cases.push_back({std::string("colour ") + c.name + " by name, channels " + on.letters,
                             {"--size", "7x5", channels, "--colour", c.name, "colours"}, EveryPixel(colour)});
            // i + 1 because the cycle's numbers start at 1.
            cases.push_back({"colour " + std::to_string(i + 1) + ", channels " + on.letters,
                             {"--size", "6x4", channels, "--colour", std::to_string(i + 1), "colours"},
                             EveryPixel(colour)});
        }
    }
    // Without --colour, the first colour of the cycle is drawn.
    cases.push_back({"colours start with white", {"--size", "3x3", "colours"}, EveryPixel(0xFFFFFF)});
    const Channels all = kChannelSets[0], red = kChannelSets[1];
    // Odd, even, 1 x 1 and large sizes, so the parity is checked along edges of either kind.
    for (const char* size : {"7x5", "8x6", "1x1", "1920x1080"})
        cases.push_back({std::string("checkerboard at ") + size, {"--size", size, "checkerboard"},
                         Checkerboard(1, all)});
    cases.push_back({"checkerboard, red only", {"--size", "9x4", "--channels", "r", "checkerboard"},
                     Checkerboard(1, red)});
    // Odd sizes such as 9 x 7 end in squares cut to one pixel at the right and bottom.
    for (const char* size : {"9x7", "8x6", "1x1", "1921x1081"})
        cases.push_back({std::string("checkerboard-2 at ") + size, {"--size", size, "checkerboard-2"},
                         Checkerboard(2, all)});
    // 333 x 251 makes fields of unequal width; see the edges worked out in GammaChart.
    for (const char* size : {"1920x1080", "333x251", "3840x2160"})
        cases.push_back({std::string("gamma at ") + size, {"--size", size, "gamma"}, GammaChart(all)});
    // Sizes too small or too thin for the chart's layout, where only its colours are checked.
    for (const char* size : {"1x1", "3x2", "4x100", "100x4", "7x2000"})
        cases.push_back({std::string("gamma at ") + size, {"--size", size, "gamma"}, OnlyGammaChartColours()});
    // With green and blue only, every expected colour loses its red.
    cases.push_back({"gamma, green and blue", {"--size", "640x480", "--channels", "gb", "gamma"},
                     GammaChart(kChannelSets[5])});
    return cases;
}

TEST_F(RenderCli, ExtrasDrawOneToOneAtTheImageSize)
{
    for (const ExtraCase& c : ExtraCases()) {
        Launch launch{c.args};
        launch.args.push_back("-");
        const Outcome r = Start(launch);
        ASSERT_EQ(r.status, 0) << c.why << ": " << r.err;
        Png png;
        ASSERT_TRUE(ReadPng(r.out, png)) << c.why;
        // Forms the drawn size as WxH, which must be one of the case's arguments, the --size
        // value, so the image is exactly the size asked for.
        const std::string size = std::to_string(png.width) + "x" + std::to_string(png.height);
        EXPECT_NE(std::find(c.args.begin(), c.args.end(), size), c.args.end()) << c.why << ": drawn at " << size;
        // A check returns an empty string on success, so comparing with "" prints the first fault
        // on failure.
        EXPECT_EQ(c.check(png), "") << c.why;
    }
}

TEST_F(RenderCli, HelpAndVersion)
{
    const Outcome help = Start({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: quelvarin-render [options] PATTERN OUTPUT.png"), std::string::npos);
    for (const char* name : {"grid-circle", "colours", "checkerboard", "checkerboard-2", "gamma", "--colour"})
        EXPECT_NE(help.out.find(name), std::string::npos) << name;
    const Outcome version = Start({"--version"});
    EXPECT_EQ(version.status, 0);
    // Only the leading quelvarin-render 1. is fixed; the rest of the version may vary.
    EXPECT_EQ(version.out.rfind("quelvarin-render 1.", 0), 0u);

    // Text that cannot be written is an error, as in GNU tools.
    for (const char* option : {"--help", "--version"}) {
        // Launch{{option}} sets args to just that option.
        Launch toFull{{option}};
        // Every write to /dev/full fails with ENOSPC, so the help or version text cannot be
        // written.
        toFull.standardOutput = "/dev/full";
        const Outcome full = Start(toFull);
        EXPECT_EQ(full.status, 1) << option;
        // All of standard error is matched: one line naming the failure, and nothing else.
        EXPECT_EQ(full.err, "quelvarin-render: cannot write to standard output: No space left on device\n") << option;
    }
}

// --- What the output does to the files it reaches ----------------------------

const std::vector<std::string> kSmallGrid = {"--size", "64x48", "grid"};
// Contents put in a file before a run, so a check can tell whether the run replaced it.
const std::string kOldBytes = "the old file\n";

// Reads everything that arrives at a FIFO or a listening socket on a thread
// of its own; Finish() returns it once the program has ended.
class Receiver {
public:
    // Opening a FIFO blocks until both ends are open. The reader therefore starts on another
    // thread at once, so the program's open of the path finds it waiting.
    static Receiver Fifo(const fs::path& path)
    {
        // Mode 0666 so that an unprivileged run could open it too.
        if (::mkfifo(path.c_str(), 0666) != 0) throw std::runtime_error("mkfifo failed");
        Receiver r;
        r.path_ = path;
        // The path is captured by value because the thread outlives this call; Slurp ends when the
        // last writer closes.
        r.bytes_ = std::async(std::launch::async, [path] { return Slurp(path); });
        return r;
    }
    // Listens on a Unix stream socket at the path and collects what one peer sends.
    static Receiver Socket(const fs::path& path)
    {
        // SOCK_CLOEXEC keeps the listener out of the program the fixture forks and execs next.
        const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // snprintf cuts a path too long for sun_path rather than overflowing it.
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener, 1) != 0)
            throw std::runtime_error("cannot listen on a socket");
        ::chmod(path.c_str(), 0666);
        Receiver r;
        r.path_ = path;
        r.socket_ = true;
        // The thread takes one connection and reads until the peer closes; it closes the listener
        // itself, so the listener lives exactly as long as the reader.
        r.bytes_ = std::async(std::launch::async, [listener] {
            std::string bytes;
            const int peer = ::accept(listener, nullptr, nullptr);
            char block[65536];
            // Reads in 64 KB blocks until end of stream (0) or an error (below 0).
            for (ssize_t n; peer >= 0 && (n = ::read(peer, block, sizeof block)) > 0;) bytes.append(block, n);
            if (peer >= 0) ::close(peer);
            ::close(listener);
            return bytes;
        });
        return r;
    }

    // After the program has ended: what arrived. A program that never came
    // is stood in for by an empty writer, so that the reader ends.
    std::string Finish()
    {
        // A default-made Receiver has no future, so there is nothing to collect.
        if (!bytes_.valid()) return {};
        // A reader still waiting means the program never opened the output, and without a writer
        // it would wait forever.
        if (bytes_.wait_for(0s) != std::future_status::ready) {
            if (socket_) {
                // Connecting and closing at once hands accept a peer whose first read returns 0,
                // so the thread returns the empty string it holds.
                const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                sockaddr_un address{};
                address.sun_family = AF_UNIX;
                std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path_.c_str());
                ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
                ::close(fd);
            } else {
                // A non-blocking write-only open of a FIFO succeeds only while a reader has it
                // open. One is waiting here, and the close gives it end of file.
                const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) ::close(fd);
            }
        }
        // get() waits for the thread and leaves the future invalid, so Finish collects only once.
        return bytes_.get();
    }

private:
    fs::path path_;
    bool socket_ = false;
    std::future<std::string> bytes_;
};

// One kind of thing at the output path, run as a parameter of OutputKinds.
struct OutputKind {
    const char* name;
    // Makes what the output meets in `dir`; returns the output's name there.
    std::function<std::string(const fs::path& dir, std::optional<Receiver>& receiver)> prepare;
    Launch launch;  // the output's name and PNG are added
    // The exit status the run must end with.
    int status;
    std::string message;  // in the first line of standard error; "" for none
    std::vector<std::string> files;  // what `dir` holds afterwards
    // Further checks of `dir`, given the PNG that was written (or empty) and
    // the one standard output gets.
    std::function<void(const fs::path& dir, const std::string& written, const std::string& png)> check;
};

// gtest calls this to show a parameter, so a failure names the kind instead of dumping its fields.
void PrintTo(const OutputKind& kind, std::ostream* os)
{
    *os << kind.name;
}

// 0600.
const fs::perms kReadWrite = fs::perms::owner_read | fs::perms::owner_write;
// 0644: what a new file gets from 0666 under umask 022.
const fs::perms kRwRR = kReadWrite | fs::perms::group_read | fs::perms::others_read;
// 0444.
const fs::perms kReadOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;

// Writes the bytes, then sets the mode, and returns the name, so a prepare lambda can return its
// result directly.
std::string NewFile(const fs::path& dir, const std::string& name, const std::string& bytes, fs::perms mode)
{
    Spit(dir / name, bytes);
    fs::permissions(dir / name, mode);
    return name;
}

// Hands the folder and everything in it to the unprivileged user; lchown changes a symbolic link
// itself, not its target. This needs root, and any failure throws.
void ChownAll(const fs::path& dir)
{
    const test_support::User user = test_support::UnprivilegedUser();
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (::lchown(e.path().c_str(), user.uid, user.gid) != 0) throw std::runtime_error("lchown failed");
    // The folder itself comes last, because the recursive iterator lists only what is inside it.
    if (::chown(dir.c_str(), user.uid, user.gid) != 0) throw std::runtime_error("chown failed");
}

// NAME_MAX - 4 characters plus .png is exactly NAME_MAX, the longest name one path component may
// have: 251 n's when NAME_MAX is 255.
const std::string kLongName = std::string(NAME_MAX - 4, 'n') + ".png";

// Each row runs once in WriteAsTheShellWouldWholeOrNotAtAll. Launch{{}, true} runs as the
// unprivileged user, and Launch{{}, false, true} runs with unnamed temporary files refused.
const OutputKind kOutputKinds[] = {
    {"NewFile",
     [](const fs::path&, std::optional<Receiver>&) { return "out.png"; },
     {{}},
     0, "", {"out.png"},
     [](const fs::path& d, const std::string&, const std::string& png) {
         EXPECT_TRUE(Slurp(d / "out.png") == png);
         EXPECT_EQ(Mode(d / "out.png"), kRwRR) << "0666 less the umask 022";
     }},
    {"NewFileWithoutUnnamedTemporaryFiles",
     [](const fs::path&, std::optional<Receiver>&) { return "out.png"; },
     {{}, false, true},
     0, "", {"out.png"},
     [](const fs::path& d, const std::string&, const std::string& png) { EXPECT_TRUE(Slurp(d / "out.png") == png); }},
    {"KeptMode",
     [](const fs::path& d, std::optional<Receiver>&) { return NewFile(d, "out.png", kOldBytes, kReadWrite); },
     {{}},
     0, "", {"out.png"},
     [](const fs::path& d, const std::string&, const std::string& png) {
         // The old contents are replaced whole.
         EXPECT_TRUE(Slurp(d / "out.png") == png);
         // Mode 0600 is kept, not reset to 0644.
         EXPECT_EQ(Mode(d / "out.png"), kReadWrite);
     }},
    {"KeptModeWithoutUnnamedTemporaryFiles",
     [](const fs::path& d, std::optional<Receiver>&) { return NewFile(d, "out.png", kOldBytes, kReadWrite); },
     {{}, false, true},
     0, "", {"out.png"},
     [](const fs::path& d, const std::string&, const std::string& png) {
         EXPECT_TRUE(Slurp(d / "out.png") == png);
         EXPECT_EQ(Mode(d / "out.png"), kReadWrite);
     }},
    {"Fifo",
     [](const fs::path& d, std::optional<Receiver>& r) {
         // Made before the run, so the program's open of the FIFO finds a reader.
         r = Receiver::Fifo(d / "fifo");
         return "fifo";
     },
     {{}},
     0, "", {"fifo"},
     [](const fs::path& d, const std::string& written, const std::string& png) {
         EXPECT_TRUE(written == png) << "the reader gets what a file would hold";
         // The path is still the FIFO afterwards, not a regular file put in its place.
         EXPECT_TRUE(fs::is_fifo(d / "fifo"));
     }},
    {"Socket",
     [](const fs::path& d, std::optional<Receiver>& r) {
         r = Receiver::Socket(d / "socket");
         return "socket";
     },
     {{}},
     0, "", {"socket"},
     [](const fs::path& d, const std::string& written, const std::string& png) {
         EXPECT_TRUE(written == png);
         // The path is still the listening socket afterwards.
         EXPECT_TRUE(fs::is_socket(d / "socket"));
     }},
    {"SymbolicLink",
     [](const fs::path& d, std::optional<Receiver>&) {
         fs::create_directory(d / "real");
         NewFile(d / "real", "out.png", kOldBytes, fs::perms::owner_read | fs::perms::owner_write |
                                                        fs::perms::group_read);
         // A relative link, resolved from dir to real/out.png.
         fs::create_symlink("real/out.png", d / "link.png");
         return "link.png";
     },
     {{}},
     0, "", {"link.png", "real"},
     [](const fs::path& d, const std::string&, const std::string& png) {
         EXPECT_EQ(fs::read_symlink(d / "link.png"), "real/out.png") << "the link stays";
         EXPECT_TRUE(Slurp(d / "real" / "out.png") == png);
         // The target keeps its mode 0640.
         EXPECT_EQ(Mode(d / "real" / "out.png"), kReadWrite | fs::perms::group_read);
         // No temporary file is left beside the target either.
         EXPECT_EQ(FilesIn(d / "real"), std::vector<std::string>{"out.png"});
     }},
    {"DanglingLink",
     [](const fs::path& d, std::optional<Receiver>&) {
         // A link whose target does not exist; the run must report it and not create gone.png.
         fs::create_symlink("gone.png", d / "link.png");
         return "link.png";
     },
     {{}},
     1, "link.png': it is a symbolic link to gone.png, which does not exist", {"link.png"},
     [](const fs::path& d, const std::string&, const std::string&) {
         // The link is left as it was, not replaced by a file.
         EXPECT_EQ(fs::read_symlink(d / "link.png"), "gone.png");
     }},
    // Root may write any file, so it replaces a read-only one as the shell's
    // `>` would; the mode stays.
    {"ReadOnlyFileAsRoot",
     [](const fs::path& d, std::optional<Receiver>&) { return NewFile(d, "out.png", kOldBytes, kReadOnly); },
     {{}},
     ::geteuid() == 0 ? 0 : 1, ::geteuid() == 0 ? "" : "Permission denied", {"out.png"},
     [](const fs::path& d, const std::string&, const std::string& png) {
         // As root the write succeeds and the contents change; as anyone else the old bytes stay.
         EXPECT_TRUE(Slurp(d / "out.png") == (::geteuid() == 0 ? png : kOldBytes));
         // Mode 0444 stays in both cases.
         EXPECT_EQ(Mode(d / "out.png"), kReadOnly);
     }},
    // The owner's own read-only file in the owner's own folder: the folder
    // would allow a rename, but the file refuses writing.
    {"ReadOnlyFileAsItsNonRootOwner",
     [](const fs::path& d, std::optional<Receiver>&) {
         NewFile(d, "out.png", kOldBytes, kReadOnly);
         // The user now owns both the file and the folder, so the folder alone would allow the
         // file to be replaced by a rename.
         ChownAll(d);
         return "out.png";
     },
     {{}, true},
     1, "out.png': Permission denied", {"out.png"},
     [](const fs::path& d, const std::string&, const std::string&) {
         // The old contents are untouched after the refusal.
         EXPECT_TRUE(Slurp(d / "out.png") == kOldBytes);
         EXPECT_EQ(Mode(d / "out.png"), kReadOnly);
     }},
    {"WritableFileAsItsNonRootOwner",
     [](const fs::path& d, std::optional<Receiver>&) {
         NewFile(d, "out.png", kOldBytes, kReadWrite);
         // File and folder both belong to the user who runs the program.
         ChownAll(d);
         return "out.png";
     },
     {{}, true},
     0, "", {"out.png"},
     [](const fs::path& d, const std::string&, const std::string& png) {
         EXPECT_TRUE(Slurp(d / "out.png") == png);
         EXPECT_EQ(fs::status(d / "out.png").permissions(), kReadWrite);
         struct stat st {};
         ASSERT_EQ(::stat((d / "out.png").c_str(), &st), 0);
         // st_uid must still be that user's after the run.
         EXPECT_EQ(st.st_uid, test_support::UnprivilegedUser().uid) << "the owner stays";
     }},
    // Replaced, so the new file needs a name of its own for a moment.
    // Root replacing a file of another user's hands it back to that user.
    {"AnotherUsersFileAsRoot",
     [](const fs::path& d, std::optional<Receiver>&) {
         // A 0644 file, handed with its folder to the unprivileged user while the run is as root.
         NewFile(d, "out.png", kOldBytes, kRwRR);
         ChownAll(d);
         return "out.png";
     },
     {{}},
     0, "", {"out.png"},
     [](const fs::path& d, const std::string&, const std::string& png) {
         EXPECT_TRUE(Slurp(d / "out.png") == png);
         struct stat st {};
         ASSERT_EQ(::stat((d / "out.png").c_str(), &st), 0);
         EXPECT_EQ(st.st_uid, test_support::UnprivilegedUser().uid) << "the owner stays";
         // Both the owner and the group must come back to the unprivileged user after the
         // replacement.
         EXPECT_EQ(st.st_gid, test_support::UnprivilegedUser().gid) << "the group stays";
     }},
    {"LongestName",
     [](const fs::path& d, std::optional<Receiver>&) { return NewFile(d, kLongName, kOldBytes, kRwRR); },
     {{}},
     0, "", {kLongName},
     [](const fs::path& d, const std::string&, const std::string& png) { EXPECT_TRUE(Slurp(d / kLongName) == png); }},
};

// Both a RenderCli fixture and parameterised, so each OutputKind gets fresh folders.
class OutputKinds : public RenderCli, public testing::WithParamInterface<OutputKind> {};

TEST_P(OutputKinds, WriteAsTheShellWouldWholeOrNotAtAll)
{
    const OutputKind& kind = GetParam();
    // The reference PNG is the same arguments drawn to standard output; every written output is
    // compared against it.
    Launch reference{kSmallGrid};
    reference.args.push_back("-");
    const std::string png = Start(reference).out;
    // An empty reference would let an empty output pass, so the test stops here.
    ASSERT_FALSE(png.empty());

    // Set by prepare only for the FIFO and socket kinds.
    std::optional<Receiver> receiver;
    const std::string output = kind.prepare(dir, receiver);
    // The kind's launch decides who runs and how; its args are replaced by the small grid and the
    // output path.
    Launch launch = kind.launch;
    launch.args = kSmallGrid;
    launch.args.push_back((dir / output).string());
    const Outcome r = Start(launch);
    // Called after the run, so the reader has its end of file and Finish returns everything the
    // program sent.
    const std::string written = receiver ? receiver->Finish() : std::string();

    EXPECT_EQ(r.status, kind.status) << r.err;
    const std::string firstLine = r.err.substr(0, r.err.find('\n'));
    // A kind that succeeds expects empty standard error; a failing one expects one line holding
    // its message.
    if (kind.message.empty()) {
        EXPECT_EQ(r.err, "");
    } else {
        EXPECT_NE(firstLine.find(kind.message), std::string::npos) << firstLine;
        // The only newline is the last character, so the message is exactly one line.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    }
    // kind.files must be listed in sorted order, as FilesIn returns them.
    EXPECT_EQ(Files(), kind.files);
    kind.check(dir, written, png);
}

// Test names come from each kind's name, so the names must be unique and valid as gtest test
// names.
INSTANTIATE_TEST_SUITE_P(Outputs, OutputKinds, testing::ValuesIn(kOutputKinds),
                         [](const testing::TestParamInfo<OutputKind>& info) { return info.param.name; });

// Device nodes and a full file system need root to make; they are made in
// the test's own folder, never in /dev.
TEST_F(RenderCli, DevicesAreWrittenDirectlyAndAFullDiskSaysSo)
{
    // Without root the whole test is skipped instead of failing.
    if (::geteuid() != 0) GTEST_SKIP() << "making device nodes and mounting a tmpfs needs root";
    // A character device with major 1 and minor 3, the numbers of /dev/null on Linux, made inside
    // dir.
    ASSERT_EQ(::mknod((dir / "null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0) << std::strerror(errno);
    // Major 1 and minor 7 are those of /dev/full, where every write fails with ENOSPC.
    ASSERT_EQ(::mknod((dir / "full").c_str(), S_IFCHR | 0666, ::makedev(1, 7)), 0) << std::strerror(errno);

    Launch toNull{kSmallGrid};
    toNull.args.push_back((dir / "null").string());
    const Outcome null = Start(toNull);
    EXPECT_EQ(null.status, 0) << null.err;
    // The path is still a character device afterwards, not a regular file put in its place.
    EXPECT_TRUE(fs::is_character_file(dir / "null")) << "the device node stays";

    Launch toFull{kSmallGrid};
    toFull.args.push_back((dir / "full").string());
    const Outcome full = Start(toFull);
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.err.find("full': No space left on device"), std::string::npos) << full.err;
    EXPECT_TRUE(fs::is_character_file(dir / "full"));
    // Both runs leave only the two nodes in dir.
    EXPECT_EQ(Files(), (std::vector<std::string>{"full", "null"}));

    // A real full disk: a 64 KB tmpfs with the old file on it, the rest
    // taken by a filler file.
    const fs::path disk = dir / "disk";
    fs::create_directory(disk);
    // A 64 KB tmpfs mounted inside dir; like the device nodes, it needs root.
    ASSERT_EQ(::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k"), 0) << std::strerror(errno);
    // Detaches the tmpfs when the test ends by any path, a failed ASSERT included. MNT_DETACH
    // succeeds even if something still uses it. It holds a reference to disk, which is declared
    // first and so outlives it.
    struct Unmount {
        const fs::path& at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{disk};
    // The old file is written before the filler, so it has room.
    Spit(disk / "out.png", kOldBytes);
    {
        const int fd = ::open((disk / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'f');
        // Writes 4 KB blocks until a write fails, which is when the 64 KB tmpfs is full.
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
    }
    // A 640 x 480 test card needs more room than is left.
    const Outcome onDisk = Start({"--size", "640x480", "testcard", (disk / "out.png").string()});
    EXPECT_EQ(onDisk.status, 1);
    EXPECT_NE(onDisk.err.find("out.png': No space left on device"), std::string::npos) << onDisk.err;
    // The old file survives the failed write whole.
    EXPECT_TRUE(Slurp(disk / "out.png") == kOldBytes);
    // No temporary file remains on the full disk.
    EXPECT_EQ(FilesIn(disk), (std::vector<std::string>{"filler", "out.png"}));
}

TEST_F(RenderCli, OutOfMemorySaysSoInOneLineAndLeavesNoFile)
{
#if QUELVARIN_SANITIZED
    GTEST_SKIP() << "AddressSanitizer cannot start under an address-space limit; the plain build runs this";
#endif
    // 16384 x 16384 pixels, so the image needs far more memory than small images do.
    Launch launch{{"--size", "16384x16384", "grid", (dir / "out.png").string()}};
    // 512 << 20 is 536,870,912 bytes. As half the image, that puts the image at 1 GiB, four bytes
    // for each of 16384 x 16384 pixels.
    launch.addressSpace = rlim_t{512} << 20;  // half the image
    const Outcome r = Start(launch);
    EXPECT_EQ(r.status, 1);
    // All of standard error is matched, so the message must be a single line and nothing else.
    EXPECT_EQ(r.err, "quelvarin-render: not enough memory to draw a 16384x16384 image\n");
    EXPECT_TRUE(Files().empty());
}

// --- Killed runs ---------------------------------------------------------------

struct KillCase {
    const char* name;
    // Sent once the program has begun writing.
    int signal;
    // Large enough that the program is still writing when the signal arrives.
    const char* size;
    // Runs with unnamed temporary files refused, as in Launch::noUnnamedFiles.
    bool noUnnamedFiles;
};

// Lets gtest name a failing case by its name field.
void PrintTo(const KillCase& c, std::ostream* os)
{
    *os << c.name;
}

// A RenderCli fixture made parameterised, so each signal gets fresh folders.
class KilledWhileWriting : public RenderCli, public testing::WithParamInterface<KillCase> {};

TEST_P(KilledWhileWriting, LeavesNothingBehind)
{
    const KillCase& c = GetParam();
    Launch launch{{"--size", c.size, "--thick-lines", "testcard", (dir / "out.png").string()}};
    launch.noUnnamedFiles = c.noUnnamedFiles;
    const pid_t child = Spawn(launch);
    // Waits up to 300 s for the child to start writing in dir. The signal is sent even when it
    // never did, so the child cannot outlive the test.
    const bool writing = test_support::WaitUntilWriting(child, dir, 300s);
    ::kill(child, c.signal);
    // Reaps the child after the signal; a run ended by the signal gives status -1.
    const Outcome r = Wait(child);
    // Checked only after Wait, so a failure here still leaves no child running.
    ASSERT_TRUE(writing) << "the program never wrote: " << r.err;
    EXPECT_EQ(r.status, -1) << "the signal ended the program";
    // Any file, temporary or out.png, fails the test, and the message names the first one left.
    EXPECT_TRUE(Files().empty()) << "left behind: " << (Files().empty() ? "" : Files().front());
}

// SIGKILL cannot be caught, so that run must leave nothing with unnamed files allowed; the
// catchable signals are tried with named temporary files.
INSTANTIATE_TEST_SUITE_P(
    Signals, KilledWhileWriting,
    testing::Values(KillCase{"Kill16384", SIGKILL, "16384x16384", false},
                    KillCase{"TermWithoutUnnamedTemporaryFiles", SIGTERM, "8192x8192", true},
                    KillCase{"IntWithoutUnnamedTemporaryFiles", SIGINT, "8192x8192", true},
                    KillCase{"HupWithoutUnnamedTemporaryFiles", SIGHUP, "8192x8192", true}),
    [](const testing::TestParamInfo<KillCase>& info) { return info.param.name; });

}  // namespace
