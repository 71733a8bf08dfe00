// quelvarin-render: draws any pattern into a PNG file, without a display.
#include "gdi/device_context.h"
#include "messages/quoted.h"
#include "messages/standard_output.h"
#include "render/canvas.h"
#include "render/display_settings.h"
#include "render/draw_pattern.h"
#include "render/extras.h"
#include "render/pattern_names.h"
#include "tools/png_writer.h"
#include "tools/render_options.h"

#include <climits>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr const char* kProgram = "quelvarin-render";

void PrintUsage(std::FILE* out)
{
    std::fprintf(out, "Usage: %s [options] PATTERN OUTPUT.png\n", kProgram);
}

void PrintHelp()
{
    PrintUsage(stdout);
    std::printf(
        "Draws one of Quelvarin's monitor test patterns into a PNG file.\n"
        "\n"
        "PATTERN is a name (%s)\n"
        "or a pattern code (any integer; codes without a pattern give an empty image),\n"
        "or one of the extras, drawn one to one in the image's pixels:\n"
        "  colours          one solid colour over the whole image (see --colour)\n"
        "  checkerboard     black and white squares of one pixel, black at the top-left\n"
        "  checkerboard-2   the same with squares of two pixels\n"
        "  gamma            the gamma chart: lines beside greys for gamma 1.8 to 2.6\n"
        "OUTPUT '-' writes the PNG to standard output.\n"
        "\n"
        "Options:\n"
        "  --size WxH          image size in pixels, each side 1 to 16384 (default 1920x1080)\n"
        "  --screen-width N    screen width that the number of ramp and grating lines\n"
        "                      follows, 0 to 16384 (default: the image width)\n"
        "  --channels LETTERS  colour channels on: any of r, g, b, or 'none' (default rgb)\n"
        "  --colour N|NAME     the colour of 'colours': 1 to 6 or its name, in the\n"
        "                      order %s (default white)\n"
        "  --thick-lines       draw lines thick\n"
        "  --no-text           leave out the test card's captions\n"
        "  --top TEXT          the test card's top caption (default Quelvarin)\n"
        "  --bottom TEXT       the test card's bottom caption (default \xC2\xA9Vorandelkisto)\n"
        "                      captions take characters of Windows-1252 only\n"
        "  --keep-aspect       keep the 4:3 canvas at the top-left, as the program's\n"
        "                      window shows it; the rest of the image is white\n"
        "                      (default: stretch the canvas over the whole image, as the\n"
        "                      full-screen window shows it)\n"
        "  --help              show this help\n"
        "  --version           show the version\n"
        "\n"
        "The extras take --size, --channels and --colour; the other drawing options\n"
        "are the patterns'.\n"
        "\n"
        "Exit status: 0 success, 1 the image could not be written, 2 bad arguments.\n",
        render::PatternNames().c_str(), render::SolidColourNames().c_str());
}

int Render(const tools::RenderOptions& o)
{
    gdi::Image image(o.width, o.height, o.keepAspect ? 0xFFFFFFFFu : 0xFF000000u);
    if (o.extra) {
        render::DrawExtra(image.buffer(), {*o.extra, o.colour, {o.redMask, o.greenMask, o.blueMask}});
    } else {
        gdi::DeviceContext dc(image.buffer(), {o.screenWidth.value_or(o.width), o.height, 0});
        render::DisplaySettings s;
        s.pattern = o.pattern;
        s.redMask = o.redMask;
        s.greenMask = o.greenMask;
        s.blueMask = o.blueMask;
        s.showText = o.showText ? 1 : 0;
        s.thickLines = o.thickLines ? 1 : 0;
        s.topCaption = o.topCaption;
        s.bottomCaption = o.bottomCaption;
        render::DrawSettings(dc, o.width, o.height,
                             o.keepAspect ? render::CanvasFit::KeepAspect : render::CanvasFit::Stretch, s);
    }

    std::string error;
    const bool toStdout = o.output == "-";
    const bool ok = toStdout ? tools::WritePng(stdout, image.buffer(), error)
                             : tools::WritePngFile(o.output, image.buffer(), error);
    if (!ok) {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", kProgram,
                     toStdout ? "to standard output" : messages::Quoted(o.output, PATH_MAX).c_str(), error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const tools::ParseResult parsed =
        tools::ParseArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "%s: %s\n", kProgram, parsed.error.c_str());
        PrintUsage(stderr);
        std::fprintf(stderr, "Try '%s --help' for more information.\n", kProgram);
        return 2;
    }
    if (parsed.action == tools::Action::Help) {
        PrintHelp();
        return messages::FinishStandardOutput(kProgram);
    }
    if (parsed.action == tools::Action::Version) {
        std::printf("%s %s\n", kProgram, QUELVARIN_VERSION);
        return messages::FinishStandardOutput(kProgram);
    }

    const tools::RenderOptions& o = parsed.options;
    try {
        return Render(o);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: not enough memory to draw a %dx%d image\n", kProgram, o.width, o.height);
        return 1;
    }
}
