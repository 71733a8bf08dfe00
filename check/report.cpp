/*
 * Builds the report's text for one monitor. ResultLine names the monitor with its mode, scale and
 * desktop and counts the differing pixels. AdviceLine turns the kind of difference into a cause
 * and the setting to change, and NotMadeLine stands for a check that could not run. Counts go
 * through WithThousands and scales through ScaleText, and sizes use the multiplication sign, so
 * the lines are UTF-8.
 */
#include "check/report.h"

#include <cmath>
#include <cstdio>

namespace check {
namespace {

constexpr const char* kTimes = "\u00d7";  // ×

std::string Size(int width, int height)
{
    return std::to_string(width) + " " + kTimes + " " + std::to_string(height);
}

constexpr const char* kWholeScale = "Set the display's scale to 100 % or 200 %";

}  // namespace

std::string WithThousands(std::int64_t number)
{
    // These are the digits of the magnitude, and a comma goes before each digit that has a
    // multiple of three digits after it: "5184000" has 7, so commas go before indexes 1 and 4,
    // giving "5,184,000".
    std::string digits = std::to_string(number < 0 ? -number : number);
    std::string result;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) result += ',';
        result += digits[i];
    }
    return number < 0 ? "-" + result : result;
}

std::string ScaleText(double scale)
{
    if (!std::isfinite(scale)) return "unknown";
    char text[32];
    // The scale is rounded to two decimals, then trailing zeros and a bare point are dropped: 1.50
    // becomes "1.5", 2.00 becomes "2", and 1.25 stays.
    std::snprintf(text, sizeof text, "%.2f", scale);
    std::string result = text;
    while (result.back() == '0') result.pop_back();
    if (result.back() == '.') result.pop_back();
    return result;
}

std::string ResultLine(const Monitor& monitor, const Comparison& comparison)
{
    // "exact" means only Difference::None, and the counts follow in either case.
    return monitor.name + " (" + Size(monitor.width, monitor.height) + ", scale " +
           ScaleText(monitor.scale) + ", " + monitor.desktop +
           "): " + (comparison.exact() ? "exact, " : "not exact, ") + WithThousands(comparison.differing) +
           " of " + WithThousands(comparison.compared) + " pixels differ";
}

std::string AdviceLine(const Comparison& comparison, Extent monitor, Extent drawn, Extent grab)
{
    switch (comparison.kind) {
    case Difference::None: return {};
    case Difference::Size:
        return "A size that differs: the monitor has " + Size(monitor.width, monitor.height) +
               " pixels, the program drew " + Size(drawn.width, drawn.height) + " and the desktop's picture is " +
               Size(grab.width, grab.height) + ", so the desktop scales the picture or the window does not "
               "cover the monitor. " + kWholeScale + ", or use a native Wayland session rather than Xwayland.";
    case Difference::ShiftedColumn:
        return "A shifted column: from column " + std::to_string(comparison.from) +
               " on, the desktop shows the picture a column off, as it puts the window between two "
               "pixels. " + kWholeScale + ".";
    case Difference::ShiftedRow:
        return "A shifted row: from row " + std::to_string(comparison.from) +
               " on, the desktop shows the picture a row off, as it puts the window between two "
               "pixels. " + kWholeScale + ".";
    case Difference::BlurredEdges:
        return std::string("Blurred edges: the desktop resamples the picture. ") + kWholeScale +
               ", or use a native Wayland session rather than Xwayland.";
    case Difference::Colours:
        return "Other colours, not blurred and not shifted: the display's colour depth or a colour "
               "filter (night light, a colour profile) changes the pixels. Check the display's "
               "colour settings.";
    }
    // Reached only for a value outside the enumerators, as each named one returns above.
    return {};
}

std::string NotMadeLine(const std::string& monitorName, const std::string& why)
{
    return monitorName + ": the check could not be made: " + why;
}

}  // namespace check
