#pragma once

#include "workspace/WorkspaceControl.h"

// The add-in's notice receiver: the one element of NoticeReceivers. The notices that change
// what cells show (customise, filter change, filter delete, workspace load) start an automatic
// refresh of the workbooks; a filter delete also rebuilds every filter pane; every notice then
// goes to every filter-pane instance. Nothing thrown leaves ReceiveNotice: the workspace that
// sent the notice is not written for unwinding, so the error's text is shown instead.
class TExcelNotice : public TWorkspaceControl
{
    Q_GADGET
    Q_CLASSINFO("DesignName", "ExcelNotice")
    Q_CLASSINFO("DesignCaption", "ExcelNotice")

public:
    explicit TExcelNotice(TComponent *iOwner = nullptr);

    const QMetaObject *MetaObject() const override { return &staticMetaObject; }
    void ReceiveNotice(TNoticeKind iKind,
                       TComponent *iSender,
                       const QString &iParameter1,
                       const QString &iParameter2,
                       const QString &iNoticeInfo) override;

protected:
    ~TExcelNotice() override;
};

// Makes the start of the add-in's global state create a TExcelNotice as NoticeReceiver; the
// library calls it when it loads.
bool RegisterExcelNotice();
