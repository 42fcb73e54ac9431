// morvex-host [files...] [--lcid N]: the spreadsheet program the add-in runs in, one window
// per workbook.

#include "platform/excel/HostWindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLocale>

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

    const TComPtr<THostApplication> host = TComPtr<THostApplication>::Adopt(new THostApplication);
    host->SetLanguageId(language);
    // German separators for a German host, else the English ones.
    if (language == 1031)
        host->SetSeparators(u',', u'.');
    else
        host->SetSeparators(u'.', u',');

    THostWindowSet windows(*host.Get());
    host->SetQuitHandler([&windows] { windows.Exit(); });
    for (const QString &file : parser.positionalArguments()) {
        QString error;
        if (!windows.OpenFile(file, &error))
            std::fprintf(stderr, "morvex-host: %s\n", qPrintable(error));
    }
    if (windows.Windows().empty())
        windows.NewWorkbook();
    application.setQuitOnLastWindowClosed(true);
    return application.exec();
}
