/*
 * Builds the catalogue of inspector rows: which property of which class appears under which
 * caption path, with which editor. The default constructor runs RegisterRows, whose
 * AddViewProperty calls create or extend a row and index it twice, once by output path and once by
 * class and input path. A row keeps its classes sorted by name for a binary search.
 * HasViewProperty uses that search to find the object's input path and walks it through nested
 * objects to the one that really holds the property. The path helpers split these slash-separated
 * paths and translate them piece by piece.
 */
#include "inspector/InspectorView.h"

#include "core/logic/UtilString.h"
#include "core/logic/UtilTranslate.h"
#include "inspector/PropertyEdit.h"
#include "workspace/ConsolidateKinds.h"
#include "workspace/FieldCollection.h"
#include "workspace/Items.h"
#include "workspace/ItemsFilter.h"
#include "workspace/TableFilter.h"
#include "workspace/TreeFilter.h"
#include "workspace/TreeItems.h"

// A slash closes the current piece even when it is empty, but an empty rest at the end is dropped.
// So "a//b" gives "a", "" and "b", "a/" gives only "a", and an empty path gives no pieces.
TStringArray SplitPath(const QString &iPath)
{
    TStringArray pieces;
    QString piece;
    for (const QChar c : iPath) {
        if (c == u'/') {
            pieces.append(piece);
            piece.clear();
        } else {
            piece.append(c);
        }
    }
    if (!piece.isEmpty())
        pieces.append(piece);
    return pieces;
}

// Each piece is looked up on its own, so a caption such as "Query" needs one translation however
// many paths contain it.
TStringArray SplitPathTranslated(const QString &iPath)
{
    TStringArray pieces = SplitPath(iPath);
    for (QString &piece : pieces)
        piece = TranslateText(piece);
    return pieces;
}

// The two lists stay parallel: the entry at an index of oTranslated is the translation of the
// entry at the same index of oPieces. Whatever the lists held before is replaced.
void SplitPathBoth(const QString &iPath, TStringArray &oPieces, TStringArray &oTranslated)
{
    oPieces = SplitPath(iPath);
    oTranslated.clear();
    oTranslated.reserve(oPieces.size());
    for (const QString &piece : std::as_const(oPieces))
        oTranslated.append(TranslateText(piece));
}

// The result has as many levels as SplitPath finds, so a slash at the end of iPath does not come
// back.
QString TranslatePath(const QString &iPath)
{
    return SplitPathTranslated(iPath).join(u'/');
}

// TInspectorViewProperty

TInspectorViewProperty::TInspectorViewProperty(TTypeKind iTypeKind,
                                               const QString &iTypeName,
                                               const QString &iOutputPath,
                                               TMainColor iColor,
                                               TTextStyle iTextStyle,
                                               const QString &iFormat,
                                               const TPropertyEditClass &iEditClass,
                                               const QString &iDescriptionName,
                                               const QString &iDocumentationLink)
    : TypeKind(iTypeKind)
    , TypeName(iTypeName)
    , OutputPath(iOutputPath)
    , Color(iColor)
    , TextStyle(iTextStyle)
    , Format(iFormat)
    , EditClass(&iEditClass)
    , DescriptionName(iDescriptionName)
    , DocumentationLink(iDocumentationLink)
{
    // The translation is made once, when the row is created, and later calls read the stored
    // texts. The edit class is kept by address as well, so the object passed as iEditClass must
    // outlive the row.
    SplitPathBoth(iOutputPath, OutputPathList, OutputPathLanguageList);
    OutputPathLanguage = OutputPathLanguageList.join(u'/');
}

// Looks up the object's own class by name. An object of a derived class is not found through its
// base class. A null object or an unknown class gives false and leaves oClass untouched.
bool TInspectorViewProperty::FindClass(const TPersistent *iObject, TInspectorClass &oClass) const
{
    int index = 0;
    if (!iObject || !FindClass(iObject->MetaObject(), index))
        return false;
    oClass = InspectorClasses.at(index);
    return true;
}

// Binary search by class name, ignoring case; it relies on InspectorClasses being sorted that way.
// With entries A, C and E, a search for D looks at C, then at E, and ends with false and oIndex 2,
// the place where D belongs. AddClass uses that index for its insertion.
bool TInspectorViewProperty::FindClass(const QMetaObject *iClass, int &oIndex) const
{
    const QString name = QString::fromLatin1(iClass->className());
    int low = 0;
    int high = int(InspectorClasses.size()) - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        // The stored name is the left operand, so a negative result means that the entry lies
        // before the wanted one and the search goes on in the upper half.
        const int compare = CompareTextNoCase(
            QString::fromLatin1(InspectorClasses.at(middle).ClassType->className()), name);
        if (compare == 0) {
            oIndex = middle;
            return true;
        }
        if (compare < 0)
            low = middle + 1;
        else
            high = middle - 1;
    }
    // Entries below low sort before the name and those from low on sort after it, so inserting
    // here keeps the order. For an empty list, or a name before the first entry, this is 0.
    oIndex = low;
    return false;
}

// Stores the input path per class, because one row can reach its property by different paths:
// "Layout/FillColor" on a consolidation, "FillColor" on a field item. A class that the row already
// has is left alone, so its first path and options stay in force.
void TInspectorViewProperty::AddClass(const QMetaObject *iClass,
                                      const QString &iInputPath,
                                      TInspectorOptions iOptions)
{
    int index = 0;
    if (FindClass(iClass, index))
        return;
    TInspectorClass entry;
    entry.ClassType = iClass;
    entry.InputPath = iInputPath;
    entry.InputPathList = SplitPath(iInputPath);
    entry.Multi = iOptions.Contains(ioMulti);
    entry.ReadOnly = iOptions.Contains(ioReadOnly);
    // The index comes from the failed search above and is valid only as long as the list has not
    // changed since. Appending instead would break the binary search.
    InspectorClasses.insert(index, entry);
}

// Tells whether this row can be edited on iObject together with other objects, and finds the
// nested object and property name to bind. For the path "Layout/FillColor" the first round
// replaces oHolder by the Layout object, and the second checks FillColor there, which leaves the
// Layout object and "FillColor" as the result. On false both outputs may be left halfway along the
// path or null, so the return value has to be tested first.
bool TInspectorViewProperty::HasViewProperty(TPersistent *iObject,
                                             TPersistent *&oHolder,
                                             QString &oName) const
{
    oName.clear();
    oHolder = iObject;
    TInspectorClass entry;
    // A null object fails in FindClass. Rows registered without ioMulti, or with ioReadOnly, end
    // here before any property is read.
    if (!FindClass(iObject, entry) || !entry.Multi || entry.ReadOnly)
        return false;
    for (qsizetype i = 0; i < entry.InputPathList.size(); ++i) {
        oName = entry.InputPathList.at(i);
        const TPropertyInfo *info = FindPublishedProperty(oHolder, oName);
        // Every piece but the last must name a property that yields an object. If one is missing
        // or holds none, the walk stops, since there is nothing to look up the next piece on.
        if (i + 1 < entry.InputPathList.size()) {
            oHolder = info ? PropertyObjectValue(oHolder, *info) : nullptr;
            if (!oHolder)
                return false;
            continue;
        }
        // The last piece must also agree in kind and in type name, which is compared with case. A
        // property of the right name but another type is therefore not bound to an editor that was
        // chosen for this type.
        if (!info || TypeKindOf(info->Kind) != TypeKind
            || QString::fromLatin1(info->TypeName) != TypeName)
            return false;
    }
    return true;
}

// TInspectorView

TInspectorView::TInspectorView()
{
    // The catalogue is complete as soon as the object exists; lookups need no further set-up.
    RegisterRows();
}

// Skips RegisterRows, so both indexes start empty.
TInspectorView::TInspectorView(TEmpty) { }

TInspectorView::~TInspectorView()
{
    // The rows are owned through the output index alone. The input index holds further pointers to
    // the same rows, often several to one row, so deleting through it would free a row more than
    // once.
    qDeleteAll(FOutputPaths);
}

// The class name is part of the key, so "Format" of a field item and "Format" of an items filter
// do not collide. Kind and type name are included too, which makes a lookup with the right path
// but the wrong type miss.
QString TInspectorView::InputKey(const QString &iClassName,
                                 const QString &iInputPath,
                                 TTypeKind iTypeKind,
                                 const QString &iTypeName)
{
    return iClassName + u'#' + iInputPath + u'#' + TypeKindToText(iTypeKind) + u'#' + iTypeName;
}

// Rows merge only if caption path, kind, type name and editor all agree. "Layout/Format" shows why
// the editor belongs here: the formula and tree row and the field item row are both texts and
// differ just in their edit class.
QString TInspectorView::OutputKey(const QString &iOutputPath,
                                  TTypeKind iTypeKind,
                                  const QString &iTypeName,
                                  const QString &iEditClassName)
{
    return iOutputPath + u'#' + TypeKindToText(iTypeKind) + u'#' + iTypeName + u'#'
        + iEditClassName;
}

// Finds a row from the property side, by the exact class name of the object. On false
// oViewProperty is null, whatever it held before.
bool TInspectorView::FindInputViewProperty(const TPersistent *iObject,
                                           TTypeKind iTypeKind,
                                           const QString &iTypeName,
                                           const QString &iInputPath,
                                           TInspectorViewProperty *&oViewProperty) const
{
    oViewProperty = nullptr;
    if (!iObject)
        return false;
    // A missing key yields a null pointer here and, unlike the index operator, adds no entry.
    oViewProperty = FInputPaths.value(InputKey(
        QString::fromLatin1(iObject->MetaObject()->className()), iInputPath, iTypeKind, iTypeName));
    return oViewProperty;
}

// Registers one property for a list of classes. Colour, text style, format, description and link
// belong to the row and are taken from the call that creates it; a later call with the same output
// key contributes only its classes, input path and options. Reordering calls in RegisterRows can
// therefore change what a shared row carries.
void TInspectorView::AddViewProperty(const QString &iInputPath,
                                     const QString &iOutputPath,
                                     TTypeKind iTypeKind,
                                     const QString &iTypeName,
                                     TInspectorOptions iOptions,
                                     std::initializer_list<const QMetaObject *> iClasses,
                                     TMainColor iColor,
                                     TTextStyle iTextStyle,
                                     const QString &iFormat,
                                     const TPropertyEditClass &iEditClass,
                                     const QString &iDescriptionName,
                                     const QString &iDocumentationLink)
{
    const QString outputKey
        = OutputKey(iOutputPath, iTypeKind, iTypeName, QString::fromLatin1(iEditClass.Name));
    // The index operator adds a null entry for a new key, and the reference lets the new row be
    // stored straight into it. The reference is used until the end of the method, so nothing may
    // be added to FOutputPaths in between.
    TInspectorViewProperty *&viewProperty = FOutputPaths[outputKey];
    if (!viewProperty)
        viewProperty = new TInspectorViewProperty(iTypeKind,
                                                  iTypeName,
                                                  iOutputPath,
                                                  iColor,
                                                  iTextStyle,
                                                  iFormat,
                                                  iEditClass,
                                                  iDescriptionName,
                                                  iDocumentationLink);
    for (const QMetaObject *inspectorClass : iClasses) {
        // The class pointer is dereferenced without a test, so the list must not contain null.
        viewProperty->AddClass(inspectorClass, iInputPath, iOptions);
        const QString inputKey = InputKey(
            QString::fromLatin1(inspectorClass->className()), iInputPath, iTypeKind, iTypeName);
        // The first row registered for a class and property stays the one that
        // FindInputViewProperty returns, even if a later call shows the same property under
        // another caption.
        if (!FInputPaths.contains(inputKey))
            FInputPaths.insert(inputKey, viewProperty);
    }
}

// Each call names the input path, which is walked on the object, and then the output path, which
// is only the caption. Type names must be spelled as the properties publish them, for instance
// "string" but "Double", or HasViewProperty refuses the row. The calls run in order, and the first
// for an output key creates the row.
void TInspectorView::RegisterRows()
{
    namespace E = PropertyEditClasses;
    // Static meta-objects live as long as the program, so the rows can keep these pointers without
    // owning them.
    const QMetaObject *const F = &TConsolidateFormula::staticMetaObject;
    const QMetaObject *const R = &TConsolidateRecords::staticMetaObject;
    const QMetaObject *const W = &TConsolidateRecordsWithTotals::staticMetaObject;
    const QMetaObject *const T = &TConsolidateTree::staticMetaObject;
    const QMetaObject *const FI = &TFieldItem::staticMetaObject;
    const QMetaObject *const IF = &TItemsFilter::staticMetaObject;
    const QMetaObject *const TF = &TTreeFilter::staticMetaObject;
    const QMetaObject *const TB = &TTableFilter::staticMetaObject;
    const QMetaObject *const I = &TItems::staticMetaObject;
    const QMetaObject *const TI = &TTreeItems::staticMetaObject;
    // Of the three option sets only M lets HasViewProperty succeed. RO marks the entry read-only,
    // and None leaves it writable but bound to one object at a time.
    const TInspectorOptions M = { ioMulti };
    const TInspectorOptions RO = { ioReadOnly };
    const TInspectorOptions None;

    // clang-format off
    // Consolidations.
    AddViewProperty("Layout/FillColor", "Conditional Formatting/Fill Color/Color", tkInteger, "TColor", M, { F, R, W, T }, mcDefault, tsNone, "", E::TPropertyColor, "ConditionalFormatting_FillColor", "");
    // Registered without ioMulti, unlike the colours and limits around it, so HasViewProperty
    // returns false for this row.
    AddViewProperty("Layout/FillColorField", "Conditional Formatting/Fill Color/Field", tkUString, "string", None, { F, R, W, T }, mcDefault, tsNone, "", E::TPropertyColorField, "ConditionalFormatting_FillColorField", "");
    AddViewProperty("Layout/FillGreaterColor", "Conditional Formatting/Fill Color/Greater Color", tkInteger, "TColor", M, { F, R, W, T }, mcDefault, tsNone, "", E::TPropertyColor, "ConditionalFormatting_FillGreaterColor", "");
    AddViewProperty("Layout/FillGreaterValue", "Conditional Formatting/Fill Color/Greater Value", tkFloat, "Double", M, { F, R, W, T }, mcDefault, tsNone, "", E::TPropertyDouble, "ConditionalFormatting_FillGreaterValue", "");
    AddViewProperty("Layout/FillLowerColor", "Conditional Formatting/Fill Color/Lower Color", tkInteger, "TColor", M, { F, R, W, T }, mcDefault, tsNone, "", E::TPropertyColor, "ConditionalFormatting_FillLowerColor", "");
    AddViewProperty("Layout/FillLowerValue", "Conditional Formatting/Fill Color/Lower Value", tkFloat, "Double", M, { F, R, W, T }, mcDefault, tsNone, "", E::TPropertyDouble, "ConditionalFormatting_FillLowerValue", "");
    AddViewProperty("Layout/TextColor", "Conditional Formatting/Text Color/Color", tkInteger, "TColor", M, { F, R, W, T }, mcDefault, tsNone, "", E::TPropertyColor, "ConditionalFormatting_TextColor", "");
    AddViewProperty("Layout/TextColorField", "Conditional Formatting/Text Color/Field", tkUString, "string", None, { F, R, W, T }, mcDefault, tsNone, "", E::TPropertyColorField, "ConditionalFormatting_TextColorField", "");
    AddViewProperty("Layout/TextGreaterColor", "Conditional Formatting/Text Color/Greater Color", tkInteger, "TColor", M, { F, R, W, T }, mcDefault, tsNone, "", E::TPropertyColor, "ConditionalFormatting_TextGreaterColor", "");
    AddViewProperty("Layout/TextGreaterValue", "Conditional Formatting/Text Color/Greater Value", tkFloat, "Double", M, { F, R, W, T }, mcDefault, tsNone, "", E::TPropertyDouble, "ConditionalFormatting_TextGreaterValue", "");
    AddViewProperty("Layout/TextLowerColor", "Conditional Formatting/Text Color/Lower Color", tkInteger, "TColor", M, { F, R, W, T }, mcDefault, tsNone, "", E::TPropertyColor, "ConditionalFormatting_TextLowerColor", "");
    AddViewProperty("Layout/TextLowerValue", "Conditional Formatting/Text Color/Lower Value", tkFloat, "Double", M, { F, R, W, T }, mcDefault, tsNone, "", E::TPropertyDouble, "ConditionalFormatting_TextLowerValue", "");
    // Enumerations other than "Boolean" are written by TInspectorData as identifier texts, while
    // "Boolean" rows go through its 1 or 0 branch. The type name given here decides which.
    AddViewProperty("Layout/ChartPlotBy", "Chart/Plot By", tkEnumeration, "TChartPlotBy", M, { F, R, W, T }, mcDefault, tsNone, "", E::TPropertyChartPlotBy, "Layout_ChartPlotBy", "");
    // Listed for formulas and trees only; the record classes get no format row, because FindClass
    // misses them.
    AddViewProperty("Layout/Format", "Layout/Format", tkUString, "string", None, { F, T }, mcDefault, tsNone, "", E::TPropertyFormulaTreeFormat, "Layout_DimensionFormat", "");
    AddViewProperty("Layout/Grouping", "Layout/Grouping", tkEnumeration, "Boolean", M, { W, T }, mcDefault, tsNone, "", E::TPropertyBoolean, "Layout_Grouping", "");
    AddViewProperty("Layout/Indent", "Layout/Indent", tkEnumeration, "Boolean", M, { T }, mcDefault, tsNone, "", E::TPropertyBoolean, "Layout_Indent", "");
    AddViewProperty("Layout/ItemFactor", "Layout/Item Factor", tkEnumeration, "Boolean", M, { T }, mcDefault, tsNone, "", E::TPropertyBoolean, "Layout_ItemFactor", "");
    // Input and output names are independent: the property is Level, the caption "Max Level".
    // Renaming the caption does not affect the lookup on the object.
    AddViewProperty("Layout/Level", "Layout/Max Level", tkInteger, "Integer", M, { T }, mcDefault, tsNone, "", E::TPropertyTreeLevel, "Layout_MaxLevel", "");
    AddViewProperty("Layout/MaxRecords", "Layout/Max Records", tkInteger, "Integer", M, { R, W }, mcDefault, tsNone, "", E::TPropertyInteger, "Layout_MaxRecords", "");
    AddViewProperty("Layout/ShowLevel", "Layout/Show Level", tkEnumeration, "Boolean", M, { W, T }, mcDefault, tsNone, "", E::TPropertyBoolean, "Layout_ShowLevel", "");
    // The caption has three levels but the property path only two. The extra level "Header" groups
    // the display and is never looked up on the object.
    AddViewProperty("Layout/HeaderTextBold", "Layout/Header/Text Bold", tkEnumeration, "Boolean", M, { F, R, W, T }, mcDefault, tsNone, "", E::TPropertyBoolean, "Header_TextBold", "");
    AddViewProperty("Layout/HeaderFillColor", "Layout/Header/Fill Color", tkInteger, "TColor", M, { F, R, W, T }, mcDefault, tsNone, "", E::TPropertyColor, "Header_FillColor", "");
    AddViewProperty("Layout/HeaderTextColor", "Layout/Header/Text Color", tkInteger, "TColor", M, { F, R, W, T }, mcDefault, tsNone, "", E::TPropertyColor, "Header_TextColor", "");
    AddViewProperty("Layout/RecordFirstFillColor", "Layout/Row/First Fill Color", tkInteger, "TColor", M, { F, R, W, T }, mcDefault, tsNone, "", E::TPropertyColor, "Record_FirstFillColor", "");
    AddViewProperty("Layout/RecordFirstTextColor", "Layout/Row/First Text Color", tkInteger, "TColor", M, { F, R, W, T }, mcDefault, tsNone, "", E::TPropertyColor, "Record_FirstTextColor", "");
    AddViewProperty("Layout/RecordSecondFillColor", "Layout/Row/Second Fill Color", tkInteger, "TColor", M, { F, R, W, T }, mcDefault, tsNone, "", E::TPropertyColor, "Record_SecondFillColor", "");
    AddViewProperty("Layout/RecordSecondTextColor", "Layout/Row/Second Text Color", tkInteger, "TColor", M, { F, R, W, T }, mcDefault, tsNone, "", E::TPropertyColor, "Record_SecondTextColor", "");
    AddViewProperty("Layout/Grandtotal", "Layout/Sum/Grandtotal", tkEnumeration, "Boolean", M, { W }, mcDefault, tsNone, "", E::TPropertyBoolean, "Sum_Grandtotal", "");
    // No row of the Sum group lists TConsolidateRecords, so plain records show none of them.
    AddViewProperty("Layout/SumFillColor", "Layout/Sum/Fill Color", tkInteger, "TColor", M, { F, W, T }, mcDefault, tsNone, "", E::TPropertyColor, "Sum_FillColor", "");
    AddViewProperty("Layout/SumPosition", "Layout/Sum/Sum Position", tkEnumeration, "TSumPosition", M, { W, T }, mcDefault, tsNone, "", E::TPropertySumPosition, "Sum_Position", "");
    AddViewProperty("Layout/SumsOnly", "Layout/Sum/Sums Only", tkEnumeration, "Boolean", M, { T }, mcDefault, tsNone, "", E::TPropertyBoolean, "Sum_SumsOnly", "");
    AddViewProperty("Layout/SumTextBold", "Layout/Sum/Text Bold", tkEnumeration, "Boolean", M, { F, W, T }, mcDefault, tsNone, "", E::TPropertyBoolean, "Sum_TextBold", "");
    AddViewProperty("Layout/SumTextColor", "Layout/Sum/Text Color", tkInteger, "TColor", M, { F, W, T }, mcDefault, tsNone, "", E::TPropertyColor, "Sum_TextColor", "");
    AddViewProperty("Layout/SumUseColor", "Layout/Sum/Use Color", tkEnumeration, "Boolean", M, { F, W, T }, mcDefault, tsNone, "", E::TPropertyBoolean, "Sum_UseColor", "");
    // An input path of one piece makes the inspected object itself the holder, so HasViewProperty
    // returns iObject and "Totals".
    AddViewProperty("Totals", "Query/Totals", tkInteger, "Integer", M, { W }, mcDefault, tsNone, "(%s)", E::TPropertyTotals, "Query_Totals", "");
    AddViewProperty("DimensionFormula", "Query/Dimension Formula", tkUString, "string", None, { F }, mcDefault, tsNone, "", E::TPropertyDimensionFormula, "Query_DimensionFormula", "");
    AddViewProperty("DimensionTree", "Query/Dimension Tree", tkUString, "string", None, { T }, mcDefault, tsNone, "", E::TPropertyDimensionTree, "Query_DimensionTree", "");
    // For a class row TInspectorData reads a count, or "(Details)" if there is none, instead of
    // the collection itself.
    AddViewProperty("Fields", "Query/Fields", tkClass, "TFieldCollection", None, { F, R, W, T }, mcDefault, tsNone, "(%s)", E::TPropertyFields, "Query_Fields", "Fields=../../fields/index.md");
    AddViewProperty("Filters", "Query/Filters", tkClass, "TFilterCollection", None, { F, R, W, T }, mcDefault, tsNone, "(%s)", E::TPropertyFilters, "Query_Filters", "");
    AddViewProperty("GroupsToFilters", "Query/Groups To Filters", tkEnumeration, "Boolean", M, { F, R, W, T }, mcDefault, tsNone, "", E::TPropertyBoolean, "Query_GroupsToFilters", "");
    AddViewProperty("NullFactor", "Query/Null Factor", tkEnumeration, "Boolean", M, { F, R, W, T }, mcDefault, tsNone, "", E::TPropertyBoolean, "Query_NullFactor", "");
    AddViewProperty("Nulls", "Query/Nulls", tkEnumeration, "Boolean", M, { F, R, W, T }, mcDefault, tsNone, "", E::TPropertyBoolean, "Query_Nulls", "");
    AddViewProperty("Parallel", "Query/Parallel", tkEnumeration, "Boolean", M, { F, R, W, T }, mcDefault, tsNone, "", E::TPropertyBoolean, "Query_Parallel", "");
    AddViewProperty("Subtable", "Query/Subtable", tkUString, "string", None, { F, R, W, T }, mcDefault, tsNone, "", E::TPropertySubtable, "Query_Subtable", "");
    AddViewProperty("Subtree", "Query/Subtree", tkUString, "string", None, { T }, mcDefault, tsNone, "", E::TPropertySubtree, "Query_Subtree", "");
    AddViewProperty("Table", "Query/Table", tkUString, "string", None, { F, R, W, T }, mcDefault, tsNone, "", E::TPropertyTable, "Query_Table", "");
    AddViewProperty("Tablecalculation", "Query/Tablecalculation", tkUString, "string", None, { F, R, W, T }, mcDefault, tsNone, "", E::TPropertyTablecalculation, "Query_Tablecalculation", "");
    // Writable in contrast to the command texts below, yet still limited to one object, since
    // ioMulti is absent.
    AddViewProperty("VisualScript", "Query/Visual Script", tkClass, "TStrings", None, { F, R, W, T }, mcDefault, tsNone, "(%s)", E::TPropertyVisual, "Query_VisualScript", "");
    // The three command rows are the only read-only ones in the table. HasViewProperty rejects
    // them before it looks at the Command object.
    AddViewProperty("Command/Input", "Query Command/Input", tkClass, "TStrings", RO, { F, R, W, T }, mcDefault, tsNone, "(%s)", E::TPropertyStrings, "Command_Input", "");
    AddViewProperty("Command/Output", "Query Command/Output", tkClass, "TStrings", RO, { F, R, W, T }, mcDefault, tsNone, "(%s)", E::TPropertyStrings, "Command_Output", "");
    AddViewProperty("Command/Statistic", "Query Command/Statistic", tkClass, "TStrings", RO, { F, R, W, T }, mcDefault, tsNone, "(%s)", E::TPropertyStrings, "Command_Statistic", "");
    // The Category, Color and Info calls for filters and item lists further down repeat these
    // output keys, so they add classes to these rows instead of creating new ones.
    AddViewProperty("Category", "Manager/Category", tkUString, "string", M, { F, R, W, T }, mcDefault, tsNone, "", E::TPropertyCategory, "Manager_Category", "");
    AddViewProperty("Color", "Manager/Color", tkEnumeration, "TMainColor", M, { F, R, W, T }, mcDefault, tsNone, "", E::TPropertyMainColor, "Manager_Color", "");
    AddViewProperty("Info", "Manager/Info", tkUString, "string", M, { F, R, W, T }, mcDefault, tsNone, "", E::TPropertyString, "Manager_Info", "");
    // The type is "TComponentName", not "string", and a lookup with "string" would miss it.
    // Filters and item lists join this row later, so its italic style applies to them too.
    AddViewProperty("Name", "Manager/Name", tkUString, "TComponentName", None, { F, R, W, T }, mcDefault, tsItalic, "", E::TPropertyName, "Name", "");
    // Field items.
    AddViewProperty("InputColor", "Input/Input Color", tkInteger, "TColor", M, { FI }, mcDefault, tsNone, "", E::TPropertyColor, "Input_Color", "");
    // The captions under "Input" occur for field items only, so these calls create rows of their
    // own.
    AddViewProperty("InputKind", "Input/Input Kind", tkEnumeration, "TInputKind", M, { FI }, mcDefault, tsNone, "", E::TPropertyInputKind, "Input_Kind", "");
    AddViewProperty("InputPart", "Input/Input Part", tkEnumeration, "TInputPart", M, { FI }, mcDefault, tsNone, "", E::TPropertyInputPart, "Input_Part", "");
    // From here to the lower text value the field item joins the rows that the consolidations
    // created. The input path has no "Layout/" in front, because the item holds these properties
    // itself. One row thus serves both, and HasViewProperty returns the Layout object for a
    // consolidation but the item for a field.
    AddViewProperty("FillColor", "Conditional Formatting/Fill Color/Color", tkInteger, "TColor", M, { FI }, mcDefault, tsNone, "", E::TPropertyColor, "ConditionalFormatting_FillColor", "");
    AddViewProperty("FillGreaterColor", "Conditional Formatting/Fill Color/Greater Color", tkInteger, "TColor", M, { FI }, mcDefault, tsNone, "", E::TPropertyColor, "ConditionalFormatting_FillGreaterColor", "");
    AddViewProperty("FillGreaterValue", "Conditional Formatting/Fill Color/Greater Value", tkFloat, "Double", M, { FI }, mcDefault, tsNone, "", E::TPropertyDouble, "ConditionalFormatting_FillGreaterValue", "");
    AddViewProperty("FillLowerColor", "Conditional Formatting/Fill Color/Lower Color", tkInteger, "TColor", M, { FI }, mcDefault, tsNone, "", E::TPropertyColor, "ConditionalFormatting_FillLowerColor", "");
    AddViewProperty("FillLowerValue", "Conditional Formatting/Fill Color/Lower Value", tkFloat, "Double", M, { FI }, mcDefault, tsNone, "", E::TPropertyDouble, "ConditionalFormatting_FillLowerValue", "");
    AddViewProperty("TextColor", "Conditional Formatting/Text Color/Color", tkInteger, "TColor", M, { FI }, mcDefault, tsNone, "", E::TPropertyColor, "ConditionalFormatting_TextColor", "");
    AddViewProperty("TextGreaterColor", "Conditional Formatting/Text Color/Greater Color", tkInteger, "TColor", M, { FI }, mcDefault, tsNone, "", E::TPropertyColor, "ConditionalFormatting_TextGreaterColor", "");
    AddViewProperty("TextGreaterValue", "Conditional Formatting/Text Color/Greater Value", tkFloat, "Double", M, { FI }, mcDefault, tsNone, "", E::TPropertyDouble, "ConditionalFormatting_TextGreaterValue", "");
    AddViewProperty("TextLowerColor", "Conditional Formatting/Text Color/Lower Color", tkInteger, "TColor", M, { FI }, mcDefault, tsNone, "", E::TPropertyColor, "ConditionalFormatting_TextLowerColor", "");
    AddViewProperty("TextLowerValue", "Conditional Formatting/Text Color/Lower Value", tkFloat, "Double", M, { FI }, mcDefault, tsNone, "", E::TPropertyDouble, "ConditionalFormatting_TextLowerValue", "");
    AddViewProperty("DecimalPlaces", "Layout/Decimal Places", tkInteger, "Integer", M, { FI }, mcDefault, tsNone, "", E::TPropertyInteger, "Layout_DecimalPlaces", "");
    // Separate from the formula and tree row of the same caption, because the edit class differs.
    // This one also allows several objects at once.
    AddViewProperty("Format", "Layout/Format", tkUString, "string", M, { FI }, mcDefault, tsNone, "", E::TPropertyFormat, "Layout_Format", "");
    AddViewProperty("HorizontalAlignment", "Layout/Horizontal Alignment", tkEnumeration, "THorizontalAlignment", M, { FI }, mcDefault, tsNone, "", E::TPropertyHorizontalAlignment, "Layout_HorizontalAlignment", "");
    AddViewProperty("ThousandSeparator", "Layout/Thousand Separator", tkEnumeration, "Boolean", M, { FI }, mcDefault, tsNone, "", E::TPropertyBoolean, "Layout_ThousandSeparator", "");
    AddViewProperty("VerticalAlignment", "Layout/Vertical Alignment", tkEnumeration, "TVerticalAlignment", M, { FI }, mcDefault, tsNone, "", E::TPropertyVerticalAlignment, "Layout_VerticalAlignment", "");
    AddViewProperty("Visible", "Layout/Visible", tkEnumeration, "Boolean", M, { FI }, mcDefault, tsNone, "", E::TPropertyBoolean, "Layout_Visible", "");
    AddViewProperty("Active", "Query/Active", tkEnumeration, "Boolean", M, { FI }, mcDefault, tsNone, "", E::TPropertyBoolean, "Query_Active", "");
    AddViewProperty("Calc", "Query/Calc", tkEnumeration, "TFieldCalc", M, { FI }, mcDefault, tsNone, "", E::TPropertyFieldCalc, "Query_Calc", "");
    // Filters register a property of the same name and type under "Layout/Caption". The different
    // output path makes that a second row, and the class name in the input key keeps the lookups
    // apart.
    AddViewProperty("Caption", "Query/Caption", tkUString, "string", None, { FI }, mcDefault, tsNone, "", E::TPropertyString, "Query_Caption", "");
    AddViewProperty("CustomizeDialog", "Layout/Customize Dialog", tkEnumeration, "Boolean", M, { FI }, mcDefault, tsNone, "", E::TPropertyBoolean, "Query_CustomizeDialog", "");
    AddViewProperty("DateCalc", "Query/Date Calc", tkEnumeration, "TFieldDateCalc", M, { FI }, mcDefault, tsNone, "", E::TPropertyFieldDateCalc, "Query_DateCalc", "Field Date Calc=../date-calc/index.md");
    AddViewProperty("DateOffset", "Query/Date Offset", tkInteger, "Integer", M, { FI }, mcDefault, tsNone, "", E::TPropertyInteger, "Query_DateOffset", "Field Date Offset=../date-offset/index.md");
    AddViewProperty("Division", "Query/Division", tkEnumeration, "TFieldDivision", M, { FI }, mcDefault, tsNone, "", E::TPropertyFieldDivision, "Query_Division", "");
    AddViewProperty("Field", "Query/Field", tkUString, "string", None, { FI }, mcDefault, tsNone, "", E::TPropertyString, "Query_Field", "");
    // A class row like the field and filter collections: its value is a count text, and it is
    // bound to one object at a time.
    AddViewProperty("Groups", "Query/Groups", tkClass, "TGroupCollection", None, { FI }, mcDefault, tsNone, "(%s)", E::TPropertyGroups, "Query_Groups", "Field Groups=../groups/index.md");
    AddViewProperty("Sort", "Query/Sort", tkEnumeration, "TFieldSort", M, { FI }, mcDefault, tsNone, "", E::TPropertyFieldSort, "Query_Sort", "");
    // Filters.
    AddViewProperty("Caption", "Layout/Caption", tkUString, "string", None, { IF, TF }, mcDefault, tsNone, "", E::TPropertyString, "Filter_Caption", "");
    AddViewProperty("Day", "Layout/Day", tkEnumeration, "Boolean", M, { IF }, mcDefault, tsNone, "", E::TPropertyBoolean, "Filter_Day", "");
    AddViewProperty("Fixed", "Layout/Fixed", tkEnumeration, "Boolean", M, { IF, TF }, mcDefault, tsNone, "", E::TPropertyBoolean, "Filter_Fixed", "");
    // The third row captioned "Layout/Format". Here the kind is an enumeration, so its key differs
    // from those of both text rows.
    AddViewProperty("Format", "Layout/Format", tkEnumeration, "TFilterFormat", M, { IF, TF }, mcDefault, tsNone, "", E::TPropertyFilterFormat, "Filter_Format", "");
    AddViewProperty("FormatCaption", "Layout/Format Caption", tkEnumeration, "TFilterCaption", M, { IF, TF }, mcDefault, tsNone, "", E::TPropertyFilterCaption, "Filter_FormatCaption", "");
    // Registered for tree filters alone, as Day above is for items filters alone; a class missing
    // from the list has no such row.
    AddViewProperty("Images", "Layout/Images", tkEnumeration, "Boolean", M, { TF }, mcDefault, tsNone, "", E::TPropertyBoolean, "Filter_Images", "");
    AddViewProperty("MultiSelect", "Layout/Multi Select", tkEnumeration, "Boolean", M, { IF, TF }, mcDefault, tsNone, "", E::TPropertyBoolean, "Filter_MultiSelect", "");
    AddViewProperty("NotEmpty", "Layout/Not Empty", tkEnumeration, "Boolean", M, { IF, TF }, mcDefault, tsNone, "", E::TPropertyBoolean, "Filter_NotEmpty", "");
    AddViewProperty("ShowCaptionInCell", "Layout/Show Caption in Cell", tkEnumeration, "Boolean", M, { IF, TF }, mcDefault, tsNone, "", E::TPropertyBoolean, "Filter_ShowCaptionInCell", "");
    // The consolidation tree shows its property of this name under "Layout/Sum/Sums Only". The
    // caption paths differ, so the two stay separate rows.
    AddViewProperty("SumsOnly", "Layout/Sums Only", tkEnumeration, "Boolean", M, { TF }, mcDefault, tsNone, "", E::TPropertyBoolean, "Filter_SumsOnly", "");
    AddViewProperty("UseFactor", "Layout/Use Factor", tkEnumeration, "Boolean", M, { TF }, mcDefault, tsNone, "", E::TPropertyBoolean, "Filter_UseFactor", "");
    AddViewProperty("Category", "Manager/Category", tkUString, "string", M, { IF, TB, TF }, mcDefault, tsNone, "", E::TPropertyCategory, "Manager_Category", "");
    AddViewProperty("Color", "Manager/Color", tkEnumeration, "TMainColor", M, { IF, TB, TF }, mcDefault, tsNone, "", E::TPropertyMainColor, "Manager_Color", "");
    AddViewProperty("Info", "Manager/Info", tkUString, "string", M, { IF, TB, TF }, mcDefault, tsNone, "", E::TPropertyString, "Manager_Info", "");
    AddViewProperty("Name", "Manager/Name", tkUString, "TComponentName", None, { IF, TB, TF }, mcDefault, tsItalic, "", E::TPropertyName, "Name", "");
    // Item lists use the same caption, type and editor below, so their call extends the row
    // created here.
    AddViewProperty("Dimension", "Query/Dimension", tkUString, "string", None, { IF }, mcDefault, tsNone, "", E::TPropertyDimension, "Filter_Dimension", "");
    AddViewProperty("DimensionTree", "Query/Dimension Tree", tkUString, "string", None, { TF }, mcDefault, tsNone, "", E::TPropertyDimensionTree, "Filter_DimensionTree", "");
    // Binds an integer property where the consolidations bind a collection. The caption
    // "Query/Filters" is the same, but kind, type name and editor differ, which keeps the rows
    // apart; the value read is the number itself.
    AddViewProperty("FilterCount", "Query/Filters", tkInteger, "Integer", None, { TB }, mcDefault, tsNone, "(%s)", E::TPropertyTableFilters, "Filter_Filters", "");
    // Joins the consolidations' table row, as the subtable below joins theirs. The input paths are
    // equal as well, yet each class still gets its own input key.
    AddViewProperty("Table", "Query/Table", tkUString, "string", None, { TB }, mcDefault, tsNone, "", E::TPropertyTable, "Filter_Table", "");
    AddViewProperty("Subtable", "Query/Subtable", tkUString, "string", None, { TB }, mcDefault, tsNone, "", E::TPropertySubtable, "Filter_Subtable", "");
    // Item lists.
    AddViewProperty("Dimension", "Query/Dimension", tkUString, "string", None, { I }, mcDefault, tsNone, "", E::TPropertyDimension, "Items_Dimension", "");
    AddViewProperty("DimensionTree", "Query/DimensionTree", tkUString, "string", None, { TI }, mcDefault, tsNone, "", E::TPropertyDimensionTree, "Items_DimensionTree", "");
    // Captioned under "Query", whereas the consolidations show their limit under "Layout/Max
    // Records", so this creates a new row.
    AddViewProperty("MaxRecords", "Query/Max Records", tkInteger, "Integer", M, { I }, mcDefault, tsNone, "", E::TPropertyInteger, "Items_MaxRecords", "");
    // Adds tree item lists to the row that the consolidation tree created for the same caption and
    // editor.
    AddViewProperty("Subtree", "Query/Subtree", tkUString, "string", None, { TI }, mcDefault, tsNone, "", E::TPropertySubtree, "Items_Subtree", "");
    AddViewProperty("Category", "Manager/Category", tkUString, "string", M, { I, TI }, mcDefault, tsNone, "", E::TPropertyCategory, "Manager_Category", "");
    AddViewProperty("Color", "Manager/Color", tkEnumeration, "TMainColor", M, { I, TI }, mcDefault, tsNone, "", E::TPropertyMainColor, "Manager_Color", "");
    AddViewProperty("Info", "Manager/Info", tkUString, "string", M, { I, TI }, mcDefault, tsNone, "", E::TPropertyString, "Manager_Info", "");
    // The last of three calls for this key. The row now covers consolidations, filters and item
    // lists, but not field items, and AddClass has kept its entries sorted by name whatever the
    // order of these calls.
    AddViewProperty("Name", "Manager/Name", tkUString, "TComponentName", None, { I, TI }, mcDefault, tsItalic, "", E::TPropertyName, "Name", "");

    // clang-format on
}
