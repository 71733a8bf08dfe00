#include "app/dialogs/about_box.h"

#include <QLabel>
#include <QPushButton>

#include "app/dialogs/dialog_frame.h"
#include "app/dialogs/dialog_units.h"
#include "app/dialogs/icon_label.h"

namespace app {
namespace {

QLabel* Line(const QString& text, const QRect& geometry, const char* name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(geometry);
    return label;
}

}  // namespace

CAboutBox::CAboutBox(QWidget* parent) : QDialog(parent, kDialogFrame)
{
    setWindowTitle(tr("About quelvarin"));
    const DialogUnits du(font());
    setFixedSize(du.Size(217, 71));

    MakeIconLabel(du.Rect(7, 7, 18, 20), this);
    Line(QStringLiteral("Quelvarin Version 1.0 for Win3.11"), du.Rect(40, 10, 119, 8), "version", this);
    Line(tr("\u00A9 2026 The Quelvarin developers"), du.Rect(40, 25, 119, 8), "notice", this);

    auto* okButton = new QPushButton(tr("OK"), this);
    okButton->setObjectName(QStringLiteral("ok"));
    okButton->setGeometry(du.Rect(178, 7, 32, 14));
    okButton->setDefault(true);
    okButton->setFocus(Qt::OtherFocusReason);

    Line(tr("Made around the world"), du.Rect(40, 40, 119, 8), "country", this);
    Line(tr("Free to copy and share unchanged."), du.Rect(40, 55, 135, 8), "distribution", this);

    connect(okButton, &QPushButton::clicked, this, &CAboutBox::accept);
}

}  // namespace app
