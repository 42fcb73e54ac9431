/*
 * Scans the whole input before the command object gets it, so a refused list reaches neither
 * SetInput nor Run.
 */
#include "workspace/UtilWorkspaceCommand.h"

#include "core/logic/UtilCommand.h"
#include "core/logic/UtilMessageSink.h"
#include "core/logic/UtilTranslate.h"

bool CheckCommandInput(const QStringList &iInput, QString &oError)
{
    oError.clear();
    // The first line break ends the scan; an empty list passes and leaves oError empty.
    for (const QString &line : iInput) {
        if (line.contains(u'\r') || line.contains(u'\n')) {
            oError = TranslateText(
                QStringLiteral("A value holds a line break; the command was not sent."));
            return false;
        }
    }
    return true;
}

bool RunWorkspaceCommand(TCommand &iCommand,
                         const QStringList &iInput,
                         bool iMessage,
                         QString &oError)
{
    if (!CheckCommandInput(iInput, oError)) {
        // With iMessage off the text is left to the caller in oError.
        if (iMessage)
            ReportMessage(oError);
        return false;
    }
    iCommand.SetInput(iInput);
    return iCommand.Run(iMessage, oError);
}
