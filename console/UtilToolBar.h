#pragma once

#include <QWidget>

class QAction;
class QToolButton;
class TWrapLayout;

// A tool bar for narrow places (the side panels, the result tabs): its buttons wrap onto the
// next row instead of hiding behind an overflow arrow, so every button stays visible at any
// width the panel allows.
class TWrapToolBar : public QWidget
{
    Q_OBJECT

public:
    explicit TWrapToolBar(const QString &iTitle, QWidget *iParent = nullptr);

    void SetToolButtonStyle(Qt::ToolButtonStyle iStyle) { FStyle = iStyle; }
    // A button for the action (auto-raised, in the bar's button style).
    QAction *AddAction(const QString &iText);
    QToolButton *AddAction(QAction *iAction);
    void AddSeparator();
    void AddWidget(QWidget *iWidget);
    // The button of an action of this bar, or null.
    QToolButton *WidgetForAction(QAction *iAction) const;

private:
    TWrapLayout *FLayout; // Owned by the widget.
    Qt::ToolButtonStyle FStyle = Qt::ToolButtonTextOnly;
};
