// Dialog units: the layout of every dialog is given in them, and they scale
// with the dialog's font, so the dialogs keep their proportions at any font size.
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

namespace app {

class DialogUnits {
public:
    // Base units of the font: the average width of the 52 Latin letters and
    // the line height, in pixels.
    explicit DialogUnits(const QFont& font);

    int X(int du) const;  // du * averageWidth / 4, rounded
    int Y(int du) const;  // du * height / 8, rounded
    QRect Rect(int x, int y, int width, int height) const;
    QSize Size(int width, int height) const;

private:
    int m_averageWidth;
    int m_height;
};

}  // namespace app
