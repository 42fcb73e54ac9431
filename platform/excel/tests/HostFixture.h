#pragma once

// A host application with one workbook and its sheet, as most tests start.

#include "platform/com/ComVariant.h"
#include "platform/excel/HostModel.h"

#include <gtest/gtest.h>

class THostFixture : public ::testing::Test
{
protected:
    TComPtr<THostApplication> App = TComPtr<THostApplication>::Adopt(new THostApplication);
    TComPtr<IWorkbook> Book = App->Workbooks()->Add();
    TComPtr<IWorksheet> Sheet = Book->ActiveSheet();

    TComPtr<IRange> Cell(const char *iAddress)
    {
        return Sheet->Range(QString::fromLatin1(iAddress));
    }
    THostWorksheet &HostSheet() { return *App->HostWorkbooks().front()->Sheets().front().Get(); }
};
