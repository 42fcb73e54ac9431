#pragma once

// The description of an add-in's ribbon tab, filled by the add-in and read by the host: a tab
// of controls, each with its kind, Id, caption, size, glyph, state, tag, contained controls and
// items, and a click handler. Header-only: the add-in and the host each compile it. The host
// reads it when it is handed over and again at every invalidation; it never changes it except
// for a check box's Pressed on a click.

#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

enum class TRibbonKind {
    Group,
    Box,
    ButtonGroup,
    Button,
    CheckBox,
    Label,
    Menu,
    // A button part with a menu: its Children are the menu's content, or one Menu that holds it.
    SplitButton,
    Separator,
    ComboBox,
    DropDown,
    Gallery,
    EditBox,
    DialogBoxLauncher,
    Item
};

enum class TRibbonSize { Regular, Large };

struct TRibbonControl;
using TRibbonControlPtr = std::shared_ptr<TRibbonControl>;

struct TRibbonControl
{
    TRibbonKind Kind = TRibbonKind::Button;
    QString Id;
    QString Caption;
    TRibbonSize Size = TRibbonSize::Regular;
    // Null: no picture.
    QImage Glyph;
    bool Visible = true;
    bool Enabled = true;
    // A check box's state.
    bool Pressed = false;
    int Tag = 0;
    // The add-in's own bookkeeping, never read by the host: the position of the control's
    // picture in the add-in's image lists (-1: none) and the name of the handler its click runs.
    int ImageIndex = -1;
    QString OnAction;
    // Contained controls (groups, boxes, button groups, menus, split buttons, galleries).
    std::vector<TRibbonControlPtr> Children;
    // The items of a combo box, drop-down or gallery.
    std::vector<TRibbonControlPtr> Items;
    // Called with the control on a click; a check box's Pressed is toggled before.
    std::function<void(TRibbonControl &)> OnClick;

    static TRibbonControlPtr Make(TRibbonKind iKind,
                                  const QString &iId,
                                  const QString &iCaption = QString(),
                                  TRibbonSize iSize = TRibbonSize::Regular)
    {
        auto control = std::make_shared<TRibbonControl>();
        control->Kind = iKind;
        control->Id = iId;
        control->Caption = iCaption;
        control->Size = iSize;
        return control;
    }
    TRibbonControl &Add(TRibbonControlPtr iControl)
    {
        Children.push_back(std::move(iControl));
        return *Children.back();
    }
};

struct TRibbonTab
{
    QString Id;
    QString Caption;
    // Groups, in ribbon order.
    std::vector<TRibbonControlPtr> Controls;

    TRibbonControl &Add(TRibbonControlPtr iControl)
    {
        Controls.push_back(std::move(iControl));
        return *Controls.back();
    }
};
