/*
 * Turns the argument list into a TCommandLineOptions. Each argument is cleaned, split at its first
 * "=" into key and value, and matched in upper case, so keys may be typed in any case. Arguments
 * are handled in order and share nothing but the result.
 */
#include "console/UtilCommandLine.h"

#include "core/logic/UtilString.h"

namespace {

const int DefaultPort = 8700;
const int DefaultTimeoutOption = 60;

// Strips quotes and one leading "/", then "--", then "-", in this order.
QString CleanArgument(const QString &iArgument)
{
    QString text = iArgument;
    // Quotes go from the value too. The order matters: "/--HOST=a" ends as "HOST=a", but
    // "--/HOST=a" keeps its slash and matches no key.
    text.remove(u'"');
    text = text.trimmed();
    if (text.startsWith(u'/'))
        text.remove(0, 1);
    if (text.startsWith(QStringLiteral("--")))
        text.remove(0, 2);
    if (text.startsWith(u'-'))
        text.remove(0, 1);
    return text;
}

int TextToIntDefault(const QString &iText, int iDefault)
{
    bool ok = false;
    // Empty, overflowing or non-decimal text clears ok: "PORT=" and "PORT=0x10" both give 8700.
    const int value = iText.toInt(&ok, 10);
    return ok ? value : iDefault;
}

QString ReplaceStartFolder(const QString &iPath, const QString &iStartFolder)
{
    QString path = iPath;
    // Both spellings match in any case: with the folder "/opt/x", "{start}/a.command" becomes
    // "/opt/x/a.command".
    path.replace(QStringLiteral("<Start>"), iStartFolder, Qt::CaseInsensitive);
    path.replace(QStringLiteral("{Start}"), iStartFolder, Qt::CaseInsensitive);
    return path;
}

} // namespace

TCommandLineOptions ParseCommandLine(const QStringList &iArguments, const QString &iStartFolder)
{
    TCommandLineOptions options;
    for (const QString &argument : iArguments) {
        const QString text = CleanArgument(argument);
        if (text.isEmpty())
            continue;
        const qsizetype equals = text.indexOf(u'=');
        const QString key = (equals < 0 ? text : text.left(equals)).trimmed().toUpper();
        // The first "=" alone splits, so "PASSWORD=a=b" keeps "a=b". Without one the value is
        // empty, yet a bare HOST still sets its optional, to empty text.
        const QString value = equals < 0 ? QString() : text.mid(equals + 1).trimmed();

        if (key == QLatin1String("BATCH"))
            options.BatchMode = TextToBoolDefault(value, true);
        else if (key == QLatin1String("DATABASE"))
            options.Database = value;
        else if (key == QLatin1String("FILE"))
            options.BatchFile = ReplaceStartFolder(value, iStartFolder);
        else if (key == QLatin1String("HOST"))
            options.Host = value;
        else if (key == QLatin1String("IGNOREERRORS"))
            options.BatchIgnoreErrors = TextToBoolDefault(value, true);
        else if (key == QLatin1String("PASSWORD"))
            options.Password = value;
        else if (key == QLatin1String("PORT"))
            options.Port = TextToIntDefault(value, DefaultPort);
        else if (key == QLatin1String("TIMEOUT"))
            options.Timeout = TextToIntDefault(value, DefaultTimeoutOption);
        else if (key == QLatin1String("TLS"))
            options.Tls = TextToBoolDefault(value, true);
        else if (key == QLatin1String("USER"))
            options.User = value;
    }
    return options;
}
