/*
 * Turns an item's name, captions and attributes into one display text. FormatItem and
 * FormatTreeItem go through one template that unpacks the record, and FormatItemText does the work
 * for them and for callers that hold loose texts. It tries the plain name first, then a single
 * attribute, then the template.
 */
#include "excel/UtilItemFormat.h"

#include "core/logic/UtilNames.h"
#include "core/logic/UtilString.h"
#include "workspace/TypeDimension.h"

#include <QLatin1StringView>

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
                       const QString &iFormat)
{
    QString format = iFormat;
    // The comparison trims and ignores case, so " name " is cleared here and leaves by the same
    // exit as an empty format.
    if (TrimText(format.toUpper()) == u"NAME")
        format.clear();
    if (format.isEmpty())
        return iName;
    // The test is on the untrimmed format, so a leading blank makes it a template. The attribute
    // value goes back as found, without the fallback to the name.
    if (format.startsWith(QLatin1StringView("ATTRIBUTE="), Qt::CaseInsensitive))
        return GetAttributeValue(iAttributes, ParseValue(format));

    // CAPTION10 before CAPTION1, which would otherwise take its first nine letters.
    const QString *const captions[] = { &iCaption1, &iCaption2, &iCaption3, &iCaption4, &iCaption5,
                                        &iCaption6, &iCaption7, &iCaption8, &iCaption9 };
    QString text = format;
    text.replace(QLatin1StringView("NAME"), iName, Qt::CaseInsensitive);
    // With Caption1 "X", replacing CAPTION1 first would turn CAPTION10 into "X0".
    text.replace(QLatin1StringView("CAPTION10"), iCaption10, Qt::CaseInsensitive);
    for (int i = 0; i < 9; ++i)
        text.replace(QStringLiteral("CAPTION%1").arg(i + 1), *captions[i], Qt::CaseInsensitive);
    text = TrimText(text);
    // A format of blanks, or one that names just empty captions, ends here with the name.
    return text.isEmpty() ? iName : text;
}

namespace {

// TItem and TTreeItem hold the same twelve texts.
template<typename TRecord> QString FormatRecord(const TRecord &iItem, const QString &iFormat)
{
    return FormatItemText(iItem.Name,
                          iItem.Caption1,
                          iItem.Caption2,
                          iItem.Caption3,
                          iItem.Caption4,
                          iItem.Caption5,
                          iItem.Caption6,
                          iItem.Caption7,
                          iItem.Caption8,
                          iItem.Caption9,
                          iItem.Caption10,
                          iItem.Attributes,
                          iFormat);
}

} // namespace

QString FormatItem(const TItem &iItem, const QString &iFormat)
{
    return FormatRecord(iItem, iFormat);
}

QString FormatTreeItem(const TTreeItem &iItem, const QString &iFormat)
{
    return FormatRecord(iItem, iFormat);
}
