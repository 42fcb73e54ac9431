#include "server/UtilRecordSelection.h"

namespace MorvexServer {

namespace {

// The prefix length that derives the date dimension iTarget from iSource, or 0.
int DatePrefix(const TDbDimension &iSource, const TDbDimension &iTarget)
{
    const QString source = iSource.OriginalName.toLower();
    const QString target = iTarget.OriginalName.toLower();
    if (source == QLatin1String("day") && target == QLatin1String("month"))
        return 7; // "2024-03-05" -> "2024-03"
    if ((source == QLatin1String("day") || source == QLatin1String("month"))
        && target == QLatin1String("year"))
        return 4;
    return 0;
}

bool HasAttribute(const TDbDimension &iDimension, const QString &iName)
{
    for (const TDbItem &item : iDimension.Items) {
        for (const auto &[name, value] : ParseAttributes(item.Attributes)) {
            if (name.compare(iName, Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

} // namespace

bool TDimensionReader::Open(const TDbDatabase &iDatabase,
                            const TDbTable &iTable,
                            const QString &iDimension,
                            QString &oError)
{
    FDimension = iDatabase.FindDimension(iDimension);
    const QString notInTable
        = QStringLiteral("Dimension \"%1\" is not in table \"%2\".").arg(iDimension, iTable.Name);
    if (!FDimension) {
        oError = notInTable;
        return false;
    }
    for (qsizetype i = 0; i < iTable.Fields.size(); ++i) {
        const TDbField &field = iTable.Fields.at(i);
        if (field.Kind == TDbFieldKind::Dimension
            && field.Dimension.compare(FDimension->Name, Qt::CaseInsensitive) == 0) {
            FMode = TMode::Field;
            FField = i;
            return true;
        }
    }
    if (FDimension->Fixed) {
        for (qsizetype i = 0; i < iTable.Fields.size(); ++i) {
            const TDbField &field = iTable.Fields.at(i);
            if (field.Kind != TDbFieldKind::Dimension)
                continue;
            const TDbDimension *source = iDatabase.FindDimension(field.Dimension);
            if (FDimension->Group == QLatin1String("Date") && source->Fixed
                && source->Group == QLatin1String("Date") && DatePrefix(*source, *FDimension) > 0) {
                FMode = TMode::Prefix;
                FField = i;
                FPrefix = DatePrefix(*source, *FDimension);
                return true;
            }
            if (FDimension->Group.isEmpty() && HasAttribute(*source, FDimension->Name)) {
                FMode = TMode::Attribute;
                FField = i;
                FSource = source;
                return true;
            }
        }
    }
    oError = notInTable;
    return false;
}

QString TDimensionReader::ItemOf(const TDbRecord &iRecord) const
{
    const QString value = iRecord.at(FField).toString();
    switch (FMode) {
    case TMode::Field:
        return value;
    case TMode::Prefix:
        return value.left(FPrefix);
    case TMode::Attribute: {
        const qsizetype item = FSource->FindItem(value);
        return item < 0 ? QString()
                        : AttributeValue(FSource->Items.at(item).Attributes, FDimension->Name);
    }
    }
    return {};
}

namespace {

struct TRestriction
{
    TDimensionReader Reader;
    TItemFactors Items;
    bool UseFactors = false;
};

void AddLeaves(const TDbTree &iTree, qsizetype iNode, TItemFactors &ioItems)
{
    for (const auto &[leaf, factor] : iTree.Leaves(iNode)) {
        const QString key = iTree.Nodes.at(leaf).Name.toLower();
        if (!ioItems.contains(key))
            ioItems.insert(key, factor);
    }
}

// The items a FILTER or ITEM line names: the item, or else a node of exactly one tree.
void AddItemOrNode(const TDbDimension &iDimension, const QString &iName, TItemFactors &ioItems)
{
    if (iDimension.FindItem(iName) >= 0) {
        ioItems.insert(iName.toLower(), 1.0);
        return;
    }
    const TDbTree *found = nullptr;
    qsizetype node = -1;
    for (const TDbTree &tree : iDimension.Trees) {
        const qsizetype index = tree.FindNode(iName);
        if (index < 0)
            continue;
        if (found)
            return; // ambiguous
        found = &tree;
        node = index;
    }
    if (found)
        AddLeaves(*found, node, ioItems);
}

bool ReadRestriction(const TDbDatabase &iDatabase,
                     const TDbTable &iTable,
                     const TScriptLine &iLine,
                     QList<TRestriction> &ioRestrictions,
                     QString &oError)
{
    const QString key = iLine.Key.toUpper();
    const bool tree = key.startsWith(QLatin1String("FILTERTREE"));
    const QStringList parts = DottedParts(iLine.Value);
    if (parts.size() != (tree ? 3 : 2) || parts.first().isEmpty()) {
        oError = QStringLiteral("Invalid line \"%1=%2\".").arg(iLine.Key, iLine.Value);
        return false;
    }
    TDimensionReader reader;
    if (!reader.Open(iDatabase, iTable, parts.first(), oError))
        return false;
    TRestriction *restriction = nullptr;
    for (TRestriction &existing : ioRestrictions) {
        if (existing.Reader.Dimension() == reader.Dimension())
            restriction = &existing;
    }
    if (!restriction) {
        ioRestrictions.append({ reader, {}, false });
        restriction = &ioRestrictions.last();
    }
    const TDbDimension &dimension = *reader.Dimension();
    if (!tree) {
        AddItemOrNode(dimension, parts.at(1), restriction->Items);
        return true;
    }
    const qsizetype treeIndex = FindByName(dimension.Trees, parts.at(1));
    if (treeIndex < 0)
        return true; // selects nothing
    const TDbTree &found = dimension.Trees.at(treeIndex);
    const qsizetype node = found.FindNode(parts.at(2));
    if (node >= 0)
        AddLeaves(found, node, restriction->Items);
    if (key == QLatin1String("FILTERTREEFACTOR"))
        restriction->UseFactors = true;
    return true;
}

} // namespace

bool SelectRecords(const TDbDatabase &iDatabase,
                   const TDbTable &iTable,
                   const TDbSubtable *iSubtable,
                   const QList<TScriptLine> &iLines,
                   TSelection &oSelection,
                   QString &oError)
{
    oSelection = TSelection();
    QList<TRestriction> restrictions;
    for (const TScriptLine &line : iLines) {
        if (RestrictionKeys.contains(line.Key.toUpper())
            && !ReadRestriction(iDatabase, iTable, line, restrictions, oError))
            return false;
    }
    for (qsizetype r = 0; r < iTable.Records.size(); ++r) {
        const TDbRecord &record = iTable.Records.at(r);
        if (iSubtable && !iTable.InSubtable(*iSubtable, record))
            continue;
        double factor = 1;
        bool match = true;
        for (const TRestriction &restriction : std::as_const(restrictions)) {
            const auto it
                = restriction.Items.constFind(restriction.Reader.ItemOf(record).toLower());
            if (it == restriction.Items.constEnd()) {
                match = false;
                break;
            }
            if (restriction.UseFactors)
                factor *= it.value();
        }
        if (match) {
            oSelection.Records.append(r);
            oSelection.Factors.append(factor);
        }
    }
    return true;
}

QString FormatItem(const QString &iFormat,
                   const QString &iName,
                   const QStringList &iCaptions,
                   const QString &iAttributes)
{
    const QString format = iFormat.trimmed();
    if (format.isEmpty() || format.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0)
        return iName;
    QString display;
    static const QLatin1String attributePrefix("Attribute=");
    if (format.startsWith(attributePrefix, Qt::CaseInsensitive)) {
        display = AttributeValue(iAttributes, format.mid(attributePrefix.size()).trimmed());
    } else {
        // One pass, longest token first, so that "Caption10" is not "Caption1" + "0" and a
        // caption that holds "Name" is not replaced again.
        const QString &text = iFormat;
        for (qsizetype i = 0; i < text.size();) {
            bool replaced = false;
            for (int k = CaptionCount; k >= 1 && !replaced; --k) {
                const QString token = QStringLiteral("Caption%1").arg(k);
                if (QStringView(text).mid(i).startsWith(token, Qt::CaseInsensitive)) {
                    display += iCaptions.value(k - 1);
                    i += token.size();
                    replaced = true;
                }
            }
            if (!replaced
                && QStringView(text).mid(i).startsWith(QLatin1String("Name"),
                                                       Qt::CaseInsensitive)) {
                display += iName;
                i += 4;
                replaced = true;
            }
            if (!replaced)
                display += text.at(i++);
        }
    }
    if (display.isEmpty())
        return iName;
    return iName + QLatin1Char('=') + display;
}

bool ItemMatches(const QString &iFind, const QString &iName, const QStringList &iCaptions)
{
    if (iFind.isEmpty() || iName.contains(iFind, Qt::CaseInsensitive))
        return true;
    for (const QString &caption : iCaptions) {
        if (caption.contains(iFind, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace MorvexServer
