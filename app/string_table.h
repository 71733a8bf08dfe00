// The string table (res/strings.json): user-visible strings by identifier.
// A command's string is its status-bar prompt and its tooltip, split at "\n".
#pragma once

#include <QHash>
#include <QString>

namespace app {

class StringTable {
public:
    // The table built into the program's resources.
    static StringTable LoadBuiltin();

    // Parses a JSON object of "identifier": "text"; entries that are not
    // strings under a decimal identifier are left out.
    static StringTable FromJson(const QByteArray& json);

    // The whole string, or an empty one when the table has none.
    QString String(int id) const { return strings_.value(id); }
    // The part before "\n".
    QString Prompt(int id) const;
    // The part after "\n", as a tooltip shows it: "&&" is one "&", and a
    // single "&" marks a mnemonic and is not shown.
    QString ToolTip(int id) const;

private:
    QHash<int, QString> strings_;
};

}  // namespace app
