#include "app/check_wnd.h"

#include "app/screen_metrics.h"
#include "check/result_picture.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace app {

CheckWnd* CheckWnd::Open(QScreen* screen, const std::optional<render::ExtraView>& extra)
{
    auto* window = new CheckWnd(screen, extra);
    window->ShowAlone();
    return window;
}

CheckWnd::CheckWnd(QScreen* screen, const std::optional<render::ExtraView>& extra) : CFullScreenWnd(screen)
{
    if (extra) canvas().ShowExtra(*extra);
}

gdi::Image CheckWnd::DrawnPicture() const
{
    const CanvasBuffer& drawn = buffer();
    if (drawn.drawCount() == 0 || drawn.pixels() == nullptr || drawn.size().isEmpty()) return {};
    gdi::Image copy(drawn.size().width(), drawn.size().height());
    const gdi::PixelBuffer target = copy.buffer();
    for (int y = 0; y < target.height; ++y)
        std::memcpy(target.row(y), drawn.pixels() + static_cast<std::ptrdiff_t>(y) * drawn.stride(),
                    static_cast<std::size_t>(target.width) * sizeof(gdi::Pixel));
    return copy;
}

void CheckWnd::ShowResult(const std::vector<std::string>& lines)
{
    result_ = lines;
    shown_ = DrawnPicture();
    if (shown_.width() > 0) check::DrawResult(shown_.buffer(), result_);
    update();
}

void CheckWnd::paintEvent(QPaintEvent* event)
{
    if (result_.empty() || shown_.width() == 0) {
        CFullScreenWnd::paintEvent(event);
        return;
    }
    // The picture with the result over it, 1:1 in device pixels.
    const QImage image(reinterpret_cast<const uchar*>(shown_.data()), shown_.width(), shown_.height(),
                       static_cast<qsizetype>(shown_.width()) * 4, QImage::Format_RGB32);
    QImage marked = image;
    marked.setDevicePixelRatio(devicePixelRatio());
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.drawImage(QPointF(0, 0), marked);
}

void CheckWnd::OnPatternKey(int)
{
    // Keys change nothing while the picture is checked; once the result
    // shows, any key closes.
    if (showsResult()) PostClose();
}

void CheckWnd::mousePressEvent(QMouseEvent* event)
{
    if (showsResult() && event->button() == Qt::LeftButton) PostClose();
}

}  // namespace app
