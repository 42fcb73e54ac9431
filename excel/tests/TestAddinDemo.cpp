// The pieces of `scripts/demo --host` without a window: a server on its own copy of the demo
// database, the registration into a private registry folder, the add-in started by the host
// with the logon's settings the demo writes, the demo workbook opened, Logon and Recalc. What
// the sheet shows must be the demo database's; the server and its folder go afterwards. And
// every server workbook of the demo database opens in the host through Download.

#include "core/forms/UtilModal.h"
#include "core/logic/UtilConnection.h"
#include "excel/ExcelCells.h"
#include "excel/ExcelWorkbook.h"
#include "excel/UtilRibbon.h"
#include "excel/tests/support/HostedAddin.h"
#include "platform/registry/Registry.h"
#include "tests/support/PrintQt.h"
#include "tests/support/Regsvr32.h"
#include "tests/support/ServerFixture.h"
#include "workspace/Filter.h"

#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

class TAddinDemoTest : public THostedAddinTest
{
protected:
    std::unique_ptr<TServerFixture> Server = std::make_unique<TServerFixture>();

    void SetHooks(TAddinHooks &) override { }

    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(Server->Start(error)) << qPrintable(error);
        // What the demo writes before the host starts: the logon's settings, then the
        // registration by regsvr32 (the per-user road of the INI beside the library).
        TRegKey connection;
        ASSERT_TRUE(connection.Open(TRegRoot::CurrentUser,
                                    QStringLiteral("Software\\MorvexAddin\\Connection"),
                                    true));
        ASSERT_TRUE(connection.WriteString(QStringLiteral("Host"), QStringLiteral("127.0.0.1")));
        ASSERT_TRUE(connection.WriteDword(QStringLiteral("Port"), quint32(Server->Port())));
        ASSERT_TRUE(connection.WriteString(QStringLiteral("User"), QStringLiteral("Sys")));
        ASSERT_TRUE(connection.WriteString(QStringLiteral("Database"), QStringLiteral("Demo")));
        ASSERT_EQ(RunRegsvr32(QStringLiteral(REGSVR32_PROGRAM),
                              { QStringLiteral("/s"), QStringLiteral(ADDIN_LIBRARY) }),
                  0);
        THostedAddinTest::SetUp();
    }

    void Click(const char *iId)
    {
        TRibbonControl *control = nullptr;
        ASSERT_TRUE(FindRibbonControl(AddinModule->RibbonWalk(), QLatin1StringView(iId), control))
            << iId;
        AddinModule->RibbonClick(control->OnAction, *control);
    }
};

QString Text(const TComPtr<IWorksheet> &iSheet, const char *iCell)
{
    return iSheet->Range(QLatin1StringView(iCell))->Value().toString();
}

TEST_F(TAddinDemoTest, TheDemoWorkbookRendersTheDemoDatabase)
{
    // Registered for the current user alone, in the private folder.
    TRegKey addinKey;
    EXPECT_TRUE(addinKey.Open(TRegRoot::CurrentUser,
                              QStringLiteral("Software\\Microsoft\\Office\\Excel\\Addins\\"
                                             "MorvexAddin.CoMorvexAddin"),
                              false));
    EXPECT_FALSE(QFileInfo::exists(Sandbox.RegistryDir() + "/HKEY_LOCAL_MACHINE.reg"));

    const QString copy = Sandbox.Path() + "/Demo.xlsx";
    ASSERT_TRUE(QFile::copy(QStringLiteral(DEMO_WORKBOOK), copy));
    QString error;
    THostWindow *window = Windows.OpenFile(copy, &error);
    ASSERT_TRUE(window) << qPrintable(error);
    THostWorkbook *book = window->Workbook();
    ASSERT_EQ(book->Sheets().size(), 2u);
    const TComPtr<IWorksheet> sheet = book->Worksheets()->Item(1);
    EXPECT_EQ(sheet->Name(), QStringLiteral("Demo"));
    EXPECT_EQ(book->Worksheets()->Item(2)->Name(), QStringLiteral("Try"));

    // The logon dialog comes up with the demo's settings; OK logs on.
    QStringList fields;
    {
        TModalResponderGuard guard([&fields](QDialog *iDialog) {
            for (const char *name : { "EditHost", "EditUser", "EditPassword", "EditDatabase" })
                fields << iDialog->findChild<QLineEdit *>(QString::fromLatin1(name))->text();
            fields << QString::number(iDialog->findChild<QSpinBox *>("EditPort")->value());
            ModalClickButton(iDialog, QStringLiteral("ButtonOk"));
            return iDialog->result();
        });
        ASSERT_NO_FATAL_FAILURE(Click("ButtonDatabaseLogon"));
        EXPECT_EQ(guard.Shown().size(), 1);
    }
    EXPECT_EQ(fields,
              QStringList({ "127.0.0.1", "Sys", "", "Demo", QString::number(Server->Port()) }));
    ASSERT_TRUE(AddinConnection->Active());
    {
        TModalResponderGuard guard(ModalDone(0));
        ASSERT_NO_FATAL_FAILURE(Click("ButtonUpdateRecalc"));
        EXPECT_TRUE(guard.Shown().isEmpty());
    }

    // The filter's text below its marker, the pane's filters, the functions' values.
    QList<TFilter *> filters;
    CollectWorkbookFilters(book, filters);
    QStringList names;
    for (TFilter *filter : filters)
        names << filter->Name();
    names.sort();
    EXPECT_EQ(names, QStringList({ "Period", "Products", "Region" }));
    const auto region = std::find_if(filters.begin(), filters.end(), [](TFilter *iFilter) {
        return iFilter->Name() == QStringLiteral("Region");
    });
    ASSERT_NE(region, filters.end());
    EXPECT_EQ(Text(sheet, "B4"), (*region)->CellText());
    EXPECT_FALSE(Text(sheet, "B4").isEmpty());
    QStringList values;
    for (const char *cell : { "C9", "C10", "C11", "C12" })
        values << Text(sheet, cell);
    EXPECT_EQ(values, QStringList({ "440", "1040", "Deutschland", "4" }));
    // The consolidation's block below its marker, the last thing on the sheet.
    EXPECT_EQ(Text(sheet, "B20"), QStringLiteral("<<Consolidate#Sales=SalesByRegion>>"));
    QStringList block;
    for (const char *cell : { "B21", "C21", "B22", "C22", "B23", "C23" })
        block << Text(sheet, cell);
    EXPECT_EQ(block, QStringList({ "Region", "Amount", "DE", "440", "FR", "600" }));
    // The input cell's dependent.
    sheet->Range(QStringLiteral("C14"))->SetValue(220.0);
    EXPECT_EQ(sheet->Range(QStringLiteral("C15"))->Value(), QVariant(660.0));

    // The server and its folder go.
    const QString data = Server->DataDir();
    const qint64 pid = Server->ProcessId();
    ASSERT_TRUE(QDir(data).exists());
    Server.reset();
    EXPECT_FALSE(QDir(data).exists());
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)));
}

// Download of each server workbook of the demo database opens it in the host.
TEST_F(TAddinDemoTest, EveryDemoServerWorkbookOpens)
{
    {
        TModalResponderGuard guard(ModalClick(QStringLiteral("ButtonOk")));
        ASSERT_NO_FATAL_FAILURE(Click("ButtonDatabaseLogon"));
    }
    ASSERT_TRUE(AddinConnection->Active());
    const QDir files(Server->FilesDir());
    QStringList opened;
    QDirIterator it(files.filePath("Workspace_SpreadSheet"), { "*.xlsx" }, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = files.relativeFilePath(it.next());
        TModalResponderGuard guard(ModalDone(0));
        EXPECT_TRUE(OpenServerWorkbook(path)) << qPrintable(path);
        EXPECT_TRUE(guard.Shown().isEmpty()) << qPrintable(path) << " "
                                             << qPrintable(guard.Shown().value(0).Text);
        const TComPtr<IWorkbook> active = App->ActiveWorkbook();
        ASSERT_TRUE(active) << qPrintable(path);
        EXPECT_EQ(active->Name(), QFileInfo(path).fileName());
        EXPECT_GE(active->Worksheets()->Count(), 1);
        opened << path;
        // Two of them share a name; the host opens one workbook of a name at a time.
        active->SetSaved(true);
        active->Close();
    }
    EXPECT_EQ(opened.size(), 3) << qPrintable(opened.join(", "));
}

} // namespace
