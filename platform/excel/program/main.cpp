// morvex-host [files...] [--lcid N] [--color-scheme N]: the spreadsheet program the add-in
// runs in, one window per workbook, with the add-ins of the registry loaded.

#include "platform/excel/HostAddins.h"
#include "platform/excel/HostWindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLocale>
#include <QStatusBar>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("morvex-host"));

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("files"),
                                 QStringLiteral("Workbooks to open."),
                                 QStringLiteral("[files...]"));
    const QCommandLineOption lcid(QStringLiteral("lcid"),
                                  QStringLiteral("Language id of the host (1031, 1033, ...)."),
                                  QStringLiteral("N"));
    parser.addOption(lcid);
    const QCommandLineOption colorScheme(QStringLiteral("color-scheme"),
                                         QStringLiteral("Colour scheme number, 0 to 255."),
                                         QStringLiteral("N"));
    parser.addOption(colorScheme);
    parser.process(application);

    int language = QLocale::system().language() == QLocale::German ? 1031 : 1033;
    if (parser.isSet(lcid)) {
        bool valid = false;
        language = parser.value(lcid).toInt(&valid);
        if (!valid || language <= 0) {
            std::fprintf(stderr,
                         "morvex-host: --lcid takes a language id, not \"%s\".\n",
                         qPrintable(parser.value(lcid)));
            return 2;
        }
    }

    int scheme = 0;
    if (parser.isSet(colorScheme)) {
        bool valid = false;
        scheme = parser.value(colorScheme).toInt(&valid);
        if (!valid || scheme < 0 || scheme > 255) {
            std::fprintf(stderr,
                         "morvex-host: --color-scheme takes a number from 0 to 255, not \"%s\".\n",
                         qPrintable(parser.value(colorScheme)));
            return 2;
        }
    }

    const TComPtr<THostApplication> host = TComPtr<THostApplication>::Adopt(new THostApplication);
    host->SetLanguageId(language);
    // German separators for a German host, else the English ones.
    if (language == 1031)
        host->SetSeparators(u',', u'.');
    else
        host->SetSeparators(u'.', u',');

    // The add-ins come before the files, so that they see the files open.
    // The windows come before the add-ins, whose start may hand over a ribbon tab and task panes.
    THostAddins addins(*host.Get());
    addins.SetColorScheme(scheme);
    THostWindowSet windows(*host.Get());
    windows.SetAddins(&addins);
    addins.LoadFromRegistry();
    // Reports go to the status bar of the active window, else of the first.
    addins.SetReportHandler([&windows](const QString &iMessage) {
        THostWindow *target = nullptr;
        for (const QPointer<THostWindow> &window : windows.Windows())
            if (window && (!target || window->isActiveWindow()))
                target = window;
        if (target)
            target->statusBar()->showMessage(iMessage);
    });
    host->SetQuitHandler([&windows] { windows.Exit(); });
    for (const QString &file : parser.positionalArguments()) {
        QString error;
        if (!windows.OpenFile(file, &error))
            std::fprintf(stderr, "morvex-host: %s\n", qPrintable(error));
    }
    if (windows.Windows().empty())
        windows.NewWorkbook();
    // What went wrong while loading shows in the first window too.
    if (!addins.Messages().isEmpty())
        windows.Windows().front()->statusBar()->showMessage(addins.Messages().join(u' '));
    application.setQuitOnLastWindowClosed(true);
    const int result = application.exec();
    // After the last window, whichever way it closed.
    addins.End();
    return result;
}
