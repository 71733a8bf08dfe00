// The check's report: one line for each monitor, and when its picture did
// not arrive exactly, a second line saying what the difference looks like
// and what the user can do.
#pragma once

#include "check/comparison.h"

#include <cstdint>
#include <string>

namespace check {

// The monitor checked, as the report names it.
struct Monitor {
    std::string name;     // HDMI-1
    int width = 0;        // its mode, in device pixels
    int height = 0;
    double scale = 1;     // the desktop's scale for it
    std::string desktop;  // who showed the picture: X11, KWin, mutter, ...
};

// The exit status of a check: the worst of its monitors.
inline constexpr int kExact = 0;
inline constexpr int kNotExact = 3;
inline constexpr int kNotMade = 4;

// 5184000 as "5,184,000".
std::string WithThousands(std::int64_t number);
// A scale as the report writes it: 1, 1.25, 1.5, 1.75 (two decimals at most).
std::string ScaleText(double scale);

// "HDMI-1 (2880 × 1800, scale 1.75, mutter): exact, 0 of 5,184,000 pixels
// differ", or "...: not exact, 144,423 of 5,184,000 pixels differ". UTF-8,
// without a newline.
std::string ResultLine(const Monitor& monitor, const Comparison& comparison);

struct Extent {
    int width = 0;
    int height = 0;
};

// For a check that is not exact: what the difference looks like and what to
// do about it, from the monitor's mode, the size of the picture drawn and
// that of the desktop's picture. Empty when exact.
std::string AdviceLine(const Comparison& comparison, Extent monitor, Extent drawn, Extent grab);

// "HDMI-1: the check could not be made: WHY".
std::string NotMadeLine(const std::string& monitorName, const std::string& why);

}  // namespace check
