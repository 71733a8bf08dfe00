#include "app/dialogs/icon_label.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>

namespace app {

QLabel* MakeIconLabel(const QRect& geometry, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("icon"));
    label->setGeometry(geometry);
    label->setAlignment(Qt::AlignCenter);
    const int side = qMin(geometry.width(), geometry.height());
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull()) label->setPixmap(icon.pixmap(QSize(side, side), parent->devicePixelRatioF()));
    return label;
}

}  // namespace app
