#pragma once

#include <QString>

struct TItem;
struct TTreeItem;

// Display formats of the item worksheet functions. A format is empty or "NAME" (trimmed, any
// case): the name; "ATTRIBUTE=<name>" (at the first character, any case): that attribute's value,
// empty when the item has none; anything else a template in which NAME and CAPTION1 to CAPTION10
// (any case) stand for the item's texts. A template is replaced word by word over the growing
// text (NAME, CAPTION10, then CAPTION1 to CAPTION9), trimmed, and gives the name when empty.
QString FormatItemText(const QString &iName,
                       const QString &iCaption1,
                       const QString &iCaption2,
                       const QString &iCaption3,
                       const QString &iCaption4,
                       const QString &iCaption5,
                       const QString &iCaption6,
                       const QString &iCaption7,
                       const QString &iCaption8,
                       const QString &iCaption9,
                       const QString &iCaption10,
                       const QString &iAttributes,
                       const QString &iFormat);
QString FormatItem(const TItem &iItem, const QString &iFormat);
QString FormatTreeItem(const TTreeItem &iItem, const QString &iFormat);
