// Placing a top-level window by its outer frame: the rectangle given is the
// whole window, border and caption included, as the window system draws it.
#pragma once

#include <QRect>

class QWidget;

namespace app {

// Places `window` so that its frame covers `frame` (logical coordinates).
// Where the window system tells the frame's margins before the window shows,
// they are taken off at once. A window manager on X11 tells them only once
// it has framed the mapped window (_NET_FRAME_EXTENTS): the window is then
// fitted into the rectangle once, at the first event that knows them. With
// no window manager there is no frame, and the window is the rectangle.
void PlaceFrame(QWidget& window, const QRect& frame);

}  // namespace app
