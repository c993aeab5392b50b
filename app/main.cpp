// Vok_Trovelunk: the development of an oblique transition piece between two round sections.

#include <QApplication>

#include "app/form1.h"
#include "app/qt_translation.h"

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // Where QSettings keeps the layout dialog's settings between runs.
    QApplication::setOrganizationName(QStringLiteral("Zemmerat"));
    QApplication::setApplicationName(QStringLiteral("Vok_Trovelunk"));
    // The window speaks Russian; so do the dialogs Qt draws for it, where the translation is
    // installed.
    InstallQtTranslation(application);
    TForm1 form;
    form.show();
    return application.exec();
}
