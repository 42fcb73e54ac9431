#pragma once

#include <QIcon>
#include <QList>
#include <QObject>

// A list of pictures by position, all of one size. Positions without a picture hold a null
// icon, so that the numbering of the list never shifts.
class TImageList : public QObject
{
    Q_OBJECT

public:
    TImageList(int iImageSize, QObject *iParent);

    int ImageSize() const { return FImageSize; }
    int Count() const { return int(FIcons.size()); }
    // The picture at iIndex; a null icon outside the list.
    QIcon Icon(int iIndex) const;

    void Clear();
    void Add(const QIcon &iIcon);
    void Resize(int iCount);
    void Replace(int iIndex, const QIcon &iIcon);
    // Makes this list a copy of iSource (its pictures are shared, not redrawn).
    void Assign(const TImageList *iSource);

    // Changes between BeginUpdate and EndUpdate signal Changed once, at the end.
    void BeginUpdate();
    void EndUpdate();

signals:
    void Changed();

private:
    void Change();

    int FImageSize;
    QList<QIcon> FIcons;
    int FUpdateCount = 0;
    bool FChanged = false;
};

// An icon that always shows what iList holds at iIndex, so that a control holding it follows the
// list when it is refilled (as a control holding the shared list itself would).
QIcon ImageListIcon(const TImageList *iList, int iIndex);

// One position of an image list and the picture it shows: a name of the built-in icon theme, or
// the path of one of our own pictures in the resources (starting with ":").
struct TImageName
{
    bool Large;
    int Index;
    const char *Name;
};

// Makes iList iCount positions long, holding at each position of iNames for its kind (large or
// small) that picture in the light or the dark variant, drawn for the list's size.
void FillImageList(
    TImageList *iList, const QList<TImageName> &iNames, bool iLarge, bool iDark, int iCount);
