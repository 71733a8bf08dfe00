// The program's own Wayland connection (wayland_query.h), one for the whole
// application: made at its first use and kept until the application ends.
// Everyone who needs the compositor's outputs or keyboard map asks it, and
// it reads whatever the compositor sends as it comes, so it always knows
// the outputs' current modes and which monitors are plugged in.
#pragma once

#include "app/platform/wayland_query.h"

#include <QObject>

class QSocketNotifier;

namespace app {

class KeptWayland : public QObject {
    Q_OBJECT

public:
    // The application's; null where the program does not show on Wayland
    // or there is no compositor to ask.
    static KeptWayland* Get();

    WaylandQuery& query() { return query_; }

signals:
    // An output's mode, scale or logical size changed, or a monitor was
    // plugged in or out.
    void outputsChanged();

private:
    explicit KeptWayland(QObject* application);
    void Read();

    WaylandQuery query_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace app
