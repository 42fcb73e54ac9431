#include "core/forms/StyleModule.h"

#include "core/forms/UtilGlobals.h"
#include "core/logic/UtilTranslate.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QHeaderView>
#include <QIconEngine>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QSvgRenderer>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

TStyleModuleForm *StyleModuleForm = nullptr;

namespace {

const QLatin1String LightTheme("breeze");
const QLatin1String DarkTheme("breeze-dark");

// The pictures by position. Theme names come from the freedesktop icon theme; names starting
// with ":" are our own drawings, where the theme has nothing that fits.
const QList<TImageName> ImageNameTable = {
    // Small list.
    { false, 7, "view-refresh" },
    { false, 9, "document-print" },
    { false, 10, "server-database" }, // database
    { false, 29, "edit-undo" }, // restore function from comment
    { false, 30, "go-up" },
    { false, 31, "go-down" },
    { false, 32, "go-previous" }, // previous year
    { false, 33, "go-next" }, // next year
    { false, 35, "document-close" }, // close workbook
    { false, 36, "document-save-all" },
    { false, 37, "code-function" }, // worksheet function
    { false, 42, "document-open" },
    { false, 44, "view-list-details" }, // dimension
    { false, 46, "document-single" }, // server file
    { false, 51, "zoom-fit-width" }, // best fit column width
    { false, 72, "x-office-spreadsheet" }, // records, workbook
    { false, 138, "project-open" }, // workspace
    { false, 145, ":/core/images/mark-default.svg" },
    { false, 146, ":/core/images/mark-red.svg" },
    { false, 147, ":/core/images/mark-yellow.svg" },
    { false, 148, ":/core/images/mark-green.svg" },
    { false, 149, ":/core/images/mark-blue.svg" },
    { false, 150, ":/core/images/mark-purple.svg" },
    { false, 153, "document-export" },
    { false, 155, "table" }, // worksheet
    { false, 157, "view-process-tree" }, // tree consolidation
    { false, 158, "help-contents" },
    { false, 170, "expand-all" },
    { false, 171, "collapse-all" },
    { false, 172, "edit-select-invert" },
    { false, 173, "format-list-unordered" }, // item list
    { false, 175, ":/core/images/mark-orange.svg" },
    { false, 176, ":/core/images/mark-magenta.svg" },
    { false, 177, ":/core/images/mark-teal.svg" },
    { false, 178, "folder" }, // server folder, header, sum node
    { false, 179, "configure" }, // settings
    { false, 180, "view-calendar" }, // fixed (date and time) dimension
    { false, 185, "view-filter" }, // filter
    { false, 194, "view-calendar-day" }, // today
    { false, 208, "help-about" }, // info
    { false, 211, "tag" }, // item
    { false, 212, "format-number-percent" }, // number field
    { false, 213, "text-field" }, // text field
    { false, 214, "system-run" }, // command
    { false, 215, "view-statistics" }, // records with totals
    { false, 252, "edit-rename" },
    { false, 270, "edit-select-all" },
    { false, 271, "edit-select-none" },
    { false, 312, "edit-delete" },
    { false, 324, "folder-new" },
    { false, 332, "black_sum" }, // sum or key figure node
    { false, 335, "formula" }, // formula consolidation
    { false, 336, "document-edit" }, // customise consolidation
    { false, 341, "gnumeric-autofilter" }, // table filter
    { false, 360, "view-list-tree" }, // tree items
    { false, 369, "insert-table" }, // insert consolidation
    { false, 372, "cloud-download" }, // download workbook
    { false, 374, "document-multiple" }, // all workbooks
    { false, 375, "select-rectangular" }, // selection
    { false, 377, ":/core/images/navigation-blue.svg" },
    { false, 378, ":/core/images/navigation-gray.svg" },
    { false, 379, "application-exit" },
    // Large list.
    { true, 1, "server-database" }, // database
    { true, 2, "network-connect" }, // logon
    { true, 4, "preferences-system" }, // manager program
    { true, 7, "view-refresh" }, // recalc
    { true, 10, "document-save" }, // save cell values
    { true, 11, "document-edit" }, // workspace, customise
    { true, 12, "x-office-spreadsheet" }, // workbook
    { true, 15, "configure" }, // settings
    { true, 23, "edit-clear" },
    { true, 24, "view-refresh" }, // update
    { true, 28, "code-function" }, // functions
    { true, 31, "cloud-upload" },
    { true, 32, "cloud-download" },
    { true, 34, "document-swap" }, // exchange
    { true, 36, "view-visible" }, // show
    { true, 37, "view-hidden" }, // hide
    { true, 42, "list-add" }, // new object
    { true, 43, "insert-table" }, // insert object
    { true, 45, "insert-link" }, // insert navigation
    { true, 49, "flag" }, // mark to hide
    { true, 50, "format-fill-color" }, // cell style
    { true, 51, "table" }, // cells
};

const char *const FormIconName = "server-database";

// The theme draws in #232629 (light) or #eff0f1 (dark) with the accent #3daee9; our variants
// draw in #333333 with #0078D4 and in white with #71AFE5.
QByteArray RecolourSvg(QByteArray iSvg, bool iDark)
{
    struct TSwap
    {
        const char *From;
        const char *Light;
        const char *Dark;
    };
    static const TSwap Swaps[] = { { "#232629", "#333333", "#ffffff" },
                                   { "#eff0f1", "#333333", "#ffffff" },
                                   { "#fcfcfc", "#333333", "#ffffff" },
                                   { "#3daee9", "#0078d4", "#71afe5" },
                                   { "#1d99f3", "#0078d4", "#71afe5" } };
    for (const TSwap &swap : Swaps) {
        const QByteArray from(swap.From);
        const QByteArray to(iDark ? swap.Dark : swap.Light);
        iSvg.replace(from, to);
        iSvg.replace(from.toUpper(), to);
    }
    return iSvg;
}

// An SVG picture, drawn at whatever size is asked; drawn pixmaps are kept per size and mode.
class TSvgIconEngine : public QIconEngine
{
public:
    explicit TSvgIconEngine(QByteArray iSvg)
        : FSvg(std::move(iSvg))
    {
    }

    void
    paint(QPainter *iPainter, const QRect &iRect, QIcon::Mode iMode, QIcon::State iState) override
    {
        const qreal scale = iPainter->device() ? iPainter->device()->devicePixelRatioF() : 1.0;
        iPainter->drawPixmap(iRect, scaledPixmap(iRect.size(), iMode, iState, scale));
    }

    QPixmap pixmap(const QSize &iSize, QIcon::Mode iMode, QIcon::State iState) override
    {
        return scaledPixmap(iSize, iMode, iState, 1.0);
    }

    QPixmap scaledPixmap(const QSize &iSize, QIcon::Mode iMode, QIcon::State, qreal iScale) override
    {
        const QSize device = (QSizeF(iSize) * iScale).toSize();
        if (device.isEmpty())
            return QPixmap();
        const QString key
            = QStringLiteral("%1x%2/%3").arg(device.width()).arg(device.height()).arg(int(iMode));
        auto found = FCache.constFind(key);
        if (found != FCache.cend())
            return found.value();
        QImage image(device, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        if (!FRenderer)
            FRenderer = std::make_unique<QSvgRenderer>(FSvg);
        if (FRenderer->isValid()) {
            QPainter painter(&image);
            FRenderer->render(&painter, QRectF(QPointF(0, 0), QSizeF(device)));
        }
        QPixmap pixmap = QPixmap::fromImage(image);
        if (iMode != QIcon::Normal && iMode != QIcon::Active) {
            QStyleOption option;
            option.palette = QApplication::palette();
            pixmap = QApplication::style()->generatedIconPixmap(iMode, pixmap, &option);
        }
        pixmap.setDevicePixelRatio(iScale);
        FCache.insert(key, pixmap);
        return pixmap;
    }

    QSize actualSize(const QSize &iSize, QIcon::Mode, QIcon::State) override { return iSize; }
    QIconEngine *clone() const override { return new TSvgIconEngine(FSvg); }
    QString key() const override { return QStringLiteral("TSvgIconEngine"); }
    bool isNull() override { return FSvg.isEmpty(); }

private:
    QByteArray FSvg;
    std::unique_ptr<QSvgRenderer> FRenderer;
    QHash<QString, QPixmap> FCache;
};

// Shows what a list holds at a position at the moment of drawing.
class TImageListIconEngine : public QIconEngine
{
public:
    TImageListIconEngine(const TImageList *iList, int iIndex)
        : FList(iList)
        , FIndex(iIndex)
    {
    }

    void
    paint(QPainter *iPainter, const QRect &iRect, QIcon::Mode iMode, QIcon::State iState) override
    {
        Current().paint(iPainter, iRect, Qt::AlignCenter, iMode, iState);
    }
    QPixmap pixmap(const QSize &iSize, QIcon::Mode iMode, QIcon::State iState) override
    {
        return Current().pixmap(iSize, iMode, iState);
    }
    QPixmap
    scaledPixmap(const QSize &iSize, QIcon::Mode iMode, QIcon::State iState, qreal iScale) override
    {
        return Current().pixmap(iSize, iScale, iMode, iState);
    }
    QSize actualSize(const QSize &iSize, QIcon::Mode iMode, QIcon::State iState) override
    {
        return Current().actualSize(iSize, iMode, iState);
    }
    QIconEngine *clone() const override { return new TImageListIconEngine(FList, FIndex); }
    QString key() const override { return QStringLiteral("TImageListIconEngine"); }
    bool isNull() override { return Current().isNull(); }

private:
    QIcon Current() const { return FList ? FList->Icon(FIndex) : QIcon(); }

    QPointer<const TImageList> FList;
    int FIndex;
};

QStringList ThemeRoots()
{
    QStringList roots = QIcon::themeSearchPaths();
    const QString system = QStringLiteral("/usr/share/icons");
    if (!roots.contains(system))
        roots.append(system);
    return roots;
}

// The file of a theme icon, preferring the folders drawn for the asked size.
QString FindThemeFile(const QString &iTheme, const QString &iName, int iSize)
{
    static const char *const Contexts[]
        = { "actions", "places",     "status",  "mimetypes",  "devices",
            "apps",    "categories", "emblems", "preferences" };
    const QList<int> sizes = iSize >= 32 ? QList<int> { 32, 22, 48, 64, 24, 16 }
                                         : QList<int> { 16, 22, 24, 32, 48, 64 };
    for (const QString &root : ThemeRoots()) {
        const QDir theme(root + u'/' + iTheme);
        if (!theme.exists())
            continue;
        for (int size : sizes)
            for (const char *context : Contexts) {
                const QString path = theme.filePath(QStringLiteral("%1/%2/%3.svg")
                                                        .arg(QLatin1String(context))
                                                        .arg(size)
                                                        .arg(iName));
                if (QFile::exists(path))
                    return path;
            }
    }
    return QString();
}

QIcon LoadPicture(const QString &iName, int iSize, bool iDark)
{
    QString path = iName;
    if (!iName.startsWith(u':'))
        path = FindThemeFile(iDark ? DarkTheme : LightTheme, iName, iSize);
    if (path.isEmpty())
        return QIcon();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QIcon();
    QByteArray svg = file.readAll();
    if (!iName.startsWith(u':'))
        svg = RecolourSvg(std::move(svg), iDark);
    return QIcon(new TSvgIconEngine(std::move(svg)));
}

void FillImageList(TImageList *iList, bool iLarge, bool iDark, int iCount)
{
    iList->BeginUpdate();
    iList->Clear();
    iList->Resize(iCount);
    for (const TImageName &entry : ImageNameTable)
        if (entry.Large == iLarge)
            iList->Replace(entry.Index,
                           LoadPicture(QString::fromLatin1(entry.Name), iList->ImageSize(), iDark));
    iList->EndUpdate();
}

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
    for (QObject *component : iForm->findChildren<QObject *>())
        if (!except.contains(component))
            iVisit(component);
}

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
    return MainColorRows[0];
}

QFont SegoeFont(int iPixels, bool iBold, bool iItalic, bool iStrikeOut)
{
    QFont font;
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
    return QColor(iColor & 0xFF, (iColor >> 8) & 0xFF, (iColor >> 16) & 0xFF);
}

// ---- TImageList

TImageList::TImageList(int iImageSize, QObject *iParent)
    : QObject(iParent)
    , FImageSize(iImageSize)
{
}

QIcon TImageList::Icon(int iIndex) const
{
    return (iIndex >= 0 && iIndex < FIcons.size()) ? FIcons.at(iIndex) : QIcon();
}

void TImageList::Clear()
{
    FIcons.clear();
    Change();
}

void TImageList::Add(const QIcon &iIcon)
{
    FIcons.append(iIcon);
    Change();
}

void TImageList::Resize(int iCount)
{
    FIcons.resize(qMax(0, iCount));
    Change();
}

void TImageList::Replace(int iIndex, const QIcon &iIcon)
{
    if (iIndex < 0 || iIndex >= FIcons.size())
        return;
    FIcons[iIndex] = iIcon;
    Change();
}

void TImageList::Assign(const TImageList *iSource)
{
    FIcons = iSource ? iSource->FIcons : QList<QIcon>();
    Change();
}

void TImageList::BeginUpdate()
{
    ++FUpdateCount;
}

void TImageList::EndUpdate()
{
    if (FUpdateCount > 0 && --FUpdateCount == 0 && FChanged) {
        FChanged = false;
        emit Changed();
    }
}

void TImageList::Change()
{
    if (FUpdateCount > 0) {
        FChanged = true;
        return;
    }
    emit Changed();
}

QIcon ImageListIcon(const TImageList *iList, int iIndex)
{
    return QIcon(new TImageListIconEngine(iList, iIndex));
}

// ---- TContentStyle

QColor TContentStyle::BackgroundColor() const
{
    if (ColorRole != QPalette::NoRole)
        return QApplication::palette().color(ColorRole);
    return Color;
}

QVariant TContentStyle::Data(int iRole) const
{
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

// ---- TSkinController

TSkinController::TSkinController(QObject *iParent)
    : QObject(iParent)
{
    setObjectName(QStringLiteral("SkinController"));
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance())) {
        FOriginalStyle = app->style()->name();
        FOriginalPalette = QApplication::palette();
    }
}

TSkinController::~TSkinController()
{
    // The application gets its own look back when the add-in ends.
    if (FApplied && !FNativeStyle) {
        FNativeStyle = true;
        Apply();
    }
}

void TSkinController::SetSkinName(const QString &iSkinName)
{
    FSkinName = iSkinName;
}

void TSkinController::SetNativeStyle(bool iNativeStyle)
{
    FNativeStyle = iNativeStyle;
}

void TSkinController::SetTouchMode(bool iTouchMode)
{
    FTouchMode = iTouchMode;
}

void TSkinController::SetScrollbarMode(TScrollbarMode iMode)
{
    FScrollbarMode = iMode;
}

void TSkinController::BeginUpdate()
{
    ++FUpdateCount;
}

void TSkinController::EndUpdate()
{
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        Apply();
}

void TSkinController::Apply()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    FApplied = true;
    const QString style = FNativeStyle ? FOriginalStyle : QStringLiteral("Fusion");
    if (!style.isEmpty() && QApplication::style()->name().compare(style, Qt::CaseInsensitive) != 0)
        QApplication::setStyle(style);
    QApplication::setPalette(FNativeStyle ? FOriginalPalette : SkinPalette(FSkinName));
}

QPalette TSkinController::SkinPalette(const QString &iSkinName)
{
    struct TColors
    {
        const char *Window, *Button, *Base, *AlternateBase, *Text, *Highlight, *HighlightedText,
            *Link, *Disabled, *Light, *Mid, *Dark;
    };
    static const QHash<QString, TColors> Skins = {
        { QStringLiteral("Office2019White"),
          { "#ffffff",
            "#f3f3f3",
            "#ffffff",
            "#f7f7f7",
            "#262626",
            "#0078d4",
            "#ffffff",
            "#0078d4",
            "#a6a6a6",
            "#ffffff",
            "#d2d2d2",
            "#8a8a8a" } },
        { QStringLiteral("Office2019Colorful"),
          { "#f3f3f3",
            "#e6e6e6",
            "#ffffff",
            "#eef5f0",
            "#262626",
            "#217346",
            "#ffffff",
            "#0078d4",
            "#a6a6a6",
            "#ffffff",
            "#c8c8c8",
            "#7a7a7a" } },
        { QStringLiteral("Office2019DarkGray"),
          { "#a6a6a6",
            "#b8b8b8",
            "#e6e6e6",
            "#d9d9d9",
            "#1f1f1f",
            "#0078d4",
            "#ffffff",
            "#003e73",
            "#5e5e5e",
            "#cfcfcf",
            "#7a7a7a",
            "#444444" } },
        { QStringLiteral("Office2019Black"),
          { "#262626",
            "#363636",
            "#1f1f1f",
            "#2b2b2b",
            "#f0f0f0",
            "#0078d4",
            "#ffffff",
            "#71afe5",
            "#7f7f7f",
            "#4a4a4a",
            "#3a3a3a",
            "#101010" } },
    };
    const auto found = Skins.constFind(iSkinName);
    if (found == Skins.cend()) {
        std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        return fusion ? fusion->standardPalette() : QApplication::palette();
    }
    const TColors &c = found.value();
    QPalette palette;
    auto set = [&palette](QPalette::ColorRole iRole, const char *iColor) {
        palette.setColor(iRole, QColor(QLatin1String(iColor)));
    };
    set(QPalette::Window, c.Window);
    set(QPalette::WindowText, c.Text);
    set(QPalette::Button, c.Button);
    set(QPalette::ButtonText, c.Text);
    set(QPalette::Base, c.Base);
    set(QPalette::AlternateBase, c.AlternateBase);
    set(QPalette::Text, c.Text);
    set(QPalette::BrightText, c.HighlightedText);
    set(QPalette::ToolTipBase, c.Base);
    set(QPalette::ToolTipText, c.Text);
    set(QPalette::PlaceholderText, c.Disabled);
    set(QPalette::Highlight, c.Highlight);
    set(QPalette::HighlightedText, c.HighlightedText);
    set(QPalette::Link, c.Link);
    set(QPalette::LinkVisited, c.Link);
    set(QPalette::Light, c.Light);
    set(QPalette::Midlight, c.Button);
    set(QPalette::Mid, c.Mid);
    set(QPalette::Dark, c.Dark);
    set(QPalette::Shadow, c.Dark);
    for (QPalette::ColorRole role : { QPalette::WindowText, QPalette::ButtonText, QPalette::Text })
        palette.setColor(QPalette::Disabled, role, QColor(QLatin1String(c.Disabled)));
    return palette;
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
    if (!StyleModuleForm)
        StyleModuleForm = this;

    Localizer->LoadResource();
    FillImageList(SmallLight, false, false, SmallCount);
    FillImageList(SmallDark, false, true, SmallCount);
    FillImageList(LargeLight, true, false, LargeCount);
    FillImageList(LargeDark, true, true, LargeCount);
    FormIcon->Add(LoadPicture(QString::fromLatin1(FormIconName), 32, false));
    // Light until the first LoadSkin, so that controls never show holes.
    Small->Assign(SmallLight);
    Large->Assign(LargeLight);
    CreateStyles();
    DataModuleCreate();
}

TStyleModuleForm::~TStyleModuleForm()
{
    DataModuleDestroy();
    if (StyleModuleForm == this)
        StyleModuleForm = nullptr;
}

void TStyleModuleForm::LoadLanguage(const QString &iLanguage)
{
    Localizer->SetLanguageIndex(iLanguage == QLatin1String("German") ? 0 : -1);
}

void TStyleModuleForm::LoadSkin(const QString &iSkin)
{
    const bool dark = iSkin == QLatin1String("Black");
    Small->BeginUpdate();
    Small->Assign(dark ? SmallDark : SmallLight);
    Small->EndUpdate();
    Large->BeginUpdate();
    Large->Assign(dark ? LargeDark : LargeLight);
    Large->EndUpdate();
    // Qt's own pictures (standard dialogs, item views) follow the same variant.
    QIcon::setThemeName(dark ? DarkTheme : LightTheme);

    SkinController->BeginUpdate();
    if (!iSkin.isEmpty()) {
        SkinController->SetSkinName(SkinWordToSkinName(iSkin));
        SkinController->SetNativeStyle(false);
    } else {
        SkinController->SetSkinName(QString());
        SkinController->SetNativeStyle(true);
    }
    SkinController->EndUpdate();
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

void TStyleModuleForm::SkinControllerSkinControl(QObject *, QWidget *iControl, bool &iUseSkin)
{
    auto *label = qobject_cast<QLabel *>(iControl);
    if (!label)
        return;
    const QFont font = label->font();
    const bool underlineAlone
        = font.underline() && !font.bold() && !font.italic() && !font.strikeOut();
    if (label->palette().color(QPalette::WindowText) == ColorNumberToColor(16711680)
        && underlineAlone)
        iUseSkin = false;
}

const TContentStyle *TStyleModuleForm::AddStyle(TContentStyle iStyle)
{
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
    StyleBtnFace
        = AddStyle(TContentStyle { QStringLiteral("StyleBtnFace"), {}, {}, {}, QPalette::Button });
    StyleGrayWhite = AddStyle(TContentStyle { QStringLiteral("StyleGrayWhite"),
                                              {},
                                              ColorNumberToColor(16777215),
                                              ColorNumberToColor(8421504),
                                              QPalette::NoRole });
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
    for (int i = 0; i < 32; ++i)
        back(QStringLiteral("StyleOffice%1").arg(i + 1), Office[i]);
    StyleOfficeGreen = back(QStringLiteral("StyleOfficeGreen"), 5287936);
    StyleOfficeYellow = back(QStringLiteral("StyleOfficeYellow"), 49663);
    StyleOfficeRed = back(QStringLiteral("StyleOfficeRed"), 192);

    // The platform's standard named colours.
    static const struct
    {
        const char *Name;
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
    if (iNumber < 1 || iNumber > 32)
        return nullptr;
    return FindStyle(QStringLiteral("StyleOffice%1").arg(iNumber));
}

const TContentStyle *TStyleModuleForm::FindStyle(const QString &iName) const
{
    for (const auto &style : FStyles)
        if (style->Name == iName)
            return style.get();
    return nullptr;
}

// ---- Skin routines

QString SkinWordToSkinName(const QString &iWord)
{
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
    if (!StyleModuleForm || !StyleModuleForm->SkinController->TouchMode())
        return;
    ForEachComponent(iForm, iExcept, [](QObject *iComponent) {
        if (auto *tree = qobject_cast<QTreeView *>(iComponent)) {
            tree->setUniformRowHeights(true);
        } else if (auto *table = qobject_cast<QTableView *>(iComponent)) {
            table->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
        }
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
    static const TMainColor Order[]
        = { mcDefault, mcRed, mcOrange, mcYellow, mcGreen, mcTeal, mcBlue, mcPurple, mcMagenta };
    iCombo->setIconSize(QSize(16, 16));
    iCombo->clear();
    for (TMainColor color : Order) {
        const QString word = MainColorToText(color);
        iCombo->addItem(SmallImage(MainColorToImageIndex(color)), TranslateText(word), word);
    }
}

// ---- Image routine

void AssignImages(QWidget *iForm)
{
    ForEachComponent(iForm, {}, [](QObject *iComponent) {
        const QVariant index = iComponent->property(ImageIndexProperty);
        if (auto *bar = qobject_cast<QToolBar *>(iComponent)) {
            bar->setIconSize(QSize(16, 16));
        } else if (index.isValid()) {
            auto *tool = qobject_cast<QToolButton *>(iComponent);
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
    iComponent->setProperty(ImageIndexProperty, iIndex);
    if (auto *button = qobject_cast<QAbstractButton *>(iComponent))
        button->setIcon(SmallImage(iIndex));
    else if (auto *action = qobject_cast<QAction *>(iComponent))
        action->setIcon(SmallImage(iIndex));
}

QIcon SmallImage(int iIndex)
{
    return ImageListIcon(StyleModuleForm ? StyleModuleForm->Small : nullptr, iIndex);
}

QIcon LargeImage(int iIndex)
{
    return ImageListIcon(StyleModuleForm ? StyleModuleForm->Large : nullptr, iIndex);
}

void AddAssignImagesHandler(TFormComponentHandler iHandler)
{
    if (iHandler)
        AssignImagesHandlers().append(std::move(iHandler));
}

void AddTouchModeHandler(TFormComponentHandler iHandler)
{
    if (iHandler)
        TouchModeHandlers().append(std::move(iHandler));
}
