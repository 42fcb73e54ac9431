#pragma once

#include "core/logic/TypeDeclarations.h"
#include "platform/style/ImageList.h"
#include "platform/style/SkinController.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QPalette>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QWidget;
class TLocalizer;

// The one table from position to picture (see resources/ImageNames.txt).
const QList<TImageName> &ImageNames();

// A cell style of the style repository. Colours that are not valid are not part of the style.
struct TContentStyle
{
    QString Name;
    std::optional<QFont> Font;
    QColor TextColor;
    QColor Color; // background
    QPalette::ColorRole ColorRole = QPalette::NoRole; // background taken from the palette
    QColor BackgroundColor() const;
    // The style's value for Qt::FontRole, Qt::ForegroundRole and Qt::BackgroundRole; an
    // invalid QVariant where the style says nothing.
    QVariant Data(int iRole) const;
};

// The style module: the shared image lists, skin controller, localizer and cell styles. One
// instance, StyleModuleForm, lives from the add-in's start to its end; the first instance made
// becomes StyleModuleForm and clears it when it goes.
class TStyleModuleForm : public QObject
{
    Q_OBJECT

public:
    static constexpr int SmallCount = 391;
    static constexpr int LargeCount = 52;

    explicit TStyleModuleForm(QObject *iParent = nullptr);
    ~TStyleModuleForm() override;

    // Selects German for exactly "German", else no language.
    void LoadLanguage(const QString &iLanguage);
    void LoadSkin(const QString &iSkin);
    void LoadTouch(bool iTouch);

    void DataModuleCreate() { }
    void DataModuleDestroy() { }
    // A label that looks like a link (pure blue text, underline alone) keeps its look.
    void SkinControllerSkinControl(QObject *iSender, QWidget *iControl, bool &iUseSkin);

    // Owned by the module (Qt children).
    TImageList *Small;
    TImageList *Large;
    TImageList *SmallLight;
    TImageList *SmallDark;
    TImageList *LargeLight;
    TImageList *LargeDark;
    TImageList *FormIcon;
    TSkinController *SkinController;
    TLocalizer *Localizer;

    // The style repository (owned by FStyles).
    const TContentStyle *StyleBold;
    const TContentStyle *StyleItalic;
    const TContentStyle *StyleBoldItalic;
    const TContentStyle *StyleStrikeOut;
    const TContentStyle *StyleBtnFace;
    const TContentStyle *StyleGrayWhite;
    const TContentStyle *StyleMainBlue;
    const TContentStyle *StyleMainGreen;
    const TContentStyle *StyleMainMagenta;
    const TContentStyle *StyleMainOrange;
    const TContentStyle *StyleMainPurple;
    const TContentStyle *StyleMainRed;
    const TContentStyle *StyleMainTeal;
    const TContentStyle *StyleMainYellow;
    const TContentStyle *StyleOfficeGreen;
    const TContentStyle *StyleOfficeYellow;
    const TContentStyle *StyleOfficeRed;
    // StyleOffice1 to StyleOffice32 by their number; null outside.
    const TContentStyle *StyleOffice(int iNumber) const;
    // Any style of the repository by its name ("StyleMoneyGreen"); null when there is none.
    const TContentStyle *FindStyle(const QString &iName) const;

private:
    const TContentStyle *AddStyle(TContentStyle iStyle);
    void CreateStyles();

    std::vector<std::unique_ptr<TContentStyle>> FStyles;
};

extern TStyleModuleForm *StyleModuleForm;

// A platform colour number (red in the low byte, then green, then blue) as a colour.
QColor ColorNumberToColor(int iColor);

// Skin routines.
QString SkinWordToSkinName(const QString &iWord);
// With touch mode on, grids and tree lists of the form stop sizing rows to their content.
void ApplyTouchMode(QWidget *iForm);
void ApplyTouchModeExcept(QWidget *iForm, const QList<const QObject *> &iExcept);

// Main-colour routines.
QString MainColorToText(TMainColor iColor);
TMainColor TextToMainColor(const QString &iText);
int MainColorToColor(TMainColor iColor);
int MainColorToImageIndex(TMainColor iColor);
const TContentStyle *MainColorToStyle(TMainColor iColor, const TContentStyle *iDefault);
const TContentStyle *MainColorTextToStyle(const QString &iText, const TContentStyle *iDefault);
// Fills the combo with the nine colours: text the translated word, data the word, icon the
// colour's small picture.
void LoadMainColorItems(QComboBox *iCombo);

// Image routine: every button and action of the form that names a picture (SetImageIndex) shows
// it from the shared small list; toolbars show the pictures at their own size.
void AssignImages(QWidget *iForm);

// The dynamic property that holds a control's picture position.
inline constexpr const char *ImageIndexProperty = "ImageIndex";
// Gives a button or action the picture at iIndex of the shared small list, now and whenever
// the list changes.
void SetImageIndex(QObject *iComponent, int iIndex);
// Live icons of the shared lists (null pictures while there is no style module).
QIcon SmallImage(int iIndex);
// Every small image, for controls that take the whole list.
QList<QIcon> SmallImages();
QIcon LargeImage(int iIndex);
// Gives a control that takes a whole picture list (tree list, grid, breadcrumb edit) the
// shared small list.
template<class TControl> void SetSmallImages(TControl *iControl)
{
    if (iControl)
        iControl->SetImages(SmallImages());
}

// Component kinds that Qt does not know add their treatment here (called for every component).
using TFormComponentHandler = std::function<void(QObject *iComponent)>;
void AddAssignImagesHandler(TFormComponentHandler iHandler);
void AddTouchModeHandler(TFormComponentHandler iHandler);
