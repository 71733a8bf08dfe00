// The one owner of what the program knows of the Wayland compositor beyond
// what Qt tells: its outputs' modes and logical sizes and its keyboard map
// (wayland_query.h), asked on Qt's own connection, on a queue of its own,
// so they are always the compositor's that Qt shows on (a compositor that
// starts the program hands it one connection, in WAYLAND_SOCKET). Made at
// its first use, with a few round trips, before any window paints, and kept
// until the application ends.
//
// What the compositor sends is handled in one place, Dispatch(): whenever
// the event loop is about to wait, and whenever someone needs the newest
// state at once (a key needs the keyboard map). Each time, everyone who
// cares is told what changed.
#pragma once

#include "app/platform/wayland_query.h"

#include <QObject>

#include <optional>

namespace app {

class KeptWayland : public QObject {
    Q_OBJECT

public:
    // The application's; null where the program does not show on Wayland
    // or Qt gives no connection.
    static KeptWayland* Get();

    const WaylandQuery& query() const { return *query_; }

    // Handles what the compositor has sent since, without waiting, and
    // tells of what changed.
    void Dispatch();

signals:
    // An output's mode, scale or logical size changed, or a monitor was
    // plugged in or out.
    void outputsChanged();
    // The compositor sent a new keyboard map.
    void keymapChanged();

private:
    explicit KeptWayland(QObject* application);

    std::optional<WaylandQuery> query_;
};

}  // namespace app
