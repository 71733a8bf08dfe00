// Where the file of a font face lies: the one thing about fonts that differs
// between the desktop, which asks fontconfig, and the web page, which carries
// its face with it. Each has its own source file; the build picks one.
#pragma once

#include <string>

namespace gdi {

// The file and face index that best match a family name, weight (400 normal,
// 700 bold) and slant ("Arial" gives a metric-compatible face such as
// Liberation Sans). False when no face can be found.
bool FindFontFile(const std::string& family, int weight, bool italic, std::string& file, int& index);

}  // namespace gdi
