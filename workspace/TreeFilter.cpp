/*
 * Turns the lines of Items, each with a kind, a name and a caption, into references within one
 * tree of a dimension. ParseFilterItemKind takes the line apart, and each method then decides
 * whether the kind matters: QueryLine and QueryInputSet tell sums from items, while Query,
 * QueryInputSpread and LoadInputFilter address both through the tree. Outside loading, SetSumsOnly
 * edits Items itself and announces the change, so a selection can shrink through a property other
 * than Items.
 */
#include "workspace/TreeFilter.h"

#include "core/logic/UtilString.h"
#include "workspace/InputFilter.h"
#include "workspace/UtilFilter.h"

TTreeFilter::TTreeFilter(TComponent *iOwner)
    : TFilter(iOwner)
{
}

TTreeFilter::~TTreeFilter() = default;

const TPropertyTable *TTreeFilter::PropertyTable()
{
    // DimensionTree is put together from Dimension and Tree, so it is not stored; storing it would
    // keep the same values twice.
    static const TPropertyTable table = {
        "TTreeFilter",
        TFilter::PropertyTable(),
        {
            TFilter::DimensionProperty(),
            { .Name = "Tree",
              .Kind = pkString,
              .TypeName = "string",
              .Default = QString(),
              .Get = PropertyGetter<&TTreeFilter::Tree>,
              .Set = PropertySetter<&TTreeFilter::SetTree> },
            { .Name = "DimensionTree",
              .Kind = pkString,
              .TypeName = "string",
              .Default = QString(),
              .Stored = false,
              .Get = PropertyGetter<&TTreeFilter::DimensionTree>,
              .Set = PropertySetter<&TTreeFilter::SetDimensionTree> },
            { .Name = "Subtree",
              .Kind = pkString,
              .TypeName = "string",
              .Default = QString(),
              .Get = PropertyGetter<&TTreeFilter::Subtree>,
              .Set = PropertySetter<&TTreeFilter::SetSubtree> },
            TFilter::ItemsProperty(),
            TFilter::FixedProperty(),
            TFilter::FormatProperty(),
            TFilter::FormatCaptionProperty(),
            { .Name = "Level",
              .Kind = pkInteger,
              .TypeName = "Integer",
              .Default = 0,
              .Get = PropertyGetter<&TTreeFilter::Level>,
              .Set = PropertySetter<&TTreeFilter::SetLevel> },
            { .Name = "Invisibles",
              .Kind = pkBoolean,
              .TypeName = "Boolean",
              .Default = false,
              .Get = PropertyGetter<&TTreeFilter::Invisibles>,
              .Set = PropertySetter<&TTreeFilter::SetInvisibles> },
            TFilter::MultiSelectProperty(),
            TFilter::NotEmptyProperty(),
            { .Name = "SumsOnly",
              .Kind = pkBoolean,
              .TypeName = "Boolean",
              .Default = false,
              .Get = PropertyGetter<&TTreeFilter::SumsOnly>,
              .Set = PropertySetter<&TTreeFilter::SetSumsOnly> },
            { .Name = "UseFactor",
              .Kind = pkBoolean,
              .TypeName = "Boolean",
              .Default = false,
              .Get = PropertyGetter<&TTreeFilter::UseFactor>,
              .Set = PropertySetter<&TTreeFilter::SetUseFactor> },
            { .Name = "Images",
              .Kind = pkBoolean,
              .TypeName = "Boolean",
              .Default = true,
              .Get = PropertyGetter<&TTreeFilter::Images>,
              .Set = PropertySetter<&TTreeFilter::SetImages> },
        },
    };
    return &table;
}

QString TTreeFilter::DimensionTree() const
{
    // "D" and "T" give "D=T", the form SetDimensionTree takes apart again.
    return Dimension() + u'=' + FTree;
}

void TTreeFilter::SetDimensionTree(const QString &iValue)
{
    // Ignored while loading, when Tree is read as a property of its own.
    if (IsLoading() || iValue == DimensionTree())
        return;
    QString dimension;
    // FTree is filled before SetDimension runs, so anything that call sets off already sees the
    // new tree together with the new dimension.
    SplitNameValue(iValue, dimension, FTree);
    SetDimension(dimension);
}

void TTreeFilter::SetLevel(int iLevel)
{
    // A loaded value is kept exactly as read; later ones are clamped, so -3 becomes 0 and anything
    // above MaxLevel becomes MaxLevel.
    FLevel = IsLoading() ? iLevel : qBound(0, iLevel, MaxLevel);
}

void TTreeFilter::SetSumsOnly(bool iSumsOnly)
{
    if (FSumsOnly == iSumsOnly)
        return;
    FSumsOnly = iSumsOnly;
    // Only switching on outside loading removes lines. Switching off brings none back, and loading
    // keeps Items as read.
    if (IsLoading() || !iSumsOnly)
        return;
    bool deleted = false;
    QStringList &lines = Items();
    // Runs backwards, so that a removal does not shift lines still to be looked at. The prefix is
    // matched in any case: of "item:A", "ITEM:B" and "X" only "X" stays, as a line without the
    // prefix is not touched.
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (lines.at(i).toUpper().startsWith(QLatin1StringView("ITEM:"))) {
            lines.removeAt(i);
            deleted = true;
        }
    }
    // One notice after the loop, however many lines went, so receivers see the finished list and
    // not each step. Without a removal none is sent from here.
    if (deleted)
        SendChange("SetSumsOnly");
}

void TTreeFilter::SetUseFactor(bool iUseFactor)
{
    ChangeValue(FUseFactor, iUseFactor, "SetUseFactor");
}

QString TTreeFilter::Kind() const
{
    return QStringLiteral("Tree");
}

QString TTreeFilter::Reference() const
{
    return Dimension() + u'/' + FTree;
}

QString TTreeFilter::QueryLine() const
{
    QStringList references;
    references.reserve(Items().size());
    for (const QString &line : Items()) {
        TFilterItemKind kind;
        QString name;
        ParseFilterItemKind(line, kind, name);
        // Only sums need the tree to be resolved; any other line is addressed by dimension and
        // item alone.
        references.append(kind == fkSum ? TreeReference(Dimension(), FTree, name)
                                        : ItemReference(Dimension(), name));
    }
    return references.join(u',');
}

void TTreeFilter::AppendTreeLines(QStringList &iList, const QString &iKey) const
{
    for (const QString &line : Items()) {
        TFilterItemKind kind;
        QString name;
        // The kind is parsed just to separate it from the name. Sums and items alike are written
        // with the tree, unlike in QueryLine.
        ParseFilterItemKind(line, kind, name);
        iList.append(iKey + TreeReference(Dimension(), FTree, name));
    }
}

void TTreeFilter::Query(QStringList &iList) const
{
    // The factor applies to queries alone; QueryInputSpread writes "FILTERTREE=" whatever
    // FUseFactor says.
    AppendTreeLines(
        iList, FUseFactor ? QStringLiteral("FILTERTREEFACTOR=") : QStringLiteral("FILTERTREE="));
}

void TTreeFilter::QueryInputSet(QStringList &iList) const
{
    for (const QString &line : Items()) {
        TFilterItemKind kind;
        QString name;
        ParseFilterItemKind(line, kind, name);
        // Sums are left out, so a selection made up of sums alone appends nothing, and a caller
        // cannot take an unchanged list to mean that Items is empty.
        if (kind == fkItem)
            iList.append(QStringLiteral("ITEM=") + ItemReference(Dimension(), name));
    }
}

void TTreeFilter::QueryInputSpread(QStringList &iList) const
{
    AppendTreeLines(iList, QStringLiteral("FILTERTREE="));
}

QString TTreeFilter::ItemsText() const
{
    QStringList names;
    names.reserve(Items().size());
    for (const QString &line : Items())
        names.append(FilterLineName(line));
    return names.join(u',');
}

QString TTreeFilter::Text() const
{
    return FilterText([this](const QString &iLine) {
        TFilterItemKind kind;
        QString name;
        QString caption;
        ParseFilterItemText(iLine, kind, name, caption);
        // The kind is parsed but not shown; the name and caption are laid out as Format says.
        return FormatNameCaption(Format(), name, caption);
    });
}

void TTreeFilter::LoadInputFilter(TInputFilter *iInputFilter) const
{
    if (!iInputFilter)
        return;
    for (const QString &line : Items()) {
        TFilterItemKind kind;
        QString name;
        ParseFilterItemKind(line, kind, name);
        // The pair carries the tree, so the same item added by a TItemsFilter, with an empty tree,
        // counts as a different pair and both are kept. With FTree empty the two coincide, and the
        // line later becomes "FILTER=" instead of "FILTERTREE=" when not setting.
        iInputFilter->AddFilter(Dimension(), FTree, name);
    }
}

void TTreeFilter::LoadItems(TFilterItemArray &oItems) const
{
    oItems.clear();
    oItems.reserve(Items().size());
    for (const QString &line : Items()) {
        QString left;
        QString caption;
        SplitNameValue(line, left, caption);
        QString word;
        QString name;
        SplitText(left, u':', word, name);
        const qsizetype colon = line.indexOf(u':');
        // For "ITEM:X=Shop" the word before the colon gives the kind and "X=Shop" goes to the
        // formatting, so the prefix does not show up in the text. A line without a colon is
        // formatted whole.
        oItems.append({ FormatFilterItem(Format(), colon < 0 ? line : line.mid(colon + 1)),
                        TextToFilterItemKind(word) });
    }
}
