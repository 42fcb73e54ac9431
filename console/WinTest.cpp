/*
 * Builds an empty resizable dialog that deletes itself on close, and runs it modally from a heap
 * allocation, so Execute keeps no pointer and deletes nothing afterwards.
 */
#include "console/WinTest.h"

#include "core/forms/UtilModal.h"

TWinTestForm::TWinTestForm(QWidget *iParent)
    : QDialog(iParent)
{
    setObjectName(QStringLiteral("WinTestForm"));
    setWindowTitle(QStringLiteral("Test"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setMinimumSize(300, 200);
    resize(529, 457);
}

void TWinTestForm::Execute(QWidget *iParent)
{
    ExecModal(new TWinTestForm(iParent));
}
