#pragma once

// How GoogleTest prints Qt values in its failure messages.

#include <QString>

#include <ostream>

inline void PrintTo(const QString &iText, std::ostream *iStream)
{
    *iStream << '"' << iText.toStdString() << '"';
}
