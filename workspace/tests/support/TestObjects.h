#pragma once

// Test-only workspace classes: TProbeObject has one stored property of every kind (with a
// collection of TProbeItem and a TProbeLayout sub-object) and logs its pre-destroy step, its
// destructor and the notices it receives.

#include "workspace/Workspace.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// One line per event: "destroy <name>", "delete <name>", "notice <name> <kind> <sender>",
// "set <name>=<count>" (Count set while loading), "loaded <name>".
QStringList &ProbeLog();

class TProbeItem : public TPersistent
{
    Q_GADGET

public:
    explicit TProbeItem(const TPersistent *iOwner)
        : FOwner(iOwner)
    {
    }
    ~TProbeItem() override = default;
    const QMetaObject *MetaObject() const override { return &staticMetaObject; }
    static const TPropertyTable *PropertyTable();

    QString Caption() const { return FCaption; }
    void SetCaption(const QString &iCaption) { FCaption = iCaption; }
    int Width() const { return FWidth; }
    void SetWidth(int iWidth) { FWidth = iWidth; }

private:
    const TPersistent *FOwner; // Not owned.
    QString FCaption;
    int FWidth = 100; // declared default 100
};

class TProbeCollection : public TPersistent
{
    Q_GADGET

public:
    ~TProbeCollection() override = default;
    const QMetaObject *MetaObject() const override { return &staticMetaObject; }
    static const TCollectionAccess *Access();

    int Count() const { return int(FItems.size()); }
    TProbeItem *Item(int iIndex) const { return FItems.at(size_t(iIndex)).get(); }
    TProbeItem *Add()
    {
        FItems.push_back(std::make_unique<TProbeItem>(this));
        return FItems.back().get();
    }
    void Clear() { FItems.clear(); }

private:
    std::vector<std::unique_ptr<TProbeItem>> FItems; // Owned.
};

class TProbeLayout : public TPersistent, public IPublished
{
    Q_GADGET

public:
    ~TProbeLayout() override = default;
    const QMetaObject *MetaObject() const override { return &staticMetaObject; }
    const TPropertyTable *Properties() const override { return PropertyTable(); }
    static const TPropertyTable *PropertyTable();

    int Level() const { return FLevel; }
    void SetLevel(int iLevel) { FLevel = qBound(0, iLevel, 10); }
    TColor FillColor() const { return FFillColor; }
    void SetFillColor(TColor iColor) { FFillColor = iColor; }

private:
    int FLevel = 0; // declared default 0
    // Starts white while its declared default is 12874308: a text written with the declared
    // defaults must read back unchanged all the same.
    TColor FFillColor = 16777215;
};

class TProbeObject : public TWorkspaceControl
{
    Q_GADGET
    Q_CLASSINFO("DesignName", "ProbeObject")
    Q_CLASSINFO("DesignCaption", "Probe Object")

public:
    explicit TProbeObject(TComponent *iOwner);
    const QMetaObject *MetaObject() const override { return &staticMetaObject; }
    const TPropertyTable *Properties() const override { return PropertyTable(); }
    static const TPropertyTable *PropertyTable();
    // Registers the class for reading (once).
    static void Register();

    void ReceiveNotice(TNoticeKind iKind,
                       TComponent *iSender,
                       const QString &iParameter1,
                       const QString &iParameter2,
                       const QString &iNoticeInfo) override;

    int Count() const { return FCount; }
    void SetCount(int iCount)
    {
        if (IsLoading())
            ProbeLog().append(QStringLiteral("set %1=%2").arg(Name()).arg(iCount));
        FCount = iCount;
    }
    bool Active() const { return FActive; }
    void SetActive(bool iActive) { FActive = iActive; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool iVisible) { FVisible = iVisible; }
    TSumPosition Position() const { return FPosition; }
    void SetPosition(TSumPosition iPosition) { FPosition = iPosition; }
    quint32 Styles() const { return FStyles; }
    void SetStyles(quint32 iStyles) { FStyles = iStyles; }
    TColor Shade() const { return FShade; }
    void SetShade(TColor iShade) { FShade = iShade; }
    TColor Frame() const { return FFrame; }
    void SetFrame(TColor iFrame) { FFrame = iFrame; }
    double Ratio() const { return FRatio; }
    void SetRatio(double iRatio) { FRatio = iRatio; }
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &iCaption) { FCaption = iCaption; }
    QStringList Lines() const { return FLines; }
    void SetLines(const QStringList &iLines) { FLines = iLines; }
    TProbeCollection *Items() const { return FItems.get(); }
    TProbeLayout *Layout() const { return FLayout.get(); }
    // An object-valued property that is empty until made (not stored).
    TProbeLayout *Spare() const { return FSpare.get(); }
    void MakeSpare() { FSpare = std::make_unique<TProbeLayout>(); }
    int Total() const { return FCount * 2; } // read-only
    QString Note() const { return FNote; } // not stored
    void SetNote(const QString &iNote) { FNote = iNote; }

    // Set while loading ends; the setters and the loading rules of real classes key on it.
    int LoadedCalls = 0;
    void Loaded() override;

protected:
    ~TProbeObject() override;
    void BeforeDestruction() override;

private:
    int FCount = 0; // default 0
    bool FActive = false; // default False
    bool FVisible = true; // default True
    TSumPosition FPosition = spTop; // default spTop
    quint32 FStyles = 0; // default []
    TColor FShade = 0; // no default: always written
    TColor FFrame = 0xFFFFFF; // default clWhite
    double FRatio = 0; // default 0
    QString FCaption;
    QStringList FLines;
    std::unique_ptr<TProbeCollection> FItems; // Owned.
    std::unique_ptr<TProbeLayout> FLayout; // Owned.
    std::unique_ptr<TProbeLayout> FSpare; // Owned; null at first.
    QString FNote;
};

// A receiver for NoticeReceivers that records every notice as "<kind> <sender> <info>"; the
// delete notice of a filter adds what a receiver reads of the dying filter, its entries and its
// text: " entries=<ItemsText> text=<Text>".
class TNoticeProbe : public TWorkspaceControl
{
    Q_GADGET

public:
    TNoticeProbe()
        : TWorkspaceControl(nullptr)
    {
    }
    void ReceiveNotice(TNoticeKind iKind,
                       TComponent *iSender,
                       const QString &iParameter1,
                       const QString &iParameter2,
                       const QString &iNoticeInfo) override;

    QStringList Notices;

protected:
    ~TNoticeProbe() override = default;
};

// Notice receivers put into NoticeReceivers for a test, removed when the guard goes.
class TReceiverGuard
{
public:
    explicit TReceiverGuard(const TWorkspaceControlArray &iReceivers)
        : FSaved(NoticeReceivers)
    {
        NoticeReceivers = iReceivers;
    }
    ~TReceiverGuard() { NoticeReceivers = FSaved; }

private:
    TWorkspaceControlArray FSaved;
};
