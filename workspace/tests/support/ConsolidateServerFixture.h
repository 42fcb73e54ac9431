#pragma once

// Consolidations against the stand-in server, logged on: objects made in a workspace with a
// notice probe, and a fixture with the filters and date dimensions that write-back reads.

#include "workspace/InputFilter.h"
#include "workspace/ItemsFilter.h"
#include "workspace/TreeFilter.h"
#include "workspace/Workspace.h"
#include "workspace/tests/support/ConsolidateFixture.h"

#include "core/forms/UtilGlobals.h"
#include "tests/support/LogonServerFixture.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

class ConsolidateServer : public TLogonServerTest
{
protected:
    void SetUp() override
    {
        TLogonServerTest::SetUp();
        if (HasFatalFailure())
            return;
        Logon();
    }

public:
    // The rows' builders use these.
    template<typename T> T *Make(const QString &iName)
    {
        auto *object = new T(FWorkspace.get());
        QString error;
        EXPECT_TRUE(object->SetName(iName, error)) << qPrintable(error);
        object->SetParent(FWorkspace.get());
        return object;
    }

    // An items filter on Region with N=North and S=South, a tree filter on Region, tree Geo,
    // with Sum:EU=Europe, an empty items filter and a tree filter with factors on Product.
    void MakeFilters()
    {
        auto *items = Make<TItemsFilter>(QStringLiteral("F1"));
        WhileLoading(items, [&] {
            items->SetDimension(QStringLiteral("Region"));
            items->SetItemLines({ QStringLiteral("N=North"), QStringLiteral("S=South") });
        });
        auto *tree = Make<TTreeFilter>(QStringLiteral("F2"));
        WhileLoading(tree, [&] {
            tree->SetDimension(QStringLiteral("Region"));
            tree->SetTree(QStringLiteral("Geo"));
            tree->SetItemLines({ QStringLiteral("Sum:EU=Europe") });
        });
        auto *empty = Make<TItemsFilter>(QStringLiteral("F3"));
        WhileLoading(empty, [&] { empty->SetDimension(QStringLiteral("Product")); });
        auto *factor = Make<TTreeFilter>(QStringLiteral("F4"));
        WhileLoading(factor, [&] {
            factor->SetDimension(QStringLiteral("Product"));
            factor->SetTree(QStringLiteral("Groups"));
            factor->SetUseFactor(true);
            factor->SetItemLines({ QStringLiteral("Sum:Food=Food") });
        });
    }

protected:
    TOwned<TWorkspace> FWorkspace { new TWorkspace };
    TOwned<TNoticeProbe> FProbe { new TNoticeProbe };
    TReceiverGuard FReceivers { { FProbe.get() } };
};

inline TFieldItem *
AddField(TConsolidate *iConsolidate, const char *iField, TFieldKind iKind, int iTotalIndex = -1)
{
    return iConsolidate->AddFieldItem(
        QString::fromUtf8(iField), QString::fromUtf8(iField), iKind, iTotalIndex);
}

// A connected consolidation over a canned answer, for the write-back lines.
class ConsolidateInput : public ConsolidateServer
{
protected:
    void SetUp() override
    {
        ConsolidateServer::SetUp();
        if (HasFatalFailure())
            return;
        // The date dimensions as a logon fills them.
        FSavedDates = DateDimensions;
        DateDimensions = &FDates;
        Fill();
    }

    void TearDown() override
    {
        DateDimensions = FSavedDates;
        ConsolidateServer::TearDown();
    }

    // The filters F1 to F5.
    void Fill()
    {
        MakeFilters();
        // An items filter on a date dimension.
        auto *days = Make<TItemsFilter>(QStringLiteral("F5"));
        WhileLoading(days, [&] {
            days->SetDimension(QStringLiteral("Day"));
            days->SetItemLines({ QStringLiteral("2024-01-02=2 Jan 2024") });
        });
    }

    // Adds the filters F1, F2 (Region, Product tree) and F5 (Day) and a Currency group on
    // iValue, then connects over a reply of iColumns with iRecords.
    void Connect(TConsolidate *iConsolidate,
                 TFieldItem *iValue,
                 const QList<TReplyWriter::TField> &iColumns,
                 const QList<QVariantList> &iRecords)
    {
        for (const char *name : { "F1", "F4", "F5" })
            iConsolidate->AddFilter(name);
        TGroupItem *group = iValue->Groups()->Add();
        group->SetDimension("Currency");
        group->SetItem("EUR");
        const QString command = iConsolidate->InheritsFrom(&TConsolidateTree::staticMetaObject)
            ? "CONSOLIDATE TREE"
            : iConsolidate->InheritsFrom(&TConsolidateFormula::staticMetaObject)
            ? "CONSOLIDATE FORMULA"
            : "CONSOLIDATE RECORDS";
        ReplyWith(command, Reply(iColumns, iRecords));
        QString error;
        ASSERT_TRUE(iConsolidate->Connect(error)) << qPrintable(error);
    }

    QStringList FDates = { "Day", "Month", "Year" };
    QStringList *FSavedDates = nullptr;
};
