#include "app/dialogs/caption_validator.h"

#include <QLineEdit>

#include "gdi/windows1252.h"

namespace app {

bool FitsWindows1252(const QString& text)
{
    // A surrogate is never a Windows-1252 character, so characters outside the
    // Basic Multilingual Plane fail here too.
    for (const QChar c : text)
        if (!gdi::UnicodeToWindows1252(c.unicode())) return false;
    return true;
}

CaptionValidator::CaptionValidator(QLineEdit* edit, int limit)
    : QValidator(edit), m_limit(limit), m_before(edit->text())
{
    connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { m_before = text; });
}

QValidator::State CaptionValidator::validate(QString& input, int& pos) const
{
    if (!FitsWindows1252(input)) return Invalid;
    if (input.size() <= m_limit) return Acceptable;

    // The change replaced the middle of the old text by the inserted text; the
    // cursor stands right after what was inserted.
    const qsizetype oldSize = m_before.size();
    qsizetype suffix = qBound<qsizetype>(0, input.size() - pos, oldSize);
    if (!m_before.endsWith(QStringView(input).right(suffix))) suffix = 0;
    qsizetype prefix = 0;
    const qsizetype maxPrefix = qMin(input.size(), oldSize) - suffix;
    while (prefix < maxPrefix && input[prefix] == m_before[prefix]) ++prefix;
    const qsizetype inserted = input.size() - prefix - suffix;
    if (inserted <= 0) return Acceptable;  // nothing added: text was only removed or is unchanged

    const qsizetype room = m_limit - prefix - suffix;
    if (room <= 0) return Invalid;
    if (inserted <= room) return Acceptable;
    input = input.left(prefix + room) + input.right(suffix);
    pos = static_cast<int>(prefix + room);
    return Acceptable;
}

}  // namespace app
