// The application title: the caption of the program's message boxes.
#pragma once

namespace app {

inline constexpr char kApplicationTitle[] = "quelvarin";

}  // namespace app
