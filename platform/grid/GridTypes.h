#pragma once

#include <QColor>
#include <QIcon>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

// Shared declarations of the grid and tree-list kit.

enum class TGridEditorKind {
    Text, // line edit
    CheckBox, // Boolean, toggles on click and posts at once
    SpinEdit, // integer or floating point with limits
    ImageCombo, // drop-down list of items with captions and images
    ButtonEdit, // text with an ellipsis button that is always shown
    Memo, // multi-line text, read-only pop-up
    None // shows nothing and cannot be edited (e.g. group rows)
};

enum class TGridFilterOperator { None, Equals, Contains, GreaterOrEqual };

enum class TGridSummaryKind { None, Sum, Count };

// One entry of an image combo: the stored value, the text shown, an optional image.
struct TGridComboItem
{
    QVariant Value;
    QString Description;
    int ImageIndex = -1;
};

struct TGridEditorProperties
{
    TGridEditorKind Kind = TGridEditorKind::Text;
    bool ReadOnly = false;
    // SpinEdit
    bool Float = false;
    bool HasLimits = false;
    double MinValue = 0;
    double MaxValue = 0;
    int Decimals = 0;
    // ImageCombo
    QList<TGridComboItem> Items;
    // Display format for numbers, e.g. "#,##0.00" or "#,###,###,##0 KB".
    QString DisplayFormat;
};

// Content style of one cell; unset members keep the view's style.
struct TGridContentStyle
{
    bool Bold = false;
    bool Italic = false;
    QColor TextColor;
    QColor BackColor;
    bool IsSet() const { return Bold || Italic || TextColor.isValid() || BackColor.isValid(); }
};

// The flags of a data cell: selectable and draggable, editable where the view is and the
// cell's editor writes, checkable for a check box.
Qt::ItemFlags GridItemFlags(bool iEditable, const TGridEditorProperties &iEditor);

class QFont;
// The style's font (from iFont), text or back colour for a font, foreground or background role;
// invalid where the style leaves the view's own.
QVariant GridContentStyleData(const TGridContentStyle &iStyle, int iRole, const QFont &iFont);

// Where the number pattern of a display format ("#,##0.00 EUR") starts and ends: the first and
// last of "#", "0", ",", "."; false when it has none.
bool GridNumberPattern(const QString &iFormat, qsizetype &oFirst, qsizetype &oLast);

struct TGridColumn
{
    QString Name; // component name, e.g. "GridItemsViewItem"; keys the stored layout
    QString Caption;
    int Width = 100;
    bool Visible = true;
    bool Offered = true; // listed in the header's show/hide menu
    bool Fixed = false; // belongs to the fixed left band
    int Band = -1; // index into the view's bands, -1 for none
    Qt::Alignment Alignment = Qt::AlignLeft | Qt::AlignVCenter;
    TGridEditorProperties Editor;
    TGridFilterOperator FilterOperator = TGridFilterOperator::Contains;
    bool Filterable = true;
    TGridSummaryKind FooterSummary = TGridSummaryKind::None;
    TGridSummaryKind GroupSummary = TGridSummaryKind::None;
};

struct TGridBand
{
    QString Caption;
    bool Fixed = false; // fixed at the left while the rest scrolls
};

// Formats a number with a format of the kind "#,##0.00" (grouping, decimals, literal suffix).
QString GridFormatNumber(double iValue, const QString &iFormat);
// The text a cell shows: image-combo description, formatted number, Boolean as text, or text.
QString GridDisplayText(const QVariant &iValue, const TGridEditorProperties &iEditor);
// The locale whose collation sorts texts (the C locale gives way to English).
class QLocale;
QLocale GridCollationLocale();
// True for the numeric types and Booleans (compared and summed as numbers).
bool GridIsNumber(const QVariant &iValue);
// Locale-aware comparison: numbers numerically, texts by the locale's collation; empty first.
int GridCompareValues(const QVariant &iLeft, const QVariant &iRight);
// True when the value passes the filter-row condition of its column.
bool GridFilterMatch(const QVariant &iValue,
                     const TGridEditorProperties &iEditor,
                     TGridFilterOperator iOperator,
                     const QVariant &iCondition);
