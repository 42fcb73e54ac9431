/*
 * Switches the whole application between its own look and a skin, which is Qt's Fusion style with
 * a palette chosen by name. The constructor remembers the style and palette it finds, so the
 * controller has to be created before anything else restyles the application. Setters only store
 * values; the look changes when the outermost update ends. The destructor uses the same route to
 * put the remembered look back.
 */
#include "platform/style/SkinController.h"

#include <QApplication>
#include <QHash>
#include <QStyle>
#include <QStyleFactory>

#include <memory>

TSkinController::TSkinController(QObject *iParent)
    : QObject(iParent)
{
    setObjectName(QStringLiteral("SkinController"));
    // Without a QApplication there is no look to remember, and the stored style name stays empty.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance())) {
        FOriginalStyle = app->style()->name();
        FOriginalPalette = QApplication::palette();
    }
}

TSkinController::~TSkinController()
{
    // The application gets its own look back when the add-in ends.
    if (FApplied && !FNativeStyle) {
        // Apply chooses by this flag, so it has to be set before the call.
        FNativeStyle = true;
        Apply();
    }
}

// Has no visible effect until an update ends: wrap the setters in BeginUpdate and EndUpdate.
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
    // Nested updates apply once, at the outermost end, even if no value changed. An end without a
    // begin is ignored and keeps the count from going negative.
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        Apply();
}

void TSkinController::Apply()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    FApplied = true;
    const QString style = FNativeStyle ? FOriginalStyle : QStringLiteral("Fusion");
    // Setting a style makes Qt polish every widget again, so it is skipped when the style is
    // already in use. Names are compared without regard to case. An empty name means that no
    // original style was remembered, and the current one stays.
    if (!style.isEmpty() && QApplication::style()->name().compare(style, Qt::CaseInsensitive) != 0)
        QApplication::setStyle(style);
    // Comes after the style, because changing the style can reset the application's palette.
    QApplication::setPalette(FNativeStyle ? FOriginalPalette : SkinPalette(FSkinName));
}

QPalette TSkinController::SkinPalette(const QString &iSkinName)
{
    // The rows below are filled by position: in the first one the fifth colour, #262626, is Text
    // and the ninth, #a6a6a6, is Disabled. A new field has to go into every row at the same place.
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
    // Names must match exactly, including case; any other name gets Fusion's standard palette. The
    // created style belongs to the caller, so the pointer deletes it after the palette has been
    // copied out.
    if (found == Skins.cend()) {
        std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        return fusion ? fusion->standardPalette() : QApplication::palette();
    }
    const TColors &c = found.value();
    QPalette palette;
    // Setting a role without naming a group sets it for the active, inactive and disabled groups
    // alike.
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
    // Must follow the calls above, which would otherwise overwrite these disabled colours with the
    // normal ones. In the last row, text is #f0f0f0 when enabled and #7f7f7f when disabled.
    for (QPalette::ColorRole role : { QPalette::WindowText, QPalette::ButtonText, QPalette::Text })
        palette.setColor(QPalette::Disabled, role, QColor(QLatin1String(c.Disabled)));
    return palette;
}
