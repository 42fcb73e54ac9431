/*
 * Shows texts to the user in message boxes, or sends them to the log in batch mode.
 */
#include "console/UtilDialog.h"

#include "console/UtilLog.h"
#include "console/UtilVariable.h"
#include "core/forms/UtilModal.h"

#include <QMessageBox>

namespace {

// The platform's standard dialog of the type, captioned with the type's name.
void ShowMessageBox(QMessageBox::Icon iIcon, const QString &iCaption, const QString &iText)
{
    QMessageBox box(iIcon, iCaption, iText, QMessageBox::Ok);
    box.setObjectName(QStringLiteral("MessageBox"));
    // Otherwise Qt would guess the format, and a text with tags could be shown as rich text.
    box.setTextFormat(Qt::PlainText);
    ExecModal(&box);
}

} // namespace

void ShowErrorDialog(const QString &iText)
{
    ShowMessageBox(QMessageBox::Critical, QStringLiteral("Error"), iText);
}

void ShowInformationDialog(const QString &iText)
{
    ShowMessageBox(QMessageBox::Information, QStringLiteral("Information"), iText);
}

void ShowOutput(const QString &iText)
{
    if (BatchMode) {
        // Without a log the text is dropped: batch mode must not open a box that waits for a
        // click.
        if (ConsoleLog)
            ConsoleLog->AddToList(QStringLiteral("[Output]"), iText);
        return;
    }
    ShowErrorDialog(iText);
}

void TConsoleMessageSink::ShowMessage(const QString &iText)
{
    ShowOutput(iText);
}
