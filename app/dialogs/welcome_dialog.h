// "Welcome": the disclaimer shown on the first run and from Help › Welcome...
#pragma once

#include <QDialog>

namespace app {

// exec() returns Accepted for "I agree" and Rejected for every way of declining:
// "I don't agree", Escape, and closing the window.
class CWelcomeDialog : public QDialog {
    Q_OBJECT
public:
    explicit CWelcomeDialog(QWidget* parent = nullptr);
};

}  // namespace app
