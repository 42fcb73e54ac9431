#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TStringGrid;
class TReferenceGridModel;

// The command reference window: everything the server says about one command, its kind, needs,
// properties, description and version, a link to its documentation, and the grids of its
// parameters and result fields. Not modal; several may be open; each frees itself when closed.
class TWinCommandForm : public QWidget
{
    Q_OBJECT

public:
    explicit TWinCommandForm(QWidget *iParent = nullptr);
    ~TWinCommandForm() override;

    // Fills the window for one command: three queries, each filling its own part.
    void LoadCommand(const QString &iCommand);

    QString Command() const { return FCommand; }
    QString DocumentationUrl() const { return FDocumentationUrl; }

    // Handlers.
    void FormCreate();
    void FormClose();
    void ButtonCloseClick();
    void LinkDocumentationClick();

    // Components (owned by the window).
    QLineEdit *EditCommand;
    QLineEdit *EditKind;
    QLineEdit *EditNeeded;
    QLineEdit *EditProperties;
    QLineEdit *EditDescription;
    QLineEdit *EditVersionInfo;
    QLabel *LinkDocumentation;
    QTabWidget *PageControl;
    QWidget *TabParameters;
    QWidget *TabFields;
    TStringGrid *GridParameters;
    TStringGrid *GridFields;
    QPushButton *ButtonClose;

protected:
    void keyPressEvent(QKeyEvent *iEvent) override;
    void closeEvent(QCloseEvent *iEvent) override;

private:
    void CreateComponents();
    void LoadDetails();
    // One grid from a reply: a header row, then one row per record; false when a field is
    // missing or the query failed.
    bool LoadGrid(const QString &iQuery,
                  const QStringList &iHeaders,
                  const QStringList &iFields,
                  TStringGrid *iGrid,
                  TReferenceGridModel *iModel,
                  int &oCount);

    QString FCommand;
    QString FDocumentationUrl;
    TReferenceGridModel *FParametersModel; // Owned (child).
    TReferenceGridModel *FFieldsModel; // Owned (child).
    bool FClosed = false;
};
