#pragma once

// The outline gutter beside a sheet grid: each outline level of the rows (or columns) drawn as
// a bracket over its lines, ending at the summary line. Drawing only; nothing collapses.

#include <QWidget>

class QTableView;
class THostSheetModel;

class THostOutlineGutter final : public QWidget
{
public:
    THostOutlineGutter(Qt::Orientation iOrientation,
                       QTableView *iGrid,
                       THostSheetModel *iModel,
                       QWidget *iParent = nullptr);

    // The deepest level of the sheet's lines; the gutter takes no room without levels.
    int Levels() const { return FLevels; }

protected:
    void paintEvent(QPaintEvent *iEvent) override;

private:
    void Measure();

    Qt::Orientation FOrientation;
    QTableView *FGrid;
    THostSheetModel *FModel;
    int FLevels = 0;
};
