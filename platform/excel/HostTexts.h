#pragma once

// The host program's own texts (menus, tabs, sheets, status bar, questions) in the host's
// language: German for the German locale identifiers, else English.

#include <QString>

// 1031, 2055, 3079, 4103 and 5127.
bool HostGermanLanguage(int iLanguageId);
// iEnglish in the host's language; unchanged where the table has no entry.
QString HostText(const QString &iEnglish, int iLanguageId);
