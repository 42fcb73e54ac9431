/*
 * Matches workbooks to task panes by comparing COM identities, and uses that match to refresh the
 * panes of the open workbooks. The finders share one search and differ in the pane item they pass;
 * the three update functions share one walk and differ in the kind of pane it visits. The walk
 * needs ExcelApplication and does nothing without it.
 */
#include "excel/TaskPaneFinder.h"

#include "core/forms/UtilGlobals.h"
#include "excel/ObjectTaskPane.h"
#include "excel/TypeTaskPane.h"
#include "excel/UtilAddinHooks.h"
#include "platform/excel/ExcelObjects.h"

namespace {

// The object's identity: its IUnknown, which every interface of one object gives alike.
TComPtr<IUnknown> Identity(IUnknown *iObject)
{
    TComPtr<IUnknown> identity;
    if (iObject)
        iObject->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(identity.Receive()));
    return identity;
}

// The first add-in pane of iItem whose workbook is iWorkbook.
TAddinTaskPane *FindPane(ITaskPaneItem *iItem, IWorkbook *iWorkbook)
{
    const TComPtr<IUnknown> wanted = Identity(iWorkbook);
    // A null workbook, as when none is active, ends the search here.
    if (!wanted)
        return nullptr;
    for (TAddinTaskPane *pane : AddinTaskPanes(iItem)) {
        const TComPtr<IWorkbook> book = pane->Workbook();
        // Two interface pointers to one COM object may differ, so the IUnknown pointers are
        // compared instead of the IWorkbook ones.
        if (book && Identity(book.Get()).Get() == wanted.Get())
            return pane;
    }
    return nullptr;
}

enum class TPaneWalk { All, Filter, Object };

void UpdatePanes(TPaneWalk iWalk)
{
    if (!ExcelApplication)
        return;
    const TComPtr<IWorkbooks> books = ExcelApplication->Workbooks();
    if (!books)
        return;
    // Excel's collections count from 1, so Count itself is a valid index.
    for (int i = 1; i <= books->Count(); ++i) {
        const TComPtr<IWorkbook> book = books->Item(i);
        if (!book)
            continue;
        // Declared inside the loop because the finders write their output only on success; a pane
        // from the previous workbook cannot carry over.
        TAddinTaskPane *filter = nullptr;
        if (iWalk != TPaneWalk::Object && FindFilterTaskPane(book.Get(), filter))
            CallUpdateFilters(filter);
        TadxExcelTaskPane2 *object = nullptr;
        if (iWalk != TPaneWalk::Filter && FindObjectTaskPane(book.Get(), object))
            object->UpdateAll();
    }
}

} // namespace

bool FindFilterTaskPane(IWorkbook *iWorkbook, TAddinTaskPane *&oPane)
{
    TAddinTaskPane *pane = FindPane(FilterTaskPaneItem, iWorkbook);
    if (pane)
        oPane = pane;
    return pane != nullptr;
}

bool FindActiveFilterTaskPane(TAddinTaskPane *&oPane)
{
    if (!ExcelApplication)
        return false;
    const TComPtr<IWorkbook> book = ExcelApplication->ActiveWorkbook();
    return FindFilterTaskPane(book.Get(), oPane);
}

bool FindObjectTaskPane(IWorkbook *iWorkbook, TadxExcelTaskPane2 *&oPane)
{
    // FindPane's null passes through the cast as null, so a missing pane and a pane of another
    // class both give false.
    auto *pane = dynamic_cast<TadxExcelTaskPane2 *>(FindPane(ObjectTaskPaneItem, iWorkbook));
    if (pane)
        oPane = pane;
    return pane != nullptr;
}

void ShowObjectTaskPane()
{
    if (ObjectTaskPaneItem)
        ObjectTaskPaneItem->ShowTaskPane();
}

void UpdateAllTaskPanes(const QString &)
{
    UpdatePanes(TPaneWalk::All);
}

void UpdateAllFilterTaskPanes()
{
    UpdatePanes(TPaneWalk::Filter);
}

void UpdateAllObjectTaskPanes()
{
    UpdatePanes(TPaneWalk::Object);
}
