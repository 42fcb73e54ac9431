#pragma once

#include <QtGlobal>

#include <iterator>

// The kinds of workspace notices, stored as one byte; identifiers and order are fixed.
enum TNoticeKind : quint8 {
    nkNone,
    nkConnect,
    nkCustomize,
    nkDisconnect,
    nkFilterCaption,
    nkFilterChange,
    nkFilterDelete,
    nkFilterName,
    nkLogon,
    nkWorkspaceLoad,
    nkWorkspaceNew
};
inline constexpr const char *NoticeKindNames[]
    = { "nkNone",          "nkConnect",       "nkCustomize",    "nkDisconnect",
        "nkFilterCaption", "nkFilterChange",  "nkFilterDelete", "nkFilterName",
        "nkLogon",         "nkWorkspaceLoad", "nkWorkspaceNew" };
static_assert(sizeof(TNoticeKind) == 1);
static_assert(std::size(NoticeKindNames) == size_t(nkWorkspaceNew) + 1);
