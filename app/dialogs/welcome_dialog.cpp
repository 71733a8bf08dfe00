#include "app/dialogs/welcome_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include "app/dialogs/dialog_frame.h"
#include "app/dialogs/dialog_units.h"
#include "app/dialogs/icon_label.h"

namespace app {
namespace {

QLabel* CentredText(const QString& text, const QRect& geometry, const char* name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(true);
    label->setGeometry(geometry);
    return label;
}

}  // namespace

CWelcomeDialog::CWelcomeDialog(QWidget* parent) : QDialog(parent, kDialogFrame)
{
    setWindowTitle(tr("Welcome"));
    const DialogUnits du(font());
    setFixedSize(du.Size(182, 150));

    auto* agreeButton = new QPushButton(tr("I agree"), this);
    agreeButton->setObjectName(QStringLiteral("agree"));
    agreeButton->setGeometry(du.Rect(7, 128, 50, 14));
    agreeButton->setDefault(true);

    auto* declineButton = new QPushButton(tr("I don't agree"), this);
    declineButton->setObjectName(QStringLiteral("decline"));
    declineButton->setGeometry(du.Rect(125, 128, 50, 14));

    // The program's own text, spelling included.
    CentredText(QStringLiteral("I am not responseble for any damage this program could do to "
                               "your hardware and software.\nYou use this program at your own risk."),
                du.Rect(7, 53, 168, 33), "disclaimer", this);
    CentredText(tr("Thank you for trying Quelvarin! The program is free: you may copy it and "
                   "share it with others, as long as you pass it on unchanged."),
                du.Rect(7, 7, 168, 42), "greeting", this);
    MakeIconLabel(du.Rect(21, 92, 21, 20), this);
    CentredText(tr("Have fun with it!\nThe Quelvarin developers"), du.Rect(50, 92, 81, 26),
                "signature", this);

    connect(agreeButton, &QPushButton::clicked, this, &CWelcomeDialog::accept);
    connect(declineButton, &QPushButton::clicked, this, &CWelcomeDialog::reject);
    agreeButton->setFocus(Qt::OtherFocusReason);
}

}  // namespace app
