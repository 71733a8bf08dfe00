// quelvarin-render tried as a new user would: good and bad command lines.
#include <png.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

std::string Quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') q += "'\\''";
        else q.push_back(c);
    }
    return q + "'";
}

std::string Slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class RenderCli : public testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() /
              ("quelvarin-cli-" + std::to_string(::getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    Outcome Start(const std::vector<std::string>& args)
    {
        std::string cmd = Quote(QUELVARIN_RENDER);
        for (const auto& a : args) cmd.append(" ").append(Quote(a));
        cmd.append(" >").append(Quote((dir / "stdout").string()));
        cmd.append(" 2>").append(Quote((dir / "stderr").string()));
        Outcome r;
        const int raw = std::system(cmd.c_str());
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = Slurp(dir / "stdout");
        r.err = Slurp(dir / "stderr");
        fs::remove(dir / "stdout");
        fs::remove(dir / "stderr");
        return r;
    }

    // The files the run left in the directory.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
        return names;
    }

    fs::path dir;
};

struct Png {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    unsigned pixel(int x, int y) const
    {
        const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
        return (p[0] << 16) | (p[1] << 8) | p[2];
    }
};

bool ReadPng(const std::string& bytes, Png& png)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
    image.format = PNG_FORMAT_RGB;
    png.width = static_cast<int>(image.width);
    png.height = static_cast<int>(image.height);
    png.rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, png.rgb.data(), 0, nullptr) != 0;
}

struct BadCase {
    const char* why;
    std::vector<std::string> args;
    int status;
    const char* message;
};

TEST_F(RenderCli, BadArgumentsSayWhatIsWrongAndLeaveNoFile)
{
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
        {"missing output", {"grid"}, 2, "missing OUTPUT"},
        {"nothing", {}, 2, "missing PATTERN and OUTPUT"},
        {"too many", {"grid", "a.png", "b.png"}, 2, "too many arguments"},
        {"missing output directory", {"grid", "no/such/dir/out.png"}, 1, "cannot write 'no/such/dir/out.png': No such file or directory"},
    };
    fs::current_path(dir);
    for (const BadCase& c : cases) {
        const Outcome r = Start(c.args);
        EXPECT_EQ(r.status, c.status) << c.why;
        const std::string firstLine = r.err.substr(0, r.err.find('\n'));
        EXPECT_NE(firstLine.find(c.message), std::string::npos) << c.why << ": " << firstLine;
        EXPECT_EQ(firstLine.rfind("quelvarin-render: ", 0), 0u) << c.why;
        EXPECT_TRUE(r.out.empty()) << c.why;
        EXPECT_TRUE(Files().empty()) << c.why << " left a file behind";
    }
}

TEST_F(RenderCli, AnOutputThatIsADirectoryFailsWithoutLeavingATemporaryFile)
{
    fs::create_directory(dir / "out.png");
    const Outcome r = Start({"grid", (dir / "out.png").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write"), std::string::npos);
    EXPECT_EQ(Files(), std::vector<std::string>{"out.png"});
}

TEST_F(RenderCli, WritesAPngOfTheRequestedSize)
{
    const fs::path out = dir / "card.png";
    const Outcome r = Start({"--size", "640x480", "--channels", "none", "testcard", out.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.err.empty());
    Png png;
    ASSERT_TRUE(ReadPng(Slurp(out), png));
    EXPECT_EQ(png.width, 640);
    EXPECT_EQ(png.height, 480);
    EXPECT_EQ(Files(), std::vector<std::string>{"card.png"});
}

TEST_F(RenderCli, DashWritesToStandardOutputAndAnyCodeIsAccepted)
{
    const Outcome r = Start({"--size=32x24", "-1", "-"});
    ASSERT_EQ(r.status, 0) << r.err;
    Png png;
    ASSERT_TRUE(ReadPng(r.out, png));
    EXPECT_EQ(png.width, 32);
    EXPECT_EQ(png.pixel(5, 5), 0x000000u) << "a code without a pattern leaves the image black";
    EXPECT_TRUE(Files().empty());
}

TEST_F(RenderCli, KeepAspectLeavesTheRestOfTheImageWhite)
{
    const Outcome r = Start({"--size", "80x30", "--keep-aspect", "8", "-"});
    ASSERT_EQ(r.status, 0) << r.err;
    Png png;
    ASSERT_TRUE(ReadPng(r.out, png));
    EXPECT_EQ(png.pixel(79, 29), 0xFFFFFFu);
}

TEST_F(RenderCli, HelpAndVersion)
{
    const Outcome help = Start({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: quelvarin-render [options] PATTERN OUTPUT.png"), std::string::npos);
    EXPECT_NE(help.out.find("grid-circle"), std::string::npos);
    const Outcome version = Start({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("quelvarin-render 1.", 0), 0u);
}

}  // namespace
