#include "app/canvas_buffer.h"

#include "render/display_settings.h"
#include "render/draw_pattern.h"

namespace app {

CanvasBuffer::Key CanvasBuffer::KeyOf(QSize deviceSize, render::CanvasFit fit, gdi::Pixel background,
                                      gdi::ScreenMetrics screen, bool pattern)
{
    const render::DisplaySettings& s = render::Settings();
    return Key{deviceSize.expandedTo(QSize(0, 0)), fit, background, screen, pattern, s.pattern,
               s.redMask, s.greenMask, s.blueMask, s.showText, s.thickLines, s.topCaption,
               s.bottomCaption};
}

std::uint64_t CanvasBuffer::PictureNumber(const Key& key)
{
    if (numberedKey_ != key) {
        numberedKey_ = key;
        ++number_;
    }
    return number_;
}

bool CanvasBuffer::RenderOwn(const Key& key)
{
    if (ownKey_ == key) {
        target_ = image_.buffer();
        return false;
    }
    Prepare(key.size, key.background);
    if (key.pattern) Draw(key.fit, key.screen);
    ownKey_ = key;
    lastKey_ = key;
    lastTarget_ = target_.pixels;
    ++drawCount_;
    return true;
}

bool CanvasBuffer::RenderInto(gdi::PixelBuffer target, const Key& key, bool alreadyThere)
{
    target_ = target;
    if (alreadyThere) return false;
    gdi::Fill(target_, key.background);
    if (key.pattern) Draw(key.fit, key.screen);
    lastKey_ = key;
    lastTarget_ = target_.pixels;
    ++drawCount_;
    return true;
}

void CanvasBuffer::Prepare(QSize deviceSize, gdi::Pixel background)
{
    // Compared with the buffer of our own, not with the pixels drawn last:
    // those may have been borrowed.
    const QSize size = deviceSize.expandedTo(QSize(0, 0));
    ownKey_.reset();
    if (size != QSize(image_.width(), image_.height())) {
        image_ = gdi::Image(size.width(), size.height(), background);
        ++allocations_;
    } else {
        gdi::Fill(image_.buffer(), background);
    }
    target_ = image_.buffer();
}

void CanvasBuffer::PrepareBorrowed(gdi::PixelBuffer target, gdi::Pixel background)
{
    target_ = target;
    gdi::Fill(target_, background);
}

void CanvasBuffer::Draw(render::CanvasFit fit, gdi::ScreenMetrics screen)
{
    if (target_.width <= 0 || target_.height <= 0) return;
    if (extra_) {
        render::DrawExtra(target_, *extra_);
        return;
    }

    gdi::DeviceContext dc(target_, screen);
    render::DrawSettings(dc, target_.width, target_.height, fit, render::Settings());
}

void CanvasBuffer::ShowExtra(const render::ExtraView& extra)
{
    extra_ = extra;
    ownKey_.reset();
    numberedKey_.reset();
    lastKey_.reset();
}

QImage CanvasBuffer::Picture(qreal devicePixelRatio) const
{
    QImage picture(reinterpret_cast<const uchar*>(target_.pixels), target_.width, target_.height,
                   target_.stride * static_cast<qsizetype>(sizeof(gdi::Pixel)),
                   QImage::Format_RGB32);
    picture.setDevicePixelRatio(devicePixelRatio);
    return picture;
}

}  // namespace app
