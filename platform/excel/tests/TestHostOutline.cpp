// The outline gutters beside the grid and the window's refresh while ScreenUpdating is False.

#include "platform/excel/HostOutlineGutter.h"
#include "platform/excel/HostSheetView.h"
#include "platform/excel/HostWindow.h"

#include <QHeaderView>
#include <QImage>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

// Groups rows and columns on a new workbook's sheet, refreshes the window and checks the outline
// gutters by level count, size and painted pixels. The fixture's members depend on their order:
// the window set needs the application, and the active sheet is taken once the workbook is there.
// Changes go in through the object model, and the tests look at the gutters after an explicit
// Refresh.
class THostOutlineTest : public ::testing::Test
{
protected:
    TComPtr<THostApplication> App = TComPtr<THostApplication>::Adopt(new THostApplication);
    THostWindowSet Set { *App.Get() };
    QPointer<THostWindow> Window = Set.NewWorkbook();
    TComPtr<IWorksheet> Sheet = App->ActiveSheet();

    THostOutlineGutter *Gutter(const char *iName)
    {
        return Window->findChild<THostOutlineGutter *>(QString::fromLatin1(iName));
    }
    // Whether the gutter draws anything at iAcross in the middle of 1-based row iRow.
    bool Drawn(const QImage &iImage, int iAcross, int iRow)
    {
        QTableView *grid = Window->Grid();
        THostOutlineGutter *gutter = Gutter("RowOutline");
        // Grid and gutter positions are subtracted, so both must be measured in the same parent
        // widget; the result is the row's middle in the gutter's own coordinates.
        const int y = grid->viewport()->geometry().top() + grid->y() - gutter->y()
            + grid->verticalHeader()->sectionViewportPosition(iRow - 1)
            + grid->verticalHeader()->sectionSize(iRow - 1) / 2;
        // The last pixel column at this height serves as background, so nothing may be painted
        // there.
        const QColor background = iImage.pixelColor(iImage.width() - 1, y);
        // Two pixels of slack on each side: 6 looks at 4 to 8, 18 at 16 to 20.
        for (int x = iAcross - 2; x <= iAcross + 2; ++x)
            if (iImage.pixelColor(x, y) != background)
                return true;
        return false;
    }
};

TEST_F(THostOutlineTest, LevelsAreDrawnAsBracketsBesideTheirRows)
{
    Sheet->Range(QStringLiteral("A12"))->SetValue(1.0);
    Sheet->Range(QStringLiteral("2:7"))->Group();
    // Nested inside 2:7, so rows 3 and 4 reach level 2.
    Sheet->Range(QStringLiteral("3:4"))->Group();
    // Row 7 must still show its bracket past the hidden row.
    Sheet->Range(QStringLiteral("6:6"))->SetHidden(true);
    Window->Refresh();

    THostOutlineGutter *rows = Gutter("RowOutline");
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->Levels(), 2);
    EXPECT_GT(rows->width(), 0);
    EXPECT_EQ(Gutter("ColumnOutline")->Levels(), 0);
    EXPECT_EQ(Gutter("ColumnOutline")->height(), 0);

    const QImage image = rows->grab().toImage();
    // Level 1 in the first lane, level 2 in the second.
    for (int row : { 2, 3, 5, 7 })
        EXPECT_TRUE(Drawn(image, 6, row)) << row;
    for (int row : { 1, 9 })
        EXPECT_FALSE(Drawn(image, 6, row)) << row;
    for (int row : { 3, 4 })
        EXPECT_TRUE(Drawn(image, 18, row)) << row;
    for (int row : { 2, 5 })
        EXPECT_FALSE(Drawn(image, 18, row)) << row;

    Sheet->Range(QStringLiteral("B:C"))->Group();
    Window->Refresh();
    EXPECT_EQ(Gutter("ColumnOutline")->Levels(), 1);
    EXPECT_GT(Gutter("ColumnOutline")->height(), 0);
}

TEST_F(THostOutlineTest, NothingIsRedrawnWhileScreenUpdatingIsOff)
{
    App->SetScreenUpdating(false);
    Sheet->Range(QStringLiteral("A500"))->SetValue(1.0);
    Sheet->Range(QStringLiteral("2:3"))->Group();
    Window->Refresh();
    // The value in row 500 would have stretched the grid had Refresh gone through.
    EXPECT_LT(Window->Model().rowCount(), 500);
    EXPECT_EQ(Gutter("RowOutline")->Levels(), 0);

    App->SetScreenUpdating(true);
    Window->Refresh();
    EXPECT_GE(Window->Model().rowCount(), 500);
    EXPECT_EQ(Gutter("RowOutline")->Levels(), 1);
}

} // namespace
