#include "workspace/UtilGlobalStubs.h"

TExcelNotice::TExcelNotice(TComponent *iOwner)
    : TWorkspaceControl(iOwner)
{
}

TExcelNotice::~TExcelNotice() = default;

void TExcelNotice::ReceiveNotice(TNoticeKind iKind,
                                 TComponent *iSender,
                                 const QString &iParameter1,
                                 const QString &iParameter2,
                                 const QString &iNoticeInfo)
{
    FNotices.append(
        { iKind, iSender ? iSender->Name() : QString(), iParameter1, iParameter2, iNoticeInfo });
}
