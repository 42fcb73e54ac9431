/*
 * Supplies cell texts to the string grid on request and finds column widths for best fit. The base
 * model maps Qt's rows to grid rows by adding the fixed row count, so a change of content and of
 * that count belongs in one model reset, as Load and Clear do. For widths, small tables are
 * measured cell by cell; larger ones take a shortcut by field type: extreme values for numbers,
 * the words that occur for Booleans, and an estimate followed by exact measuring for texts.
 */
#include "console/UtilResultModel.h"

#include "core/logic/UtilCommandTable.h"
#include "core/logic/UtilVariant.h"

#include <QFontMetrics>
#include <QHash>

#include <array>
#include <cmath>
#include <functional>
#include <queue>
#include <vector>

namespace {

// Widest texts by estimate that best fit measures exactly in a large table.
constexpr int FitCandidates = 16;

// Group separators are switched on even where the given locale omits them; its other number
// options stay.
QLocale GroupingLocale(const QLocale &iLocale)
{
    QLocale locale = iLocale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale;
}

// Digits of other scripts count too, because a locale may write numbers with them. "-0.00" gives
// false, "-0.01" true.
bool HasNonZeroDigit(const QString &iText)
{
    for (const QChar c : iText) {
        if (c.isDigit() && c.digitValue() != 0)
            return true;
    }
    return false;
}

// A text's width as the sum of its characters' advances: exact for fonts without kerning, close
// otherwise. Characters are measured once per font.
class TAdvanceEstimate
{
public:
    explicit TAdvanceEstimate(const QFontMetrics &iMetrics)
        : FMetrics(iMetrics)
    {
        for (int c = 0; c < int(FLatin1.size()); ++c)
            FLatin1[c] = FMetrics.horizontalAdvance(QChar(c));
    }

    int Width(const QString &iText)
    {
        int width = 0;
        for (const QChar c : iText) {
            // Counting goes by UTF-16 unit, so the halves of a surrogate pair are measured apart;
            // the sum serves only to rank texts.
            const char16_t code = c.unicode();
            if (code < FLatin1.size()) {
                width += FLatin1[code];
                continue;
            }
            auto found = FOther.constFind(code);
            if (found == FOther.constEnd())
                found = FOther.insert(code, FMetrics.horizontalAdvance(c));
            width += found.value();
        }
        return width;
    }
    // The same for UTF-8 bytes; only a text beyond ASCII is decoded.
    int Width(QByteArrayView iUtf8)
    {
        int width = 0;
        for (const char c : iUtf8) {
            // A byte from 0x80 up belongs to a multi-byte character, so the partial sum is
            // discarded and the whole text is measured again as a QString.
            if (uchar(c) >= 0x80)
                return Width(QString::fromUtf8(iUtf8));
            width += FLatin1[uchar(c)];
        }
        return width;
    }

private:
    // Held by reference, so the metrics must outlive this object.
    const QFontMetrics &FMetrics;
    std::array<int, 256> FLatin1 {};
    QHash<char16_t, int> FOther;
};

// Keeps the records with the largest estimates.
class TFitCandidates
{
public:
    void Offer(int iEstimate, int iRecord)
    {
        // The heap's top is the smallest estimate kept. Once 16 are held, a newcomer must exceed
        // it: with 80 on top, another 80 is turned away and 81 replaces it.
        if (int(FHeap.size()) < FitCandidates) {
            FHeap.emplace(iEstimate, iRecord);
        } else if (iEstimate > FHeap.top().first) {
            FHeap.pop();
            FHeap.emplace(iEstimate, iRecord);
        }
    }
    // Empties the heap while reading it, smallest estimate first, so a second call returns
    // nothing.
    QList<int> Records()
    {
        QList<int> records;
        while (!FHeap.empty()) {
            records.append(FHeap.top().second);
            FHeap.pop();
        }
        return records;
    }

private:
    using TEntry = std::pair<int, int>;
    std::priority_queue<TEntry, std::vector<TEntry>, std::greater<TEntry>> FHeap;
};

bool TabularDigits(const QFontMetrics &iMetrics)
{
    const int zero = iMetrics.horizontalAdvance(QLatin1Char('0'));
    for (char c = '1'; c <= '9'; ++c) {
        if (iMetrics.horizontalAdvance(QLatin1Char(c)) != zero)
            return false;
    }
    return true;
}

} // namespace

QString BoolText(bool iValue)
{
    return iValue ? QStringLiteral("True") : QStringLiteral("False");
}

// In a US English locale with two decimals, 1234.5 becomes "1,234.50". The value -0.004 first
// becomes "-0.00" and then loses its sign, because no digit other than zero is left.
QString FormatRecordsDouble(double iValue, int iDecimals, const QLocale &iLocale)
{
    const int decimals = qMax(iDecimals, 0);
    // The locale is copied only when it omits grouping; the records model passes one that already
    // groups, which spares the copy for each cell.
    QString text = (iLocale.numberOptions() & QLocale::OmitGroupSeparator)
        ? GroupingLocale(iLocale).toString(iValue, 'f', decimals)
        : iLocale.toString(iValue, 'f', decimals);
    const QString minus = iLocale.negativeSign();
    if (!minus.isEmpty() && text.startsWith(minus) && !HasNonZeroDigit(text))
        text.remove(0, minus.size());
    return text;
}

QString FieldTypeText(int iFieldType)
{
    if (iFieldType == ftNone)
        return QStringLiteral("None");
    // The range check comes before the cast, so a number outside the enumeration never reaches
    // FieldTypeWord.
    if (iFieldType < 0 || iFieldType > ftString)
        return QStringLiteral("Unknown");
    return FieldTypeWord(TFieldType(iFieldType));
}

// TStringGridModel

int TStringGridModel::MaxTextWidth(int iCol, const QFontMetrics &iMetrics) const
{
    return ExactTextWidth(iCol, iMetrics);
}

// Calls Cells for every row, so the cost grows with the table; header text is included as row 0.
int TStringGridModel::ExactTextWidth(int iCol, const QFontMetrics &iMetrics) const
{
    int width = 0;
    const int rows = RowCount();
    for (int row = 0; row < rows; ++row)
        width = qMax(width, iMetrics.horizontalAdvance(Cells(iCol, row)));
    return width;
}

int TStringGridModel::rowCount(const QModelIndex &iParent) const
{
    // A valid parent has no children, since the table is flat. Five grid rows with one fixed give
    // Qt four rows.
    return iParent.isValid() ? 0 : qMax(RowCount() - FFixedRows, 0);
}

int TStringGridModel::columnCount(const QModelIndex &iParent) const
{
    return iParent.isValid() ? 0 : ColCount();
}

QVariant TStringGridModel::data(const QModelIndex &iIndex, int iRole) const
{
    if (!iIndex.isValid() || iRole != Qt::DisplayRole)
        return QVariant();
    // While the header is fixed, Qt's row 0 is grid row 1; otherwise both numberings agree.
    return Cells(iIndex.column(), iIndex.row() + FFixedRows);
}

QVariant TStringGridModel::headerData(int iSection, Qt::Orientation iOrientation, int iRole) const
{
    if (iOrientation != Qt::Horizontal || iRole != Qt::DisplayRole)
        return QVariant();
    // Without a fixed row the header text is empty, because the names then appear in the first
    // ordinary row.
    return FFixedRows > 0 ? Cells(iSection, 0) : QString();
}

Qt::ItemFlags TStringGridModel::flags(const QModelIndex &iIndex) const
{
    if (!iIndex.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

// TRecordsGridModel

TRecordsGridModel::TRecordsGridModel(QObject *iParent)
    : TStringGridModel(iParent)
    , FLocale(GroupingLocale(QLocale()))
{
}

void TRecordsGridModel::Load(std::shared_ptr<const TCommandTable> iTable, int iDecimals)
{
    beginResetModel();
    FTable = std::move(iTable);
    FDecimals = iDecimals;
    // The default locale is read again at each load, so a later change of it shows only after the
    // next one.
    FLocale = GroupingLocale(QLocale());
    // A table without records keeps its names in an ordinary row, which leaves the grid a row that
    // can be current.
    SetFixedRows(FTable && FTable->RecordCount() > 0 ? 1 : 0);
    endResetModel();
}

void TRecordsGridModel::Clear()
{
    beginResetModel();
    FTable.reset();
    SetFixedRows(0);
    endResetModel();
}

int TRecordsGridModel::ColCount() const
{
    // At least one column is reported, so a table without fields still has a cell; Cells answers
    // it with empty text.
    return FTable ? qMax(FTable->FieldCount(), 1) : 1;
}

int TRecordsGridModel::RowCount() const
{
    return FTable ? FTable->RecordCount() + 1 : 1;
}

QString TRecordsGridModel::Cells(int iCol, int iRow) const
{
    if (!FTable || iCol < 0 || iCol >= FTable->FieldCount() || iRow < 0 || iRow >= RowCount())
        return QString();
    if (iRow == 0)
        return FTable->Fields().at(iCol).Name;
    return ValueText(iRow - 1, iCol);
}

QVariant TRecordsGridModel::data(const QModelIndex &iIndex, int iRole) const
{
    if (iRole != Qt::TextAlignmentRole)
        return TStringGridModel::data(iIndex, iRole);
    const int row = iIndex.row() + FixedRows();
    // Row numbers here are the grid's, so row 0 is a header shown as an ordinary row, and it keeps
    // the default alignment even over a numeric column.
    if (!iIndex.isValid() || !FTable || row < 1 || iIndex.column() >= FTable->FieldCount())
        return QVariant();
    switch (FTable->Fields().at(iIndex.column()).FieldType) {
    case ftDouble:
    case ftInt64:
    case ftInteger:
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    case ftBoolean:
    case ftString:
    case ftNone:
        break;
    }
    return QVariant();
}

QString TRecordsGridModel::ValueText(int iRecord, int iField) const
{
    const QVariant value = FTable->GetValue(iRecord, iField);
    // A clear value must leave before the conversions below, which would show it as "False" or 0.
    if (VarIsClear(value))
        return QString();
    switch (FTable->Fields().at(iField).FieldType) {
    case ftBoolean:
        return BoolText(value.toBool());
    case ftDouble:
        return FormatRecordsDouble(value.toDouble(), FDecimals, FLocale);
    case ftInt64:
    case ftInteger:
        return QString::number(value.toLongLong());
    case ftString:
    case ftNone:
        break;
    }
    return value.toString();
}

int TRecordsGridModel::MaxTextWidth(int iCol, const QFontMetrics &iMetrics) const
{
    // 2000 records are still measured exactly and 2001 take the shortcuts. A column past the last
    // field also goes the exact way, where Cells yields empty texts.
    if (!FTable || FTable->RecordCount() <= ExactFitRecords || iCol >= FTable->FieldCount())
        return ExactTextWidth(iCol, iMetrics);
    // The shortcuts look at records only, so the header text is measured here.
    int width = iMetrics.horizontalAdvance(Cells(iCol, 0));
    switch (FTable->Fields().at(iCol).FieldType) {
    case ftDouble:
    case ftInt64:
    case ftInteger:
        width = qMax(width, NumberTextWidth(iCol, iMetrics));
        break;
    case ftBoolean:
        width = qMax(width, BooleanTextWidth(iCol, iMetrics));
        break;
    case ftString:
    case ftNone:
        width = qMax(width, EstimatedTextWidth(iCol, iMetrics));
        break;
    }
    return width;
}

// With digits of one width, a number's text is as wide as its shape (sign, digit count) makes
// it, and the widest shapes belong to the largest and the smallest value.
int TRecordsGridModel::NumberTextWidth(int iField, const QFontMetrics &iMetrics) const
{
    // With digits of unequal width the largest number need not be the widest, so the texts
    // themselves are ranked.
    if (!TabularDigits(iMetrics))
        return EstimatedTextWidth(iField, iMetrics);
    const int records = FTable->RecordCount();
    int width = 0;
    if (FTable->Fields().at(iField).FieldType == ftDouble) {
        double largest = 0;
        double smallest = 0;
        bool found = false;
        for (int record = 0; record < records; ++record) {
            const double value = FTable->GetValue(record, iField).toDouble();
            // Infinities and NaN have no digit shape, and NaN fails every comparison, so their own
            // texts are measured and they stay out of the extremes.
            if (!std::isfinite(value)) {
                width = qMax(width, iMetrics.horizontalAdvance(ValueText(record, iField)));
                continue;
            }
            // The first finite value sets both ends, so the initial zeros do not count as values.
            // From 7, 99.25 and -1234.5 with two decimals, only "99.25" and "-1,234.50" are
            // measured in a US English locale.
            if (!found || value > largest)
                largest = value;
            if (!found || value < smallest)
                smallest = value;
            found = true;
        }
        if (found) {
            for (const double value : { largest, smallest })
                width = qMax(
                    width,
                    iMetrics.horizontalAdvance(FormatRecordsDouble(value, FDecimals, FLocale)));
        }
        return width;
    }
    qint64 largest = 0;
    qint64 smallest = 0;
    for (int record = 0; record < records; ++record) {
        const qint64 value = FTable->GetValue(record, iField).toLongLong();
        if (record == 0 || value > largest)
            largest = value;
        if (record == 0 || value < smallest)
            smallest = value;
    }
    // Integers are measured without group separators because ValueText shows them that way.
    for (const qint64 value : { largest, smallest })
        width = qMax(width, iMetrics.horizontalAdvance(QString::number(value)));
    return width;
}

int TRecordsGridModel::BooleanTextWidth(int iField, const QFontMetrics &iMetrics) const
{
    bool seen[2] = { false, false };
    const int records = FTable->RecordCount();
    // Stops as soon as both values have occurred, so most of a mixed column need not be read; a
    // word that never occurs adds no width.
    for (int record = 0; record < records && !(seen[0] && seen[1]); ++record)
        seen[FTable->GetValue(record, iField).toBool() ? 1 : 0] = true;
    int width = 0;
    for (const bool value : { false, true }) {
        if (seen[value ? 1 : 0])
            width = qMax(width, iMetrics.horizontalAdvance(BoolText(value)));
    }
    return width;
}

// Ranks all records by estimated width, then measures the best 16 exactly. In a table of 5000
// records that is 16 exact measurements instead of 5000, and the extra candidates allow for
// kerning that changes the order among near equals.
int TRecordsGridModel::EstimatedTextWidth(int iField, const QFontMetrics &iMetrics) const
{
    TAdvanceEstimate estimate(iMetrics);
    TFitCandidates candidates;
    const bool isText = FTable->Fields().at(iField).FieldType == ftString
        || FTable->Fields().at(iField).FieldType == ftNone;
    const int records = FTable->RecordCount();
    for (int record = 0; record < records; ++record) {
        if (isText) {
            // A text still in the reply's bytes is measured there, without making it.
            QByteArrayView bytes;
            if (FTable->TextBytes(record, iField, bytes)) {
                candidates.Offer(estimate.Width(bytes), record);
                continue;
            }
            const QVariant value = FTable->GetValue(record, iField);
            if (value.typeId() == QMetaType::QString) {
                // The type check makes this cast valid, and reading the string in place avoids
                // making another QString for each record.
                candidates.Offer(estimate.Width(*static_cast<const QString *>(value.constData())),
                                 record);
                continue;
            }
        }
        // Reached by numbers in a font with unequal digits and by text fields whose value is not a
        // string.
        candidates.Offer(estimate.Width(ValueText(record, iField)), record);
    }
    int width = 0;
    for (const int record : candidates.Records())
        width = qMax(width, iMetrics.horizontalAdvance(ValueText(record, iField)));
    return width;
}

// TColumnsGridModel

TColumnsGridModel::TColumnsGridModel(QObject *iParent)
    : TStringGridModel(iParent)
{
}

// Names and type words are copied into the lists, so this model does not need the table after the
// call.
void TColumnsGridModel::Load(const TCommandTable &iTable)
{
    beginResetModel();
    // The flag tells a loaded table without fields, which shows the two headings, from the cleared
    // state with its one empty cell.
    FLoaded = true;
    FNames.clear();
    FTypes.clear();
    for (const TField &field : iTable.Fields()) {
        FNames.append(field.Name);
        FTypes.append(FieldTypeText(field.FieldType));
    }
    SetFixedRows(FNames.isEmpty() ? 0 : 1);
    endResetModel();
}

void TColumnsGridModel::Clear()
{
    beginResetModel();
    FLoaded = false;
    FNames.clear();
    FTypes.clear();
    SetFixedRows(0);
    endResetModel();
}

int TColumnsGridModel::ColCount() const
{
    return FLoaded ? 2 : 1;
}

int TColumnsGridModel::RowCount() const
{
    return FLoaded ? int(FNames.size()) + 1 : 1;
}

// Both lists are filled together in Load and have equal length, so one row check covers them. Grid
// row 1 reads entry 0; with three fields the last valid row is 3.
QString TColumnsGridModel::Cells(int iCol, int iRow) const
{
    if (!FLoaded || iCol < 0 || iCol > 1 || iRow < 0 || iRow >= RowCount())
        return QString();
    if (iRow == 0)
        return iCol == 0 ? QStringLiteral("Name") : QStringLiteral("Type");
    return iCol == 0 ? FNames.at(iRow - 1) : FTypes.at(iRow - 1);
}
