// EditVisualScript: the one part of the visual-script unit that shows a window.

#include "workspace/UtilVisual.h"

#include "core/forms/UtilModal.h"
#include "core/logic/UtilTranslate.h"
#include "workspace/Consolidate.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

bool EditVisualScript(TConsolidate *iConsolidate, const QString &iFieldItem)
{
    if (!iConsolidate)
        return false;
    // The editor itself comes with the inspector; until then a form that shows what it would
    // edit. It frees itself when closed.
    auto *form = new QDialog();
    form->setObjectName(QStringLiteral("EditorVisualForm"));
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->setWindowTitle(TranslateText(QStringLiteral("Visual Script")));

    auto *label = new QLabel(form);
    label->setObjectName(QStringLiteral("LabelMessage"));
    label->setText(iFieldItem.isEmpty()
                       ? iConsolidate->Name()
                       : iConsolidate->Name() + QStringLiteral(" / ") + iFieldItem);
    auto *buttons = new QDialogButtonBox(form);
    QPushButton *ok
        = buttons->addButton(TranslateText(QStringLiteral("OK")), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("ButtonOk"));
    QPushButton *cancel
        = buttons->addButton(TranslateText(QStringLiteral("Cancel")), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("ButtonCancel"));

    auto *layout = new QVBoxLayout(form);
    layout->addWidget(label);
    layout->addWidget(buttons);

    QObject::connect(buttons, &QDialogButtonBox::accepted, form, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, form, &QDialog::reject);

    return ExecModal(form) == QDialog::Accepted;
}

bool EditVisualScript(TConsolidate *iConsolidate)
{
    return EditVisualScript(iConsolidate, QString());
}
