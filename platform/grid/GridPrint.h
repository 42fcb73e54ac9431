#pragma once

#include <QPageLayout>
#include <QString>
#include <QStringList>

class QPrinter;
class QWidget;
class TGridTableView;
class TTreeList;

// What is printed: the captions of the visible columns and the rows as the view shows them.
struct TPrintTable
{
    QStringList Captions;
    QList<int> Widths; // screen pixels, scaled to the page
    struct TRow
    {
        bool Group = false; // shaded, text across the row
        int Level = 0;
        QStringList Cells;
    };
    QList<TRow> Rows;
};

TPrintTable GridPrintTable(const TGridTableView *iView);
TPrintTable TreeListPrintTable(const TTreeList *iTree);

// A4, margins 12.7 mm, landscape for grids and portrait for tree lists.
QPageLayout GridPageLayout(bool iLandscape);
// Header and footer bands of 6.35 mm inside the margins; the title in the header.
inline constexpr double PrintHeaderMillimetres = 6.35;

// Draws the table onto the printer's pages; returns the number of pages.
int PrintTableToPrinter(const TPrintTable &iTable, const QString &iTitle, QPrinter *iPrinter);
// The platform's modal print preview of what the view shows.
void GridPrintPreview(const TGridTableView *iView, const QString &iTitle, QWidget *iParent);
void TreeListPrintPreview(const TTreeList *iTree, const QString &iTitle, QWidget *iParent);
