/*
 * Turns restriction lines into record numbers of one table, and formats and searches item names.
 * SelectRecords passes each restriction line to TRestrictions::Add, which opens a TDimensionReader
 * to find the column that yields the dimension and then marks the named items in that dimension's
 * entry. Records are then tested against these entries, in bulk by SelectAll, or singly by Matches
 * when a subtable, groups or factors play a part. A NaN factor means "not named", which the code
 * detects by comparing a value with itself. Readers hold pointers into the database and the table,
 * so both must outlive a selection and stay unchanged.
 */
#include "server/UtilRecordSelection.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace MorvexServer {

namespace {

// The prefix length that derives the date dimension iTarget from iSource, or 0.
int DatePrefix(const TDbDimension &iSource, const TDbDimension &iTarget)
{
    const QString source = iSource.OriginalName.toLower();
    const QString target = iTarget.OriginalName.toLower();
    if (source == QLatin1String("day") && target == QLatin1String("month"))
        return 7; // "2024-03-05" -> "2024-03"
    // Both finer forms start with the year: "2024-03-05" and "2024-03" each give "2024".
    if ((source == QLatin1String("day") || source == QLatin1String("month"))
        && target == QLatin1String("year"))
        return 4;
    // Only a coarser name can be cut from a finer one, so "Year" to "Month" gives 0, as does a
    // dimension to itself.
    return 0;
}

// One item with the attribute is enough, whatever its value; items without it get -1 in the map
// that Open builds.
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

// Looks for a field of the dimension itself first and derives only when there is none, so a stored
// value wins over a derived one. After a false return FColumn has not been set for this dimension,
// so the reader must not be asked for items.
bool TDimensionReader::Open(const TDbDatabase &iDatabase,
                            const TDbTable &iTable,
                            const QString &iDimension,
                            QString &oError)
{
    FDimension = iDatabase.FindDimension(iDimension);
    // A reader may be opened again; Open appends to the map, so entries left from an earlier
    // source would shift the item numbers.
    FMap.clear();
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
            FDirect = true;
            FField = i;
            FColumn = &iTable.Columns.at(i).Items;
            return true;
        }
    }
    // The first field that can serve as source wins, in the order of the table's fields. The two
    // ways exclude each other: a date prefix needs the group "Date", an attribute needs an empty
    // group.
    if (FDimension->Fixed) {
        for (qsizetype i = 0; i < iTable.Fields.size(); ++i) {
            const TDbField &field = iTable.Fields.at(i);
            if (field.Kind != TDbFieldKind::Dimension)
                continue;
            const TDbDimension *source = iDatabase.FindDimension(field.Dimension);
            const int prefix = FDimension->Group == QLatin1String("Date") && source->Fixed
                    && source->Group == QLatin1String("Date")
                ? DatePrefix(*source, *FDimension)
                : 0;
            const bool attribute
                = FDimension->Group.isEmpty() && HasAttribute(*source, FDimension->Name);
            if (prefix == 0 && !attribute)
                continue;
            FDirect = false;
            FField = i;
            FColumn = &iTable.Columns.at(i).Items;
            FMap.reserve(source->Items.size());
            // The map is indexed by source item number, so each source item must append exactly
            // one entry, even if it derives nothing. With prefix 7, the day "2024-03-05" stores
            // the item number of "2024-03".
            for (const TDbItem &item : source->Items) {
                const QString name = prefix > 0 ? item.Name.left(prefix)
                                                : AttributeValue(item.Attributes, FDimension->Name);
                FMap.append(name.isEmpty() ? -1 : qint32(FDimension->FindItem(name)));
            }
            return true;
        }
    }
    oError = notInTable;
    return false;
}

QString TDimensionReader::NameOf(qsizetype iRecord) const
{
    const qint32 item = ItemOf(iRecord);
    return item < 0 ? QString() : FDimension->Items.at(item).Name;
}

// Keeps one entry per dimension, which makes several lines on one dimension alternatives. A later
// reader for the same dimension is dropped in favour of the first, so one set must be filled from
// a single table. The returned reference holds until the next entry is appended.
TRestrictions::TEntry &TRestrictions::EntryFor(const TDimensionReader &iReader)
{
    for (TEntry &entry : FEntries) {
        if (entry.Reader.Dimension() == iReader.Dimension())
            return entry;
    }
    TEntry entry;
    entry.Reader = iReader;
    // All items start as not named; an entry that stays like this matches no record.
    entry.Factors.fill(std::numeric_limits<double>::quiet_NaN(), iReader.Dimension()->Items.size());
    FEntries.append(entry);
    return FEntries.last();
}

namespace {

void AddLeaves(const TDbTree &iTree,
               qsizetype iNode,
               const TDbDimension &iDimension,
               TRestrictions::TEntry &ioEntry)
{
    for (const auto &[leaf, factor] : iTree.Leaves(iNode)) {
        const qsizetype item = iDimension.FindItem(iTree.Nodes.at(leaf).Name);
        // The self-comparison is true only for a number, so it skips items that already have a
        // factor. This also keeps Named free of duplicates.
        if (item < 0 || ioEntry.Factors.at(item) == ioEntry.Factors.at(item))
            continue; // named already: the first naming keeps its factor
        ioEntry.Factors[item] = factor;
        ioEntry.Named.append(qint32(item));
    }
}

} // namespace

bool TRestrictions::Add(const TDbDatabase &iDatabase,
                        const TDbTable &iTable,
                        const QStringList &iParts,
                        bool iTree,
                        bool iUseFactors,
                        bool iRefuseUnknown,
                        QString &oError)
{
    TDimensionReader reader;
    if (!reader.Open(iDatabase, iTable, iParts.first(), oError))
        return false;
    // The entry is made before the name is looked up. An unknown name that is not refused
    // therefore still leaves a restriction behind, and if no other line names an item of this
    // dimension, no record matches.
    TEntry &entry = EntryFor(reader);
    // The flag covers the whole entry and is never taken back: a leaf named earlier by a
    // FILTERTREE line with factor 0.5 is then multiplied by 0.5 too.
    if (iUseFactors)
        entry.UseFactors = true;
    const TDbDimension &dimension = *reader.Dimension();
    // Gives the result for Add to return: false with a message when unknown names are refused,
    // else true, so that the line is accepted but names nothing.
    const auto unknown = [&](const QString &iName) {
        if (iRefuseUnknown)
            oError = QStringLiteral("Item \"%1\" not found in dimension \"%2\".")
                         .arg(iName, dimension.Name);
        return !iRefuseUnknown;
    };
    if (!iTree) {
        const QString &name = iParts.at(1);
        const qsizetype item = dimension.FindItem(name);
        if (item >= 0) {
            // True only for NaN, so an item that a tree line named before keeps the factor from
            // that line.
            if (entry.Factors.at(item) != entry.Factors.at(item)) {
                entry.Factors[item] = 1.0;
                entry.Named.append(qint32(item));
            }
            return true;
        }
        // Not an item: a node of exactly one tree.
        const TDbTree *found = nullptr;
        qsizetype node = -1;
        // All trees are searched before a leaf is added, so a name found in two trees leaves the
        // entry untouched.
        for (const TDbTree &tree : dimension.Trees) {
            const qsizetype index = tree.FindNode(name);
            if (index < 0)
                continue;
            if (found)
                return unknown(name); // a node of several trees names nothing
            found = &tree;
            node = index;
        }
        if (!found)
            return unknown(name);
        AddLeaves(*found, node, dimension, entry);
        return true;
    }
    const qsizetype treeIndex = FindByName(dimension.Trees, iParts.at(1));
    if (treeIndex < 0) {
        if (iRefuseUnknown)
            oError = QStringLiteral("Tree \"%1\" not found in dimension \"%2\".")
                         .arg(iParts.at(1), dimension.Name);
        return !iRefuseUnknown;
    }
    const TDbTree &tree = dimension.Trees.at(treeIndex);
    const qsizetype node = tree.FindNode(iParts.at(2));
    if (node < 0) {
        if (iRefuseUnknown)
            oError = QStringLiteral("Tree item \"%1\" not found in tree \"%2\".")
                         .arg(iParts.at(2), tree.Name);
        return !iRefuseUnknown;
    }
    AddLeaves(tree, node, dimension, entry);
    return true;
}

// Looks up a precomputed byte per dimension instead of comparing factors for each record. Without
// entries every record matches. Records already in ioRecords are kept.
void TRestrictions::SelectAll(qsizetype iCount, QList<qsizetype> &ioRecords) const
{
    // Per dimension: a byte per value the column can hold, shifted by one so that -1 (no
    // item) reads entry 0; values outside the table read 0 too.
    struct TTest
    {
        const qint32 *Column;
        std::vector<quint8> Named;
    };
    std::vector<TTest> tests;
    for (const TEntry &entry : FEntries) {
        const TDimensionReader &reader = entry.Reader;
        // The range check comes first because a source map holds -1 for items that derive nothing.
        const auto named = [&](qint32 iItem) {
            return quint8(iItem >= 0 && iItem < entry.Factors.size()
                          && entry.Factors.at(iItem) == entry.Factors.at(iItem));
        };
        TTest test { reader.Column().constData(), {} };
        // A field's column holds item numbers of the dimension itself, a derived one holds source
        // item numbers, so the table is sized and filled by whichever numbers the column contains.
        if (reader.IsField()) {
            test.Named.resize(size_t(entry.Factors.size()) + 1, 0);
            for (qint32 i = 0; i < entry.Factors.size(); ++i)
                test.Named[size_t(i) + 1] = named(i);
        } else {
            const QList<qint32> &map = reader.SourceMap();
            test.Named.resize(size_t(map.size()) + 1, 0);
            for (qint32 i = 0; i < map.size(); ++i)
                test.Named[size_t(i) + 1] = named(map.at(i));
        }
        tests.push_back(std::move(test));
    }
    // Written in blocks: every record is stored and the count moves on only for a match.
    constexpr qsizetype Block = 4096;
    for (qsizetype from = 0; from < iCount; from += Block) {
        const qsizetype to = std::min(iCount, from + Block);
        const qsizetype base = ioRecords.size();
        ioRecords.resize(base + (to - from));
        // Taken after the resize, which may move the list's storage.
        qsizetype *out = ioRecords.data() + base;
        qsizetype count = 0;
        for (qsizetype r = from; r < to; ++r) {
            quint8 match = 1;
            for (const TTest &test : tests) {
                // Item 3 reads entry 4 and -1 reads entry 0. A value of -2 becomes 4294967295 as
                // unsigned, lies past the end and falls back to entry 0, which is never named.
                size_t index = size_t(quint32(test.Column[r] + 1));
                index = index < test.Named.size() ? index : 0;
                match &= test.Named[index];
            }
            // With matches 0, 1, 1 for records 0, 1, 2, slot 0 gets 0 and then 1, slot 1 gets 2,
            // and the count ends at 2. The count never exceeds the records passed, so the write
            // stays inside the block.
            out[count] = r;
            count += match;
        }
        ioRecords.resize(base + count);
    }
}

bool SelectRecords(const TDbDatabase &iDatabase,
                   const TDbTable &iTable,
                   const TSelectRequest &iRequest,
                   TSelection &oSelection,
                   QString &oError)
{
    oSelection = TSelection();
    oSelection.FieldFactors.fill(1.0, iTable.Fields.size());
    // Only records a factor per field and drops no record; an empty field list means all Double
    // fields.
    if (iRequest.Calculation) {
        for (qsizetype f = 0; f < iTable.Fields.size(); ++f) {
            if (iTable.Fields.at(f).Kind == TDbFieldKind::Double
                && (iRequest.Calculation->Fields.isEmpty()
                    || iRequest.Calculation->Fields.contains(iTable.Fields.at(f).Name,
                                                             Qt::CaseInsensitive)))
                oSelection.FieldFactors[f] = iRequest.Calculation->Factor;
        }
    }
    TRestrictions &restrictions = oSelection.Restrictions;
    for (const TScriptLine &line : iRequest.Lines) {
        const QString key = line.Key.toUpper();
        if (!RestrictionKeys.contains(key))
            continue;
        // The prefix also covers FILTERTREEFACTOR, so both tree keys need three parts and the
        // other two keys need two.
        const bool tree = key.startsWith(QLatin1String("FILTERTREE"));
        const QStringList parts = DottedParts(line.Value);
        if (parts.size() != (tree ? 3 : 2) || parts.first().isEmpty()) {
            oError = QStringLiteral("Invalid line \"%1=%2\".").arg(line.Key, line.Value);
            return false;
        }
        if (!restrictions.Add(iDatabase,
                              iTable,
                              parts,
                              tree,
                              !iRequest.WriteBack && key == QLatin1String("FILTERTREEFACTOR"),
                              iRequest.WriteBack,
                              oError))
            return false;
    }
    const QList<const TRestrictions *> groups
        = iRequest.GroupsToFilters ? *iRequest.GroupsToFilters : QList<const TRestrictions *>();
    // Factors are kept only when a line asks for them.
    const bool factors
        = std::any_of(restrictions.Entries().begin(),
                      restrictions.Entries().end(),
                      [](const TRestrictions::TEntry &iEntry) { return iEntry.UseFactors; });
    oSelection.Records.reserve(iTable.RecordCount);
    // SelectAll knows only the restriction entries and yields no factors, so it serves only when
    // nothing else has a say.
    if (!iRequest.Subtable && groups.isEmpty() && !factors) {
        restrictions.SelectAll(iTable.RecordCount, oSelection.Records);
        return true;
    }
    for (qsizetype r = 0; r < iTable.RecordCount; ++r) {
        if (iRequest.Subtable && !iTable.InSubtable(iDatabase, *iRequest.Subtable, r))
            continue;
        // Starts at 1 for each record because Matches multiplies into it.
        double factor = 1;
        if (!restrictions.Matches(r, factor))
            continue;
        // One matching group is enough. The overload used here discards the group's factors.
        if (!groups.isEmpty()
            && std::none_of(groups.begin(), groups.end(), [r](const TRestrictions *iGroup) {
                   return iGroup->Matches(r);
               }))
            continue;
        oSelection.Records.append(r);
        // Appended together with Records so that both lists share positions; otherwise Factors
        // stays empty and Factor returns 1.
        if (factors)
            oSelection.Factors.append(factor);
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
        // Walks the untrimmed format, so outer spaces survive. "Caption1 - Name" with caption
        // "Red" and name "A1" gives "A1=Red - A1". Tokens are found inside words too: "Names"
        // becomes the name followed by "s".
        for (qsizetype i = 0; i < text.size();) {
            bool replaced = false;
            for (int k = CaptionCount; k >= 1 && !replaced; --k) {
                const QString token = QStringLiteral("Caption%1").arg(k);
                if (QStringView(text).mid(i).startsWith(token, Qt::CaseInsensitive)) {
                    // An item with fewer captions yields an empty string here, not an out-of-range
                    // access.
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

// iFind is a plain substring, not a pattern: "ar" finds "March".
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
