#pragma once

#include <QString>

// Exit codes of a batch run (the README lists them).
enum TBatchExitCode : int {
    beOk = 0, // logon succeeded, every command gave "OK" or its failure was ignored
    beCommandFailed = 1, // a command failed and IGNOREERRORS was not set
    beLogonFailed = 2, // the logon was refused or the server could not be reached
    beFileMissing = 3, // no FILE option, or the file does not exist
    beFileEmpty = 4, // the file holds nothing but blanks
    beFileUnreadable = 5 // the file exists but cannot be read
};

// Runs BatchFile against the server with the connection's settings and writes the log.
// The session stays open: FinalizeVariables ends it.
TBatchExitCode RunBatch();
