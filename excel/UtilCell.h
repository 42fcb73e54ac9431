#pragma once

// The add-in's state kept in cells: markers that name what to render and what a double-click
// below them does, input comments that carry a ready write-back command, function comments
// that keep a formula while its value stands in the cell, and the text of a cell value as it
// goes to the server. Everything runs on the host's thread through its object model.

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class IRange;
class IWorkbook;
class IWorksheet;
class TConsolidate;
class TFieldItem;
class TNameHashList;
class TWorkspace;
class TWorkspaceControl;

// The text of a cell value for a command: integers in decimal, doubles in the general format
// with "." whatever the locale, an error "", Booleans "True"/"False", texts as they stand.
QString CellValueToText(const QVariant &iValue);

// --- Markers: "<<" word "#" argument ">>" ---

enum TCellAction {
    caClose,
    caConsolidate,
    caCustomizeConsolidate,
    caDownload,
    caFilter,
    caFilterPane,
    caNone,
    caQuit
};

// The action of a marker's word, upper-cased and trimmed; caNone for any other word.
TCellAction TextToCellAction(const QString &iText);
// False for no marker: the text is not trimmed; "<<Hide>>" is never a marker.
bool ParseCellMarker(const QString &iText, TCellAction &oAction, QString &oArgument);
// A download's argument is the path; any other is split at its first "=" into workspace and
// object name.
bool SplitCellMarker(const QString &iText,
                     TCellAction &oAction,
                     QString &oWorkspaceName,
                     QString &oObjectName,
                     QString &oPath);
// Close, download and quit need nothing more; every other action its workspace (open or
// loaded) and object. iMissing, when given, holds the workspaces that could not be loaded, so
// that a walk over many cells tries each once. Never shows a message.
bool ParseCellAction(const QString &iText,
                     TNameHashList *iMissing,
                     TCellAction &oAction,
                     TWorkspace *&oWorkspace,
                     TWorkspaceControl *&oObject,
                     QString &oPath);
// A double-click on iTarget: the action of the marker in the cell above. True when handled.
bool RunCellAction(IWorksheet *iSheet, IRange *iTarget);

// Stands in for OpenServerWorkbook in a download action when set (tests record the path).
using TOpenServerWorkbook = std::function<bool(const QString &iPath)>;
extern TOpenServerWorkbook OpenServerWorkbookHook;

// --- Comments ---

bool GetCellComment(IRange *iCell, QString &oText);
// Clears first; an empty text leaves no comment.
void SetCellComment(IRange *iCell, const QString &iText);
void ClearCellComment(IRange *iCell);

// The input comment of a rendered value cell; nothing for a field without an input kind.
void WriteInputComment(TConsolidate *iConsolidate,
                       const TFieldItem *iFieldItem,
                       int iRecord,
                       IRange *iCell,
                       const QString &iOldValue);
// WriteInputComment of one field for many records: what every record's comment shares is made
// once.
class TInputComments
{
public:
    TInputComments(TConsolidate *iConsolidate, const TFieldItem *iFieldItem);
    ~TInputComments();
    TInputComments(const TInputComments &) = delete;
    TInputComments &operator=(const TInputComments &) = delete;

    void Write(int iRecord, IRange *iCell, const QString &iOldValue) const;

private:
    struct TParts;
    std::unique_ptr<TParts> FParts; // none for a field without an input kind
};
// The comment begins with the input marker in its exact case.
bool IsInputCell(IRange *iCell);
// Without the marker line everything is empty, the record -1 and the colour 0.
void ParseInputComment(const QString &iText,
                       QString &oCommand,
                       QString &oConsolidateName,
                       QString &oFieldName,
                       QString &oFieldCaption,
                       int &oRecord,
                       int &oInputColor,
                       QString &oOldValue);
// Runs the comment's command with the cell's value; on success colours the cell (iColor) and
// drops the comment's OLDVALUE lines. False with the error text, which may be empty.
bool SaveInputCell(IRange *iCell, bool iColor, QString &oError);
// An input comment without its OLDVALUE lines; any other text as lines.
QString RemoveOldValueLines(const QString &iText);

// --- Worksheet functions exchanged for their values and back ---

bool IsAddinFunctionText(const QString &iText);
// The number of cells whose function was replaced by its value (kept in the comment when
// iSaveToComment is set).
int ReplaceFunctionsAllWorkbooks(bool iSaveToComment);
int ReplaceFunctionsWorkbook(IWorkbook *iWorkbook, bool iSaveToComment);
int ReplaceFunctionsWorksheet(IWorksheet *iSheet, bool iSaveToComment);
int ReplaceFunctionsRange(IRange *iRange, bool iSaveToComment);
// The number of cells whose function came back from its comment.
int RestoreFunctionsAllWorkbooks();
int RestoreFunctionsWorkbook(IWorkbook *iWorkbook);
int RestoreFunctionsWorksheet(IWorksheet *iSheet);
int RestoreFunctionsRange(IRange *iRange);
