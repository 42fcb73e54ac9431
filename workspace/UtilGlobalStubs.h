#pragma once

#include "workspace/WorkspaceControl.h"

#include <QList>
#include <QString>

// Stand-ins for two classes of later parts, so that the add-in's start and end create and
// free every global in its place: the notice receiver of the spreadsheet host and the
// inspector's row table. Each is replaced whole when its part lands.

// The notice receiver: a workspace object of no workspace that records what it receives.
class TExcelNotice : public TWorkspaceControl
{
    Q_GADGET
    Q_CLASSINFO("DesignName", "ExcelNotice")

public:
    struct TNotice
    {
        TNoticeKind Kind;
        QString Sender; // the sender's name; empty without one
        QString Parameter1;
        QString Parameter2;
        QString NoticeInfo;
    };

    explicit TExcelNotice(TComponent *iOwner = nullptr);

    const QMetaObject *MetaObject() const override { return &staticMetaObject; }
    void ReceiveNotice(TNoticeKind iKind,
                       TComponent *iSender,
                       const QString &iParameter1,
                       const QString &iParameter2,
                       const QString &iNoticeInfo) override;

    const QList<TNotice> &Notices() const { return FNotices; }
    void ClearNotices() { FNotices.clear(); }

protected:
    ~TExcelNotice() override;

private:
    QList<TNotice> FNotices;
};

// The inspector's table of rows: empty.
class TInspectorView
{
public:
    int RowCount() const { return 0; }
};
