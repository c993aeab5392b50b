// Vok_Trovelunk: the development of an oblique transition piece between two round sections.

#include <QApplication>

#include "app/form1.h"

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    TForm1 form;
    form.show();
    return application.exec();
}
