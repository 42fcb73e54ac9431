/*
 * Decides whether a language identifier counts as German and translates the host's fixed English
 * texts accordingly, with the English text itself as the key.
 */
#include "platform/excel/HostTexts.h"

#include <QHash>

bool HostGermanLanguage(int iLanguageId)
{
    // Identifiers are compared whole, so one outside this list, 0 included, counts as not German
    // and leaves texts in English.
    switch (iLanguageId) {
    case 1031:
    case 2055:
    case 3079:
    case 4103:
    case 5127:
        return true;
    default:
        return false;
    }
}

QString HostText(const QString &iEnglish, int iLanguageId)
{
    if (!HostGermanLanguage(iLanguageId))
        return iEnglish;
    // Built once, on the first German request. Keys must match the caller's text exactly, with
    // ampersand and dots: "&Open..." and "Open" are separate entries. A "%1" has to stay in the
    // translation, as the caller fills it in afterwards.
    static const QHash<QString, QString> german = {
        { QStringLiteral("&File"), QStringLiteral("&Datei") },
        { QStringLiteral("&New"), QStringLiteral("&Neu") },
        { QStringLiteral("&Open..."), QStringLiteral("Ö&ffnen...") },
        { QStringLiteral("&Save"), QStringLiteral("&Speichern") },
        { QStringLiteral("Save &As..."), QStringLiteral("Speichern &unter...") },
        { QStringLiteral("&Close"), QStringLiteral("S&chließen") },
        { QStringLiteral("E&xit"), QStringLiteral("&Beenden") },
        { QStringLiteral("&Insert"), QStringLiteral("&Einfügen") },
        { QStringLiteral("&Chart"), QStringLiteral("&Diagramm") },
        { QStringLiteral("&View"), QStringLiteral("&Ansicht") },
        { QStringLiteral("Colour &scheme..."), QStringLiteral("&Farbschema...") },
        { QStringLiteral("Home"), QStringLiteral("Start") },
        { QStringLiteral("Ready"), QStringLiteral("Bereit") },
        { QStringLiteral("Open"), QStringLiteral("Öffnen") },
        { QStringLiteral("Save As"), QStringLiteral("Speichern unter") },
        { QStringLiteral("Workbooks (*.xlsx)"), QStringLiteral("Arbeitsmappen (*.xlsx)") },
        { QStringLiteral("Do you want to save the changes you made to \"%1\"?"),
          QStringLiteral("Möchten Sie die Änderungen in \"%1\" speichern?") },
        { QStringLiteral("Colour scheme"), QStringLiteral("Farbschema") },
        { QStringLiteral("Sheet"), QStringLiteral("Tabelle") },
        { QStringLiteral("Book"), QStringLiteral("Mappe") },
    };
    // A text without an entry comes back in English, so a forgotten translation shows but breaks
    // nothing.
    return german.value(iEnglish, iEnglish);
}
