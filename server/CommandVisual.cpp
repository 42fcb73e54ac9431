// Visual commands: SHOW VISUAL COMMANDS lists the commands that a visual script item can use.

#include "server/TypeServerCommand.h"

namespace MorvexServer {

namespace {

// "FILTER=[SELECT]" is what the client sends; the list is the same for any filter.
bool ShowVisualCommands(TCommandContext &ioContext, TServerReply &oReply, QString &)
{
    oReply.AddStringFields({ QStringLiteral("Name"), QStringLiteral("Caption") });
    oReply.AddField(QStringLiteral("Count"), QStringLiteral("Integer"));
    oReply.AddField(QStringLiteral("Group"), QStringLiteral("String"));
    for (const TDbVisualCommand &command : std::as_const(ioContext.Database.VisualCommands))
        oReply.AddRecord({ command.Name, command.Caption, command.Count, command.Group });
    return true;
}

} // namespace

void RegisterVisualCommands(TCommandRegistry &ioRegistry)
{
    ioRegistry.Add({ QStringLiteral("SHOW VISUAL COMMANDS"), ShowVisualCommands });
}

} // namespace MorvexServer
