// The pixels a window shows: one buffer of the window's size in device
// pixels, drawn by the renderer and handed to Qt 1:1.
#pragma once

#include "gdi/device_context.h"
#include "gdi/pixel_buffer.h"
#include "render/canvas.h"
#include "render/extras.h"

#include <QImage>
#include <QSize>

#include <cstdint>
#include <optional>
#include <string>

namespace app {

class CanvasBuffer {
public:
    // What a picture is drawn from: the size, the mapping, the background,
    // the screen, whether the pattern is drawn over the background at all,
    // and the settings the pattern is drawn with.
    struct Key {
        QSize size;
        render::CanvasFit fit = render::CanvasFit::Stretch;
        gdi::Pixel background = 0;
        gdi::ScreenMetrics screen;
        bool pattern = true;
        std::int32_t code = 0, red = 0, green = 0, blue = 0, text = 0, thick = 0;
        std::string top, bottom;
        friend bool operator==(const Key& a, const Key& b)
        {
            return a.size == b.size && a.fit == b.fit && a.background == b.background &&
                   a.screen.width == b.screen.width && a.screen.height == b.screen.height &&
                   a.screen.paletteSize == b.screen.paletteSize && a.pattern == b.pattern &&
                   a.code == b.code && a.red == b.red && a.green == b.green && a.blue == b.blue &&
                   a.text == b.text && a.thick == b.thick && a.top == b.top && a.bottom == b.bottom;
        }
    };
    // The key of a picture with the current render::Settings().
    static Key KeyOf(QSize deviceSize, render::CanvasFit fit, gdi::Pixel background,
                     gdi::ScreenMetrics screen, bool pattern = true);
    // A number for the picture of `key`: the same as last time while the key
    // is the same, a new one when it differs.
    std::uint64_t PictureNumber(const Key& key);

    // Renders the picture of `key` into the buffer of our own, unless it
    // holds that picture already. True when it drew.
    bool RenderOwn(const Key& key);
    // Renders it into pixels someone else owns (the window's backing store,
    // a compositor's buffer), unless `alreadyThere` says they hold it. True
    // when it drew.
    bool RenderInto(gdi::PixelBuffer target, const Key& key, bool alreadyThere);
    // Whether the last picture drawn went into `target` and was that of
    // `key`: pixels nobody else writes to still hold it.
    bool LastDrew(gdi::PixelBuffer target, const Key& key) const
    {
        return lastKey_ == key && lastTarget_ == target.pixels && target_.pixels == target.pixels &&
               target_.width == target.width && target_.height == target.height &&
               target_.stride == target.stride;
    }
    // Draws this extra from now on instead of the pattern of the settings;
    // the pictures held before are forgotten.
    void ShowExtra(const render::ExtraView& extra);
    const std::optional<render::ExtraView>& extra() const { return extra_; }

    // How many times a picture was drawn so far.
    int drawCount() const { return drawCount_; }

    // Fills a buffer of `deviceSize` with `background`. The buffer is made
    // anew only when the size differs from the last one.
    void Prepare(QSize deviceSize, gdi::Pixel background);
    // Draws into pixels someone else owns instead (the window's own backing
    // store), first filled with `background`; no buffer of its own is made.
    void PrepareBorrowed(gdi::PixelBuffer target, gdi::Pixel background);
    // Draws the current pattern of render::Settings() over the buffer, or
    // the extra shown.
    void Draw(render::CanvasFit fit, gdi::ScreenMetrics screen);
    // Both, in this order.
    void Render(QSize deviceSize, render::CanvasFit fit, gdi::Pixel background,
                gdi::ScreenMetrics screen)
    {
        Prepare(deviceSize, background);
        Draw(fit, screen);
    }

    // The last picture, sharing the pixels drawn (valid until the next
    // Render), marked with `devicePixelRatio` so that a painter on a widget
    // of that ratio draws it 1:1.
    QImage Picture(qreal devicePixelRatio) const;

    // The pixels drawn last, own or borrowed.
    QSize size() const { return {target_.width, target_.height}; }
    const gdi::Pixel* pixels() const { return target_.pixels; }
    int stride() const { return target_.stride; }
    bool borrowed() const { return target_.pixels != nullptr && target_.pixels != image_.data(); }
    // How many buffers of its own were made so far.
    int allocations() const { return allocations_; }

private:
    void DrawKey(const Key& key);

    gdi::Image image_;
    gdi::PixelBuffer target_;
    int allocations_ = 0;
    int drawCount_ = 0;
    // What the own buffer holds, if anything; what the last borrowed pixels
    // were given.
    std::optional<Key> ownKey_;
    std::optional<Key> numberedKey_;
    std::optional<Key> lastKey_;
    const gdi::Pixel* lastTarget_ = nullptr;
    std::uint64_t number_ = 0;
    std::optional<render::ExtraView> extra_;
};

}  // namespace app
