// The About box: icon, version line and the program's notices.
#pragma once

#include <QDialog>

namespace app {

class CAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit CAboutBox(QWidget* parent = nullptr);
};

}  // namespace app
