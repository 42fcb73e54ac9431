/*
 * Translates the visible texts of a form in place. TranslateForm passes an empty exception list to
 * TranslateFormExcept, which visits the form and then all its descendants; TranslateComponent
 * picks the treatment by class and afterwards offers the component to the registered handlers. A
 * set of actions is shared through one run, since the same action can be reached both as a child
 * object and as a menu item. Texts are replaced by their translations, so a second run looks up
 * the translated text.
 */
#include "core/forms/UtilTranslateForm.h"

#include "core/forms/UtilGlobals.h"
#include "core/logic/UtilTranslate.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSet>
#include <QTabBar>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

namespace {

QList<TTranslateHandler> &TranslateHandlers()
{
    // A static inside the function exists from its first use, so handlers can be registered even
    // during static initialization.
    static QList<TTranslateHandler> handlers;
    return handlers;
}

// Standard buttons get their text from the button box, so they are left out of the translation.
bool IsStandardDialogButton(QAbstractButton *iButton)
{
    auto *box = qobject_cast<QDialogButtonBox *>(iButton->parentWidget());
    return box && box->standardButton(iButton) != QDialogButtonBox::NoButton;
}

// The tooltip is set to the caption as well, replacing any tooltip the action had.
void TranslateAction(QAction *iAction)
{
    if (iAction->isSeparator() || iAction->text().isEmpty())
        return;
    const QString caption = TranslateText(iAction->text());
    iAction->setText(caption);
    iAction->setToolTip(caption);
}

void TranslateHeader(QAbstractItemView *iView)
{
    QAbstractItemModel *model = iView->model();
    if (!model)
        return;
    for (int column = 0; column < model->columnCount(); ++column) {
        const QVariant caption = model->headerData(column, Qt::Horizontal, Qt::DisplayRole);
        if (caption.typeId() != QMetaType::QString || caption.toString().isEmpty())
            continue;
        // Captions are written back to the model, so other views of the same model show them too.
        // Unchanged ones are skipped, which avoids needless change signals.
        const QString translated = TranslateText(caption.toString());
        if (translated != caption.toString())
            model->setHeaderData(column, Qt::Horizontal, translated, Qt::DisplayRole);
    }
}

// A plain container: its design-time caption never shows.
bool IsPanel(QObject *iComponent)
{
    // Compares the exact class: a cast would also accept derived classes, such as QLabel, which is
    // a QFrame.
    const QMetaObject *meta = iComponent->metaObject();
    return meta == &QFrame::staticMetaObject || meta == &QWidget::staticMetaObject;
}

void TranslateComponent(QObject *iComponent, QSet<QAction *> &ioActions)
{
    auto *widget = qobject_cast<QWidget *>(iComponent);
    if (widget && widget->isWindow())
        widget->setWindowTitle(TranslateText(widget->windowTitle()));

    // The first matching branch wins, so a more specific class has to stand before a general one;
    // the panel test comes last.
    if (auto *button = qobject_cast<QAbstractButton *>(iComponent)) {
        // A tool button with a default action shows that action's text, which is translated with
        // the action.
        auto *tool = qobject_cast<QToolButton *>(button);
        if (!(tool && tool->defaultAction()) && !IsStandardDialogButton(button)
            && !button->text().isEmpty())
            button->setText(TranslateText(button->text()));
    } else if (auto *group = qobject_cast<QGroupBox *>(iComponent)) {
        group->setTitle(TranslateText(group->title()));
    } else if (auto *label = qobject_cast<QLabel *>(iComponent)) {
        if (!label->text().isEmpty())
            label->setText(TranslateText(label->text()));
    } else if (auto *tabs = qobject_cast<QTabBar *>(iComponent)) {
        for (int i = 0; i < tabs->count(); ++i)
            tabs->setTabText(i, TranslateText(tabs->tabText(i)));
    } else if (qobject_cast<QTreeView *>(iComponent) || qobject_cast<QTableView *>(iComponent)) {
        TranslateHeader(static_cast<QAbstractItemView *>(iComponent));
    } else if (auto *bar = qobject_cast<QToolBar *>(iComponent)) {
        bar->setWindowTitle(TranslateText(bar->windowTitle()));
    } else if (auto *action = qobject_cast<QAction *>(iComponent)) {
        if (!ioActions.contains(action)) {
            ioActions.insert(action);
            TranslateAction(action);
        }
    } else if (auto *menu = qobject_cast<QMenu *>(iComponent)) {
        // Items of the menu that the form does not own are translated here.
        for (QAction *item : menu->actions())
            if (!ioActions.contains(item)) {
                ioActions.insert(item);
                TranslateAction(item);
            }
    } else if (auto *edit = qobject_cast<QLineEdit *>(iComponent)) {
        // A toolbar's edit box takes the button face while no skin is active.
        if (qobject_cast<QToolBar *>(edit->parentWidget()) && SkinName.isEmpty()) {
            QPalette palette = edit->palette();
            palette.setColor(QPalette::Base, palette.color(QPalette::Button));
            edit->setPalette(palette);
        }
    } else if (widget && !widget->isWindow() && IsPanel(widget)) {
        widget->setWindowTitle(QString());
    }

    // Handlers run for every visited component, including those a branch above has treated.
    for (const TTranslateHandler &handler : TranslateHandlers())
        handler(iComponent);
}

} // namespace

void TranslateForm(QWidget *iForm)
{
    TranslateFormExcept(iForm, {});
}

void TranslateFormExcept(QWidget *iForm, const QList<const QObject *> &iExcept)
{
    if (!iForm)
        return;
    const QSet<const QObject *> except(iExcept.cbegin(), iExcept.cend());
    QSet<QAction *> actions; // each action once, the excluded ones never
    // Entering excluded actions as already done also protects them when a menu that lists them is
    // translated.
    for (const QObject *component : iExcept)
        if (auto *action = qobject_cast<QAction *>(const_cast<QObject *>(component)))
            actions.insert(action);
    if (!except.contains(iForm))
        TranslateComponent(iForm, actions);
    // The search is recursive, so excluding a component does not exclude its children; they must
    // be listed themselves.
    for (QObject *component : iForm->findChildren<QObject *>()) {
        if (!except.contains(component))
            TranslateComponent(component, actions);
    }
}

// Handlers are called in the order of registration and are not removed, so whatever one refers to
// must outlive the last translation. An empty handler is ignored.
void AddTranslateHandler(TTranslateHandler iHandler)
{
    if (iHandler)
        TranslateHandlers().append(std::move(iHandler));
}
