#include "app/platform/kept_wayland.h"

#include "app/platform/platform_name.h"

#include <QCoreApplication>
#include <QSocketNotifier>

namespace app {

KeptWayland* KeptWayland::Get()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || !OnWayland()) return nullptr;
    auto* kept = application->findChild<KeptWayland*>(QString(), Qt::FindDirectChildrenOnly);
    if (kept == nullptr) kept = new KeptWayland(application);
    return kept->query_.connected() ? kept : nullptr;
}

KeptWayland::KeptWayland(QObject* application) : QObject(application)
{
    if (!query_.connected()) return;
    notifier_ = new QSocketNotifier(query_.fd(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &KeptWayland::Read);
}

void KeptWayland::Read()
{
    const bool changed = query_.ReadOutputChanges();
    // A compositor that has hung up leaves the socket readable for good.
    if (query_.broken()) notifier_->setEnabled(false);
    if (changed) emit outputsChanged();
}

}  // namespace app
