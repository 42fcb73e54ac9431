/*
 * Turns a scheme number into a skin word without keeping state, so negative or unknown numbers
 * still give "Colorful".
 */
#include "excel/UtilColorSchema.h"

QString ColorSchemaToSkinName(int iColorScheme)
{
    switch (iColorScheme) {
    case 3:
        return QStringLiteral("Black");
    case 4:
        return QStringLiteral("White");
    case 5:
    case 6:
        return QStringLiteral("Gray");
    default:
        return QStringLiteral("Colorful");
    }
}
