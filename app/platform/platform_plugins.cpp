// Qt's platform plugins that are installed, read from the plugins' own
// records without loading them, in the folders where Qt looks for them.
#include "app/platform/window_system.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QPluginLoader>

#include <algorithm>

namespace app {
namespace {

constexpr QLatin1StringView kPlatformInterface{"org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface.5.3"};

void AddKeysIn(const QString& folder, std::vector<std::string>& keys)
{
    const QDir dir(folder);
    const QStringList files = dir.entryList({QStringLiteral("*.so")}, QDir::Files);
    for (const QString& file : files) {
        const QJsonObject meta = QPluginLoader(dir.absoluteFilePath(file)).metaData();
        if (meta.value(QLatin1StringView("IID")).toString() != kPlatformInterface) continue;
        const QJsonArray names =
            meta.value(QLatin1StringView("MetaData")).toObject().value(QLatin1StringView("Keys")).toArray();
        for (const QJsonValue& name : names) keys.push_back(name.toString().toLower().toStdString());
    }
}

}  // namespace

std::vector<std::string> PlatformPlugins(const std::string& pluginPath)
{
    std::vector<std::string> keys;
    if (!pluginPath.empty()) AddKeysIn(QString::fromLocal8Bit(pluginPath.c_str()), keys);
    const QString platforms = QStringLiteral("/platforms");
    for (const QString& path : qEnvironmentVariable("QT_PLUGIN_PATH").split(u':', Qt::SkipEmptyParts))
        AddKeysIn(path + platforms, keys);
    AddKeysIn(QLibraryInfo::path(QLibraryInfo::PluginsPath) + platforms, keys);
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

}  // namespace app
