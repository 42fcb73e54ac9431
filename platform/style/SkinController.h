#pragma once

#include <QObject>
#include <QPalette>
#include <QString>

enum TScrollbarMode { sbmClassic, sbmTouch };

// Stands in for the platform's skin controller: the skin name selects Qt's Fusion style with
// one of our palettes; with the native style on, the application's own style and palette
// come back. Changes apply at the end of an update.
class TSkinController : public QObject
{
    Q_OBJECT

public:
    explicit TSkinController(QObject *iParent);
    ~TSkinController() override;

    QString SkinName() const { return FSkinName; }
    bool NativeStyle() const { return FNativeStyle; }
    bool TouchMode() const { return FTouchMode; }
    TScrollbarMode ScrollbarMode() const { return FScrollbarMode; }
    void SetSkinName(const QString &iSkinName);
    void SetNativeStyle(bool iNativeStyle);
    void SetTouchMode(bool iTouchMode);
    void SetScrollbarMode(TScrollbarMode iMode);

    void BeginUpdate();
    void EndUpdate();

    // The palette of a platform skin name; Fusion's own for the empty name.
    static QPalette SkinPalette(const QString &iSkinName);

private:
    void Apply();

    QString FSkinName;
    bool FNativeStyle = true;
    bool FTouchMode = false;
    TScrollbarMode FScrollbarMode = sbmClassic;
    int FUpdateCount = 0;
    QString FOriginalStyle;
    QPalette FOriginalPalette;
    bool FApplied = false;
};
