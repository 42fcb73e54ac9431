/*
 * Builds the fixed-size about box and opens web addresses through the shell. One window serves two
 * variants: ConsoleVariant() decides which name label and which link label exist, and the
 * constructor, FormCreate and the event code must agree on that choice because the other pair
 * stays null. The constructor creates and lays out the widgets, FormCreate then fills in the
 * texts, and only after that is the window sized and centred. Clicks on either link label end in
 * OpenUrl, which hands the trimmed address to the shell.
 */
#include "core/forms/WinAbout.h"

#include "core/forms/UtilModal.h"
#include "core/forms/UtilTranslateForm.h"
#include "core/logic/UtilString.h"
#include "platform/shell/Shell.h"
#include "core/forms/StyleModule.h"
#include "core/logic/UtilClientPolicy.h"
#include "core/logic/UtilTranslate.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// Shown by the add-in; the console takes its version from ClientPolicy() instead.
const QString AddinVersion = QStringLiteral("5.1.0");
const QString Copyright = QStringLiteral("Copyright \u00A9 Morvex. All rights reserved.");
} // namespace

void OpenUrl(const QString &iUrl)
{
    // Trimming comes before the test, so an address of blanks counts as empty and the shell is not
    // called.
    const QString url = TrimText(iUrl);
    if (!url.isEmpty())
        ShellOpenUrl(url, TShellShow::Normal);
}

void OpenWebSitePath(const QString &iPath)
{
    QString path = TrimText(iPath);
    if (path.isEmpty())
        return;
    // WebSiteUrl has no trailing slash, so without this one the path would run into the host name.
    // For example " docs/start " is trimmed and becomes "/docs/start", while "/docs" stays as it
    // is.
    if (!path.startsWith(u'/'))
        path.prepend(u'/');
    OpenUrl(WebSiteUrl + path);
}

TWinInfoForm::TWinInfoForm(QWidget *iParent)
    : QDialog(iParent)
{
    setObjectName(QStringLiteral("WinInfoForm"));
    setWindowTitle(QStringLiteral("Info"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);

    // Labels start as plain text, so characters such as "<" in a caption are shown literally. The
    // console's link label switches this off for itself below.
    const auto label = [this](const char *iName) {
        auto *result = new QLabel(this);
        result->setObjectName(QLatin1String(iName));
        result->setTextFormat(Qt::PlainText);
        return result;
    };
    // The locals name and link point at whichever labels this variant creates, which lets the font
    // and layout code below work without asking for the variant again.
    const bool console = ConsoleVariant();
    QLabel *name = nullptr;
    if (console) {
        name = LabelConsole = label("LabelConsole");
        name->setText(QStringLiteral("Morvex Console"));
    } else {
        name = LabelMorvexAddin = label("LabelMorvexAddin");
        name->setText(QStringLiteral("MorvexAddin"));
    }
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    LabelVersion = label("LabelVersion");
    LabelCopyright = label("LabelCopyright");
    LabelCopyright->setText(Copyright);
    QLabel *link = nullptr;
    if (console) {
        link = LinkUrl = label("LinkUrl");
        // Rich text is needed for the anchor that FormCreate puts in; as plain text the tags
        // themselves would be visible.
        LinkUrl->setTextFormat(Qt::RichText);
        LinkUrl->setTextInteractionFlags(Qt::LinksAccessibleByMouse
                                         | Qt::LinksAccessibleByKeyboard);
        // QLabel emits linkActivated only while it does not open links itself. Turning this on
        // would bypass LinkUrlClick and therefore OpenUrl.
        LinkUrl->setOpenExternalLinks(false);
    } else {
        link = LabelUrl = label("LabelUrl");
        QPalette palette = LabelUrl->palette();
        palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
        LabelUrl->setPalette(palette);
        QFont underline = LabelUrl->font();
        underline.setUnderline(true);
        LabelUrl->setFont(underline);
        LabelUrl->setCursor(Qt::PointingHandCursor);
        // A QLabel has no clicked signal, so the add-in's link gets its click through eventFilter.
        LabelUrl->installEventFilter(this);
    }
    ButtonClose = new QPushButton(QStringLiteral("Close"), this);
    ButtonClose->setObjectName(QStringLiteral("ButtonClose"));
    ButtonClose->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->addWidget(name);
    layout->addWidget(LabelVersion);
    layout->addSpacing(8);
    layout->addWidget(LabelCopyright);
    layout->addWidget(link);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // Ties the window size to the layout's size hint, so the user cannot resize it and longer
    // texts make it larger.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(ButtonClose, &QPushButton::clicked, this, &TWinInfoForm::ButtonCloseClick);
    if (LinkUrl)
        connect(LinkUrl, &QLabel::linkActivated, this, &TWinInfoForm::LinkUrlClick);
    // Must follow the creation of all labels, whose pointers it uses, and precede adjustSize,
    // which measures the final texts.
    FormCreate();

    adjustSize();
    // Both centres are taken as points and subtracted. In a work area of 1920 x 1040 at the
    // origin, a window of 300 x 200 goes to (959 - 149, 519 - 99) = (810, 420).
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TWinInfoForm::Execute(QWidget *iParent)
{
    // The form lives on the heap because WA_DeleteOnClose has Qt delete it; the pointer must not
    // be used after this call.
    ExecModal(new TWinInfoForm(iParent));
}

void TWinInfoForm::FormCreate()
{
    if (ConsoleVariant()) {
        LabelVersion->setText(QStringLiteral("Version ") + ClientPolicy().ExeVersion);
        // The two-argument arg() replaces both markers in one pass, so a "%" sequence inside the
        // address is not taken for a marker. Escaping keeps "&" and quotes from breaking the
        // anchor.
        LinkUrl->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                             .arg(WebSiteUrl.toHtmlEscaped(), WebSiteUrl.toHtmlEscaped()));
        return;
    }
    AssignImages(this);
    // The product name, version and notice are left out so that they read the same in every
    // language. The web address is not in the list; it is set after this call and so is not
    // translated either.
    TranslateFormExcept(this, { LabelMorvexAddin, LabelVersion, LabelCopyright });
    LabelVersion->setText(QStringLiteral("Version ") + AddinVersion);
    LabelUrl->setText(WebSiteUrl);
}

void TWinInfoForm::ButtonCloseClick()
{
    close();
}

void TWinInfoForm::LinkUrlClick(const QString &iLink)
{
    OpenUrl(iLink);
}

void TWinInfoForm::LabelUrlClick()
{
    OpenUrl(WebSiteUrl);
}

bool TWinInfoForm::FormKeyDown(int iKey)
{
    if (iKey == Qt::Key_Return || iKey == Qt::Key_Enter || iKey == Qt::Key_Escape) {
        // Going through the button gives the keyboard the same path as the mouse, ending in
        // ButtonCloseClick.
        ButtonClose->click();
        return true;
    }
    return false;
}

void TWinInfoForm::keyPressEvent(QKeyEvent *iEvent)
{
    // The Enter key of the numeric keypad arrives with KeypadModifier, so testing for no modifier
    // alone would miss it. Combinations such as Shift+Enter go on to QDialog.
    if ((iEvent->modifiers() == Qt::NoModifier || iEvent->modifiers() == Qt::KeypadModifier)
        && FormKeyDown(iEvent->key()))
        return;
    QDialog::keyPressEvent(iEvent);
}

bool TWinInfoForm::eventFilter(QObject *iWatched, QEvent *iEvent)
{
    // The null test covers the console, which has no such label. The label still gets the release
    // when the button was pressed on it and the mouse dragged away, so the position is checked:
    // letting go outside cancels the click.
    if (LabelUrl && iWatched == LabelUrl && iEvent->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(iEvent)->button() == Qt::LeftButton
        && LabelUrl->rect().contains(static_cast<QMouseEvent *>(iEvent)->position().toPoint())) {
        LabelUrlClick();
        return true;
    }
    return QDialog::eventFilter(iWatched, iEvent);
}
