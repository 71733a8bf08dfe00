#include "app/dialogs/dialog_units.h"

#include <QFontMetrics>
#include <QString>

namespace app {
namespace {

// a * b / c rounded to the nearest integer, halves away from zero.
int MulDiv(int a, int b, int c)
{
    const long long product = static_cast<long long>(a) * b;
    const long long half = c / 2;
    return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

}  // namespace

DialogUnits::DialogUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    m_averageWidth = qMax(1, (letters / 26 + 1) / 2);  // letters / 52, rounded
    m_height = qMax(1, metrics.height());
}

int DialogUnits::X(int du) const { return MulDiv(du, m_averageWidth, 4); }

int DialogUnits::Y(int du) const { return MulDiv(du, m_height, 8); }

QRect DialogUnits::Rect(int x, int y, int width, int height) const
{
    // Both corners are converted, so neighbouring controls meet exactly as they do in units.
    const int left = X(x);
    const int top = Y(y);
    return QRect(left, top, X(x + width) - left, Y(y + height) - top);
}

QSize DialogUnits::Size(int width, int height) const { return QSize(X(width), Y(height)); }

}  // namespace app
