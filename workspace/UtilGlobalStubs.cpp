/*
 * Keeps the incoming notices in arrival order, so that code holding the recorder can read back
 * what was sent.
 */
#include "workspace/UtilGlobalStubs.h"

TNoticeRecorder::TNoticeRecorder(TComponent *iOwner)
    : TWorkspaceControl(iOwner)
{
}

TNoticeRecorder::~TNoticeRecorder() = default;

void TNoticeRecorder::ReceiveNotice(TNoticeKind iKind,
                                    TComponent *iSender,
                                    const QString &iParameter1,
                                    const QString &iParameter2,
                                    const QString &iNoticeInfo)
{
    // The sender's name is copied rather than its pointer, so an entry stays readable after the
    // sender is freed.
    FNotices.append(
        { iKind, iSender ? iSender->Name() : QString(), iParameter1, iParameter2, iNoticeInfo });
}
