// Waiting for a window's first picture.
#pragma once

#include <functional>

class QWidget;

namespace app {

// Runs `then` from the event loop once `widget`, which has been shown, has
// had its window exposed and its first picture drawn: at once (queued) when
// that has happened already. A window opened from `then` reaches the window
// system after the first one's picture, so a compositor that stacks and
// focuses windows in the order they first show puts it above the first.
//
// A window manager may never expose the window (one that starts it
// minimised, or on another workspace): `then` runs anyway once `bound`
// has passed.
inline constexpr int kFirstShownBoundMs = 2000;
void WhenFirstShown(QWidget& widget, std::function<void()> then, int bound = kFirstShownBoundMs);

}  // namespace app
