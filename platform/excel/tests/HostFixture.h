/*
 * Sets up a host with one open workbook, and helpers for testing its events. The fixture builds
 * application, workbook and sheet in that order and hands out cells by address. For events, a test
 * takes the connection point from EventPoint and can advise a TSink there, which records the
 * dispatch ids it is invoked with and then passes control to the test's OnUpdate.
 */
#pragma once

// A host application with one workbook and its sheet, as most tests start.

#include "platform/com/ComVariant.h"
#include "platform/excel/HostModel.h"

#include <gtest/gtest.h>

#include <functional>

class THostFixture : public ::testing::Test
{
protected:
    // These members are initialised in declaration order, and Book and Sheet are each made from
    // the one before, so the order must stay.
    TComPtr<THostApplication> App = TComPtr<THostApplication>::Adopt(new THostApplication);
    TComPtr<IWorkbook> Book = App->Workbooks()->Add();
    TComPtr<IWorksheet> Sheet = Book->ActiveSheet();

    TComPtr<IRange> Cell(const char *iAddress)
    {
        return Sheet->Range(QString::fromLatin1(iAddress));
    }
    THostWorksheet &HostSheet() { return *App->HostWorkbooks().front()->Sheets().front().Get(); }
};

// An IDispatch sink as the add-in advises it: counts its references and its OnUpdate calls.
class TSink final : public TComObject, public IDispatch
{
public:
    std::function<void()> OnUpdate;
    QList<TDispId> Calls;
    std::uint32_t Count = 1;

    HRESULT QueryInterface(const TGuid &iIid, void **oObject) override
    {
        if (iIid != IID_IUnknown && iIid != IID_IDispatch && iIid != CommandBarsEventsIid)
            return E_NOINTERFACE;
        AddRef();
        *oObject = static_cast<IDispatch *>(this);
        return S_OK;
    }
    // Count follows DoAddRef's result, so a test can read the number of references without
    // changing it.
    std::uint32_t AddRef() override { return Count = DoAddRef(); }
    std::uint32_t Release() override
    {
        // The count is read after the last release, so it lives outside the object.
        const std::uint32_t left = --Count;
        DoRelease();
        return left;
    }
    HRESULT GetTypeInfoCount(std::uint32_t *) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(std::uint32_t, std::uint32_t, ITypeInfo **) override { return E_NOTIMPL; }
    HRESULT
    GetIDsOfNames(const TGuid &, const QString *, std::uint32_t, std::uint32_t, TDispId *) override
    {
        return E_NOTIMPL;
    }
    HRESULT Invoke(TDispId iDispId,
                   const TGuid &,
                   std::uint32_t,
                   std::uint16_t,
                   TDispParams *,
                   QVariant *,
                   TExcepInfo *,
                   std::uint32_t *) override
    {
        // The id is recorded before OnUpdate runs, so the callback already finds its own call in
        // the list.
        Calls << iDispId;
        if (OnUpdate)
            OnUpdate();
        return S_OK;
    }
};

inline TComPtr<IConnectionPoint> EventPoint(ICommandBars *iBars)
{
    const TComPtr<IConnectionPointContainer> container = ComQuery<IConnectionPointContainer>(iBars);
    EXPECT_TRUE(container);
    TComPtr<IConnectionPoint> point;
    EXPECT_EQ(container->FindConnectionPoint(CommandBarsEventsIid, point.Receive()), S_OK);
    return point;
}
