// The program's own start-up (as in app/main.cpp), left as soon as the event loop is idle.
#include <QApplication>
#include <QTimer>

#include "app/form1.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    TForm1 form;
    form.show();
    QTimer::singleShot(0, &application, &QCoreApplication::quit);
    return application.exec();
}
