// "Change text": edits the two test-card captions and reads or replaces the
// default captions of the display settings.
#pragma once

#include <string>

#include <QDialog>

class QLineEdit;
class QPushButton;
class QShowEvent;

namespace app {

class CaptionValidator;

class CTextDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kBottomLimit = 15;
    static constexpr int kTopLimit = 10;

    explicit CTextDialog(QWidget* parent = nullptr);

    // The captions as Windows-1252 bytes. The caller sets them before the dialog
    // runs and reads them after it closes, whichever button closed it.
    std::string m_bottomText;
    std::string m_topText;

    // Moves the captions between the members and the edits, bottom caption first.
    // Into the members (saveAndValidate), a caption longer than its limit stops the
    // exchange: a message names the limit, that edit gets the focus with its text
    // selected, and the result is false; the members exchanged before keep their new
    // values. Into the edits, the texts go in whole and the limits are set afterwards.
    bool UpdateData(bool saveAndValidate);

public slots:
    // OK: the dialog closes only when the exchange into the members succeeds.
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool ExchangeCaption(QLineEdit* edit, CaptionValidator* validator, std::string& member,
                         int limit, bool saveAndValidate);
    void OnDefault();
    void OnSetDefault();

    QPushButton* m_okButton;
    QLineEdit* m_topEdit;
    QLineEdit* m_bottomEdit;
    CaptionValidator* m_topValidator;
    CaptionValidator* m_bottomValidator;
};

}  // namespace app
