// The workspace file dialogs against the stand-in server: the lists they fill, the request
// lines of their checks, renames and deletes, their messages and stored placement.

#include "workspace/WinLoadWorkspace.h"
#include "workspace/WinRenameWorkspace.h"
#include "workspace/WinSaveWorkspace.h"

#include "core/forms/UtilGlobals.h"
#include "core/forms/UtilModal.h"
#include "platform/grid/TreeList.h"
#include "core/logic/UtilRegistry.h"
#include "tests/support/LogonServerFixture.h"
#include "tests/support/PrintQt.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using TLines = QStringList;

// Each test runs logged on to the server, reads what was sent from the server's request log, and
// reads what a dialog hands out from the globals DialogText and DialogTexts.
class WorkspaceDialogs : public TLogonServerTest
{
protected:
    void SetUp() override
    {
        TLogonServerTest::SetUp();
        // A fatal failure in the base SetUp returns from that function only, so without this check
        // the set-up would go on with a server that may not be usable.
        if (HasFatalFailure())
            return;
        // The save dialog's check names its file without brackets.
        ASSERT_TRUE(FServer->SetStrictVariant("CHECK FILE", "SaveDialog"));
        Logon();
        // These globals outlive a test; cleared here, a result seen later must come from the
        // test's own dialog.
        DialogText.clear();
        DialogTexts.clear();
    }

    // The lines of every request of that command, without the session line.
    static QList<TLines> Requests(const QString &iCommand)
    {
        // The log stores each body as base64. A body ending in a line break splits into its lines
        // plus one empty string, which is dropped; other empty lines stay and would show up in a
        // comparison. Lines starting with "Uid=" are removed wherever they stand, because their
        // value cannot be written into an expected list.
        QList<TLines> result;
        for (const QJsonValue &entry : FServer->RequestLog(iCommand)) {
            const QByteArray body = QByteArray::fromBase64(
                entry.toObject().value(QStringLiteral("Body")).toString().toLatin1());
            TLines lines = QString::fromUtf8(body).split(QStringLiteral("\r\n"));
            if (!lines.isEmpty() && lines.last().isEmpty())
                lines.removeLast();
            lines.removeIf([](const QString &iLine) { return iLine.startsWith("Uid="); });
            result.append(lines);
        }
        return result;
    }

    static QString ServerFile(const QString &iName)
    {
        return FServer->FilesDir() + QStringLiteral("/Workspace/") + iName;
    }

    // Truncates a file that is already there, so the size is exactly iSize. A failed open ends
    // this helper but not the calling test, which goes on with the failure recorded.
    static void PutFile(const QString &iName, qint64 iSize = 10)
    {
        QFile file(ServerFile(iName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(iSize, 'x'));
    }

    // Reads the server's folder on disk, so a test sees what a command really did and not what a
    // dialog shows.
    static QStringList ServerFiles()
    {
        return QDir(FServer->FilesDir() + QStringLiteral("/Workspace"))
            .entryList(QDir::Files, QDir::Name);
    }
};

// Owns a form that was not shown modally.
template<typename TForm> struct TFormHolder
{
    // A form may be deleted while the holder still exists. The QPointer then turns null and the
    // destructor's delete does nothing, instead of freeing the form twice.
    QPointer<TForm> Form = new TForm;
    ~TFormHolder() { delete Form.data(); }
    TForm *operator->() const { return Form.data(); }
};

// Keeps message and question boxes in the order shown and skips other modal forms, such as the
// dialog under test, which the guard records too.
QStringList Messages(const TModalResponderGuard &iGuard)
{
    QStringList texts;
    for (const TModalRecord &record : iGuard.Shown())
        if (record.FormName == "WinMessageDialogForm" || record.FormName == "WinAskDialogForm")
            texts.append(record.Text);
    return texts;
}

// The rows as shown: name and size text.
QStringList Rows(const TWinWorkspaceFileForm *iForm)
{
    // Walks the shown children of the root (-1), so the order is the one on screen. A row reads
    // like "Sales|6 KB".
    QStringList rows;
    for (int node : iForm->TreeWorkspace->Model()->ShownChildren(-1))
        rows.append(iForm->RowName(node) + u'|'
                    + iForm->TreeWorkspace->DisplayText(node, iForm->TreeWorkspaceSize));
    return rows;
}

// Exact, case-sensitive match. It gives -1 when no row has the name, which callers pass on
// unchecked except in ClickRow, where the index is asserted.
int RowNamed(const TWinWorkspaceFileForm *iForm, const QString &iName)
{
    for (int node : iForm->TreeWorkspace->Model()->ShownChildren(-1))
        if (iForm->RowName(node) == iName)
            return node;
    return -1;
}

// An empty string stands for no focused row.
QString FocusedName(const TWinWorkspaceFileForm *iForm)
{
    const int node = iForm->FocusedRow();
    return node < 0 ? QString() : iForm->RowName(node);
}

// The open form filled, or the save form for save-as of iName.
TWinWorkspaceFileForm *Filled(bool iOpen, const QString &iName)
{
    // The open form ignores iName. The caller owns the returned form and has to delete it.
    if (iOpen) {
        auto *form = new TWinLoadWorkspaceForm;
        form->LoadFile();
        return form;
    }
    auto *form = new TWinSaveWorkspaceForm;
    form->SaveFile(iName, true);
    return form;
}

// Clicks (or with iDouble double-clicks) a row as the mouse would.
void ClickRow(TWinWorkspaceFileForm *iForm,
              const QString &iName,
              Qt::KeyboardModifiers iModifiers = Qt::NoModifier,
              bool iDouble = false)
{
    QTreeView *view = iForm->TreeWorkspace->View();
    // An unknown name gives node -1 and so an index that the assertion below must catch; otherwise
    // the click would land at a meaningless point.
    const QModelIndex index = iForm->TreeWorkspace->Model()->IndexOfNode(RowNamed(iForm, iName),
                                                                         iForm->TreeWorkspaceName);
    ASSERT_TRUE(index.isValid()) << qPrintable(iName);
    const QPoint point = view->visualRect(index).center();
    const QPointF global = view->viewport()->mapToGlobal(QPointF(point));
    // Qt reports a double-click as press, release, double-click, release, so the single click that
    // selects the row comes first.
    QList<QEvent::Type> types { QEvent::MouseButtonPress, QEvent::MouseButtonRelease };
    if (iDouble)
        types << QEvent::MouseButtonDblClick << QEvent::MouseButtonRelease;
    for (QEvent::Type type : types) {
        // The button that caused the event is the left one throughout, but the set of buttons
        // still held is empty on a release.
        QMouseEvent event(type,
                          QPointF(point),
                          global,
                          Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          iModifiers);
        // The events go to the viewport, because that is the widget inside an item view that
        // receives the mouse. sendEvent returns after the handlers have run, so the caller can
        // check the effect at once.
        QApplication::sendEvent(view->viewport(), &event);
    }
}

// A responder that does what iSteps does with the dialog, then answers with the dialog's
// result when it closed, else with a rejection.
template<typename TForm> TModalResponder With(std::function<void(TForm *iForm)> iSteps)
{
    // iSteps is copied into the responder, which runs long after With has returned.
    return [iSteps](QDialog *iDialog) {
        // The steps may close the dialog, and closing may delete it; the pointer tells this before
        // the result is read.
        QPointer<QDialog> dialog(iDialog);
        // A dialog of another class is reported as a failure and its steps are skipped, so the
        // test goes on to a rejection instead of using a null form.
        auto *form = dynamic_cast<TForm *>(iDialog);
        EXPECT_NE(form, nullptr) << iDialog->objectName().toStdString();
        if (form)
            iSteps(form);
        if (!dialog)
            return int(QDialog::Rejected);
        // Still visible means the steps did not close it, so the result it holds is not an answer
        // yet.
        return dialog->isVisible() ? int(QDialog::Rejected) : dialog->result();
    };
}

// Builds the bytes of a successful answer. The values of a record must stand in the order of
// iFields; the default suits SHOW FILES, and the rename tests pass a single "File" field instead.
QByteArray FilesReply(const QList<QVariantList> &iRecords,
                      const QList<TReplyWriter::TField> &iFields
                      = { { "Kind", "String" }, { "Name", "String" }, { "Size", "Int64" } })
{
    TReplyWriter writer;
    writer.WriteReply(
        { QStringLiteral("OK") }, { QStringLiteral("Server Milliseconds=0") }, iFields, iRecords);
    return writer.Take();
}

} // namespace

TEST_F(WorkspaceDialogs, FillsTheDemoFolderAndFocusesByTheirRules)
{
    // Any modal dialog is answered with 0 and recorded, which lets the last line show that none
    // appeared.
    TModalResponderGuard guard(ModalDone(0));
    TFormHolder<TWinLoadWorkspaceForm> open;
    open->LoadFile();
    EXPECT_EQ(Requests("SHOW FILES"),
              QList<TLines>({ { "SHOW FILES", "DIRECTORY=Workspace", "SUBDIRECTORIES=False" } }));
    EXPECT_EQ(Rows(open.Form), QStringList({ "Empty|0 KB", "Sales|6 KB" }));
    // The open form focuses the first row when none is named, or none matches exactly.
    EXPECT_EQ(FocusedName(open.Form), "Empty");
    // "sales" differs from "Sales" in case, so it counts as not found and the focus goes to the
    // first row.
    open->LoadFileList("sales");
    EXPECT_EQ(FocusedName(open.Form), "Empty");
    open->LoadFileList("Sales");
    EXPECT_EQ(FocusedName(open.Form), "Sales");

    // The save form only goes to a row named exactly.
    TFormHolder<TWinSaveWorkspaceForm> save;
    save->SaveFile("Sales", true);
    EXPECT_EQ(FocusedName(save.Form), "Sales");
    // The save form keeps the typed name in the edit even when no row matches it, and leaves the
    // list without focus.
    save->SaveFile("sales", true);
    EXPECT_EQ(FocusedName(save.Form), "");
    EXPECT_EQ(save->EditName->text(), "sales");
    save->SaveFile("", false);
    EXPECT_EQ(FocusedName(save.Form), "");
    EXPECT_TRUE(guard.Shown().isEmpty());
}

TEST_F(WorkspaceDialogs, FillsOnlyFilesWithTheirSizesInKilobytes)
{
    struct TCase
    {
        // A kilobyte is 1000 bytes here. 1,234,500 bytes are 1234.5 KB and go down to 1,234, while
        // 1,235,500 are 1235.5 KB and go up to 1,236. The neighbours 499 and 501 show that only an
        // exact half follows the even rule.
        qint64 Bytes;
        const char *Shown;
    };
    // Halves go to the even neighbour.
    const TCase cases[] = {
        { 499, "0 KB" },         { 500, "0 KB" },         { 501, "1 KB" },
        { 1500, "2 KB" },        { 2500, "2 KB" },        { 3500, "4 KB" },
        { 1234500, "1,234 KB" }, { 1235500, "1,236 KB" }, { 9876543210500, "9,876,543,210 KB" }
    };
    QList<QVariantList> records;
    QStringList expected;
    for (const TCase &c : cases) {
        // The byte count serves as the file name, so a wrong size in a failure message can be
        // traced to its case.
        const QString name = QString::number(c.Bytes);
        records.append({ "File", name, c.Bytes });
        expected.append(name + u'|' + QLatin1String(c.Shown));
    }
    // Rows of other kinds, or of a kind in other letter case, are left out.
    records.insert(1, { "Directory", "Old", 0 });
    // The extra rows are put between the wanted ones, so leaving them out may not disturb the
    // order or the sizes of the rows around them.
    records.insert(3, { "file", "Lower", 1000 });
    records.insert(5, { "Link", "Elsewhere", 1000 });
    ReplyWith("SHOW FILES", FilesReply(records));

    TModalResponderGuard guard(ModalDone(0));
    TFormHolder<TWinLoadWorkspaceForm> form;
    form->LoadFile();
    EXPECT_EQ(Rows(form.Form), expected);

    // Without any of the three fields nothing is listed.
    for (const char *missing : { "Kind", "Name", "Size" }) {
        SCOPED_TRACE(missing);
        QList<TReplyWriter::TField> fields;
        QVariantList record;
        // Fields and values are built side by side, so the record still fits its header when one
        // is missing. Without "Kind", for example, the fields are Name and Size and the record is
        // "A", 1.
        for (const auto &[field, value] :
             QList<QPair<QString, QVariant>> { { "Kind", "File" }, { "Name", "A" }, { "Size", 1 } })
            if (field != QLatin1String(missing)) {
                fields.append({ field, field == "Size" ? "Int64" : "String" });
                record.append(value);
            }
        ReplyWith("SHOW FILES", FilesReply({ record }, fields));
        form->LoadFileList();
        EXPECT_EQ(Rows(form.Form), QStringList());
    }

    // A refused listing is shown and leaves the list empty.
    form->LoadFile();
    // The prepared reply is used up, and the two files of the folder are listed again. The list
    // has to be filled at this point, or the empty list after the refusal would prove nothing.
    ASSERT_EQ(Rows(form.Form).size(), 2);
    ASSERT_TRUE(FServer->AddRule({ { "Command", "SHOW FILES" },
                                   { "Refuse", QJsonArray({ "Error: No files." }) },
                                   { "Count", 1 } }));
    form->LoadFile();
    EXPECT_EQ(Rows(form.Form), QStringList());
    ASSERT_EQ(Messages(guard).size(), 1);
    EXPECT_TRUE(Messages(guard).at(0).contains("No files.")) << qPrintable(Messages(guard).at(0));
}

TEST_F(WorkspaceDialogs, OpenHandsOutTheNamesInTheOrderOfTheClicks)
{
    PutFile("A");
    PutFile("B");
    PutFile("C");
    // OK with the names clicked C, A, Sales.
    {
        TModalResponderGuard guard(With<TWinLoadWorkspaceForm>([](TWinLoadWorkspaceForm *iForm) {
            // The plain click starts a new selection and the Ctrl clicks add to it. The order C,
            // A, Sales differs from the order of the list, so a result read from the rows top to
            // bottom would fail.
            ClickRow(iForm, "C");
            ClickRow(iForm, "A", Qt::ControlModifier);
            ClickRow(iForm, "Sales", Qt::ControlModifier);
            iForm->ButtonOk->click();
        }));
        auto *form = new TWinLoadWorkspaceForm;
        form->LoadFile();
        EXPECT_EQ(ExecModal(form), QDialog::Accepted);
        EXPECT_EQ(DialogTexts, QStringList({ "C", "A", "Sales" }));
    }
    // A double-click on a row is OK with that row.
    {
        TModalResponderGuard guard(With<TWinLoadWorkspaceForm>(
            [](TWinLoadWorkspaceForm *iForm) { ClickRow(iForm, "B", Qt::NoModifier, true); }));
        auto *form = new TWinLoadWorkspaceForm;
        form->LoadFile();
        EXPECT_EQ(ExecModal(form), QDialog::Accepted);
        // The three names of the block above must be replaced, not added to.
        EXPECT_EQ(DialogTexts, QStringList({ "B" }));
    }
    // Nothing selected: a message, and the dialog stays; Enter is OK and Escape Cancel.
    {
        // The block above left "B" here, and the last check of this block expects the list to stay
        // empty.
        DialogTexts.clear();
        bool stayed = false;
        // The second responder answers the message box, which opens while the steps of the first
        // are still running inside the Return key press.
        TModalResponderGuard guard(
            QList<TModalResponder> { With<TWinLoadWorkspaceForm>([&](TWinLoadWorkspaceForm *iForm) {
                                         // The form has focused its first row while filling, so
                                         // the selection must be emptied to reach the message.
                                         iForm->TreeWorkspace->View()->clearSelection();
                                         ModalPressKey(iForm, Qt::Key_Return);
                                         stayed = iForm->isVisible();
                                         ModalPressKey(iForm, Qt::Key_Escape);
                                     }),
                                     ModalDone(0) });
        auto *form = new TWinLoadWorkspaceForm;
        form->LoadFile();
        EXPECT_EQ(ExecModal(form), QDialog::Rejected);
        EXPECT_TRUE(stayed);
        EXPECT_EQ(Messages(guard), QStringList({ "Nothing selected." }));
        EXPECT_TRUE(DialogTexts.isEmpty());
    }
}

TEST_F(WorkspaceDialogs, SaveChecksTheNameInOrder)
{
    struct TCase
    {
        const char *Typed;
        const char *Message; // empty: accepted
        const char *Checked; // the check's file line; empty: nothing sent
    };
    // The rows follow the order of the checks: first an empty name after trimming, then forbidden
    // characters, and last the question to the server. The first two are decided locally, so no
    // CHECK FILE may appear for them. "  New Plan " is trimmed before it is sent and handed out.
    const TCase cases[] = {
        { "   ", "File name is empty.", "" },
        { "a/b", "Invalid file name.", "" },
        { "a[b", "Invalid file name.", "" },
        // These used to pass and then broke the bracketed file line of every later command.
        { "a]b", "Invalid file name.", "" },
        { "a=b", "Invalid file name.", "" },
        { "a\tb", "Invalid file name.", "" },
        { "a:b", "Invalid file name.", "" },
        { "a|b", "Invalid file name.", "" },
        { "Sales", "Name already exists.", "FILE=Workspace/Sales" },
        { "Plan", "", "FILE=Workspace/Plan" },
        { "  New Plan ", "", "FILE=Workspace/New Plan" },
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Typed);
        // The request log grows over the whole test, so it is emptied to leave this case's check
        // alone in it.
        ASSERT_TRUE(FServer->ClearLog());
        // A marker that no case types, so a refused name that reached the global would be noticed.
        DialogText = "unchanged";
        bool stayed = false;
        TModalResponderGuard guard(
            QList<TModalResponder> { With<TWinSaveWorkspaceForm>([&](TWinSaveWorkspaceForm *iForm) {
                                         iForm->EditName->setText(QString::fromUtf8(c.Typed));
                                         iForm->ButtonOk->click();
                                         stayed = iForm->isVisible();
                                         // A refused name leaves the dialog open, and Cancel ends
                                         // it so that ExecModal can return.
                                         if (stayed)
                                             iForm->ButtonCancel->click();
                                     }),
                                     ModalDone(0) });
        auto *form = new TWinSaveWorkspaceForm;
        form->SaveFile("", false);
        const int result = ExecModal(form);
        const QString message = QString::fromUtf8(c.Message);
        // One list covers both sides: an accepted name must show no message, a refused one exactly
        // its own.
        EXPECT_EQ(Messages(guard), message.isEmpty() ? QStringList() : QStringList({ message }));
        EXPECT_EQ(stayed, !message.isEmpty());
        EXPECT_EQ(result, message.isEmpty() ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(DialogText,
                  message.isEmpty() ? QString::fromUtf8(c.Typed).trimmed() : QString("unchanged"));
        const QString checked = QString::fromUtf8(c.Checked);
        EXPECT_EQ(Requests("CHECK FILE"),
                  checked.isEmpty() ? QList<TLines>()
                                    : QList<TLines>({ { "CHECK FILE", checked } }));
    }
}

TEST_F(WorkspaceDialogs, SaveShowsARefusedCheckAndTakesTheName)
{
    // The refusal says nothing about whether the file exists. The dialog shows the server's error
    // and then accepts the name, although "Sales" is in the folder.
    ASSERT_TRUE(FServer->AddRule({ { "Command", "CHECK FILE" },
                                   { "Refuse", QJsonArray({ "Error: Disk busy." }) },
                                   { "Count", 1 } }));
    TModalResponderGuard guard(
        QList<TModalResponder> { With<TWinSaveWorkspaceForm>([](TWinSaveWorkspaceForm *iForm) {
                                     iForm->EditName->setText("Sales");
                                     iForm->ButtonOk->click();
                                 }),
                                 ModalDone(0) });
    auto *form = new TWinSaveWorkspaceForm;
    form->SaveFile("", true);
    EXPECT_EQ(ExecModal(form), QDialog::Accepted);
    EXPECT_EQ(DialogText, "Sales");
    // Exactly one message, so the error is not followed by "Name already exists."
    ASSERT_EQ(Messages(guard).size(), 1);
    EXPECT_TRUE(Messages(guard).at(0).contains("Disk busy.")) << qPrintable(Messages(guard).at(0));
}

TEST_F(WorkspaceDialogs, SaveCaptionsAndTheSelectionFillingTheName)
{
    TModalResponderGuard guard(ModalDone(0));
    TFormHolder<TWinSaveWorkspaceForm> form;
    // The caption comes from the arguments of SaveFile: save-as gives "Save Workspace As", and an
    // empty name without save-as gives "New Workspace". This line sees the caption before the
    // first call.
    EXPECT_EQ(form->windowTitle(), "Save Workspace");
    form->SaveFile("Plan", true);
    EXPECT_EQ(form->windowTitle(), "Save Workspace As");
    EXPECT_EQ(form->EditName->text(), "Plan");
    form->SaveFile("", false);
    EXPECT_EQ(form->windowTitle(), "New Workspace");

    // The rows need a laid-out, visible view, because ClickRow takes its point from the row's
    // rectangle.
    form->resize(400, 300);
    form->show();
    ClickRow(form.Form, "Sales");
    EXPECT_EQ(form->EditName->text(), "Sales");
    // Moving the focus without a mouse must fill the name too, so the edit follows the focused row
    // and not the click.
    form->TreeWorkspace->SetFocusedNode(RowNamed(form.Form, "Empty"));
    EXPECT_EQ(form->EditName->text(), "Empty");
    // Double-clicks are the open form's.
    ClickRow(form.Form, "Sales", Qt::NoModifier, true);
    EXPECT_TRUE(form->isVisible());
}

TEST_F(WorkspaceDialogs, RenameSendsItsLinesAndTakesTheNameAfterTheLastSeparator)
{
    struct TCase
    {
        const char *Answer;
        const char *Name;
    };
    // The backslash and the colon separate, the forward slash does not: "Workspace\Blank" gives
    // "Blank", but "Workspace/Blank" is kept whole.
    const TCase cases[] = { { "Workspace\\Blank", "Blank" },
                            { "Workspace:Blank", "Blank" },
                            { "Workspace/Blank", "Workspace/Blank" } };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Answer);
        ASSERT_TRUE(FServer->ClearLog());
        // The server's answer is replaced, so the file "Empty" is still there for the next case.
        ReplyWith("RENAME FILE",
                  FilesReply({ { QString::fromUtf8(c.Answer) } }, { { "File", "String" } }));
        TModalResponderGuard guard(
            With<TWinRenameWorkspaceForm>([](TWinRenameWorkspaceForm *iForm) {
                iForm->EditNew->setText("Blank");
                iForm->ButtonOk->click();
            }));
        auto *form = new TWinRenameWorkspaceForm;
        form->LoadFile("Empty");
        EXPECT_EQ(form->EditOld->text(), "Empty");
        EXPECT_EQ(form->EditNew->text(), "Empty");
        EXPECT_EQ(ExecModal(form), QDialog::Accepted);
        // The name comes from the answer, not from the edit: "Blank" is typed each time, yet the
        // third case hands out "Workspace/Blank".
        EXPECT_EQ(DialogText, QString::fromUtf8(c.Name));
        // The old file goes out with its folder, the new name without one, both in brackets.
        EXPECT_EQ(Requests("RENAME FILE"),
                  QList<TLines>({ { "RENAME FILE", "FILE=[Workspace/Empty]", "NAME=[Blank]" } }));
    }

    // Not exactly one record with "File": the dialog stays.
    for (const QByteArray &reply : { FilesReply({}, { { "File", "String" } }),
                                     FilesReply({ { "A" }, { "B" } }, { { "File", "String" } }),
                                     FilesReply({ { "A" } }, { { "Path", "String" } }) }) {
        // The three replies carry no record, two records, and one record whose field has another
        // name. Each is a successful answer in form, so the dialog itself must notice that it has
        // no usable name.
        ReplyWith("RENAME FILE", reply);
        bool stayed = false;
        TModalResponderGuard guard(
            With<TWinRenameWorkspaceForm>([&](TWinRenameWorkspaceForm *iForm) {
                iForm->ButtonOk->click();
                stayed = iForm->isVisible();
                iForm->ButtonCancel->click();
            }));
        auto *form = new TWinRenameWorkspaceForm;
        form->LoadFile("Empty");
        EXPECT_EQ(ExecModal(form), QDialog::Rejected);
        EXPECT_TRUE(stayed);
    }
}

TEST_F(WorkspaceDialogs, RenameRefusesCommandCharactersTypedOrPasted)
{
    TFormHolder<TWinRenameWorkspaceForm> form;
    form->LoadFile("Empty");
    form->show();
    form->EditNew->setFocus();
    form->EditNew->clear();
    // The three command characters are swallowed one by one, and the letters around them still
    // arrive.
    for (int key :
         { Qt::Key_A, Qt::Key_Equal, Qt::Key_BracketLeft, Qt::Key_BracketRight, Qt::Key_B })
        ModalPressKey(form.Form, key);
    EXPECT_EQ(form->EditNew->text(), "ab");
    // A pasted text is refused as a whole when it holds one bad character: "c=d" adds nothing, not
    // even "cd". The next insert shows that the edit still takes good text.
    form->EditNew->insert("c=d");
    EXPECT_EQ(form->EditNew->text(), "ab");
    form->EditNew->insert("cd");
    EXPECT_EQ(form->EditNew->text(), "abcd");
}

TEST_F(WorkspaceDialogs, RenameFromEitherListRefillsFocusedOnTheNewName)
{
    for (const bool open : { true, false }) {
        SCOPED_TRACE(open ? "open" : "save");
        PutFile("Old");
        // Serves two dialogs: the rename form is filled in and confirmed by Return, and any other
        // dialog, here the "Nothing selected." message, is closed with 0.
        TModalResponderGuard guard([](QDialog *iDialog) {
            if (auto *rename = qobject_cast<TWinRenameWorkspaceForm *>(iDialog)) {
                rename->EditNew->setText("Young");
                ModalPressKey(rename, Qt::Key_Return);
                return rename->result();
            }
            return 0;
        });
        const std::unique_ptr<TWinWorkspaceFileForm> form(Filled(open, ""));
        // Nothing focused yet in the save form: the message first.
        if (!open) {
            // The open form cannot show this message here, because filling it already focuses the
            // first row.
            form->MenuWorkspaceRename->trigger();
            EXPECT_EQ(Messages(guard), QStringList({ "Nothing selected." }));
        }
        form->TreeWorkspace->SetFocusedNode(RowNamed(form.get(), "Old"));
        // The popup action is used here and the menu action above, so both ways into the rename
        // are covered.
        form->PopupWorkspaceRename->trigger();
        EXPECT_EQ(FocusedName(form.get()), "Young");
        EXPECT_TRUE(ServerFiles().contains("Young"));
        EXPECT_FALSE(ServerFiles().contains("Old"));
        // Both rounds use the same names. A "Young" left over from the open form would let the
        // save form's check of the folder pass without a rename.
        QFile::remove(ServerFile("Young"));
    }
}

TEST_F(WorkspaceDialogs, DeleteAsksForTheSortedNamesAndSendsOneCommand)
{
    for (const QString &name : { "B", "a", "C" })
        PutFile(name);
    struct TCase
    {
        QStringList Selected;
        const char *Question;
        TLines Lines;
    };
    // The sorting ignores case: C, B, a is asked as a, B, C, where a plain comparison of character
    // codes would put "a" last. The request lists its files in the same order, all in one command.
    const TCase cases[] = {
        { { "B" }, "Delete workspace \"B\"?", { "DELETE FILE", "FILE=[Workspace/B]" } },
        { { "C", "B", "a" },
          "Delete workspaces \"a\", \"B\" and \"C\"?",
          { "DELETE FILE", "FILE=[Workspace/a]", "FILE=[Workspace/B]", "FILE=[Workspace/C]" } }
    };
    for (const bool open : { true, false })
        for (const TCase &c : cases)
            for (const bool yes : { false, true }) {
                SCOPED_TRACE(
                    QString("%1 %2 %3")
                        .arg(open ? "open" : "save", c.Selected.join(','), yes ? "Yes" : "No")
                        .toStdString());
                ASSERT_TRUE(FServer->ClearLog());
                TModalResponderGuard guard(ModalClick(yes ? "ButtonYes" : "ButtonNo"));
                const std::unique_ptr<TWinWorkspaceFileForm> form(Filled(open, "Sales"));
                // Filling has focused a row, which would otherwise be deleted together with the
                // wanted ones.
                form->TreeWorkspace->View()->clearSelection();
                for (const QString &name : c.Selected)
                    form->TreeWorkspace->SelectNode(RowNamed(form.get(), name));
                // Filling the form has sent a SHOW FILES of its own. Cleared again here, the log
                // holds just what the delete causes, so one SHOW FILES below means one refill, and
                // after No the log must be empty.
                ASSERT_TRUE(FServer->ClearLog());
                form->MenuWorkspaceDelete->trigger();
                EXPECT_EQ(Messages(guard), QStringList({ QString::fromUtf8(c.Question) }));
                if (!yes) {
                    EXPECT_TRUE(Bodies().isEmpty());
                    continue;
                }
                EXPECT_EQ(Requests("DELETE FILE"), QList<TLines>({ c.Lines }));
                // Filled again without a focus name: the open form focuses its first row.
                EXPECT_EQ(Requests("SHOW FILES").size(), 1);
                // A row reads "name|size", so the part before the bar is the name the open form
                // should have focused. The save form was filled with "Sales" but must end up
                // without focus.
                EXPECT_EQ(FocusedName(form.get()),
                          open ? Rows(form.get()).value(0).section(u'|', 0, 0) : QString());
                for (const QString &name : c.Selected) {
                    EXPECT_FALSE(ServerFiles().contains(name));
                    // The file is put back because the later runs select the same names.
                    PutFile(name);
                }
            }

    // Nothing selected: a message, nothing asked.
    TModalResponderGuard guard(ModalDone(0));
    TFormHolder<TWinLoadWorkspaceForm> form;
    form->LoadFile();
    form->TreeWorkspace->View()->clearSelection();
    form->PopupWorkspaceDelete->trigger();
    EXPECT_EQ(Messages(guard), QStringList({ "Nothing selected." }));
}

TEST_F(WorkspaceDialogs, PlacementAndLayoutComeBackForTheListFormsOnly)
{
    TModalResponderGuard guard(ModalDone(0));
    for (const bool open : { true, false }) {
        SCOPED_TRACE(open ? "open" : "save");
        // The return type is written out because the two branches return different classes.
        const auto make = [open]() -> TWinWorkspaceFileForm * {
            if (open)
                return new TWinLoadWorkspaceForm;
            return new TWinSaveWorkspaceForm;
        };
        TWinWorkspaceFileForm *form = make();
        form->setGeometry(40, 50, 610, 470);
        form->TreeWorkspace->SetColumnVisible(form->TreeWorkspaceSize, false);
        // Cancel is enough to store the placement; nothing has to be accepted.
        form->ButtonCancel->click();

        // A second form of the same class reads back what the first one stored. The size and the
        // hidden column are compared, the position is not.
        form = make();
        EXPECT_EQ(form->size(), QSize(610, 470));
        EXPECT_FALSE(form->TreeWorkspace->IsColumnVisible(form->TreeWorkspaceSize));
        // The stored data lies under the form's object name, so the open and the save form keep
        // separate placements.
        const QString key = QStringLiteral("Form\\") + form->objectName();
        form->ButtonCancel->click();
        EXPECT_TRUE(TRegistry(key).SectionExists("TreeWorkspace"));
    }
    auto *rename = new TWinRenameWorkspaceForm;
    rename->LoadFile("Sales");
    rename->ButtonCancel->click();
    // The rename form was opened and cancelled in the same way, yet no section may exist under its
    // name.
    EXPECT_FALSE(TRegistry("Form").SectionExists("WinRenameWorkspaceForm"));
}
