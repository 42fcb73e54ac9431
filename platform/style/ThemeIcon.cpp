/*
 * Turns SVG pictures from the resources into icons that are drawn at whatever size is asked for. A
 * name is resolved to a resource and read, theme pictures are recoloured for the light or dark
 * look, and the bytes go into an icon engine. The engine parses them at the first drawing and
 * keeps the finished pixmaps. Missing or empty pictures end as null icons, not as errors.
 */
#include "platform/style/ThemeIcon.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>

#include <memory>

namespace {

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
        // Drawing at the target's pixel ratio keeps the picture sharp on high-density screens.
        const qreal scale = iPainter->device() ? iPainter->device()->devicePixelRatioF() : 1.0;
        iPainter->drawPixmap(iRect, scaledPixmap(iRect.size(), iMode, iState, scale));
    }

    QPixmap pixmap(const QSize &iSize, QIcon::Mode iMode, QIcon::State iState) override
    {
        return scaledPixmap(iSize, iMode, iState, 1.0);
    }

    QPixmap scaledPixmap(const QSize &iSize, QIcon::Mode iMode, QIcon::State, qreal iScale) override
    {
        // The size is multiplied by the scale to get real pixels: 16x16 at scale 2 is rendered as
        // 32x32. An empty result cannot be painted on and gives a null pixmap.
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
        // Bytes that are not valid SVG leave the picture fully transparent; the icon still does
        // not count as null.
        if (FRenderer->isValid()) {
            QPainter painter(&image);
            FRenderer->render(&painter, QRectF(QPointF(0, 0), QSizeF(device)));
        }
        QPixmap pixmap = QPixmap::fromImage(image);
        // Disabled and selected looks are derived by the application's style from the normal
        // picture. Active is drawn like normal.
        if (iMode != QIcon::Normal && iMode != QIcon::Active) {
            QStyleOption option;
            option.palette = QApplication::palette();
            pixmap = QApplication::style()->generatedIconPixmap(iMode, pixmap, &option);
        }
        // With the ratio set, the 32 pixels rendered for scale 2 take up 16 in layout.
        pixmap.setDevicePixelRatio(iScale);
        FCache.insert(key, pixmap);
        return pixmap;
    }

    QSize actualSize(const QSize &iSize, QIcon::Mode, QIcon::State) override { return iSize; }
    // Only the SVG bytes are passed on; the copy builds its own renderer and pixmaps when first
    // drawn.
    QIconEngine *clone() const override { return new TSvgIconEngine(FSvg); }
    QString key() const override { return QStringLiteral("TSvgIconEngine"); }
    bool isNull() override { return FSvg.isEmpty(); }

private:
    QByteArray FSvg;
    std::unique_ptr<QSvgRenderer> FRenderer;
    QHash<QString, QPixmap> FCache;
};

} // namespace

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
    // Both the lower-case and the all-capitals spelling are replaced, so #3daee9 and #3DAEE9 each
    // become #71afe5 in the dark look. No replacement colour is itself in the From column, so a
    // later row never changes the result of an earlier one.
    for (const TSwap &swap : Swaps) {
        const QByteArray from(swap.From);
        const QByteArray to(iDark ? swap.Dark : swap.Light);
        iSvg.replace(from, to);
        iSvg.replace(from.toUpper(), to);
    }
    return iSvg;
}

QIcon SvgIcon(QByteArray iSvg)
{
    if (iSvg.isEmpty())
        return QIcon();
    // The icon takes ownership of the engine.
    return QIcon(new TSvgIconEngine(std::move(iSvg)));
}

QString ThemeImagePath(const QString &iName, int iSize, bool iDark)
{
    return QStringLiteral(":/theme/%1/%2/%3.svg")
        .arg(QLatin1String(iDark ? DarkIconTheme : LightIconTheme))
        .arg(iSize)
        .arg(iName);
}

QIcon LoadPicture(const QString &iName, int iSize, bool iDark)
{
    // A leading colon marks a complete resource path: it is opened as it stands and keeps its
    // colours, so iSize and iDark have no effect on it. Other names are looked up in the theme
    // folder for that size and look.
    const bool own = iName.startsWith(u':');
    QFile file(own ? iName : ThemeImagePath(iName, iSize, iDark));
    if (!file.open(QIODevice::ReadOnly))
        return QIcon();
    QByteArray svg = file.readAll();
    if (!own)
        svg = RecolourSvg(std::move(svg), iDark);
    return SvgIcon(std::move(svg));
}
