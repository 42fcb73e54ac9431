#pragma once

#include <QString>

// Message boxes of the console; texts are shown unchanged.
void ShowErrorDialog(const QString &iText);
void ShowInformationDialog(const QString &iText);
// In batch mode the text goes to the log under "[Output]"; otherwise an error box. The
// console's connection reports its errors through this routine.
void ShowOutput(const QString &iText);
