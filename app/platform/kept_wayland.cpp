#include "app/platform/kept_wayland.h"

#include "app/platform/platform_name.h"

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <qpa/qplatformnativeinterface.h>

namespace app {
namespace {

wl_display* QtsConnection()
{
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (native == nullptr) return nullptr;
    return static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
}

}  // namespace

KeptWayland* KeptWayland::Get()
{
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (application == nullptr || !OnWayland()) return nullptr;
    auto* kept = application->findChild<KeptWayland*>(QString(), Qt::FindDirectChildrenOnly);
    if (kept == nullptr) kept = new KeptWayland(application);
    return kept->query_->connected() ? kept : nullptr;
}

KeptWayland::KeptWayland(QObject* application) : QObject(application)
{
    query_.emplace(QtsConnection());
    if (!query_->connected()) return;
    // Qt reads the connection; what it read for this queue is handled
    // before the event loop waits again.
    if (QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance())
        connect(loop, &QAbstractEventDispatcher::aboutToBlock, this, &KeptWayland::Dispatch);
}

void KeptWayland::Dispatch()
{
    query_->Dispatch();
    if (query_->TakeKeymapNews()) emit keymapChanged();
    if (query_->TakeOutputNews()) emit outputsChanged();
}

}  // namespace app
