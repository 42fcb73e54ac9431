// The filter-dialog opener and the filter edit against the stand-in server: which dialog opens for
// which filter and what it asks the server, what it returns, the texts the edit shows, and what
// the edit does when its workspace or filter is gone.

#include "excel/FilterEdit.h"

#include "core/forms/StyleModule.h"
#include "core/forms/UtilGlobals.h"
#include "excel/WinItemsFilterDay.h"
#include "excel/tests/support/FilterDialogServer.h"
#include "excel/tests/support/OtherFilter.h"
#include "tests/support/PrintQt.h"
#include "workspace/WorkspaceList.h"

#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Runs ShowFilterDialog without a user. Show empties the server's log, answers whatever dialog
// comes up and notes it in FShown; Commands then reads the log. Both therefore describe the latest
// Show only, and a test has to look at them before it calls Show again.
class FilterEdit : public TFilterDialogTest
{
protected:
    // Opens iFilter's dialog; the dialog's button iButton answers it ("" cancels), messages are
    // closed. Returns ShowFilterDialog's result; FShown holds "<class> <caption>" or the message.
    bool Show(TFilter *iFilter, const QString &iButton)
    {
        FShown.clear();
        TModalResponderGuard guard([&](QDialog *iDialog) -> int {
            if (iDialog->objectName() == "WinMessageDialogForm")
                return QDialog::Rejected;
            // A button the dialog doesn't have is passed over; the dialog then stays open and is
            // cancelled below.
            if (!iButton.isEmpty())
                if (auto *button = iDialog->findChild<QPushButton *>(iButton))
                    button->click();
            // A click that closed the dialog has hidden it and set its result, which is handed on.
            // If it is still visible, nothing was clicked or the click did not close it, and it
            // counts as cancelled.
            return iDialog->isVisible() ? QDialog::Rejected : iDialog->result();
        });
        // Cleared right before the call, so requests made while the filter was being prepared
        // don't count.
        EXPECT_TRUE(FServer->ClearLog());
        const bool result = ShowFilterDialog(iFilter);
        // In the order shown. A message gives its text, such as "Filter is fixed.", any other
        // dialog its class and caption, such as "TWinItemsFilterForm Region".
        for (const TModalRecord &record : guard.Shown())
            FShown.append(record.FormName == "WinMessageDialogForm"
                              ? record.Text
                              : record.ClassName + " " + record.Caption);
        return result;
    }

    QStringList Commands() const
    {
        QStringList commands;
        // The first line of a request is its command; value(0) yields an empty string for a
        // request without lines instead of failing.
        for (const QStringList &request : Requests())
            commands.append(request.value(0));
        return commands;
    }

    QStringList FShown;
};

} // namespace

// The result tells whether the dialog was accepted: OK and the day dialog's None give true, Cancel
// and a fixed filter false. The tree filter opens without asking for the dimensions.
TEST_F(FilterEdit, ShowFilterDialogOpensTheDialogThatFits)
{
    struct TCase
    {
        const char *Name;
        const char *Filter;
        bool Fixed;
        const char *Button;
        bool Result;
        QStringList Shown;
        // Only the first entry is compared. An empty list means that SHOW DIMENSIONS must not be
        // sent, not that nothing is.
        QStringList Commands;
    };
    const QStringList dimensions = { "SHOW DIMENSIONS" };
    const TCase cases[] = {
        { "fixed items", "Region", true, "ButtonOk", false, { "Filter is fixed." }, {} },
        { "items, OK",
          "Region",
          false,
          "ButtonOk",
          true,
          { "TWinItemsFilterForm Region" },
          dimensions },
        { "items, Cancel",
          "Region",
          false,
          "",
          false,
          { "TWinItemsFilterForm Region" },
          dimensions },
        { "day, OK",
          "Period",
          false,
          "ButtonOk",
          true,
          { "TWinItemsFilterDayForm Day" },
          dimensions },
        { "day, None",
          "Period",
          false,
          "ButtonNone",
          true,
          { "TWinItemsFilterDayForm Day" },
          dimensions },
        { "day, Cancel",
          "Period",
          false,
          "ButtonCancel",
          false,
          { "TWinItemsFilterDayForm Day" },
          dimensions },
        { "tree, OK",
          "Products",
          false,
          "ButtonOk",
          true,
          { "TWinTreeFilterForm Product/Groups" },
          {} },
        { "fixed tree", "Products", true, "ButtonOk", false, { "Filter is fixed." }, {} },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        TFilter *filter = Filter<TFilter>(row.Filter);
        // Rows share the workspace's filters, so the flag is set for each row and taken back at
        // its end.
        filter->SetFixed(row.Fixed);
        EXPECT_EQ(Show(filter, row.Button), row.Result);
        EXPECT_EQ(FShown, row.Shown);
        // The items and tree dialogs load what they list; only the first request counts here.
        const QStringList commands = Commands();
        if (row.Commands.isEmpty()) {
            EXPECT_FALSE(commands.contains("SHOW DIMENSIONS")) << qPrintable(commands.join(','));
        } else {
            EXPECT_EQ(commands.value(0), row.Commands.value(0));
        }
        // The day dialog sends nothing of its own, so here the opener's query has to be the only
        // request.
        if (QString(row.Filter) == "Period") {
            EXPECT_EQ(commands, QStringList({ "SHOW DIMENSIONS" }));
        }
        filter->SetFixed(false);
    }

    // A filter of a kind the opener has no dialog for: the result is false, with neither a message
    // nor a request.
    TOwned<TOtherFilter> other { new TOtherFilter };
    EXPECT_FALSE(Show(other.get(), "ButtonOk"));
    EXPECT_TRUE(FShown.isEmpty());
    EXPECT_TRUE(Commands().isEmpty());
}

TEST_F(FilterEdit, AFailedDimensionQueryOpensTheItemsDialog)
{
    ASSERT_TRUE(FServer->AddRule({ { "Command", "SHOW DIMENSIONS" }, { "Refuse", true } }));
    EXPECT_FALSE(Show(Filter<TFilter>("Period"), ""));
    // First the message about the refused query, then the dialog. Without the catalogue the opener
    // can't tell a day dimension, so Period gets the items dialog; the false above comes from
    // cancelling it.
    ASSERT_EQ(FShown.size(), 2);
    EXPECT_EQ(FShown.value(1), "TWinItemsFilterForm Period");
}

// The stand-in's data whose day dimension is called "Tag": the opener goes by the catalogue's
// original name, not by the word "Day".
class FilterEditTagDay : public FilterEdit
{
protected:
    // Hides the base's function of the same name, which googletest looks up through the fixture
    // class, so this suite's server starts with the tag-day data.
    static void SetUpTestSuite()
    {
        FServer = new TServerFixture;
        TServerFixture::TOptions options;
        options.DataFolder = TServerFixture::TestDataFolder("tag-day");
        QString error;
        FStarted = FServer->Start(options, error);
        FStartError = error;
    }
};

TEST_F(FilterEditTagDay, TheDayDialogOpensForTheDayDimensionWhateverItsName)
{
    auto *tag = new TItemsFilter(FWorkspace.get());
    QString error;
    ASSERT_TRUE(tag->SetName("TagFilter", error)) << qPrintable(error);
    tag->SetParent(FWorkspace.get());
    // Lower case and a trailing blank on purpose: the dimension is still found, while the dialog's
    // caption shows the text as it was set.
    tag->SetDimension("tag ");
    tag->Items() = QStringList({ "2024-03-01=01.03.2024" });
    EXPECT_TRUE(Show(tag, "ButtonOk"));
    EXPECT_EQ(FShown, QStringList({ "TWinItemsFilterDayForm tag " }));
    EXPECT_EQ(Commands(), QStringList({ "SHOW DIMENSIONS" }));

    // "Day" is no day dimension here: the items dialog opens, and finds no such dimension.
    EXPECT_FALSE(Show(Filter<TFilter>("Period"), ""));
    // Looked for among the entries rather than compared as a whole, since a message may come along
    // with the dialog when the dimension isn't found.
    EXPECT_TRUE(FShown.contains("TWinItemsFilterForm Period")) << qPrintable(FShown.join('|'));
    EXPECT_FALSE(FShown.join(u'|').contains("TWinItemsFilterDayForm"));
    EXPECT_EQ(Commands().value(0), "SHOW DIMENSIONS");
}

TEST_F(FilterEdit, UpdateFilterShowsTheSelection)
{
    struct TCase
    {
        const char *Name;
        QStringList Items;
        bool Day;
        TFilterFormat Format;
        const char *English;
        const char *German;
    };
    const QStringList seven = { "A=a", "B=b", "C=c", "D=d", "E=e", "F=f", "G=g" };
    // An item is "name=caption"; ffName shows the part before the sign, ffCaption the part after
    // it.
    const QStringList march
        = { "2024-03-01=01.03.2024", "2024-03-02=02.03.2024", "2024-03-03=03.03.2024" };
    // One item stands alone; from two on the count follows in brackets. At most five are listed,
    // so seven give A to E, "..." and (7). In a day filter, consecutive days shrink to first ..
    // last: 1 to 3 March become one range, while the 1st and 3rd are listed singly.
    const TCase cases[] = {
        { "no item", {}, false, ffName, "X: (All)", "X: (Alle)" },
        { "one item", { "North=Nord" }, false, ffName, "X: North", "X: North" },
        { "one caption", { "North=Nord" }, false, ffCaption, "X: Nord", "X: Nord" },
        { "two", seven.mid(0, 2), false, ffName, "X: A, B (2)", "X: A, B (2)" },
        { "five", seven.mid(0, 5), false, ffName, "X: A, B, C, D, E (5)", "X: A, B, C, D, E (5)" },
        { "seven", seven, false, ffName, "X: A, B, C, D, E... (7)", "X: A, B, C, D, E... (7)" },
        { "day range",
          march,
          true,
          ffName,
          "X: 2024-03-01 .. 2024-03-03 (3)",
          "X: 2024-03-01 .. 2024-03-03 (3)" },
        { "day range captions",
          march,
          true,
          ffCaption,
          "X: 01.03.2024 .. 03.03.2024 (3)",
          "X: 01.03.2024 .. 03.03.2024 (3)" },
        { "days apart",
          { march.at(0), march.at(2) },
          true,
          ffName,
          "X: 2024-03-01, 2024-03-03 (2)",
          "X: 2024-03-01, 2024-03-03 (2)" },
        { "consecutive, not a day filter",
          march,
          false,
          ffName,
          "X: 2024-03-01, 2024-03-02, 2024-03-03 (3)",
          "X: 2024-03-01, 2024-03-02, 2024-03-03 (3)" },
    };
    TStyleModuleForm style;
    TItemsFilter *filter = Filter<TItemsFilter>("Region");
    filter->SetCaption("X");
    // The empty name stands for the default, English texts. Only the row without items differs
    // between the languages; item names are not translated.
    for (const char *language : { "", "German" }) {
        style.LoadLanguage(language);
        for (const TCase &row : cases) {
            SCOPED_TRACE(std::string(row.Name) + " " + language);
            filter->Items() = row.Items;
            filter->SetDay(row.Day);
            filter->SetFormat(row.Format);
            // A fresh edit for each row, so no text of the previous one can pass for the result.
            TFilterEdit edit;
            edit.UpdateFilter(filter);
            const QString expected = *language ? row.German : row.English;
            EXPECT_EQ(edit.text(), expected);
            EXPECT_EQ(edit.toolTip(), expected);
        }
    }
    // Back to the default texts, so that German does not carry over to later tests.
    style.LoadLanguage(QString());
}

TEST_F(FilterEdit, OpenFilterDialogFindsTheFilterByItsNames)
{
    TWorkspaceList list(16);
    struct TOpenGuard
    {
        // Read when the guard is created, so the guard must come before the assignment below. It
        // is also declared after the list and therefore destroyed first, also when an ASSERT
        // leaves early: the global never points to a list that is gone.
        TWorkspaceList *Saved = OpenWorkspaces;
        ~TOpenGuard() { OpenWorkspaces = Saved; }
    } openGuard;
    OpenWorkspaces = &list;
    auto *workspace = new TWorkspace;
    {
        // MORVEX_SOURCE_DIR has to be set; without it the path starts at the root and the ASSERT
        // below stops the test.
        QFile file(qEnvironmentVariable("MORVEX_SOURCE_DIR")
                   + "/server/demo/files/Workspace/Sales");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QString error;
        ASSERT_TRUE(LoadWorkspaceFromText(workspace, QString::fromUtf8(file.readAll()), error));
    }
    // The name the edit's workspace name is matched against. The row with "sales" shows that case
    // doesn't matter.
    workspace->SetFileName("Sales");
    ASSERT_TRUE(list.InsertWorkspace(workspace));

    struct TCase
    {
        const char *Workspace;
        const char *Filter;
        QStringList Shown;
    };
    const TCase cases[] = {
        { "Budget", "Region", { "Workspace \"Budget\" not found." } },
        { "Sales", "Nowhere", { "Filter \"Nowhere\" in workspace \"Sales\" not found." } },
        { "sales", "Products", { "TWinTreeFilterForm Product/Groups" } },
    };
    // A double-click on the edit and its button have to lead to the same outcome in every row.
    for (bool doubleClick : { false, true }) {
        for (const TCase &row : cases) {
            SCOPED_TRACE(std::string(row.Filter) + (doubleClick ? " double-click" : " button"));
            TFilterEdit edit;
            edit.SetWorkspaceName(row.Workspace);
            edit.SetFilterName(row.Filter);
            QStringList shown;
            TModalResponderGuard guard([&](QDialog *) { return int(QDialog::Rejected); });
            EXPECT_TRUE(FServer->ClearLog());
            if (doubleClick) {
                const QPointF at(5, 5);
                QMouseEvent event(QEvent::MouseButtonDblClick,
                                  at,
                                  edit.mapToGlobal(at),
                                  Qt::LeftButton,
                                  Qt::LeftButton,
                                  Qt::NoModifier);
                // Delivered directly and not queued, so the dialog has been shown and answered by
                // the time this returns and the guard's record is complete.
                QApplication::sendEvent(&edit, &event);
            } else {
                edit.Button()->trigger();
            }
            for (const TModalRecord &record : guard.Shown())
                shown.append(record.FormName == "WinMessageDialogForm"
                                 ? record.Text
                                 : record.ClassName + " " + record.Caption);
            EXPECT_EQ(shown, row.Shown);
            // A missing workspace or filter is found out locally, without a request; only the
            // dialog that opens asks the server for its content.
            if (row.Shown.value(0).startsWith("TWin"))
                EXPECT_FALSE(Bodies().isEmpty());
            else
                EXPECT_TRUE(Bodies().isEmpty());
        }
    }
}
