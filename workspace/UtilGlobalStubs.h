#pragma once

#include "workspace/WorkspaceControl.h"

#include <QList>
#include <QString>

// A stand-in for a class of a later part, so that the add-in's start and end create and free
// every global in its place: the notice receiver of the spreadsheet host.

// The notice receiver without the spreadsheet host (no receiver factory registered): a
// workspace object of no workspace that records what it receives.
class TNoticeRecorder : public TWorkspaceControl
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

    explicit TNoticeRecorder(TComponent *iOwner = nullptr);

    const QMetaObject *MetaObject() const override { return &staticMetaObject; }
    void ReceiveNotice(TNoticeKind iKind,
                       TComponent *iSender,
                       const QString &iParameter1,
                       const QString &iParameter2,
                       const QString &iNoticeInfo) override;

    const QList<TNotice> &Notices() const { return FNotices; }
    void ClearNotices() { FNotices.clear(); }

protected:
    ~TNoticeRecorder() override;

private:
    QList<TNotice> FNotices;
};
