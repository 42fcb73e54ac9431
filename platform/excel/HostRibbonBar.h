#pragma once

// The ribbon of a host window: a tab of the host's own commands and, beside it, the add-in's
// tab drawn from its description. Controls carry their Id as object name (menu entries on
// their actions), so that a test finds and clicks them as a user would.

#include "platform/excel/HostRibbon.h"

#include <QTabWidget>

#include <memory>

class QMainWindow;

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
    QWidget *AddinPage() const { return FPage; }

private:
    QMainWindow *FWindow;
    std::shared_ptr<TRibbonTab> FTab;
    QWidget *FPage = nullptr;
};
