#pragma once

#include "server/TypeServer.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// The test controls that read and set a table's records and a dimension's items directly, for
// assertions after write-back:
// - "table" {"Table"}: {"Fields": [{"Name", "Kind"}], "Records": [[value per field]]};
// - "table/set" {"Table", "Records"}: replaces the records (items by name, they must exist);
// - "dimension" {"Dimension"}: {"Items": [{"Name", "Captions", "Attributes"}]};
// - "dimension/set" {"Dimension", "Items"}: replaces the items; an item that a record uses
//   must stay, and records keep their items by name.
namespace MorvexServer {

// False when iCommand is none of these; else the HTTP status and the JSON reply.
bool HandleDataControl(TMorvexServer &ioServer,
                       const QString &iCommand,
                       const QJsonObject &iRequest,
                       int &oStatus,
                       QJsonObject &oReply);

} // namespace MorvexServer
