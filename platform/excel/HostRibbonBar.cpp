#include "platform/excel/HostRibbonBar.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int LargeGlyph = 32;
constexpr int SmallGlyph = 16;
// Regular controls stack in columns of this many, as on a ribbon.
constexpr int ColumnHeight = 3;

QIcon GlyphIcon(const TRibbonControl &iControl)
{
    return iControl.Glyph.isNull() ? QIcon() : QIcon(QPixmap::fromImage(iControl.Glyph));
}

// Runs a control's click: a check box's state flips first. The control is held while its
// handler runs, which may invalidate the tab.
void Click(QMainWindow *iWindow, const TRibbonControlPtr &iControl)
{
    const TRibbonControlPtr control = iControl;
    if (control->Kind == TRibbonKind::CheckBox)
        control->Pressed = !control->Pressed;
    if (!control->OnClick)
        return;
    try {
        control->OnClick(*control);
    } catch (const std::exception &iError) {
        iWindow->statusBar()->showMessage(QString::fromUtf8(iError.what()));
    }
}

// Builds the widgets of one tab page; large controls take a column of their own, regular ones
// share columns.
class TPageBuilder
{
public:
    explicit TPageBuilder(QMainWindow *iWindow)
        : FWindow(iWindow)
    {
    }

    void Control(const TRibbonControlPtr &iControl, QHBoxLayout *iRow)
    {
        const TRibbonControl &control = *iControl;
        switch (control.Kind) {
        case TRibbonKind::Group:
            Group(iControl, iRow);
            return;
        case TRibbonKind::Box:
        case TRibbonKind::ButtonGroup:
            // No frame of their own here: their controls join the group.
            for (const TRibbonControlPtr &child : control.Children)
                Control(child, iRow);
            return;
        case TRibbonKind::Button:
        case TRibbonKind::Menu:
        case TRibbonKind::SplitButton:
            Place(Button(iControl), control, iRow);
            return;
        case TRibbonKind::Label: {
            auto *label = new QLabel(control.Caption);
            Common(label, control);
            Place(label, control, iRow);
            return;
        }
        case TRibbonKind::CheckBox: {
            auto *box = new QCheckBox(control.Caption);
            Common(box, control);
            box->setChecked(control.Pressed);
            QObject::connect(box, &QCheckBox::clicked, box, [window = FWindow, iControl, box] {
                Click(window, iControl);
                box->setChecked(iControl->Pressed);
            });
            Place(box, control, iRow);
            return;
        }
        case TRibbonKind::Separator: {
            auto *line = new QFrame;
            line->setFrameShape(QFrame::VLine);
            line->setFrameShadow(QFrame::Sunken);
            Common(line, control);
            Place(line, control, iRow);
            return;
        }
        default:
            // Combo boxes, drop-downs, galleries, edit boxes and launchers are not drawn.
            return;
        }
    }

    void Finish() { FColumn = nullptr; }

private:
    static void Common(QWidget *iWidget, const TRibbonControl &iControl)
    {
        iWidget->setObjectName(iControl.Id);
        iWidget->setEnabled(iControl.Enabled);
        // Not yet in the page: hide() only marks it, where show() would open a window.
        if (!iControl.Visible)
            iWidget->hide();
    }

    void Place(QWidget *iWidget, const TRibbonControl &iControl, QHBoxLayout *iRow)
    {
        if (iControl.Size == TRibbonSize::Large || iControl.Kind == TRibbonKind::Separator) {
            FColumn = nullptr;
            iRow->addWidget(iWidget);
            return;
        }
        if (!FColumn || FInColumn == ColumnHeight) {
            FColumn = new QVBoxLayout;
            FColumn->setSpacing(0);
            FInColumn = 0;
            iRow->addLayout(FColumn);
        }
        FColumn->addWidget(iWidget);
        if (iControl.Visible)
            ++FInColumn;
    }

    void Group(const TRibbonControlPtr &iGroup, QHBoxLayout *iRow)
    {
        auto *frame = new QFrame;
        frame->setFrameShape(QFrame::StyledPanel);
        Common(frame, *iGroup);
        frame->setEnabled(true);
        auto *layout = new QVBoxLayout(frame);
        layout->setContentsMargins(4, 2, 4, 2);
        layout->setSpacing(2);
        auto *row = new QHBoxLayout;
        row->setSpacing(2);
        layout->addLayout(row, 1);
        FColumn = nullptr;
        for (const TRibbonControlPtr &child : iGroup->Children)
            Control(child, row);
        FColumn = nullptr;
        auto *caption = new QLabel(iGroup->Caption, frame);
        caption->setAlignment(Qt::AlignHCenter);
        caption->setEnabled(false);
        layout->addWidget(caption);
        iRow->addWidget(frame);
    }

    QToolButton *Button(const TRibbonControlPtr &iControl)
    {
        const TRibbonControl &control = *iControl;
        auto *button = new QToolButton;
        Common(button, control);
        button->setAutoRaise(true);
        button->setText(control.Caption);
        button->setIcon(GlyphIcon(control));
        const bool large = control.Size == TRibbonSize::Large;
        button->setIconSize(
            QSize(large ? LargeGlyph : SmallGlyph, large ? LargeGlyph : SmallGlyph));
        button->setToolButtonStyle(large ? Qt::ToolButtonTextUnderIcon
                                         : Qt::ToolButtonTextBesideIcon);
        if (large)
            button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        if (control.Kind == TRibbonKind::Button) {
            QObject::connect(button, &QToolButton::clicked, button, [window = FWindow, iControl] {
                Click(window, iControl);
            });
            return button;
        }
        auto *menu = new QMenu(button);
        if (control.Kind == TRibbonKind::Menu) {
            menu->setObjectName(control.Id + QStringLiteral("Menu"));
            Menu(menu, control.Children);
            button->setPopupMode(QToolButton::InstantPopup);
        } else {
            SplitMenu(menu, control);
            button->setPopupMode(QToolButton::MenuButtonPopup);
            QObject::connect(button, &QToolButton::clicked, button, [window = FWindow, iControl] {
                Click(window, iControl);
            });
        }
        button->setMenu(menu);
        return button;
    }

    // A split button's menu: its content, or the content of the one menu it holds.
    void SplitMenu(QMenu *iMenu, const TRibbonControl &iSplit)
    {
        if (iSplit.Children.size() == 1 && iSplit.Children.front()->Kind == TRibbonKind::Menu) {
            iMenu->setObjectName(iSplit.Children.front()->Id);
            Menu(iMenu, iSplit.Children.front()->Children);
        } else {
            iMenu->setObjectName(iSplit.Id + QStringLiteral("Menu"));
            Menu(iMenu, iSplit.Children);
        }
    }

    void Menu(QMenu *iMenu, const std::vector<TRibbonControlPtr> &iContent)
    {
        for (const TRibbonControlPtr &child : iContent) {
            const TRibbonControl &control = *child;
            QAction *action = nullptr;
            switch (control.Kind) {
            case TRibbonKind::Button:
            case TRibbonKind::CheckBox:
                action = iMenu->addAction(GlyphIcon(control), control.Caption);
                if (control.Kind == TRibbonKind::CheckBox) {
                    action->setCheckable(true);
                    action->setChecked(control.Pressed);
                }
                QObject::connect(
                    action, &QAction::triggered, action, [window = FWindow, child, action] {
                        Click(window, child);
                        if (action->isCheckable())
                            action->setChecked(child->Pressed);
                    });
                break;
            case TRibbonKind::Separator:
                action = iMenu->addSeparator();
                break;
            case TRibbonKind::Menu:
            case TRibbonKind::SplitButton: {
                QMenu *sub = iMenu->addMenu(GlyphIcon(control), control.Caption);
                if (control.Kind == TRibbonKind::Menu) {
                    sub->setObjectName(control.Id + QStringLiteral("Menu"));
                    Menu(sub, control.Children);
                } else {
                    SplitMenu(sub, control);
                    // The entry itself is the button part.
                    QObject::connect(sub->menuAction(),
                                     &QAction::triggered,
                                     sub,
                                     [window = FWindow, child] { Click(window, child); });
                }
                action = sub->menuAction();
                break;
            }
            default:
                continue;
            }
            action->setObjectName(control.Id);
            action->setEnabled(control.Enabled);
            action->setVisible(control.Visible);
        }
    }

    QMainWindow *FWindow;
    QVBoxLayout *FColumn = nullptr;
    int FInColumn = 0;
};

} // namespace

THostRibbonBar::THostRibbonBar(QMainWindow *iWindow)
    : QTabWidget(iWindow)
    , FWindow(iWindow)
{
    setObjectName(QStringLiteral("Ribbon"));
    setDocumentMode(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    // The host's own commands: one group per menu of the window.
    auto *home = new QWidget;
    home->setObjectName(QStringLiteral("RibbonHome"));
    auto *row = new QHBoxLayout(home);
    row->setContentsMargins(2, 2, 2, 2);
    for (QAction *entry : iWindow->menuBar()->actions()) {
        if (!entry->menu())
            continue;
        auto *frame = new QFrame(home);
        frame->setFrameShape(QFrame::StyledPanel);
        auto *layout = new QVBoxLayout(frame);
        layout->setContentsMargins(4, 2, 4, 2);
        auto *buttons = new QHBoxLayout;
        layout->addLayout(buttons, 1);
        for (QAction *action : entry->menu()->actions()) {
            if (action->isSeparator())
                continue;
            auto *button = new QToolButton(frame);
            button->setDefaultAction(action);
            button->setAutoRaise(true);
            button->setToolButtonStyle(Qt::ToolButtonTextOnly);
            buttons->addWidget(button);
        }
        auto *caption = new QLabel(entry->text().remove(QLatin1Char('&')), frame);
        caption->setAlignment(Qt::AlignHCenter);
        caption->setEnabled(false);
        layout->addWidget(caption);
        row->addWidget(frame);
    }
    row->addStretch();
    addTab(home, QStringLiteral("Home"));

    auto *bar = new QToolBar(QStringLiteral("Ribbon"), iWindow);
    bar->setObjectName(QStringLiteral("RibbonBar"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->addWidget(this);
    iWindow->addToolBar(Qt::TopToolBarArea, bar);
}

void THostRibbonBar::SetTab(std::shared_ptr<TRibbonTab> iTab)
{
    FTab = std::move(iTab);
    Invalidate();
}

void THostRibbonBar::Invalidate()
{
    const bool current = FPage && currentWidget() == FPage;
    if (FPage) {
        // A handler of the old page may be running: it goes once control is back.
        removeTab(indexOf(FPage));
        FPage->hide();
        FPage->setParent(nullptr);
        FPage->deleteLater();
        FPage = nullptr;
    }
    if (!FTab)
        return;
    FPage = new QWidget;
    FPage->setObjectName(FTab->Id);
    auto *row = new QHBoxLayout(FPage);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(4);
    TPageBuilder builder(FWindow);
    for (const TRibbonControlPtr &control : FTab->Controls) {
        builder.Control(control, row);
        builder.Finish();
    }
    row->addStretch();
    const int index = addTab(FPage, FTab->Caption);
    if (current)
        setCurrentIndex(index);
}
