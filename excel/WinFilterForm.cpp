/*
 * Provides the window, buttons and closing sequence shared by the dialogs, and on top of that a
 * toolbar, popup menu and column definitions for those that show a list to tick. Derived classes
 * supply what OK, All, None and closing do, and the connections made here call them. Accepting,
 * rejecting and closing the window all pass through done(), which runs FormClose before QDialog
 * finishes. A list dialog creates its list after this constructor and then hands it to LayOut,
 * which puts the parts together.
 */
#include "excel/WinFilterForm.h"

#include "core/logic/UtilCatalog.h"
#include "core/logic/UtilTranslate.h"
#include "workspace/UtilFilter.h"

#include "core/forms/StyleModule.h"

#include <QAbstractItemView>
#include <QAction>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

TWinFilterDialog::TWinFilterDialog(const QString &iFormName,
                                   const QSize &iClientSize,
                                   QWidget *iParent)
    : QDialog(iParent)
{
    setObjectName(iFormName);
    setWindowTitle(QStringLiteral("Filter"));
    // This replaces all window flags. CustomizeWindowHint switches off the default title bar
    // buttons, so a dialog that wants a maximize button has to add that flag itself.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Qt deletes the dialog after it closes, so it must be created with new and not on the stack.
    setAttribute(Qt::WA_DeleteOnClose);
    setSizeGripEnabled(true);
    setMinimumSize(305, 200);
    resize(iClientSize);

    StatusBar = Named(new QStatusBar(this), "StatusBar");
    // The dialog has a size grip of its own, set above; a second one in the status bar would be
    // redundant.
    StatusBar->setSizeGripEnabled(false);
    ButtonOk = Named(new QPushButton(QStringLiteral("OK"), StatusBar), "ButtonOk");
    ButtonCancel = Named(new QPushButton(QStringLiteral("Cancel"), StatusBar), "ButtonCancel");
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in another
    // control could then click one of them.
    ButtonOk->setAutoDefault(false);
    ButtonCancel->setAutoDefault(false);
    StatusBar->addPermanentWidget(ButtonOk);
    StatusBar->addPermanentWidget(ButtonCancel);

    connect(ButtonOk, &QPushButton::clicked, this, [this] { ButtonOkClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, &TWinFilterDialog::ButtonCancelClick);
}

void TWinFilterDialog::CentreOnScreen()
{
    // Without a screen the position is left alone. On an available area of 1920 x 1040 with its
    // corner at 0,0 the centre is 959,519; a dialog of 384 x 361 has its own at 191,180 and moves
    // to 768,339.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

QString TWinFilterDialog::SettingsSection() const
{
    // The object name is part of the key, so renaming a form cuts it off from its saved settings.
    return QStringLiteral("Form\\") + objectName();
}

void TWinFilterDialog::done(int iResult)
{
    // The flag is set before the call, so a done() that arrives while FormClose is running does
    // not start it again. FormClose comes before QDialog::done so that the widgets it saves are
    // still there.
    if (!FClosed) {
        FClosed = true;
        FormClose();
    }
    QDialog::done(iResult);
}

void TWinFilterDialog::keyPressEvent(QKeyEvent *iEvent)
{
    FormKeyDown(iEvent);
    if (!iEvent->isAccepted())
        QDialog::keyPressEvent(iEvent);
}

void TWinFilterDialog::FormKeyDown(QKeyEvent *iEvent)
{
    if (iEvent->key() == Qt::Key_Escape) {
        // Going through the button gives Escape the same path as a mouse click, and no effect
        // while the button is disabled.
        ButtonCancel->click();
        iEvent->accept();
        return;
    }
    // Key events arrive marked as accepted, so this is what lets keyPressEvent pass other keys on
    // to QDialog.
    iEvent->ignore();
}

void TWinFilterDialog::ButtonCancelClick()
{
    reject();
}

TWinFilterForm::TWinFilterForm(const QString &iFormName, const QSize &iClientSize, QWidget *iParent)
    : TWinFilterDialog(iFormName, iClientSize, iParent)
{
    BarItems = Named(new QToolBar(QStringLiteral("Items"), this), "BarItems");
    BarItems->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    BarItems->setMovable(false);
    BarItems->setFloatable(false);
    PopupItems = Named(new QMenu(this), "PopupItems");
    AddCommand("ItemsAll", QStringLiteral("All"), ImageAll, MenuItemsAll, PopupItemsAll, [this] {
        MenuItemsAllClick();
    });
    AddCommand(
        "ItemsNone", QStringLiteral("None"), ImageNone, MenuItemsNone, PopupItemsNone, [this] {
            MenuItemsNoneClick();
        });
}

void TWinFilterForm::AddCommand(const char *iName,
                                const QString &iCaption,
                                int iImage,
                                QAction *&oMenu,
                                QAction *&oPopup,
                                const std::function<void()> &iClick)
{
    const QString name = QString::fromLatin1(iName);
    oMenu = new QAction(iCaption, this);
    oMenu->setObjectName(QStringLiteral("Menu") + name);
    oPopup = new QAction(iCaption, this);
    oPopup->setObjectName(QStringLiteral("Popup") + name);
    for (QAction *action : { oMenu, oPopup }) {
        SetImageIndex(action, iImage);
        connect(action, &QAction::triggered, this, iClick);
    }
    BarItems->addAction(oMenu);
    PopupItems->addAction(oPopup);
}

void TWinFilterForm::RemoveCommand(QAction *iMenu, QAction *iPopup)
{
    // The actions are only detached. The form remains their parent, so the pointers stay valid
    // until it is destroyed.
    BarItems->removeAction(iMenu);
    PopupItems->removeAction(iPopup);
}

void TWinFilterForm::LayOut(QWidget *iList, QAbstractItemView *iView)
{
    // This installs the form's own layout, so it is called once, after the list has been created.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(BarItems);
    layout->addWidget(iList, 1);
    layout->addWidget(StatusBar);
    iView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(iView, &QWidget::customContextMenuRequested, this, [this, iView](const QPoint &iPos) {
        // Item views report this position in viewport coordinates, so mapping it through the view
        // itself would shift the menu by the frame and header.
        PopupItems->popup(iView->viewport()->mapToGlobal(iPos));
    });
    CentreOnScreen();
}

TGridColumn TWinFilterForm::SelectedColumn(const QString &iList)
{
    TGridColumn column;
    column.Name = iList + QStringLiteral("Selected");
    column.Caption = TranslateText(QStringLiteral("Selected"));
    column.Width = 50;
    column.Editor.Kind = TGridEditorKind::CheckBox;
    column.Alignment = Qt::AlignCenter;
    return column;
}

TGridColumn TWinFilterForm::CaptionColumn(const QString &iList, int iIndex)
{
    TGridColumn column;
    column.Name = iList + QStringLiteral("Caption") + QString::number(iIndex + 1);
    // The number is inserted before translating, so each numbered title is looked up as a text of
    // its own. iIndex counts from 0: index 0 gives "Caption 1", index 9 gives "Caption 10".
    const QString title = QStringLiteral("Caption %1").arg(iIndex + 1);
    column.Caption = TranslateText(title);
    column.Visible = iIndex == 0;
    return column;
}

TGridColumn TWinFilterForm::AttributesColumn(const QString &iList)
{
    TGridColumn column;
    column.Name = iList + QStringLiteral("Attributes");
    column.Caption = TranslateText(QStringLiteral("Attributes"));
    column.Visible = false;
    column.Editor.Kind = TGridEditorKind::Memo;
    return column;
}

QString TWinFilterForm::SelectCaptionOf(TFilterCaption iFormatCaption, const QStringList &iCaptions)
{
    // QStringList::value gives an empty string beyond the end, so a list with fewer than ten
    // captions is allowed.
    return SelectCaption(iFormatCaption,
                         iCaptions.value(0),
                         iCaptions.value(1),
                         iCaptions.value(2),
                         iCaptions.value(3),
                         iCaptions.value(4),
                         iCaptions.value(5),
                         iCaptions.value(6),
                         iCaptions.value(7),
                         iCaptions.value(8),
                         iCaptions.value(9));
}

QStringList TWinFilterForm::DimensionCaptions(const QString &iDimension)
{
    TStringArray captions;
    LoadDimensionCaptions(iDimension, captions);
    return captions;
}
