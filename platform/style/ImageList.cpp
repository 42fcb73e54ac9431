/*
 * Keeps pictures by position and lets controls hold icons that follow the list instead of a copy
 * of one picture. Every change to a list passes through one private step that signals at once, or
 * only notes the change while an update is open. The icons handed out look the picture up again on
 * each request, so refilling a list needs no new icons, only a repaint by whoever listens to the
 * signal.
 */
#include "platform/style/ImageList.h"

#include "platform/style/ThemeIcon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPointer>

namespace {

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
    // The copy refers to the same list and position, so copied icons follow the list too.
    QIconEngine *clone() const override { return new TImageListIconEngine(FList, FIndex); }
    QString key() const override { return QStringLiteral("TImageListIconEngine"); }
    bool isNull() override { return Current().isNull(); }

private:
    // The guarded pointer turns null when the list is destroyed, and icons that outlive it then
    // become null icons.
    QIcon Current() const { return FList ? FList->Icon(FIndex) : QIcon(); }

    QPointer<const TImageList> FList;
    int FIndex;
};

} // namespace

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
    // A negative count empties the list. Growing adds null icons at the end and shrinking drops
    // the last ones.
    FIcons.resize(qMax(0, iCount));
    Change();
}

// A position outside the list is ignored without a signal; the list does not grow to fit it.
void TImageList::Replace(int iIndex, const QIcon &iIcon)
{
    if (iIndex < 0 || iIndex >= FIcons.size())
        return;
    FIcons[iIndex] = iIcon;
    Change();
}

void TImageList::Assign(const TImageList *iSource)
{
    // A null source empties the list. The image size is not taken over.
    FIcons = iSource ? iSource->FIcons : QList<QIcon>();
    Change();
}

void TImageList::BeginUpdate()
{
    ++FUpdateCount;
}

void TImageList::EndUpdate()
{
    // Only the outermost end signals, and only if something changed; an end without a begin is
    // ignored. The flag is lowered before the signal, so that a slot opening its own update on
    // this list starts afresh.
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

void FillImageList(
    TImageList *iList, const QList<TImageName> &iNames, bool iLarge, bool iDark, int iCount)
{
    // The update keeps listeners from seeing the list while it is empty or half filled. Clearing
    // before resizing makes every position null, so none keeps a picture from an earlier fill.
    iList->BeginUpdate();
    iList->Clear();
    iList->Resize(iCount);
    for (const TImageName &entry : iNames)
        if (entry.Large == iLarge)
            iList->Replace(entry.Index,
                           LoadPicture(QString::fromLatin1(entry.Name), iList->ImageSize(), iDark));
    iList->EndUpdate();
}
