// The filter pane's test base itself: a window's probe pane sees its workbook's markers, a
// workspace loaded for them is one request, and the notices the pane would hear reach the test.

#include "excel/tests/support/FilterPaneProbe.h"

#include "excel/ExcelCells.h"
#include "tests/support/PrintQt.h"

#include <QLabel>

namespace {

class FilterPaneProbe : public TFilterPaneProbeTest
{
};

} // namespace

TEST_F(FilterPaneProbe, APaneSeesItsWorkbookAndHearsTheNotices)
{
    THostWindow *window = NewWindow();
    ASSERT_TRUE(window);
    THostWindow *other = NewWindow();
    TAddinTaskPane *pane = ProbePane(window);
    ASSERT_TRUE(pane);
    EXPECT_NE(pane, ProbePane(other));
    auto *label = PutOnPane(pane, new QLabel);
    EXPECT_EQ(label->parentWidget(), pane);

    WriteMarkers(window, "Sales", { "Period", "Region" });
    WriteCells(window, { { "C3", Marker("Sales", "Products") } }, 2);
    QList<TFilter *> filters;
    CollectWorkbookFilters(pane->Workbook().Get(), filters);
    QStringList names;
    for (TFilter *filter : filters)
        names << filter->Name();
    EXPECT_EQ(names, QStringList({ "Period", "Region", "Products" }));
    EXPECT_EQ(CountRequests("GET FILE", "FILE=[Workspace/Sales]"), 1)
        << qPrintable(Commands().join(u','));

    TFilter *region = FindFilter("Region");
    ASSERT_EQ(region, filters.value(1));
    QStringList heard;
    OnNotice = [&](const TPaneNotice &iNotice) {
        if (iNotice.Kind == nkFilterCaption && iNotice.Sender == region)
            heard << iNotice.Pane->Workbook()->Name();
    };
    region->SetCaption("Area");
    EXPECT_EQ(heard, QStringList({ "Book1", "Book2" }));

    // A copy on the server is a workspace of its own.
    ASSERT_NO_FATAL_FAILURE(CopyServerFile("Workspace/Sales", "Workspace/Sales2"));
    TFilter *copy = FindFilter("Region", "Sales2");
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, region);
    EXPECT_EQ(copy->Caption(), "Region");
}
