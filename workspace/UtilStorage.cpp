/*
 * Turns workspace objects into an indented text of nested blocks, and hands such text to
 * TComponentReader to build objects again. Writing runs from the save functions into
 * WriteComponentBlock, which recurses over child controls and has WriteProperties choose a writer
 * for each property by its kind. The writers all append to one QString, and the save functions
 * clear it when an exception comes up from below. The clipboard pair wraps the component pair with
 * a count line. Lookups for colours, numbers and class names sit beside them; the class list is
 * one shared table that registration can change at run time.
 */
#include "workspace/UtilStorage.h"

#include "core/logic/UtilTranslate.h"
#include "workspace/ComponentReader.h"
#include "workspace/ConsolidateKinds.h"
#include "workspace/Filter.h"
#include "workspace/Items.h"
#include "workspace/ItemsFilter.h"
#include "workspace/TableFilter.h"
#include "workspace/TreeFilter.h"
#include "workspace/TreeItems.h"
#include "workspace/Workspace.h"

#include <cmath>
#include <cstdio>
#include <exception>

const char *const SaveErrorText = "Error saving components.";
const char *const LoadErrorText = "Error loading components.";

namespace {

// Counted in UTF-16 units, so a cut may fall inside a surrogate pair. AppendPieces writes each
// half as its own code, so nothing is lost.
constexpr int LineLimit = 64; // characters of a string per line
const QLatin1StringView LineEnd("\r\n");

// One row of a table that is searched from the top in both directions. If two rows shared a value,
// both names would be read but only the first would be written.
struct TColorName
{
    const char *Name;
    TColor Value;
};

// Puts 0xFF in the top byte and the index below it, which keeps these values apart from the plain
// colours: index 5 gives 0xFF000005.
constexpr TColor SystemColor(int iIndex)
{
    return TColor(0xFF000000u + quint32(iIndex));
}

// The low byte is red and the third byte is blue, so clRed is 0x0000FF and clBlue is 0xFF0000.
// Rows are matched by the whole number, so a system colour is found by its index and not by the
// shade it has on the screen.
constexpr TColorName ColorNames[] = {
    { "clBlack", 0x000000 },
    { "clMaroon", 0x000080 },
    { "clGreen", 0x008000 },
    { "clOlive", 0x008080 },
    { "clNavy", 0x800000 },
    { "clPurple", 0x800080 },
    { "clTeal", 0x808000 },
    { "clGray", 0x808080 },
    { "clSilver", 0xC0C0C0 },
    { "clRed", 0x0000FF },
    { "clLime", 0x00FF00 },
    { "clYellow", 0x00FFFF },
    { "clBlue", 0xFF0000 },
    { "clFuchsia", 0xFF00FF },
    { "clAqua", 0xFFFF00 },
    { "clWhite", 0xFFFFFF },
    { "clMoneyGreen", 0xC0DCC0 },
    { "clSkyBlue", 0xF0CAA6 },
    { "clCream", 0xF0FBFF },
    { "clMedGray", 0xA4A0A0 },
    { "clNone", 0x1FFFFFFF },
    { "clDefault", 0x20000000 },
    { "clScrollBar", SystemColor(0) },
    { "clBackground", SystemColor(1) },
    { "clActiveCaption", SystemColor(2) },
    { "clInactiveCaption", SystemColor(3) },
    { "clMenu", SystemColor(4) },
    { "clWindow", SystemColor(5) },
    { "clWindowFrame", SystemColor(6) },
    { "clMenuText", SystemColor(7) },
    { "clWindowText", SystemColor(8) },
    { "clCaptionText", SystemColor(9) },
    { "clActiveBorder", SystemColor(10) },
    { "clInactiveBorder", SystemColor(11) },
    { "clAppWorkSpace", SystemColor(12) },
    { "clHighlight", SystemColor(13) },
    { "clHighlightText", SystemColor(14) },
    { "clBtnFace", SystemColor(15) },
    { "clBtnShadow", SystemColor(16) },
    { "clGrayText", SystemColor(17) },
    { "clBtnText", SystemColor(18) },
    { "clInactiveCaptionText", SystemColor(19) },
    { "clBtnHighlight", SystemColor(20) },
    { "cl3DDkShadow", SystemColor(21) },
    { "cl3DLight", SystemColor(22) },
    { "clInfoText", SystemColor(23) },
    { "clInfoBk", SystemColor(24) },
    // index 25 has no name
    { "clHotLight", SystemColor(26) },
    { "clGradientActiveCaption", SystemColor(27) },
    { "clGradientInactiveCaption", SystemColor(28) },
    { "clMenuHighlight", SystemColor(29) },
    { "clMenuBar", SystemColor(30) },
};

// Appends the spaces in pieces of at most 256 from one shared string. Depth 130 needs 260 spaces
// and takes two passes, 256 and then 4; depth 0 appends nothing.
void Indent(QString &ioText, int iDepth)
{
    static const QString spaces(256, u' ');
    for (int count = 2 * iDepth; count > 0; count -= int(spaces.size()))
        ioText.append(QStringView(spaces).first(qMin<qsizetype>(count, spaces.size())));
}

// Runs of the characters 32 to 127 but the apostrophe, in apostrophes; every other UTF-16
// unit as "#" and its decimal code.
void AppendPieces(QString &ioText, QStringView iString)
{
    // The loop below writes only for characters it meets, so without this branch an empty string
    // would leave nothing at all after the equals sign.
    if (iString.isEmpty()) {
        ioText.append(QLatin1StringView("''"));
        return;
    }
    // Tells whether an apostrophe is open. The text It's becomes 'It'#39's': the run is closed
    // before the code, and the next plain character opens a new one.
    bool inRun = false;
    for (const QChar c : iString) {
        const char16_t code = c.unicode();
        if (code >= 32 && code <= 127 && code != u'\'') {
            if (!inRun) {
                ioText.append(u'\'');
                inRun = true;
            }
            ioText.append(c);
        } else {
            if (inRun) {
                ioText.append(u'\'');
                inRun = false;
            }
            // Line breaks take this path too, as #13#10, so a string value can never break the
            // line it is written on. A character above U+FFFF gives two codes, one per surrogate.
            ioText.append(u'#');
            ioText.append(QString::number(code));
        }
    }
    // Needed only when the text ends inside a run; after a "#" code the run is already closed.
    if (inRun)
        ioText.append(u'\'');
}

// A string of more than 64 characters: one line per 64 characters at iDepth, " +" at the end
// of every line but the last, iSuffix after the last.
void AppendLongString(QString &ioText, QStringView iString, int iDepth, QStringView iSuffix)
{
    // 130 characters give pieces of 64, 64 and 2, the first two ending in " +"; 128 characters
    // give two pieces and no empty third one. An empty string would write nothing, not even
    // iSuffix, but both callers come here only above LineLimit.
    for (qsizetype pos = 0; pos < iString.size(); pos += LineLimit) {
        Indent(ioText, iDepth);
        // Each piece is quoted on its own, so its apostrophes are closed before the " +" and
        // opened again on the next line.
        AppendPieces(ioText, iString.sliced(pos, qMin<qsizetype>(LineLimit, iString.size() - pos)));
        if (pos + LineLimit < iString.size())
            ioText.append(QLatin1StringView(" +"));
        else
            ioText.append(iSuffix);
        ioText.append(LineEnd);
    }
}

// Leaves the line open behind " = "; the caller must add both the value and the line end.
void BeginLine(QString &ioText, int iDepth, QStringView iPrefix, const char *iName)
{
    Indent(ioText, iDepth);
    ioText.append(iPrefix);
    ioText.append(QLatin1StringView(iName));
    ioText.append(QLatin1StringView(" = "));
}

// Declared ahead because WriteCollection calls it for each item while it calls WriteCollection in
// turn.
void WriteProperties(QString &ioText,
                     const TPersistent *iObject,
                     const TPropertyTable *iTable,
                     int iDepth,
                     const QString &iPrefix);

// A property line with a value of one line; iValue is written unless the value equals its
// declared default.
void WriteSimple(QString &ioText,
                 const TPersistent *iObject,
                 const TPropertyInfo &iInfo,
                 int iDepth,
                 const QString &iPrefix)
{
    const QVariant value = iInfo.Get(iObject);
    // A property without a declared default is written whatever its value is.
    if (iInfo.Default.isValid() && value == iInfo.Default)
        return;
    switch (iInfo.Kind) {
    case pkInteger:
        BeginLine(ioText, iDepth, iPrefix, iInfo.Name);
        ioText.append(QString::number(value.toInt()));
        break;
    case pkBoolean:
        BeginLine(ioText, iDepth, iPrefix, iInfo.Name);
        ioText.append(value.toBool() ? QLatin1StringView("True") : QLatin1StringView("False"));
        break;
    case pkEnumeration: {
        const int index = value.toInt();
        // Guards the index used below. The exception rises through all the nested writers to the
        // save functions, which give up the whole text instead of returning one that lacks this
        // property.
        if (index < 0 || size_t(index) >= iInfo.Identifiers.size())
            throw std::exception(); // a value without an identifier has no form
        BeginLine(ioText, iDepth, iPrefix, iInfo.Name);
        ioText.append(QLatin1StringView(iInfo.Identifiers[size_t(index)]));
        break;
    }
    case pkSet:
        BeginLine(ioText, iDepth, iPrefix, iInfo.Name);
        ioText.append(SetToText(value.toUInt(), iInfo.Identifiers));
        break;
    case pkColor: {
        BeginLine(ioText, iDepth, iPrefix, iInfo.Name);
        QString name;
        // A colour without a name is written as a signed decimal number: 0x123456 becomes 1193046.
        if (ColorToName(TColor(value.toInt()), name))
            ioText.append(name);
        else
            ioText.append(QString::number(value.toInt()));
        break;
    }
    case pkFloat:
        BeginLine(ioText, iDepth, iPrefix, iInfo.Name);
        ioText.append(FloatToText(value.toDouble()));
        break;
    case pkString: {
        const QString text = value.toString();
        BeginLine(ioText, iDepth, iPrefix, iInfo.Name);
        // A long value starts on the line after the equals sign, one level deeper.
        // AppendLongString ends its own lines, hence the return: the shared line end at the bottom
        // would add an empty line.
        if (text.size() > LineLimit) {
            ioText.append(LineEnd);
            AppendLongString(ioText, text, iDepth + 1, {});
            return;
        }
        AppendPieces(ioText, text);
        break;
    }
    // Kinds without a form here leave before BeginLine is called, so no half-written line remains.
    default:
        return;
    }
    ioText.append(LineEnd);
}

void WriteStringList(QString &ioText,
                     const TPersistent *iObject,
                     const TPropertyInfo &iInfo,
                     int iDepth,
                     const QString &iPrefix)
{
    const QStringList lines = iInfo.Get(iObject).toStringList();
    // An empty list leaves no trace in the text, unlike an empty collection, which is written as
    // "<>".
    if (lines.isEmpty())
        return;
    Indent(ioText, iDepth);
    ioText.append(iPrefix);
    ioText.append(QLatin1StringView(iInfo.Name));
    ioText.append(QLatin1StringView(".Strings = ("));
    ioText.append(LineEnd);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The closing parenthesis has no line of its own but follows the last entry, so both
        // branches below must pass the suffix on.
        const QStringView suffix = i + 1 == lines.size() ? QStringView(u")") : QStringView();
        const QString &line = lines.at(i);
        if (line.size() > LineLimit) {
            Indent(ioText, iDepth + 1); // a line of indentation only
            ioText.append(LineEnd);
            AppendLongString(ioText, line, iDepth + 2, suffix);
        } else {
            Indent(ioText, iDepth + 1);
            AppendPieces(ioText, line);
            ioText.append(suffix);
            ioText.append(LineEnd);
        }
    }
}

void WriteCollection(QString &ioText,
                     const TPersistent *iObject,
                     const TPropertyInfo &iInfo,
                     int iDepth,
                     const QString &iPrefix)
{
    // A null collection or a missing accessor counts as zero items, so it is written like an empty
    // collection.
    const TPersistent *collection = iInfo.Object ? iInfo.Object(iObject) : nullptr;
    const int count = collection && iInfo.Collection ? iInfo.Collection->Count(collection) : 0;
    BeginLine(ioText, iDepth, iPrefix, iInfo.Name);
    if (count == 0) {
        ioText.append(QLatin1StringView("<>"));
        ioText.append(LineEnd);
        return;
    }
    ioText.append(u'<');
    ioText.append(LineEnd);
    for (int i = 0; i < count; ++i) {
        Indent(ioText, iDepth + 1);
        ioText.append(QLatin1StringView("item"));
        ioText.append(LineEnd);
        // The prefix starts empty again, because names inside an item are relative to that item
        // even when the collection itself belongs to a nested object.
        WriteProperties(
            ioText, iInfo.Collection->Item(collection, i), iInfo.Table, iDepth + 2, QString());
        Indent(ioText, iDepth + 1);
        ioText.append(QLatin1StringView("end"));
        // The bracket closes on the line of the last item: two items finish with "end" and then
        // "end>".
        if (i + 1 == count)
            ioText.append(u'>');
        ioText.append(LineEnd);
    }
}

void WriteProperties(QString &ioText,
                     const TPersistent *iObject,
                     const TPropertyTable *iTable,
                     int iDepth,
                     const QString &iPrefix)
{
    // A nested object's accessor may give null; its properties are then left out without an error.
    if (!iObject)
        return;
    // A return inside the lambda skips only the current property, not the rest of the table.
    ForEachProperty(iTable, [&](const TPropertyInfo &iInfo) {
        if (!iInfo.Stored || iInfo.ReadOnly)
            return;
        switch (iInfo.Kind) {
        // Nested properties keep the depth of their owner and carry a dotted path instead. A
        // property Size inside an object property Font is written as "Font.Size = 8", and each
        // further level adds one more name to the path.
        case pkObject:
            // Only through its written properties: nothing when none is written.
            if (iInfo.Object)
                WriteProperties(ioText,
                                iInfo.Object(iObject),
                                iInfo.Table,
                                iDepth,
                                iPrefix + QLatin1StringView(iInfo.Name) + u'.');
            break;
        case pkCollection:
            WriteCollection(ioText, iObject, iInfo, iDepth, iPrefix);
            break;
        case pkStringList:
            // Set is not called here but is still required: a value that could not be set again on
            // loading stays out of the text.
            if (iInfo.Get && iInfo.Set)
                WriteStringList(ioText, iObject, iInfo, iDepth, iPrefix);
            break;
        default:
            if (iInfo.Get && iInfo.Set)
                WriteSimple(ioText, iObject, iInfo, iDepth, iPrefix);
            break;
        }
    });
}

// The lines of a text, split at CR LF, CR or LF; a final line break adds no empty line.
QStringView FirstLine(QStringView iText, qsizetype &oRest)
{
    const qsizetype size = iText.size();
    qsizetype end = 0;
    while (end < size && iText.at(end) != u'\r' && iText.at(end) != u'\n')
        ++end;
    // Moves oRest past the line break, be it one character or two. For "ab", CR LF, "cd" the line
    // is "ab" and oRest is 4; without a break oRest equals the size, so slicing the text from it
    // is valid either way.
    oRest = end;
    if (oRest < size && iText.at(oRest) == u'\r')
        ++oRest;
    if (oRest < size && iText.at(oRest) == u'\n')
        ++oRest;
    return iText.first(end);
}

// Built on the first call and shared by all later ones. The reference is not const because
// RegisterWorkspaceClass changes the list through it. Fields an entry does not name take the
// defaults of TWorkspaceClass, so the abstract and collection entries have a null Create.
QList<TWorkspaceClass> &ClassList()
{
    // The classes a text may name, in the order of their registration. Each concrete class
    // gets its meta-object and factory here when its part of the model lands.
    static QList<TWorkspaceClass> classes = {
        { .Name = "TConsolidate", .Class = &TConsolidate::staticMetaObject, .Abstract = true },
        { .Name = "TConsolidateFormula",
          .Class = &TConsolidateFormula::staticMetaObject,
          .Create = CreateWorkspaceObject<TConsolidateFormula> },
        { .Name = "TConsolidateRecords",
          .Class = &TConsolidateRecords::staticMetaObject,
          .Create = CreateWorkspaceObject<TConsolidateRecords> },
        { .Name = "TConsolidateRecordsWithTotals",
          .Class = &TConsolidateRecordsWithTotals::staticMetaObject,
          .Create = CreateWorkspaceObject<TConsolidateRecordsWithTotals> },
        { .Name = "TConsolidateTree",
          .Class = &TConsolidateTree::staticMetaObject,
          .Create = CreateWorkspaceObject<TConsolidateTree> },
        { .Name = "TWorkspaceControl",
          .Class = &TWorkspaceControl::staticMetaObject,
          .Abstract = true },
        { .Name = "TFieldCollection",
          .Class = &TFieldCollection::staticMetaObject,
          .Collection = true },
        { .Name = "TFieldItem", .Class = &TFieldItem::staticMetaObject, .Collection = true },
        { .Name = "TFilter", .Class = &TFilter::staticMetaObject, .Abstract = true },
        { .Name = "TFilterCollection",
          .Class = &TFilterCollection::staticMetaObject,
          .Collection = true },
        { .Name = "TFilterItem", .Class = &TFilterItem::staticMetaObject, .Collection = true },
        { .Name = "TGroupCollection",
          .Class = &TGroupCollection::staticMetaObject,
          .Collection = true },
        { .Name = "TGroupItem", .Class = &TGroupItem::staticMetaObject, .Collection = true },
        { .Name = "TItems",
          .Class = &TItems::staticMetaObject,
          .Create = CreateWorkspaceObject<TItems> },
        { .Name = "TItemsFilter",
          .Class = &TItemsFilter::staticMetaObject,
          .Create = CreateWorkspaceObject<TItemsFilter> },
        { .Name = "TTableFilter",
          .Class = &TTableFilter::staticMetaObject,
          .Create = CreateWorkspaceObject<TTableFilter> },
        { .Name = "TTreeFilter",
          .Class = &TTreeFilter::staticMetaObject,
          .Create = CreateWorkspaceObject<TTreeFilter> },
        { .Name = "TTreeItems",
          .Class = &TTreeItems::staticMetaObject,
          .Create = CreateWorkspaceObject<TTreeItems> },
        { .Name = "TWorkspace",
          .Class = &TWorkspace::staticMetaObject,
          .Create = CreateWorkspaceObject<TWorkspace> },
    };
    return classes;
}

} // namespace

// Only an exact value has a name, with no search for a near colour. On failure oName is emptied,
// so an earlier content cannot be taken for the result.
bool ColorToName(TColor iColor, QString &oName)
{
    for (const TColorName &entry : ColorNames) {
        if (entry.Value == iColor) {
            oName = QLatin1StringView(entry.Name);
            return true;
        }
    }
    oName.clear();
    return false;
}

// When no name matches, oColor keeps the value it had, so the caller must look at the result
// before using it.
bool NameToColor(QStringView iName, TColor &oColor)
{
    for (const TColorName &entry : ColorNames) {
        if (iName.compare(QLatin1StringView(entry.Name), Qt::CaseInsensitive) == 0) {
            oColor = entry.Value;
            return true;
        }
    }
    return false;
}

// Prints the value in scientific form and then moves the point by hand. 1234.5 prints as
// 1.234500000000000e+03, which gives the digits 1234500000000000 and the exponent 3, and ends as
// 1234.500000000000000000.
QString FloatToText(double iValue)
{
    // Negative zero compares equal to 0 and leaves here as well, so it is written without a sign.
    if (!std::isfinite(iValue) || iValue == 0)
        return QStringLiteral("0.000000000000000000");
    char buffer[64];
    // A magnitude too small for 18 decimals, such as 1e-30, comes out as all zeros.
    if (std::fabs(iValue) < 0.0095) {
        // 18 decimals hold at most 16 significant digits here: round there directly.
        std::snprintf(buffer, sizeof buffer, "%.18f", iValue);
        return QString::fromLatin1(buffer);
    }
    // 16 significant digits, then placed in a fixed form with 18 decimals.
    std::snprintf(buffer, sizeof buffer, "%.15e", iValue);
    const QByteArray text(buffer);
    const bool negative = text.startsWith('-');
    const qsizetype mark = text.indexOf('e');
    // Cuts out the mantissa without its sign, which goes into result separately. Once the point is
    // removed, exactly 16 digits remain, and the branches below count on that.
    QByteArray digits = text.mid(negative ? 1 : 0, mark - (negative ? 1 : 0));
    digits.remove(1, 1); // the point
    const int exponent = text.mid(mark + 1).toInt();
    QByteArray result = negative ? "-" : "";
    // Here the mantissa keeps one digit before the point and is padded to 18 decimals: 1e16
    // becomes 1.000000000000000000E+16.
    if (exponent >= 16) {
        result += digits.left(1) + '.' + digits.mid(1).leftJustified(18, '0') + "E+"
            + QByteArray::number(exponent);
    } else if (exponent >= 0) {
        // At exponent 15 all 16 digits stand before the point, and the empty fraction is padded to
        // 18 zeros.
        result += digits.left(exponent + 1) + '.' + digits.mid(exponent + 1).leftJustified(18, '0');
    } else {
        // Values from 0.0095 up to 1 arrive here, with exponents from -3 to -1, so at most two
        // zeros and the 16 digits share the 18 places. 0.05 has exponent -2: one zero comes before
        // the digits and one is padded after them.
        result += "0." + (QByteArray(-exponent - 1, '0') + digits).leftJustified(18, '0').left(18);
    }
    return QString::fromLatin1(result);
}

// A child's block stands after its parent's properties and before the parent's "end". iObject must
// not be null. An exception from a property writer passes straight through, leaving ioText partly
// filled, so a direct caller has to deal with both.
void WriteComponentBlock(QString &ioText, const TWorkspaceControl *iObject, int iDepth)
{
    Indent(ioText, iDepth);
    ioText.append(QLatin1StringView("object "));
    // An object without a name gets no colon either, just "object" and its class.
    if (!iObject->Name().isEmpty()) {
        ioText.append(iObject->Name());
        ioText.append(QLatin1StringView(": "));
    }
    ioText.append(iObject->ClassName());
    ioText.append(LineEnd);
    WriteProperties(ioText, iObject, iObject->Properties(), iDepth + 1, QString());
    for (const TWorkspaceControl *child : iObject->ControlList())
        WriteComponentBlock(ioText, child, iDepth + 1);
    Indent(ioText, iDepth);
    ioText.append(QLatin1StringView("end"));
    ioText.append(LineEnd);
}

bool SaveWorkspaceToText(const TWorkspace *iWorkspace, QString &oText, QString &oError)
{
    oText.clear();
    oError.clear();
    if (!iWorkspace)
        return false;
    try {
        WriteComponentBlock(oText, iWorkspace, 0);
    } catch (const std::exception &) {
        // At this point the text holds everything up to the failing property; clearing it keeps a
        // truncated workspace from reaching the caller.
        oText.clear();
        oError = QString::fromLatin1(SaveErrorText);
        return false;
    }
    return true;
}

bool LoadWorkspaceFromText(TWorkspace *iWorkspace, const QString &iText, QString &oError)
{
    oError.clear();
    if (!iWorkspace)
        return false;
    // Taken before the read because the header in the text can rename the workspace. It is put
    // back below before the result is looked at, so the old name also survives a failed read.
    const QString name = iWorkspace->Name();
    TComponentReader reader(iText);
    const TComponentReader::TResult result = reader.Load(iWorkspace);
    if (!name.isEmpty()) {
        QString error;
        // A refusal by SetName lands in a local string and does not reach oError.
        iWorkspace->SetName(name, error);
    }
    if (result == TComponentReader::rrSyntax)
        oError = QString::fromLatin1(LoadErrorText);
    else if (result == TComponentReader::rrObject)
        oError = TranslateText(QStringLiteral("Error loading components."));
    return result == TComponentReader::rrOk;
}

bool SaveComponentsToText(const QList<TComponent *> &iList,
                          const TWorkspace *iRoot,
                          QString &oText,
                          int &oCount,
                          QString &oError)
{
    oText.clear();
    oCount = 0;
    oError.clear();
    // iRoot is only tested for null; the blocks come from iList alone, in its order. A control
    // listed together with its parent is written twice, once inside the parent's block and once by
    // itself.
    if (!iRoot)
        return false;
    try {
        for (const TComponent *component : iList) {
            // This test makes the static_cast below valid. Entries that fail it are passed over
            // without being counted, so oCount always equals the number of blocks.
            if (!component || !component->InheritsFrom(&TWorkspaceControl::staticMetaObject))
                continue;
            WriteComponentBlock(oText, static_cast<const TWorkspaceControl *>(component), 0);
            ++oCount;
        }
    } catch (const std::exception &) {
        oText.clear();
        oCount = 0;
        oError = QString::fromLatin1(SaveErrorText);
        return false;
    }
    return true;
}

bool LoadComponentsFromText(const QString &iText,
                            TWorkspace *iRoot,
                            TWorkspace *iParent,
                            QList<TComponent *> &oList,
                            QString &oError)
{
    oList.clear();
    oError.clear();
    // An empty text fails, yet one made only of blanks succeeds with an empty oList, because the
    // loop reaches the end before it reads a block.
    if (iText.isEmpty() || !iRoot)
        return false;
    qsizetype position = 0;
    for (;;) {
        // Passes over line ends, spaces and control characters, both between blocks and after the
        // last one.
        while (position < iText.size() && iText.at(position).unicode() <= u' ')
            ++position;
        if (position >= iText.size())
            return true;
        // Each block gets its own reader, started where the previous one stopped. The loop
        // therefore advances only by what Position() reports after a successful read.
        TComponentReader reader(iText, position);
        TWorkspaceControl *object = nullptr;
        if (reader.ReadComponent(iRoot, iParent, object) != TComponentReader::rrOk) {
            oError = QString::fromLatin1(LoadErrorText);
            return false;
        }
        if (object)
            oList.append(object);
        position = reader.Position();
    }
}

bool SaveComponentsToClipboardText(const QList<TComponent *> &iList,
                                   const TWorkspace *iRoot,
                                   QString &oText,
                                   QString &oError)
{
    // Collected apart from oText because the first line needs the count, which is known only after
    // all blocks are written. A list without controls still succeeds, with a count of 0 and no
    // blocks.
    QString blocks;
    int count = 0;
    oText.clear();
    if (!SaveComponentsToText(iList, iRoot, blocks, count, oError))
        return false;
    oText = QStringLiteral("ComponentCount=") + QString::number(count) + LineEnd + blocks;
    return true;
}

bool LoadComponentsFromClipboardText(const QString &iText,
                                     TWorkspace *iWorkspace,
                                     QList<TComponent *> &oList,
                                     QString &oError)
{
    oList.clear();
    oError.clear();
    // The number behind "ComponentCount=" is not read: the blocks that follow decide how many
    // objects are loaded. The prefix must match in letter case, and a text that ends after this
    // line gives false with an empty error.
    qsizetype rest = 0;
    const QStringView first = FirstLine(iText, rest);
    if (!first.startsWith(QLatin1StringView("ComponentCount=")))
        return false;
    return LoadComponentsFromText(iText.sliced(rest), iWorkspace, iWorkspace, oList, oError);
}

const QList<TWorkspaceClass> &WorkspaceClasses()
{
    return ClassList();
}

const TWorkspaceClass *FindWorkspaceClass(QStringView iName)
{
    // The result points into the shared list. Adding a class later may move the entries, so the
    // pointer must not be kept across a registration.
    for (const TWorkspaceClass &type : ClassList()) {
        if (iName.compare(QLatin1StringView(type.Name), Qt::CaseInsensitive) == 0)
            return &type;
    }
    return nullptr;
}

// For a known name only Class and Create change; its position and its Abstract and Collection
// flags stay, and those flags keep the factory null. An unknown class is appended just as it is
// given. The entry holds a pointer to the name and not a copy, so the characters must live as long
// as the list.
void RegisterWorkspaceClass(const TWorkspaceClass &iClass)
{
    QList<TWorkspaceClass> &classes = ClassList();
    for (TWorkspaceClass &type : classes) {
        if (QLatin1StringView(type.Name).compare(QLatin1StringView(iClass.Name),
                                                 Qt::CaseInsensitive)
            == 0) {
            type.Class = iClass.Class;
            type.Create = type.Abstract || type.Collection ? nullptr : iClass.Create;
            return;
        }
    }
    classes.append(iClass);
}
