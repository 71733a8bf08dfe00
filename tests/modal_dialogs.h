// Helpers for tests that drive modal dialogs: a step runs once the dialog's
// own event loop is running, and a failed check never leaves a dialog open.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>

#include <functional>

namespace modal_dialogs {

// Closes every open modal window, innermost first, so a failed check never
// leaves a test waiting on a dialog.
inline void RejectAllModals()
{
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }
}

// Runs `step` on the modal window of type T as soon as the event loop of the
// dialog that is about to open runs.
template <class T>
void WhenOpen(std::function<void(T*)> step)
{
    QTimer::singleShot(0, [step] {
        auto* window = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!window) {
            RejectAllModals();
            QFAIL("the expected modal window is not open");
        }
        step(window);
        if (QTest::currentTestFailed()) RejectAllModals();
    });
}

}  // namespace modal_dialogs
