#include "app/string_table.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace app {
namespace {

// What a Windows tooltip shows of a text with mnemonic prefixes.
QString WithoutMnemonics(const QString& text)
{
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&') shown += u'&';
            ++i;
            if (i < text.size() && text[i] != u'&') shown += text[i];
            continue;
        }
        shown += text[i];
    }
    return shown;
}

}  // namespace

StringTable StringTable::LoadBuiltin()
{
    QFile file(QStringLiteral(":/strings.json"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return FromJson(file.readAll());
}

StringTable StringTable::FromJson(const QByteArray& json)
{
    StringTable table;
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool ok = false;
        const int id = it.key().toInt(&ok, 10);
        if (ok && it.value().isString()) table.strings_.insert(id, it.value().toString());
    }
    return table;
}

QString StringTable::Prompt(int id) const
{
    const QString s = String(id);
    return s.left(s.indexOf(u'\n') < 0 ? s.size() : s.indexOf(u'\n'));
}

QString StringTable::ToolTip(int id) const
{
    const QString s = String(id);
    const qsizetype newline = s.indexOf(u'\n');
    return newline < 0 ? QString() : WithoutMnemonics(s.mid(newline + 1));
}

}  // namespace app
