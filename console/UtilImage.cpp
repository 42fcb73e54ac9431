/*
 * Registers the built-in icon resource once, before the first lookup, then loads pictures at size
 * 16.
 */
#include "console/UtilImage.h"

#include "platform/style/ThemeIcon.h"

QIcon ConsoleThemeImage(const char *iName)
{
    static const bool loaded = [] {
        Q_INIT_RESOURCE(console_theme);
        return true;
    }();
    Q_UNUSED(loaded);
    return LoadPicture(QString::fromLatin1(iName), 16, false);
}
