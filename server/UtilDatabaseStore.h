#pragma once

#include "server/TypeDatabase.h"

#include <QString>

// Reads and writes the database as JSON files in one folder: database.json (name and the named
// objects), dimensions.json, tables.json, users.json and commands.json. Every file is written
// atomically; one item, node or record per line keeps the files readable and diffable.
namespace MorvexServer {

inline constexpr const char *DatabaseFileNames[]
    = { "database.json", "dimensions.json", "tables.json", "users.json", "commands.json" };

bool LoadDatabase(const QString &iFolder, TDbDatabase &oDatabase, QString &oError);
bool SaveDatabase(const QString &iFolder, const TDbDatabase &iDatabase, QString &oError);

} // namespace MorvexServer
