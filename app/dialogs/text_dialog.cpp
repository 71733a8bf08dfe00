#include "app/dialogs/text_dialog.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>

#include "app/app_title.h"
#include "app/dialogs/caption_validator.h"
#include "app/dialogs/dialog_frame.h"
#include "app/dialogs/dialog_units.h"
#include "gdi/windows1252.h"
#include "render/display_settings.h"

namespace app {
namespace {

QString CaptionToUnicode(const std::string& caption)
{
    return QString::fromStdString(gdi::Windows1252ToUtf8(caption));
}

void ShowLengthMessage(QWidget* parent, int limit)
{
    QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kApplicationTitle),
                    QObject::tr("Please enter no more than %1 characters.").arg(limit),
                    QMessageBox::Ok, parent);
    box.exec();
}

}  // namespace

CTextDialog::CTextDialog(QWidget* parent) : QDialog(parent, kDialogFrame)
{
    setWindowTitle(tr("Change text"));
    const DialogUnits du(font());
    setFixedSize(du.Size(186, 81));

    // Created in tab order; the upper edit is the top caption, the lower the bottom one.
    m_okButton = new QPushButton(tr("OK"), this);
    m_okButton->setObjectName(QStringLiteral("ok"));
    m_okButton->setGeometry(du.Rect(7, 59, 50, 14));
    m_okButton->setDefault(true);

    auto* cancelButton = new QPushButton(tr("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancel"));
    cancelButton->setGeometry(du.Rect(129, 59, 50, 14));

    m_topEdit = new QLineEdit(this);
    m_topEdit->setObjectName(QStringLiteral("topText"));
    m_topEdit->setGeometry(du.Rect(7, 7, 108, 13));

    m_bottomEdit = new QLineEdit(this);
    m_bottomEdit->setObjectName(QStringLiteral("bottomText"));
    m_bottomEdit->setGeometry(du.Rect(7, 33, 108, 13));

    auto* defaultButton = new QPushButton(tr("Default"), this);
    defaultButton->setObjectName(QStringLiteral("default"));
    defaultButton->setGeometry(du.Rect(129, 7, 50, 14));

    auto* setDefaultButton = new QPushButton(tr("Set as default"), this);
    setDefaultButton->setObjectName(QStringLiteral("setDefault"));
    setDefaultButton->setGeometry(du.Rect(129, 33, 50, 14));

    m_topValidator = new CaptionValidator(m_topEdit, kTopLimit);
    m_bottomValidator = new CaptionValidator(m_bottomEdit, kBottomLimit);

    connect(m_okButton, &QPushButton::clicked, this, &CTextDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &CTextDialog::reject);
    connect(defaultButton, &QPushButton::clicked, this, &CTextDialog::OnDefault);
    connect(setDefaultButton, &QPushButton::clicked, this, &CTextDialog::OnSetDefault);
}

void CTextDialog::showEvent(QShowEvent* event)
{
    if (!event->spontaneous()) {
        UpdateData(false);
        m_okButton->setFocus(Qt::OtherFocusReason);
    }
    QDialog::showEvent(event);
}

bool CTextDialog::UpdateData(bool saveAndValidate)
{
    return ExchangeCaption(m_bottomEdit, m_bottomValidator, m_bottomText, kBottomLimit,
                           saveAndValidate) &&
           ExchangeCaption(m_topEdit, m_topValidator, m_topText, kTopLimit, saveAndValidate);
}

bool CTextDialog::ExchangeCaption(QLineEdit* edit, CaptionValidator* validator,
                                  std::string& member, int limit, bool saveAndValidate)
{
    if (!saveAndValidate) {
        // The text goes in whole, without the limit; the limit then holds for typing.
        edit->setValidator(nullptr);
        edit->setText(CaptionToUnicode(member));
        validator->setLimit(limit);
        edit->setValidator(validator);
        return true;
    }

    // The edit refuses characters outside Windows-1252, so the conversion holds;
    // should it ever fail, the member keeps its value rather than take a damaged text.
    if (auto bytes = gdi::Utf8ToWindows1252(edit->text().toStdString())) member = std::move(*bytes);
    if (static_cast<int>(member.size()) <= limit) return true;

    ShowLengthMessage(this, limit);
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    return false;
}

void CTextDialog::accept()
{
    if (UpdateData(true)) QDialog::accept();
}

void CTextDialog::OnDefault()
{
    UpdateData(true);  // a failed check shows its message; the defaults go in regardless
    const render::DisplaySettings& settings = render::Settings();
    m_topText = settings.defaultTopCaption;
    m_bottomText = settings.defaultBottomCaption;
    UpdateData(false);
}

void CTextDialog::OnSetDefault()
{
    UpdateData(true);  // a failed check shows its message; the members become the defaults regardless
    render::DisplaySettings& settings = render::Settings();
    settings.defaultTopCaption = m_topText;
    settings.defaultBottomCaption = m_bottomText;
    UpdateData(false);
}

}  // namespace app
