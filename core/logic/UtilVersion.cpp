/*
 * Returns the version text compiled in through a macro, with a fallback definition.
 */
#include "core/logic/UtilVersion.h"

#ifndef MORVEX_VERSION
#define MORVEX_VERSION ""
#endif

QString GetExeVersion()
{
    return QStringLiteral(MORVEX_VERSION);
}
