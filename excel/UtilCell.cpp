/*
 * Keeps add-in state in worksheet cells as text and acts on it. A marker in a cell is parsed in
 * stages: its word and argument are taken apart, the argument is split into names, and the names
 * are resolved to an open or newly loaded workspace and one of its objects, so that a double-click
 * in the cell below can run the action. An input comment goes the other way round: it is written
 * beside a rendered value with a ready command, later parsed back, filled with the cell's current
 * value and run. The workspace list and the host application are shared globals, and the actions
 * that need them give false while they are unset.
 */
#include "excel/UtilCell.h"

#include "core/forms/UtilGlobals.h"
#include "core/logic/UtilCommand.h"
#include "core/logic/UtilNames.h"
#include "core/logic/UtilString.h"
#include "excel/ExcelWorkbook.h"
#include "excel/FilterEdit.h"
#include "excel/WinCustomizeConsolidate.h"
#include "core/forms/UtilModal.h"
#include "platform/com/ComVariant.h"
#include "platform/excel/ExcelObjects.h"
#include "workspace/Consolidate.h"
#include "workspace/FieldCollection.h"
#include "workspace/Filter.h"
#include "workspace/UtilWorkspaceCommand.h"
#include "workspace/Workspace.h"
#include "workspace/WorkspaceList.h"

#include <QMetaType>
#include <QStringList>

TOpenServerWorkbook OpenServerWorkbookHook;

namespace {

const QLatin1StringView LineEnd("\r\n");
// First line of an input comment. IsInputCell compares it in exact case at the very start of the
// text, while IsInputMarkerLine ignores case and surrounding blanks.
const QLatin1StringView InputMarker("<<MorvexAddinInput>>");

// Each line break (CR LF, CR or LF) as one blank: a text that must stay on its comment line.
QString OneLine(const QString &iText)
{
    if (!iText.contains(u'\r') && !iText.contains(u'\n'))
        return iText;
    return SplitLines(iText).join(u' ');
}

bool IsInputMarkerLine(const QString &iLine)
{
    return iLine.trimmed().toUpper() == QString(InputMarker).toUpper();
}

// The name of a "NAME=value" line, trimmed and upper-cased, and everything after its first "=".
void SplitNameLine(const QString &iLine, QString &oName, QString &oValue)
{
    // Only the first "=" separates, so a value may hold more of them: "COMMAND=A=1" gives the name
    // "COMMAND" and the value "A=1". The value is not trimmed. A line without "=" is all name,
    // with an empty value.
    const qsizetype equal = iLine.indexOf(u'=');
    if (equal < 0) {
        oName = iLine.trimmed().toUpper();
        oValue.clear();
        return;
    }
    oName = iLine.left(equal).trimmed().toUpper();
    oValue = iLine.mid(equal + 1);
}

// Blanks around the number are allowed, so " 12 " gives 12; an empty text, "abc" or a number too
// large for an int gives iDefault.
int IntegerOr(const QString &iText, int iDefault)
{
    bool ok = false;
    const int value = iText.trimmed().toInt(&ok);
    return ok ? value : iDefault;
}

} // namespace

QString CellValueToText(const QVariant &iValue)
{
    // The plain Qt types are converted here directly; whatever else a cell can hold goes on to the
    // variant helpers below.
    switch (iValue.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return iValue.toString();
    case QMetaType::Double:
    case QMetaType::Float:
        return GeneralNumberText(iValue.toDouble(), QStringLiteral("."));
    case QMetaType::Bool:
        return BoolToText(iValue.toBool());
    case QMetaType::QString:
        return iValue.toString();
    default:
        break;
    }
    if (VarIsError(iValue))
        return QString();
    QString text;
    // When the variant helper cannot convert the value, Qt's own conversion is the last resort,
    // which gives an empty text for a type it does not know.
    if (Failed(VarToText(iValue, text)))
        return iValue.toString();
    return text;
}

// --- Markers ---

TCellAction TextToCellAction(const QString &iText)
{
    static const struct
    {
        QLatin1StringView Word;
        TCellAction Action;
    } words[] = {
        { QLatin1StringView("CLOSEFILE"), caClose },
        { QLatin1StringView("CLOSEWORKBOOK"), caClose },
        { QLatin1StringView("CONSOLIDATE"), caConsolidate },
        { QLatin1StringView("CUSTOMIZECONSOLIDATE"), caCustomizeConsolidate },
        { QLatin1StringView("DOWNLOADFILE"), caDownload },
        { QLatin1StringView("DOWNLOADWORKBOOK"), caDownload },
        { QLatin1StringView("FILTER"), caFilter },
        { QLatin1StringView("FILTERPANE"), caFilterPane },
        { QLatin1StringView("FILTERTASKPANE"), caFilterPane },
        { QLatin1StringView("QUIT"), caQuit },
    };
    // The table is in upper case, so the word is folded to match it. Several words can share an
    // action: "CloseFile" and "closeworkbook" both give caClose.
    const QString word = iText.trimmed().toUpper();
    for (const auto &w : words) {
        if (word == w.Word)
            return w.Action;
    }
    return caNone;
}

// Takes the text apart without looking anything up: "<<Filter#Sales=Region>>" gives caFilter and
// the argument "Sales=Region". The first ">>" must also be the end of the text, so
// "<<Filter#a>>b>>" is no marker. An unknown word still counts as a marker and gives true with
// caNone, so callers must check the action as well as the result.
bool ParseCellMarker(const QString &iText, TCellAction &oAction, QString &oArgument)
{
    oAction = caNone;
    oArgument.clear();
    // The cheap tests first: a walk calls this for every text cell it meets.
    if (!iText.startsWith(QLatin1StringView("<<")) || iText.size() < 4
        || iText.indexOf(QLatin1StringView(">>")) != iText.size() - 2)
        return false;
    if (iText.trimmed().toUpper() == QLatin1StringView("<<HIDE>>"))
        return false;
    // Four characters go: the two brackets at each end. The first "#" then ends the word, and
    // later ones belong to the argument.
    const QString inside = iText.mid(2, iText.size() - 4);
    const qsizetype hash = inside.indexOf(u'#');
    const QString word = hash < 0 ? inside.trimmed() : inside.left(hash).trimmed();
    if (hash >= 0)
        oArgument = inside.mid(hash + 1).trimmed();
    oAction = TextToCellAction(word);
    return true;
}

bool SplitCellMarker(const QString &iText,
                     TCellAction &oAction,
                     QString &oWorkspaceName,
                     QString &oObjectName,
                     QString &oPath)
{
    oWorkspaceName.clear();
    oObjectName.clear();
    oPath.clear();
    QString argument;
    if (!ParseCellMarker(iText, oAction, argument))
        return false;
    // The path is taken whole before the split below, so a "=" inside it is kept.
    if (oAction == caDownload) {
        oPath = argument;
        return true;
    }
    // "Sales=Region" gives the workspace "Sales" and the object "Region"; without "=" the whole
    // argument is the workspace and the object name stays empty.
    const qsizetype equal = argument.indexOf(u'=');
    if (equal < 0) {
        oWorkspaceName = argument;
    } else {
        oWorkspaceName = argument.left(equal).trimmed();
        oObjectName = argument.mid(equal + 1).trimmed();
    }
    return true;
}

bool ParseCellAction(const QString &iText,
                     TNameHashList *iMissing,
                     TCellAction &oAction,
                     TWorkspace *&oWorkspace,
                     TWorkspaceControl *&oObject,
                     QString &oPath)
{
    oWorkspace = nullptr;
    oObject = nullptr;
    QString workspaceName;
    QString objectName;
    if (!SplitCellMarker(iText, oAction, workspaceName, objectName, oPath))
        return false;
    // These succeed with a null workspace and a null object, so callers must look at the action
    // before using either pointer.
    if (oAction == caClose || oAction == caDownload || oAction == caQuit)
        return true;
    // No workspace is named "": nothing to look for on the server.
    if (workspaceName.isEmpty() || !OpenWorkspaces)
        return false;
    // A workspace that failed earlier in the same walk is given up here, before another load is
    // tried.
    if (iMissing && iMissing->FindName(workspaceName))
        return false;
    TWorkspace *workspace = OpenWorkspaces->FindWorkspace(workspaceName);
    if (!workspace) {
        QString error;
        if (!OpenWorkspaces->Load(workspaceName, workspace, error) || !workspace) {
            if (iMissing)
                iMissing->AddName(workspaceName);
            return false;
        }
    }
    // Set before the object is looked up, so the workspace can be filled in even when the result
    // is false because the object was not found.
    oWorkspace = workspace;
    return workspace->FindWorkspaceControl(objectName, oObject) && oObject;
}

bool RunCellAction(IWorksheet *iSheet, IRange *iTarget)
{
    if (!iSheet || !iTarget)
        return false;
    // A cell in the first row has no cell above it that could hold a marker.
    const int row = iTarget->Row();
    if (row <= 1)
        return false;
    const TComPtr<IRange> above = iSheet->Cells(row - 1, iTarget->Column());
    // Trimmed here because ParseCellMarker accepts no blanks outside the brackets.
    const QString text = CellValueToText(above->Value()).trimmed();
    TCellAction action = caNone;
    TWorkspace *workspace = nullptr;
    TWorkspaceControl *object = nullptr;
    QString path;
    // No list of missing workspaces is passed, so each double-click tries the load anew, and a
    // workspace that failed before can succeed now.
    if (!ParseCellAction(text, nullptr, action, workspace, object, path))
        return false;
    switch (action) {
    case caClose: {
        if (!ExcelApplication)
            return false;
        const TComPtr<IWorkbook> book = ExcelApplication->ActiveWorkbook();
        if (!book)
            return false;
        book->Close();
        return true;
    }
    case caCustomizeConsolidate: {
        // The marker's word and the object it names are independent texts, so the object may be of
        // another kind; the cast then gives null and nothing is shown. The filter case below
        // relies on the same check.
        auto *consolidate = dynamic_cast<TConsolidate *>(object);
        if (!consolidate)
            return false;
        // The form frees itself when it closes.
        auto *form = new TWinCustomizeConsolidateForm;
        form->LoadConsolidate(consolidate);
        ExecModal(form);
        return true;
    }
    case caDownload:
        return OpenServerWorkbookHook ? OpenServerWorkbookHook(path) : OpenServerWorkbook(path);
    case caFilter: {
        auto *filter = dynamic_cast<TFilter *>(object);
        if (!filter)
            return false;
        ShowFilterDialog(filter);
        return true;
    }
    case caQuit:
        if (!ExcelApplication)
            return false;
        ExcelApplication->Quit();
        return true;
    // These words are valid in a marker, but a double-click does nothing for them and is reported
    // as not handled.
    case caConsolidate:
    case caFilterPane:
    case caNone:
        return false;
    }
    return false;
}

// --- Comments ---

bool GetCellComment(IRange *iCell, QString &oText)
{
    // The result tells a cell without a comment from one whose comment is empty: both leave oText
    // empty, but only the second gives true.
    oText.clear();
    const TComPtr<IComment> comment = iCell->Comment();
    if (!comment)
        return false;
    oText = comment->Text();
    return true;
}

void ClearCellComment(IRange *iCell)
{
    if (iCell->Comment())
        iCell->ClearComments();
}

void SetCellComment(IRange *iCell, const QString &iText)
{
    // The old comment has to go first, since Excel refuses to add a comment to a cell that already
    // has one.
    ClearCellComment(iCell);
    if (!iText.isEmpty())
        iCell->AddComment(iText);
}

// What the comments of all records of one field have in common, built once by the constructor and
// only read by Write.
struct TInputComments::TParts
{
    TConsolidate::TInputCommands Commands;
    // The lines after the command's, up to the record's number, and the colour's line.
    QString Names;
    QString Color;
};

TInputComments::TInputComments(TConsolidate *iConsolidate, const TFieldItem *iFieldItem)
{
    // FParts then stays null, which is how Write knows that there is nothing to write.
    if (!iConsolidate || !iFieldItem || iFieldItem->InputKind() == ikNone)
        return;
    // The command is built with "<<Value>>" in place of a value; SaveInputCell puts the cell's
    // value there when the user's entry is saved.
    FParts.reset(new TParts {
        TConsolidate::TInputCommands(*iConsolidate, iFieldItem, QStringLiteral("<<Value>>")),
        QLatin1StringView("CONSOLIDATENAME=") + OneLine(iConsolidate->Name()) + LineEnd
            + QLatin1StringView("CONSOLIDATEFIELDNAME=") + OneLine(iFieldItem->Field()) + LineEnd
            + QLatin1StringView("CONSOLIDATEFIELDCAPTION=") + OneLine(iFieldItem->Caption())
            + LineEnd,
        QLatin1StringView("INPUTCOLOR=") + QString::number(iFieldItem->InputColor()) + LineEnd });
}

// Defined here, where TParts is complete; the unique_ptr could not delete it from the header,
// which only declares it.
TInputComments::~TInputComments() = default;

void TInputComments::Write(int iRecord, IRange *iCell, const QString &iOldValue) const
{
    if (!FParts)
        return;
    QStringList command;
    FParts->Commands.Command(iRecord, command);
    // Only the command lines are ever run; the other parts are read back for information and
    // must each stay on their own line whatever they hold.
    qsizetype size = 80 + FParts->Names.size() + iOldValue.size();
    // Ten characters for each line: eight for "COMMAND=" and two for the line end. The total is
    // only an estimate for the reservation, and the text can still grow beyond it.
    for (const QString &line : std::as_const(command))
        size += line.size() + 10;
    QString text;
    text.reserve(size);
    text += InputMarker;
    text += LineEnd;
    // A command of several lines becomes several COMMAND lines in the same order, which
    // ParseInputComment joins again.
    for (const QString &line : std::as_const(command)) {
        text += QLatin1StringView("COMMAND=");
        text += OneLine(line);
        text += LineEnd;
    }
    text += FParts->Names;
    text += QLatin1StringView("CONSOLIDATERECORD=");
    text += QString::number(iRecord);
    text += LineEnd;
    text += FParts->Color;
    text += QLatin1StringView("OLDVALUE=");
    text += OneLine(iOldValue);
    text += LineEnd;
    SetCellComment(iCell, text);
}

void WriteInputComment(TConsolidate *iConsolidate,
                       const TFieldItem *iFieldItem,
                       int iRecord,
                       IRange *iCell,
                       const QString &iOldValue)
{
    // Builds the shared parts for this one call. A loop over many records should keep one
    // TInputComments instead.
    TInputComments(iConsolidate, iFieldItem).Write(iRecord, iCell, iOldValue);
}

bool IsInputCell(IRange *iCell)
{
    QString text;
    return GetCellComment(iCell, text) && text.startsWith(InputMarker);
}

void ParseInputComment(const QString &iText,
                       QString &oCommand,
                       QString &oConsolidateName,
                       QString &oFieldName,
                       QString &oFieldCaption,
                       int &oRecord,
                       int &oInputColor,
                       QString &oOldValue)
{
    oCommand.clear();
    oConsolidateName.clear();
    oFieldName.clear();
    oFieldCaption.clear();
    oRecord = -1;
    oInputColor = 0;
    oOldValue.clear();
    QStringList lines = SplitLines(iText);
    // Blank lines are dropped before the marker is looked for, so it may follow some of them.
    lines.removeIf([](const QString &iLine) { return iLine.trimmed().isEmpty(); });
    if (lines.isEmpty() || !IsInputMarkerLine(lines.first()))
        return;
    QStringList command;
    QString name;
    QString value;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        SplitNameLine(lines.at(i), name, value);
        // COMMAND lines add up; for the other names a repeated line replaces the earlier value.
        // Names that are not listed are ignored, and the order of the lines matters only among the
        // COMMAND lines.
        if (name == QLatin1StringView("COMMAND"))
            command.append(value);
        else if (name == QLatin1StringView("CONSOLIDATENAME"))
            oConsolidateName = value;
        else if (name == QLatin1StringView("CONSOLIDATEFIELDNAME"))
            oFieldName = value;
        else if (name == QLatin1StringView("CONSOLIDATEFIELDCAPTION"))
            oFieldCaption = value;
        else if (name == QLatin1StringView("CONSOLIDATERECORD"))
            oRecord = IntegerOr(value, -1);
        else if (name == QLatin1StringView("INPUTCOLOR"))
            oInputColor = IntegerOr(value, 0);
        else if (name == QLatin1StringView("OLDVALUE"))
            oOldValue = value;
    }
    oCommand = command.join(LineEnd);
}

bool SaveInputCell(IRange *iCell, bool iColor, QString &oError)
{
    oError.clear();
    QString comment;
    if (!GetCellComment(iCell, comment))
        return false;
    QString command;
    QString consolidateName;
    QString fieldName;
    QString fieldCaption;
    int record = -1;
    int inputColor = 0;
    QString oldValue;
    ParseInputComment(
        comment, command, consolidateName, fieldName, fieldCaption, record, inputColor, oldValue);
    const QString value = CellValueToText(iCell->Value());
    // A comment without a command gives false with an empty error text, as a cell without a
    // comment does: there is nothing to save, which is no failure to report.
    if (command.isEmpty())
        return false;
    // A typed line break would add lines of its own to the command.
    if (!CheckCommandInput(QStringList { value }, oError))
        return false;
    // Done only after the value has passed the check above. Every placeholder is replaced, in any
    // case: "<<VALUE>>" and a cell holding 12.5 give "12.5".
    command.replace(QLatin1StringView("<<Value>>"), value, Qt::CaseInsensitive);
    TCommand run(true);
    run.SetInput(command.split(LineEnd));
    if (!run.Run(false, oError))
        return false;
    // A colour of 0 leaves the cell as it is; parsing also gives 0 when the INPUTCOLOR line is
    // absent or not a number.
    if (iColor && inputColor != 0)
        iCell->Interior()->SetColor(inputColor);
    // Reached only after the command succeeded, so a failed save keeps the old value in the
    // comment. The command lines stay, and the cell can be edited and saved again.
    SetCellComment(iCell, RemoveOldValueLines(comment));
    return true;
}

QString RemoveOldValueLines(const QString &iText)
{
    QStringList lines = SplitLines(iText);
    // Other comments may hold a line that happens to begin with "OLDVALUE=", so lines are removed
    // only below the input marker.
    if (!lines.isEmpty() && IsInputMarkerLine(lines.first())) {
        QString name;
        QString value;
        lines.removeIf([&](const QString &iLine) {
            SplitNameLine(iLine, name, value);
            return name == QLatin1StringView("OLDVALUE");
        });
    }
    QString text;
    // Every line, the last included, ends with CR LF, so even a text without the marker can come
    // back with different line ends.
    for (const QString &line : std::as_const(lines))
        text += line + LineEnd;
    return text;
}
