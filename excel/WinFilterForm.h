#pragma once

#include "platform/grid/GridTypes.h"
#include "workspace/TypeFilter.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QAbstractItemView;
class QAction;
class QKeyEvent;
class QMenu;
class QPushButton;
class QStatusBar;
class QToolBar;

// What every filter dialog has: a sizeable window with the system menu alone, freed when it
// closes, centred on the screen; a status bar with OK and Cancel; Escape clicks Cancel;
// FormClose runs once, whichever way the dialog closes.
class TWinFilterDialog : public QDialog
{
    Q_OBJECT

public:
    QStatusBar *StatusBar;
    QPushButton *ButtonOk;
    QPushButton *ButtonCancel;

    void FormKeyDown(QKeyEvent *iEvent);
    virtual void ButtonOkClick() = 0;
    void ButtonCancelClick();
    // Runs once when the dialog closes, whichever way.
    virtual void FormClose() = 0;

protected:
    TWinFilterDialog(const QString &iFormName, const QSize &iClientSize, QWidget *iParent);

    template<typename T> static T *Named(T *iComponent, const char *iName)
    {
        iComponent->setObjectName(QLatin1String(iName));
        return iComponent;
    }
    void CentreOnScreen();
    // "Form\" + the form's name.
    QString SettingsSection() const;

    void done(int iResult) override;
    void keyPressEvent(QKeyEvent *iEvent) override;

private:
    bool FClosed = false;
};

// The frame the items and tree dialogs share: the toolbar "Items" and the list's popup with All
// and None, the list, and the status bar.
class TWinFilterForm : public TWinFilterDialog
{
    Q_OBJECT

public:
    static constexpr int CaptionCount = 10;
    static constexpr int ImageAll = 270;
    static constexpr int ImageNone = 271;

    QToolBar *BarItems;
    QAction *MenuItemsAll;
    QAction *MenuItemsNone;
    QMenu *PopupItems;
    QAction *PopupItemsAll;
    QAction *PopupItemsNone;

    virtual void MenuItemsAllClick() = 0;
    virtual void MenuItemsNoneClick() = 0;

protected:
    TWinFilterForm(const QString &iFormName, const QSize &iClientSize, QWidget *iParent);

    // A command on the toolbar ("Menu" + iName) and its twin in the popup ("Popup" + iName): the
    // same caption and picture, iClick for both.
    void AddCommand(const char *iName,
                    const QString &iCaption,
                    int iImage,
                    QAction *&oMenu,
                    QAction *&oPopup,
                    const std::function<void()> &iClick);
    // Takes a command off the toolbar and the popup.
    void RemoveCommand(QAction *iMenu, QAction *iPopup);
    // The toolbar above iList, the status bar below, the popup on iView; then the form is
    // centred on the screen.
    void LayOut(QWidget *iList, QAbstractItemView *iView);
    // The columns both lists have, named after the list (iList + "Selected", "Caption1" ..
    // "Caption10", "Attributes"): the tick as a check box 50 wide; the captions with the
    // translated titles "Caption 1" .. "Caption 10" until the dimension's come, the first alone
    // shown; the attributes as multi-line text, hidden.
    static TGridColumn SelectedColumn(const QString &iList);
    static TGridColumn CaptionColumn(const QString &iList, int iIndex);
    static TGridColumn AttributesColumn(const QString &iList);
    // The caption of iCaptions (Caption 1 .. 10) that iFormatCaption selects.
    static QString SelectCaptionOf(TFilterCaption iFormatCaption, const QStringList &iCaptions);
    // The dimension's ten level captions, for the caption columns' titles.
    static QStringList DimensionCaptions(const QString &iDimension);
};
