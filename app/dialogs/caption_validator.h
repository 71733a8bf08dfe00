// What a caption edit accepts: characters that Windows-1252 can hold, and no
// growth past a length limit. A longer text that was put in by the program
// stays whole; the user can shorten it but not lengthen it.
#pragma once

#include <QString>
#include <QValidator>

class QLineEdit;

namespace app {

class CaptionValidator : public QValidator {
    Q_OBJECT
public:
    // Follows the edit's text, so that each change is judged against the text before it.
    // The validator is a child of the edit; install it with QLineEdit::setValidator.
    CaptionValidator(QLineEdit* edit, int limit);

    int limit() const { return m_limit; }
    void setLimit(int limit) { m_limit = limit; }

    // Refuses a change that brings in a character outside Windows-1252. A change that
    // would leave the text longer than the limit keeps only as much of the inserted text
    // as fits, and is refused when none of it fits; removing text is always allowed.
    State validate(QString& input, int& pos) const override;

private:
    int m_limit;
    QString m_before;  // the edit's text before the change being judged
};

// True when Windows-1252 has a byte for every character of the text.
bool FitsWindows1252(const QString& text);

}  // namespace app
