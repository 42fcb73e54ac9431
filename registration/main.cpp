// The add-in registration program: one window that registers and unregisters the builds of
// the add-in library found beside it.

#include "registration/WinStart.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    auto *form = new TStartForm;
    form->show();
    return application.exec();
}
