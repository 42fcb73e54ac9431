/*
 * Shows one server command in a window of its own: details in disabled edits and two grids for its
 * parameters and result fields. The constructor builds the components and restores placement and
 * tab; LoadCommand then runs three queries, each through its own TCommand, and a query that fails
 * or lacks a field leaves just its own part unfilled. Each grid draws on a TReferenceGridModel
 * whose row 0 holds the headings. Closing stores the placement and tab once and frees the window.
 */
#include "console/WinCommandReference.h"

#include "console/UtilGrid.h"
#include "console/UtilRegistryIni.h"
#include "console/UtilResultModel.h"
#include "core/logic/UtilCommand.h"
#include "core/logic/UtilCommandTable.h"
#include "core/forms/WinAbout.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

// The rows of a reference grid: row 0 the header texts.
class TReferenceGridModel : public TStringGridModel
{
public:
    // Starts with the header row alone, so the grid has its headings before a query has run or if
    // it fails. The column count is fixed here from the headers and does not follow later rows.
    TReferenceGridModel(const QStringList &iHeaders, QObject *iParent)
        : TStringGridModel(iParent)
        , FColCount(int(iHeaders.size()))
    {
        SetFixedRows(1);
        FRows.append(iHeaders);
    }

    int ColCount() const override { return FColCount; }
    int RowCount() const override { return int(FRows.size()); }
    QString Cells(int iCol, int iRow) const override
    {
        // A row out of range and a row shorter than the headers both give an empty string:
        // QStringList::value returns a default for a missing index.
        return (iRow >= 0 && iRow < FRows.size()) ? FRows.at(iRow).value(iCol) : QString();
    }

    // Replaces everything, header row included, so the caller must pass the headings as the first
    // row. The reset around the assignment makes attached views drop their old indexes and read
    // the new row count.
    void SetRows(const QList<QStringList> &iRows)
    {
        beginResetModel();
        FRows = iRows;
        endResetModel();
    }

private:
    int FColCount;
    QList<QStringList> FRows;
};

namespace {

const QString FormSection = QStringLiteral("Form\\WinCommandForm");

const QStringList ParameterHeaders
    = { QStringLiteral("Parameter"),   QStringLiteral("Short Parameter"), QStringLiteral("Kind"),
        QStringLiteral("Properties"),  QStringLiteral("Default"),         QStringLiteral("Allowed"),
        QStringLiteral("Description"), QStringLiteral("Version Info") };
// These are the names looked up in the reply; they must stay in step with ParameterHeaders
// position by position, as the value from field n is shown under heading n. The texts differ in
// places, such as "Short Parameter" and "ShortParameter".
const QStringList ParameterFields
    = { QStringLiteral("Parameter"),   QStringLiteral("ShortParameter"), QStringLiteral("Kind"),
        QStringLiteral("Properties"),  QStringLiteral("Default"),        QStringLiteral("Allowed"),
        QStringLiteral("Description"), QStringLiteral("VersionInfo") };
const QStringList FieldHeaders = { QStringLiteral("Field"),
                                   QStringLiteral("Kind"),
                                   QStringLiteral("Properties"),
                                   QStringLiteral("Description"),
                                   QStringLiteral("Version Info") };
const QStringList FieldFields = { QStringLiteral("Field"),
                                  QStringLiteral("Kind"),
                                  QStringLiteral("Properties"),
                                  QStringLiteral("Description"),
                                  QStringLiteral("VersionInfo") };

QLineEdit *NewEdit(QWidget *iParent, const char *iName)
{
    auto *edit = new QLineEdit(iParent);
    edit->setObjectName(QString::fromLatin1(iName));
    edit->setEnabled(false);
    return edit;
}

TStringGrid *NewGrid(QWidget *iParent, const char *iName, TReferenceGridModel *iModel)
{
    auto *grid = new TStringGrid(iParent);
    grid->setObjectName(QString::fromLatin1(iName));
    grid->SetDefaultColWidth(120);
    grid->SetDefaultRowHeight(20);
    grid->SetGridModel(iModel);
    return grid;
}

} // namespace

TWinCommandForm::TWinCommandForm(QWidget *iParent)
    : QWidget(iParent, Qt::Window)
{
    setObjectName(QStringLiteral("WinCommandForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Command"));
    setMinimumSize(200, 300);
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowTitleHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    CreateComponents();
    FormCreate();
}

TWinCommandForm::~TWinCommandForm() = default;

void TWinCommandForm::CreateComponents()
{
    EditCommand = NewEdit(this, "EditCommand");
    EditKind = NewEdit(this, "EditKind");
    EditNeeded = NewEdit(this, "EditNeeded");
    EditProperties = NewEdit(this, "EditProperties");
    EditDescription = NewEdit(this, "EditDescription");
    EditVersionInfo = NewEdit(this, "EditVersionInfo");
    LinkDocumentation = new QLabel(this);
    LinkDocumentation->setObjectName(QStringLiteral("LinkDocumentation"));
    // The target is a dummy: activating the link raises linkActivated, and the handler opens
    // FDocumentationUrl instead, which is not known until LoadDetails has run.
    LinkDocumentation->setText(QStringLiteral("<a href=\"#\">Documenation</a>"));
    LinkDocumentation->setTextFormat(Qt::RichText);
    LinkDocumentation->setTextInteractionFlags(Qt::LinksAccessibleByMouse
                                               | Qt::LinksAccessibleByKeyboard);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    TabParameters = new QWidget(PageControl);
    TabParameters->setObjectName(QStringLiteral("TabParameters"));
    TabFields = new QWidget(PageControl);
    TabFields->setObjectName(QStringLiteral("TabFields"));
    FParametersModel = new TReferenceGridModel(ParameterHeaders, this);
    FFieldsModel = new TReferenceGridModel(FieldHeaders, this);
    GridParameters = NewGrid(TabParameters, "GridParameters", FParametersModel);
    GridFields = NewGrid(TabFields, "GridFields", FFieldsModel);
    // The order counts: LoadCommand sets the captions by index 0 and 1, and the stored tab is an
    // index too.
    PageControl->addTab(TabParameters, tr("Parameters"));
    PageControl->addTab(TabFields, tr("Fields"));

    ButtonClose = new QPushButton(tr("Close"), this);
    ButtonClose->setObjectName(QStringLiteral("ButtonClose"));

    auto *form = new QFormLayout();
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(tr("Command"), EditCommand);
    form->addRow(tr("Kind"), EditKind);
    form->addRow(tr("Needs"), EditNeeded);
    form->addRow(tr("Properties"), EditProperties);
    form->addRow(tr("Description"), EditDescription);
    form->addRow(tr("Version Info"), EditVersionInfo);
    form->addRow(QString(), LinkDocumentation);
    for (QWidget *tab : { TabParameters, TabFields }) {
        auto *tabLayout = new QVBoxLayout(tab);
        tabLayout->setContentsMargins(0, 0, 0, 0);
    }
    TabParameters->layout()->addWidget(GridParameters);
    TabFields->layout()->addWidget(GridFields);
    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(ButtonClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(PageControl, 1);
    layout->addLayout(buttons);

    connect(ButtonClose, &QPushButton::clicked, this, &TWinCommandForm::ButtonCloseClick);
    connect(LinkDocumentation, &QLabel::linkActivated, this, [this] { LinkDocumentationClick(); });
}

// Centres the window first, as the default, then lets the stored placement take over. On a screen
// area of 1920 by 1040 at the origin the 640 by 480 window starts at about (640, 280).
void TWinCommandForm::FormCreate()
{
    resize(640, 480);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect rect = frameGeometry();
        rect.moveCenter(screen->availableGeometry().center());
        move(rect.topLeft());
    }
    TRegistryIni ini(FormSection);
    ini.LoadForm(this);
    const int tab = ini.ReadInteger(QStringLiteral("PageControl"), QStringLiteral("Tab"), 0);
    // A stored index outside the existing tabs is ignored and the first tab stays; with two tabs 0
    // and 1 pass, 2 does not.
    if (tab >= 0 && tab < PageControl->count())
        PageControl->setCurrentIndex(tab);
}

void TWinCommandForm::FormClose()
{
    TRegistryIni ini(FormSection);
    ini.SaveForm(this);
    ini.WriteInteger(
        QStringLiteral("PageControl"), QStringLiteral("Tab"), PageControl->currentIndex());
}

// Call it once per window, since the title is extended and not rebuilt: "Command" becomes
// "Command: X". FCommand must be set before the loaders run, because they put it in their queries.
// A tab caption gets its count just when its grid was loaded; three records give "Parameters
// (3x)".
void TWinCommandForm::LoadCommand(const QString &iCommand)
{
    FCommand = iCommand;
    setWindowTitle(windowTitle() + QStringLiteral(": ") + iCommand);
    LoadDetails();
    int count = 0;
    if (LoadGrid(QStringLiteral("SHOW DATABASE COMMAND PARAMETERS"),
                 ParameterHeaders,
                 ParameterFields,
                 GridParameters,
                 FParametersModel,
                 count))
        PageControl->setTabText(0, QStringLiteral("Parameters (%1x)").arg(count));
    if (LoadGrid(QStringLiteral("SHOW DATABASE COMMAND FIELDS"),
                 FieldHeaders,
                 FieldFields,
                 GridFields,
                 FFieldsModel,
                 count))
        PageControl->setTabText(1, QStringLiteral("Fields (%1x)").arg(count));
}

// Gathers all six values before it touches an edit, so the details are filled completely or not at
// all. A failed query, a missing field or a reply with other than one record ends it early and
// leaves the edits and the documentation address as they were.
void TWinCommandForm::LoadDetails()
{
    TCommand command(true);
    const QStringList input = { QStringLiteral("SHOW DATABASE COMMAND"),
                                QStringLiteral("COMMAND=[") + FCommand + u']' };
    if (!command.Run(input, true))
        return;
    const TCommandTable &table = command.Table();
    if (table.RecordCount() != 1)
        return;
    // The order matters: the values are used by index below, from 0 for Kind to 5 for the address.
    const QStringList names = { QStringLiteral("Kind"),        QStringLiteral("Needed"),
                                QStringLiteral("Properties"),  QStringLiteral("Description"),
                                QStringLiteral("VersionInfo"), QStringLiteral("DocumentationUrl") };
    QStringList values;
    for (const QString &name : names) {
        const qint32 field = table.FindFieldIndex(name);
        if (field < 0)
            return;
        values.append(table.GetValue(0, field).toString());
    }
    FDocumentationUrl = values.at(5);
    EditCommand->setText(FCommand);
    EditKind->setText(values.at(0));
    EditNeeded->setText(values.at(1));
    EditProperties->setText(values.at(2));
    EditDescription->setText(values.at(3));
    EditVersionInfo->setText(values.at(4));
}

bool TWinCommandForm::LoadGrid(const QString &iQuery,
                               const QStringList &iHeaders,
                               const QStringList &iFields,
                               TStringGrid *iGrid,
                               TReferenceGridModel *iModel,
                               int &oCount)
{
    oCount = 0;
    TCommand command(true);
    const QStringList input = { iQuery, QStringLiteral("COMMAND=[") + FCommand + u']' };
    if (!command.Run(input, true))
        return false;
    const TCommandTable &table = command.Table();
    // All columns are resolved before the model is changed, so a missing field leaves the grid as
    // it was. The reply may list its fields in a different order, as each value is fetched by the
    // index found here.
    QList<qint32> columns;
    for (const QString &name : iFields) {
        const qint32 field = table.FindFieldIndex(name);
        if (field < 0)
            return false;
        columns.append(field);
    }
    // The headings go in again as row 0, because SetRows replaces them.
    QList<QStringList> rows = { iHeaders };
    for (qint32 record = 0; record < table.RecordCount(); ++record) {
        QStringList row;
        for (const qint32 column : columns)
            row.append(table.GetValue(record, column).toString());
        rows.append(row);
    }
    iModel->SetRows(rows);
    BestFitColumns(iGrid, true);
    oCount = table.RecordCount();
    return true;
}

void TWinCommandForm::ButtonCloseClick()
{
    close();
}

void TWinCommandForm::LinkDocumentationClick()
{
    OpenUrl(FDocumentationUrl);
}

// A plain QWidget does not close on Escape as a QDialog does, so the key is handled here; other
// keys go on to the base class.
void TWinCommandForm::keyPressEvent(QKeyEvent *iEvent)
{
    if (iEvent->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(iEvent);
}

// The Close button, Escape and the window's close box all arrive here. FClosed is set before
// saving, so a repeated close event does not store the settings again.
void TWinCommandForm::closeEvent(QCloseEvent *iEvent)
{
    if (!FClosed) {
        FClosed = true;
        FormClose();
    }
    QWidget::closeEvent(iEvent);
}
