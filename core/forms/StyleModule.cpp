/*
 * Builds the shared look of the forms: picture lists in a light and a dark variant, named content
 * styles, and the skin, touch and language settings. The first TStyleModuleForm publishes itself
 * in StyleModuleForm, and the free routines that need its pictures or styles reach it through that
 * pointer. LoadSkin copies one variant into Small and Large, which the icon routines read.
 * AssignImages and ApplyTouchMode walk a form's components, treat the kinds they know and then
 * hand each one to the registered handlers, so a handler has to be added before the form is
 * walked.
 */
#include "core/forms/StyleModule.h"

#include "core/forms/UtilGlobals.h"
#include "core/logic/UtilTranslate.h"
#include "platform/style/ThemeIcon.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QSet>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

TStyleModuleForm *StyleModuleForm = nullptr;

namespace {

// The pictures by position, from resources/ImageNames.txt (the build checks every name and
// puts the pictures into the resources).
const QList<TImageName> ImageNameTable = {
#include "core_theme.inc"
};

// One of the pictures the build adds to the table's (see CMakeLists.txt).
const char *const FormIconName = "server-database";

// The list is built on the first call, so a handler can be registered from another unit's static
// initialiser whatever the initialisation order.
QList<TFormComponentHandler> &AssignImagesHandlers()
{
    static QList<TFormComponentHandler> handlers;
    return handlers;
}

QList<TFormComponentHandler> &TouchModeHandlers()
{
    static QList<TFormComponentHandler> handlers;
    return handlers;
}

// The form itself, then every component it owns, leaving out iExcept.
void ForEachComponent(QWidget *iForm,
                      const QList<const QObject *> &iExcept,
                      const std::function<void(QObject *)> &iVisit)
{
    if (!iForm)
        return;
    const QSet<const QObject *> except(iExcept.cbegin(), iExcept.cend());
    if (!except.contains(iForm))
        iVisit(iForm);
    // findChildren searches the whole tree below the form and returns its list before the first
    // visit. Components added by a visitor are therefore not visited, and a visitor must not
    // delete one that is still to come. Leaving out a component does not leave out its children.
    for (QObject *component : iForm->findChildren<QObject *>())
        if (!except.contains(component))
            iVisit(component);
}

// One main colour in all its forms. Word is the untranslated text that TextToMainColor looks up,
// Value a colour number as ColorNumberToColor reads it, and ImageIndex a position in the picture
// lists.
struct TMainColorRow
{
    TMainColor Color;
    const char *Word;
    int Value;
    int ImageIndex;
};

const TMainColorRow MainColorRows[] = {
    { mcDefault, "Default", 41181, 145 }, { mcBlue, "Blue", 13924352, 149 },
    { mcGreen, "Green", 1080336, 148 },   { mcMagenta, "Magenta", 10354868, 176 },
    { mcOrange, "Orange", 80856, 175 },   { mcPurple, "Purple", 9514332, 150 },
    { mcRed, "Red", 2298344, 146 },       { mcTeal, "Teal", 7504384, 177 },
    { mcYellow, "Yellow", 41181, 147 },
};

const TMainColorRow &MainColorRow(TMainColor iColor)
{
    for (const TMainColorRow &row : MainColorRows)
        if (row.Color == iColor)
            return row;
    // A colour without a row falls back on the first one, so mcDefault has to stay at the top of
    // the table.
    return MainColorRows[0];
}

QFont SegoeFont(int iPixels, bool iBold, bool iItalic, bool iStrikeOut)
{
    QFont font;
    // The application's own family is the fallback where Segoe UI is not installed.
    font.setFamilies({ QStringLiteral("Segoe UI"), QApplication::font().family() });
    font.setPixelSize(iPixels);
    font.setBold(iBold);
    font.setItalic(iItalic);
    font.setStrikeOut(iStrikeOut);
    return font;
}

} // namespace

const QList<TImageName> &ImageNames()
{
    return ImageNameTable;
}

QColor ColorNumberToColor(int iColor)
{
    // Red sits in the lowest byte, the reverse of Qt's own RGB numbers: 13924352 is 0xD47800 and
    // gives red 0, green 120, blue 212.
    return QColor(iColor & 0xFF, (iColor >> 8) & 0xFF, (iColor >> 16) & 0xFF);
}

// ---- TContentStyle

QColor TContentStyle::BackgroundColor() const
{
    // A role wins over the fixed colour and is looked up at each call, so such a style follows a
    // changed application palette. Without either, the result is an invalid colour, which Data
    // takes as no background.
    if (ColorRole != QPalette::NoRole)
        return QApplication::palette().color(ColorRole);
    return Color;
}

QVariant TContentStyle::Data(int iRole) const
{
    // Answers the roles a model's data() is asked for. A part the style does not set gives an
    // empty QVariant, which leaves the view's own font or colour in force.
    switch (iRole) {
    case Qt::FontRole:
        return Font ? QVariant(*Font) : QVariant();
    case Qt::ForegroundRole:
        return TextColor.isValid() ? QVariant(QBrush(TextColor)) : QVariant();
    case Qt::BackgroundRole: {
        const QColor color = BackgroundColor();
        return color.isValid() ? QVariant(QBrush(color)) : QVariant();
    }
    default:
        return QVariant();
    }
}

// ---- TStyleModuleForm

TStyleModuleForm::TStyleModuleForm(QObject *iParent)
    : QObject(iParent)
    , Small(new TImageList(16, this))
    , Large(new TImageList(32, this))
    , SmallLight(new TImageList(16, this))
    , SmallDark(new TImageList(16, this))
    , LargeLight(new TImageList(32, this))
    , LargeDark(new TImageList(32, this))
    , FormIcon(new TImageList(32, this))
    , SkinController(new TSkinController(this))
    , Localizer(new TLocalizer(this))
{
    setObjectName(QStringLiteral("StyleModuleForm"));
    Small->setObjectName(QStringLiteral("Small"));
    Large->setObjectName(QStringLiteral("Large"));
    SmallLight->setObjectName(QStringLiteral("SmallLight"));
    SmallDark->setObjectName(QStringLiteral("SmallDark"));
    LargeLight->setObjectName(QStringLiteral("LargeLight"));
    LargeDark->setObjectName(QStringLiteral("LargeDark"));
    FormIcon->setObjectName(QStringLiteral("FormIcon"));
    // Only the first instance becomes the global one; a later one leaves the pointer alone, and
    // the destructor clears it only for the instance it points to.
    if (!StyleModuleForm)
        StyleModuleForm = this;

    // Registers the compiled-in resources explicitly, since a linker may drop their automatic
    // registration from a static library. It has to come before the pictures are loaded.
    Q_INIT_RESOURCE(core_theme);
    Localizer->LoadResource();
    // All four lists are filled from the same name table, so an index stands for the same picture
    // in either size and either variant.
    FillImageList(SmallLight, ImageNameTable, false, false, SmallCount);
    FillImageList(SmallDark, ImageNameTable, false, true, SmallCount);
    FillImageList(LargeLight, ImageNameTable, true, false, LargeCount);
    FillImageList(LargeDark, ImageNameTable, true, true, LargeCount);
    FormIcon->Add(LoadPicture(QString::fromLatin1(FormIconName), 32, false));
    // Light until the first LoadSkin, so that controls never show holes.
    Small->Assign(SmallLight);
    Large->Assign(LargeLight);
    CreateStyles();
    // Comes last, when the picture lists and styles already exist.
    DataModuleCreate();
}

TStyleModuleForm::~TStyleModuleForm()
{
    // Runs first, while the global pointer is still set and the child lists, which QObject's
    // destructor deletes later, are still alive.
    DataModuleDestroy();
    if (StyleModuleForm == this)
        StyleModuleForm = nullptr;
}

void TStyleModuleForm::LoadLanguage(const QString &iLanguage)
{
    // Only the exact word "German" selects index 0; any other text, an empty one included, gives
    // -1.
    Localizer->SetLanguageIndex(iLanguage == QLatin1String("German") ? 0 : -1);
}

void TStyleModuleForm::LoadSkin(const QString &iSkin)
{
    // Only the exact word "Black" selects the dark pictures. Small and Large stay the same objects
    // and just change their content, so pointers to them remain valid across skins.
    const bool dark = iSkin == QLatin1String("Black");
    Small->BeginUpdate();
    Small->Assign(dark ? SmallDark : SmallLight);
    Small->EndUpdate();
    Large->BeginUpdate();
    Large->Assign(dark ? LargeDark : LargeLight);
    Large->EndUpdate();
    // Qt's own pictures (standard dialogs, item views) follow the same variant.
    QIcon::setThemeName(QLatin1String(dark ? DarkIconTheme : LightIconTheme));

    SkinController->BeginUpdate();
    // An empty word means the native style without a skin. The word "Default" also ends in an
    // empty skin name, but takes this branch and switches the native style off.
    if (!iSkin.isEmpty()) {
        SkinController->SetSkinName(SkinWordToSkinName(iSkin));
        SkinController->SetNativeStyle(false);
    } else {
        SkinController->SetSkinName(QString());
        SkinController->SetNativeStyle(true);
    }
    SkinController->EndUpdate();
    // Keeps the word as passed in, not the skin name derived from it.
    SkinName = iSkin;

    // Controls draw the shared pictures anew.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        for (QWidget *widget : QApplication::allWidgets())
            widget->update();
}

void TStyleModuleForm::LoadTouch(bool iTouch)
{
    SkinController->BeginUpdate();
    SkinController->SetTouchMode(iTouch);
    SkinController->SetScrollbarMode(iTouch ? sbmTouch : sbmClassic);
    SkinController->EndUpdate();
}

// Exempts labels that look like links from skinning. The flag is only ever cleared here, so for
// other controls the value the caller set stands.
void TStyleModuleForm::SkinControllerSkinControl(QObject *, QWidget *iControl, bool &iUseSkin)
{
    auto *label = qobject_cast<QLabel *>(iControl);
    if (!label)
        return;
    const QFont font = label->font();
    // 16711680 is 0xFF0000, pure blue in this byte order. Both the colour and an underline with no
    // other font attribute are needed, so a bold underlined blue label is still skinned.
    const bool underlineAlone
        = font.underline() && !font.bold() && !font.italic() && !font.strikeOut();
    if (label->palette().color(QPalette::WindowText) == ColorNumberToColor(16711680)
        && underlineAlone)
        iUseSkin = false;
}

const TContentStyle *TStyleModuleForm::AddStyle(TContentStyle iStyle)
{
    // Each style has its own heap object, so the pointers handed out stay valid when FStyles
    // grows. They end with the form.
    FStyles.push_back(std::make_unique<TContentStyle>(std::move(iStyle)));
    return FStyles.back().get();
}

void TStyleModuleForm::CreateStyles()
{
    auto font = [this](const char *iName, QFont iFont) {
        return AddStyle(TContentStyle { QLatin1String(iName), iFont, {}, {}, QPalette::NoRole });
    };
    auto text = [this](const char *iName, int iColor) {
        return AddStyle(TContentStyle {
            QLatin1String(iName), {}, ColorNumberToColor(iColor), {}, QPalette::NoRole });
    };
    auto back = [this](const QString &iName, int iColor) {
        return AddStyle(
            TContentStyle { iName, {}, {}, ColorNumberToColor(iColor), QPalette::NoRole });
    };

    StyleBold = font("StyleBold", SegoeFont(11, true, false, false));
    StyleItalic = font("StyleItalic", SegoeFont(11, false, true, false));
    StyleBoldItalic = font("StyleBoldItalic", SegoeFont(12, true, true, false));
    StyleStrikeOut = font("StyleStrikeOut", SegoeFont(12, false, false, true));
    // Stores the palette role instead of a colour, so the background is resolved whenever it is
    // asked for.
    StyleBtnFace
        = AddStyle(TContentStyle { QStringLiteral("StyleBtnFace"), {}, {}, {}, QPalette::Button });
    StyleGrayWhite = AddStyle(TContentStyle { QStringLiteral("StyleGrayWhite"),
                                              {},
                                              ColorNumberToColor(16777215),
                                              ColorNumberToColor(8421504),
                                              QPalette::NoRole });
    // These numbers repeat the Value column of MainColorRows, except for yellow, which is 47615
    // here and 41181 there. A changed colour has to be entered in both places.
    StyleMainBlue = text("StyleMainBlue", 13924352);
    StyleMainGreen = text("StyleMainGreen", 1080336);
    StyleMainMagenta = text("StyleMainMagenta", 10354868);
    StyleMainOrange = text("StyleMainOrange", 80856);
    StyleMainPurple = text("StyleMainPurple", 9514332);
    StyleMainRed = text("StyleMainRed", 2298344);
    StyleMainTeal = text("StyleMainTeal", 7504384);
    StyleMainYellow = text("StyleMainYellow", 47615);

    static const int Office[32]
        = { 12874308, 3243501, 10855845, 49407,   13998939, 4697456, 7881766,  936094,
            6513507,  29593,   9526821,  2844739, 13667945, 5937137, 12040119, 3395071,
            14528380, 6865292, 10574387, 1204434, 8684676,  39628,   12746034, 3770970,
            14461583, 8630772, 13224393, 6740479, 15123357, 9359785, 6567968,  801924 };
    // The names count from 1 and the array from 0: Office[0], 12874308, becomes StyleOffice1 with
    // red 68, green 114, blue 196.
    for (int i = 0; i < 32; ++i)
        back(QStringLiteral("StyleOffice%1").arg(i + 1), Office[i]);
    StyleOfficeGreen = back(QStringLiteral("StyleOfficeGreen"), 5287936);
    StyleOfficeYellow = back(QStringLiteral("StyleOfficeYellow"), 49663);
    StyleOfficeRed = back(QStringLiteral("StyleOfficeRed"), 192);

    // The platform's standard named colours.
    static const struct
    {
        const char *Name;
        // Red is in the lowest byte here too, so 0x000080 is a dark red and 0x800000 a dark blue.
        int Color;
    } Named[] = {
        { "StyleBlack", 0x000000 }, { "StyleMaroon", 0x000080 },     { "StyleGreen", 0x008000 },
        { "StyleOlive", 0x008080 }, { "StyleNavy", 0x800000 },       { "StylePurple", 0x800080 },
        { "StyleTeal", 0x808000 },  { "StyleGray", 0x808080 },       { "StyleSilver", 0xC0C0C0 },
        { "StyleRed", 0x0000FF },   { "StyleLime", 0x00FF00 },       { "StyleYellow", 0x00FFFF },
        { "StyleBlue", 0xFF0000 },  { "StyleFuchsia", 0xFF00FF },    { "StyleAqua", 0xFFFF00 },
        { "StyleWhite", 0xFFFFFF }, { "StyleMoneyGreen", 0xC0DCC0 }, { "StyleSkyBlue", 0xF0CAA6 },
        { "StyleCream", 0xF0FBFF }, { "StyleMedGray", 0xA4A0A0 }
    };
    for (const auto &named : Named)
        back(QLatin1String(named.Name), named.Color);
}

const TContentStyle *TStyleModuleForm::StyleOffice(int iNumber) const
{
    // Numbers run from 1 to 32 as in the style names; 0 and 33 give null.
    if (iNumber < 1 || iNumber > 32)
        return nullptr;
    return FindStyle(QStringLiteral("StyleOffice%1").arg(iNumber));
}

const TContentStyle *TStyleModuleForm::FindStyle(const QString &iName) const
{
    // Compares names exactly, case included, and returns the first match, so a second style of the
    // same name would never be found.
    for (const auto &style : FStyles)
        if (style->Name == iName)
            return style.get();
    return nullptr;
}

// ---- Skin routines

QString SkinWordToSkinName(const QString &iWord)
{
    // Spaces around the word and its case do not matter: " gray " gives Office2019DarkGray. An
    // empty or unknown word gives the Colorful skin, and only "Default" gives an empty name.
    const QString word = iWord.trimmed();
    auto is = [&word](const char *iText) {
        return word.compare(QLatin1String(iText), Qt::CaseInsensitive) == 0;
    };
    if (is("White"))
        return QStringLiteral("Office2019White");
    if (is("Colorful"))
        return QStringLiteral("Office2019Colorful");
    if (is("Gray"))
        return QStringLiteral("Office2019DarkGray");
    if (is("Black"))
        return QStringLiteral("Office2019Black");
    if (is("Default"))
        return QString();
    return QStringLiteral("Office2019Colorful");
}

void ApplyTouchMode(QWidget *iForm)
{
    ApplyTouchModeExcept(iForm, {});
}

void ApplyTouchModeExcept(QWidget *iForm, const QList<const QObject *> &iExcept)
{
    // With touch mode off nothing is changed, and nothing set by an earlier call is taken back.
    if (!StyleModuleForm || !StyleModuleForm->SkinController->TouchMode())
        return;
    ForEachComponent(iForm, iExcept, [](QObject *iComponent) {
        if (auto *tree = qobject_cast<QTreeView *>(iComponent)) {
            // Lets the tree take one row's height for all rows instead of measuring each.
            tree->setUniformRowHeights(true);
        } else if (auto *table = qobject_cast<QTableView *>(iComponent)) {
            // Lets the user drag the row heights.
            table->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
        }
        // Handlers see every visited component, whatever its type, so each has to check the type
        // itself. A handler must not register another one during the walk, because the list is
        // being iterated.
        for (const TFormComponentHandler &handler : TouchModeHandlers())
            handler(iComponent);
    });
}

// ---- Main-colour routines

QString MainColorToText(TMainColor iColor)
{
    return QLatin1String(MainColorRow(iColor).Word);
}

TMainColor TextToMainColor(const QString &iText)
{
    // Matches the untranslated word exactly, so "red" or a translated text gives mcDefault, just
    // as an unknown word does.
    for (const TMainColorRow &row : MainColorRows)
        if (iText == QLatin1String(row.Word))
            return row.Color;
    return mcDefault;
}

int MainColorToColor(TMainColor iColor)
{
    return MainColorRow(iColor).Value;
}

int MainColorToImageIndex(TMainColor iColor)
{
    return MainColorRow(iColor).ImageIndex;
}

const TContentStyle *MainColorToStyle(TMainColor iColor, const TContentStyle *iDefault)
{
    if (!StyleModuleForm)
        return iDefault;
    // mcDefault has no style of its own: it gives iDefault, as do a value outside the list and a
    // call made while no style form exists.
    switch (iColor) {
    case mcBlue:
        return StyleModuleForm->StyleMainBlue;
    case mcGreen:
        return StyleModuleForm->StyleMainGreen;
    case mcMagenta:
        return StyleModuleForm->StyleMainMagenta;
    case mcOrange:
        return StyleModuleForm->StyleMainOrange;
    case mcPurple:
        return StyleModuleForm->StyleMainPurple;
    case mcRed:
        return StyleModuleForm->StyleMainRed;
    case mcTeal:
        return StyleModuleForm->StyleMainTeal;
    case mcYellow:
        return StyleModuleForm->StyleMainYellow;
    case mcDefault:
    default:
        return iDefault;
    }
}

const TContentStyle *MainColorTextToStyle(const QString &iText, const TContentStyle *iDefault)
{
    return MainColorToStyle(TextToMainColor(iText), iDefault);
}

void LoadMainColorItems(QComboBox *iCombo)
{
    if (!iCombo)
        return;
    // The display order is kept apart from the table's, so a new colour has to be added here as
    // well to appear in the list.
    static const TMainColor Order[]
        = { mcDefault, mcRed, mcOrange, mcYellow, mcGreen, mcTeal, mcBlue, mcPurple, mcMagenta };
    iCombo->setIconSize(QSize(16, 16));
    iCombo->clear();
    for (TMainColor color : Order) {
        const QString word = MainColorToText(color);
        // The text shown is translated, but the item data holds the plain word. Read the choice
        // from the data, as TextToMainColor does not know translations.
        iCombo->addItem(SmallImage(MainColorToImageIndex(color)), TranslateText(word), word);
    }
}

// ---- Image routine

void AssignImages(QWidget *iForm)
{
    ForEachComponent(iForm, {}, [](QObject *iComponent) {
        const QVariant index = iComponent->property(ImageIndexProperty);
        if (auto *bar = qobject_cast<QToolBar *>(iComponent)) {
            // A toolbar gets only its icon size; a picture index set on it is left to the
            // handlers.
            bar->setIconSize(QSize(16, 16));
        } else if (index.isValid()) {
            auto *tool = qobject_cast<QToolButton *>(iComponent);
            // A tool button with a default action takes its picture from that action, so its own
            // index is not applied.
            if (auto *button = qobject_cast<QAbstractButton *>(iComponent);
                button && !(tool && tool->defaultAction()))
                button->setIcon(SmallImage(index.toInt()));
            else if (auto *action = qobject_cast<QAction *>(iComponent))
                action->setIcon(SmallImage(index.toInt()));
        }
        for (const TFormComponentHandler &handler : AssignImagesHandlers())
            handler(iComponent);
    });
}

void SetImageIndex(QObject *iComponent, int iIndex)
{
    if (!iComponent)
        return;
    // The index is kept as a property so that a later AssignImages applies the same picture. A
    // component that is neither button nor action gets only the property, which a handler can
    // read.
    iComponent->setProperty(ImageIndexProperty, iIndex);
    if (auto *button = qobject_cast<QAbstractButton *>(iComponent))
        button->setIcon(SmallImage(iIndex));
    else if (auto *action = qobject_cast<QAction *>(iComponent))
        action->setIcon(SmallImage(iIndex));
}

QIcon SmallImage(int iIndex)
{
    // Reads Small rather than a fixed variant, so callers use one index for light and dark skins.
    return ImageListIcon(StyleModuleForm ? StyleModuleForm->Small : nullptr, iIndex);
}

QList<QIcon> SmallImages()
{
    QList<QIcon> images;
    images.reserve(TStyleModuleForm::SmallCount);
    // The position in the result equals the picture index.
    for (int i = 0; i < TStyleModuleForm::SmallCount; ++i)
        images.append(SmallImage(i));
    return images;
}

QIcon LargeImage(int iIndex)
{
    return ImageListIcon(StyleModuleForm ? StyleModuleForm->Large : nullptr, iIndex);
}

void AddAssignImagesHandler(TFormComponentHandler iHandler)
{
    // An empty handler is dropped here, so the walks can call every entry without a check. Entries
    // stay registered, so whatever a handler captures has to outlive the last walk.
    if (iHandler)
        AssignImagesHandlers().append(std::move(iHandler));
}

void AddTouchModeHandler(TFormComponentHandler iHandler)
{
    if (iHandler)
        TouchModeHandlers().append(std::move(iHandler));
}
