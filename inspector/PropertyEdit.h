#pragma once

#include "platform/grid/GridTypes.h"

#include <QString>

class TInspector;
class TPersistent;

// The base of the inspector's row editors: the in-place editor's properties of the tree list,
// a handler for the editor's button and the loading of a row's choices, both doing nothing
// here. Each row bound to objects holds its own instance (TInspectorData::Edit).
class TPropertyEdit
{
public:
    explicit TPropertyEdit(TInspector *iOwner);
    virtual ~TPropertyEdit();

    TPropertyEdit(const TPropertyEdit &) = delete;
    TPropertyEdit &operator=(const TPropertyEdit &) = delete;

    TInspector *Owner() const { return FOwner; } // Not owned.
    TGridEditorProperties &Properties() { return FProperties; }
    const TGridEditorProperties &Properties() const { return FProperties; }

    // The editor's button was pressed.
    virtual void ButtonClick();
    // Adds the choices of the property iName of iObject (enumeration and set editors).
    virtual void LoadItems(TPersistent *iObject, const QString &iName);

private:
    TInspector *FOwner; // Not owned.
    TGridEditorProperties FProperties;
};

// A row-editor class: its name, which enters the registry's output keys, and its factory.
struct TPropertyEditClass
{
    const char *Name;
    TPropertyEdit *(*Create)(TInspector *iOwner);
};

// The row-editor classes of the row table, and the enumeration and set editors, by their
// names. Each makes the base, a text editor, until its own class lands.
namespace PropertyEditClasses {
extern const TPropertyEditClass TPropertyBoolean;
extern const TPropertyEditClass TPropertyCategory;
extern const TPropertyEditClass TPropertyChartPlotBy;
extern const TPropertyEditClass TPropertyColor;
extern const TPropertyEditClass TPropertyColorField;
extern const TPropertyEditClass TPropertyDimension;
extern const TPropertyEditClass TPropertyDimensionFormula;
extern const TPropertyEditClass TPropertyDimensionTree;
extern const TPropertyEditClass TPropertyDouble;
extern const TPropertyEditClass TPropertyEnumeration;
extern const TPropertyEditClass TPropertyFieldCalc;
extern const TPropertyEditClass TPropertyFieldDateCalc;
extern const TPropertyEditClass TPropertyFieldDivision;
extern const TPropertyEditClass TPropertyFieldSort;
extern const TPropertyEditClass TPropertyFields;
extern const TPropertyEditClass TPropertyFilterCaption;
extern const TPropertyEditClass TPropertyFilterFormat;
extern const TPropertyEditClass TPropertyFilters;
extern const TPropertyEditClass TPropertyFormat;
extern const TPropertyEditClass TPropertyFormulaTreeFormat;
extern const TPropertyEditClass TPropertyGroups;
extern const TPropertyEditClass TPropertyHorizontalAlignment;
extern const TPropertyEditClass TPropertyInputKind;
extern const TPropertyEditClass TPropertyInputPart;
extern const TPropertyEditClass TPropertyInteger;
extern const TPropertyEditClass TPropertyMainColor;
extern const TPropertyEditClass TPropertyName;
extern const TPropertyEditClass TPropertySet;
extern const TPropertyEditClass TPropertyString;
extern const TPropertyEditClass TPropertyStrings;
extern const TPropertyEditClass TPropertySubtable;
extern const TPropertyEditClass TPropertySubtree;
extern const TPropertyEditClass TPropertySumPosition;
extern const TPropertyEditClass TPropertyTable;
extern const TPropertyEditClass TPropertyTableFilters;
extern const TPropertyEditClass TPropertyTablecalculation;
extern const TPropertyEditClass TPropertyTotals;
extern const TPropertyEditClass TPropertyTreeLevel;
extern const TPropertyEditClass TPropertyVerticalAlignment;
extern const TPropertyEditClass TPropertyVisual;
} // namespace PropertyEditClasses
