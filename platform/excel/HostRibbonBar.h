#pragma once

// The ribbon of a host window: a tab of the host's own commands and, beside it, the add-in's
// tab drawn from its description. Controls carry their Id as object name (menu entries on
// their actions), so that a test finds and clicks them as a user would.

#include "platform/excel/HostRibbon.h"

#include <QFrame>
#include <QTabWidget>

#include <array>
#include <memory>
#include <vector>

class QHBoxLayout;
class QLabel;
class QMainWindow;
class QToolButton;

// A group of the add-in's tab, at one of four sizes as room runs out: 0 as described; 1 its
// large controls small, with their captions; 2 its buttons show their picture alone, the
// caption as tool tip; 3 collapsed into one button with the group's caption, whose menu holds
// the group's controls. Its object name is the group's Id.
class THostRibbonGroup final : public QFrame
{
public:
    static constexpr int Collapsed = 3;

    THostRibbonGroup(QMainWindow *iWindow, const TRibbonControlPtr &iGroup);

    int Level() const { return FLevel; }
    void SetLevel(int iLevel);
    // The width the group asks for at each level, measured with the font in use.
    int WidthAt(int iLevel) const { return FWidths[size_t(iLevel)]; }
    void Measure();
    const TRibbonControl &Control() const { return *FGroup; }

private:
    struct TEntry
    {
        QWidget *Widget;
        TRibbonControlPtr Control;
    };
    void AddEntries(const std::vector<TRibbonControlPtr> &iControls);
    void Arrange();
    void FillCollapsedMenu();

    QMainWindow *FWindow;
    TRibbonControlPtr FGroup;
    std::vector<TEntry> FEntries;
    QWidget *FContent = nullptr;
    QToolButton *FCollapsedButton = nullptr;
    int FLevel = 0;
    std::array<int, Collapsed + 1> FWidths {};
};

// The page of the add-in's tab: its groups shrink, right to left and one level at a time for
// all of them, until the page fits its width; it never asks for more than the smallest.
class THostRibbonPage final : public QWidget
{
public:
    THostRibbonPage(QMainWindow *iWindow, const TRibbonTab &iTab);

    const std::vector<THostRibbonGroup *> &Groups() const { return FGroups; }
    // The levels that fit iWidth, applied.
    void Fit(int iWidth);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *iEvent) override;
    void showEvent(QShowEvent *iEvent) override;
    void changeEvent(QEvent *iEvent) override;

private:
    void Remeasure();

    QHBoxLayout *FRow;
    std::vector<THostRibbonGroup *> FGroups;
    int FHeight = 0;
};

class THostRibbonBar final : public QTabWidget
{
public:
    // Placed at the top of the window, its first tab the window's menu commands.
    explicit THostRibbonBar(QMainWindow *iWindow);

    // Null removes the add-in's tab.
    void SetTab(std::shared_ptr<TRibbonTab> iTab);
    // Reads the description again: captions, glyphs, visibility, enabling and pressed states.
    void Invalidate();
    // The page of the add-in's tab, or null.
    THostRibbonPage *AddinPage() const { return FPage; }

private:
    QMainWindow *FWindow;
    std::shared_ptr<TRibbonTab> FTab;
    THostRibbonPage *FPage = nullptr;
};
