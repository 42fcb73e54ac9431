#pragma once

// The add-in started by a host of the test's own process, as the host's loader starts it: the
// module's globals are reachable, host windows show the add-in's panes, and the hook table
// holds the test's entries.

#include "excel/MorvexAddin_IMPL.h"

#include "core/forms/UtilGlobals.h"
#include "excel/TypeTaskPane.h"
#include "excel/UtilAddinHooks.h"
#include "excel/tests/support/AddinObject.h"
#include "inspector/InspectorHooks.h"
#include "platform/excel/HostAddins.h"
#include "platform/excel/HostModel.h"
#include "platform/excel/HostWindow.h"
#include "tests/support/TestSandbox.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

class THostedAddinTest : public ::testing::Test
{
protected:
    static inline const QString ProgId = QStringLiteral("MorvexAddin.CoMorvexAddin");

    TTestSandbox Sandbox;
    TComPtr<THostApplication> App = TComPtr<THostApplication>::Adopt(new THostApplication);
    THostWindowSet Windows { *App.Get() };
    THostAddins Addins { *App.Get() };
    TComPtr<IDispatch> Addin;

    // Fills the hook table before the add-in starts.
    virtual void SetHooks(TAddinHooks &ioHooks) = 0;

    void SetUp() override
    {
        ASSERT_TRUE(Sandbox.IsValid());
        Windows.SetAddins(&Addins);
        RegisterTaskPaneClass(QStringLiteral("TadxExcelTaskPane1"),
                              [] { return new TAddinTaskPane; });
        FillInspectorHooks();
        SetHooks(AddinHooks());
        Addin = CreateAddinObject();
        ASSERT_TRUE(Addin);
        ASSERT_TRUE(Addins.Attach(ProgId, Addin.Get())) << qPrintable(Addins.Messages().join('\n'));
        ASSERT_TRUE(AddinModule);
    }

    void TearDown() override
    {
        // Unsaved workbooks close without the question.
        for (const QPointer<THostWindow> &window : Windows.Windows())
            if (window)
                window->Workbook()->SetSaved(true);
        Windows.Exit();
        Addins.End();
        Addin = {};
        AddinHooks() = TAddinHooks();
        RegisterTaskPaneClass(QStringLiteral("TadxExcelTaskPane1"), {});
    }
};
