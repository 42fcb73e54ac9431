/*
 * Supplies the do-nothing base of the row editors and the constants that stand for the editor
 * classes. Each constant pairs a name with a factory, and a view row keeps a pointer to one of
 * them. Whoever needs an editor calls the constant's Create with the inspector and gets a new
 * object through the base pointer. All the constants here share one factory, so they differ only
 * by name and address.
 */
#include "inspector/PropertyEdit.h"

// The owner is only stored and is not used while building, so constructing an editor has no effect
// on the inspector. FProperties starts with its own defaults.
TPropertyEdit::TPropertyEdit(TInspector *iOwner)
    : FOwner(iOwner)
{
}

// Virtual in the header because factories hand out derived editors as TPropertyEdit pointers;
// deleting through that pointer must run the derived destructor.
TPropertyEdit::~TPropertyEdit() = default;

// Empty rather than pure virtual, so the base can be created itself and an editor without a button
// needs no override.
void TPropertyEdit::ButtonClick() { }

// The parameters are ignored here, so a caller may announce every bind without asking whether the
// editor has choices to load.
void TPropertyEdit::LoadItems(TPersistent *, const QString &) { }

namespace PropertyEditClasses {

namespace {

// Matches the Create pointer of TPropertyEditClass. The object comes from a plain new, so the
// caller has to take ownership of it.
TPropertyEdit *CreateTextEdit(TInspector *iOwner)
{
    return new TPropertyEdit(iOwner);
}

} // namespace

// These constants have external linkage only because the header declares them extern first; a
// const at namespace scope is otherwise private to its file. They hold just a literal and a
// function address, so they are set before any dynamic initialisation runs. Rows keep their
// addresses and the name becomes part of the output key: renaming one changes keys, and two rows
// alike in path, kind and type stay apart if their names differ.
const TPropertyEditClass TPropertyBoolean = { "TPropertyBoolean", CreateTextEdit };
const TPropertyEditClass TPropertyCategory = { "TPropertyCategory", CreateTextEdit };
const TPropertyEditClass TPropertyChartPlotBy = { "TPropertyChartPlotBy", CreateTextEdit };
const TPropertyEditClass TPropertyColor = { "TPropertyColor", CreateTextEdit };
const TPropertyEditClass TPropertyColorField = { "TPropertyColorField", CreateTextEdit };
const TPropertyEditClass TPropertyDimension = { "TPropertyDimension", CreateTextEdit };
const TPropertyEditClass TPropertyDimensionFormula
    = { "TPropertyDimensionFormula", CreateTextEdit };
const TPropertyEditClass TPropertyDimensionTree = { "TPropertyDimensionTree", CreateTextEdit };
const TPropertyEditClass TPropertyDouble = { "TPropertyDouble", CreateTextEdit };
const TPropertyEditClass TPropertyEnumeration = { "TPropertyEnumeration", CreateTextEdit };
const TPropertyEditClass TPropertyFieldCalc = { "TPropertyFieldCalc", CreateTextEdit };
const TPropertyEditClass TPropertyFieldDateCalc = { "TPropertyFieldDateCalc", CreateTextEdit };
const TPropertyEditClass TPropertyFieldDivision = { "TPropertyFieldDivision", CreateTextEdit };
const TPropertyEditClass TPropertyFieldSort = { "TPropertyFieldSort", CreateTextEdit };
const TPropertyEditClass TPropertyFields = { "TPropertyFields", CreateTextEdit };
const TPropertyEditClass TPropertyFilterCaption = { "TPropertyFilterCaption", CreateTextEdit };
const TPropertyEditClass TPropertyFilterFormat = { "TPropertyFilterFormat", CreateTextEdit };
const TPropertyEditClass TPropertyFilters = { "TPropertyFilters", CreateTextEdit };
const TPropertyEditClass TPropertyFormat = { "TPropertyFormat", CreateTextEdit };
const TPropertyEditClass TPropertyFormulaTreeFormat
    = { "TPropertyFormulaTreeFormat", CreateTextEdit };
const TPropertyEditClass TPropertyGroups = { "TPropertyGroups", CreateTextEdit };
const TPropertyEditClass TPropertyHorizontalAlignment
    = { "TPropertyHorizontalAlignment", CreateTextEdit };
const TPropertyEditClass TPropertyInputKind = { "TPropertyInputKind", CreateTextEdit };
const TPropertyEditClass TPropertyInputPart = { "TPropertyInputPart", CreateTextEdit };
const TPropertyEditClass TPropertyInteger = { "TPropertyInteger", CreateTextEdit };
const TPropertyEditClass TPropertyMainColor = { "TPropertyMainColor", CreateTextEdit };
const TPropertyEditClass TPropertyName = { "TPropertyName", CreateTextEdit };
const TPropertyEditClass TPropertySet = { "TPropertySet", CreateTextEdit };
const TPropertyEditClass TPropertyString = { "TPropertyString", CreateTextEdit };
const TPropertyEditClass TPropertyStrings = { "TPropertyStrings", CreateTextEdit };
const TPropertyEditClass TPropertySubtable = { "TPropertySubtable", CreateTextEdit };
const TPropertyEditClass TPropertySubtree = { "TPropertySubtree", CreateTextEdit };
const TPropertyEditClass TPropertySumPosition = { "TPropertySumPosition", CreateTextEdit };
const TPropertyEditClass TPropertyTable = { "TPropertyTable", CreateTextEdit };
const TPropertyEditClass TPropertyTableFilters = { "TPropertyTableFilters", CreateTextEdit };
const TPropertyEditClass TPropertyTablecalculation
    = { "TPropertyTablecalculation", CreateTextEdit };
const TPropertyEditClass TPropertyTotals = { "TPropertyTotals", CreateTextEdit };
const TPropertyEditClass TPropertyTreeLevel = { "TPropertyTreeLevel", CreateTextEdit };
const TPropertyEditClass TPropertyVerticalAlignment
    = { "TPropertyVerticalAlignment", CreateTextEdit };
const TPropertyEditClass TPropertyVisual = { "TPropertyVisual", CreateTextEdit };

} // namespace PropertyEditClasses
