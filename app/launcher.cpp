// vok-trovelunk: what the menu entry runs. It prepares the user's working folder and starts
// the program there, in place of itself. Started directly, the program keeps today's
// behaviour and works in whatever folder it is started from.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

#include <cstdio>

#include <unistd.h>

#include "app/program_texts.h"
#include "app/working_folder.h"

namespace {

int Fail(int argc, char* argv[], const QString& message)
{
    std::fprintf(stderr, "vok-trovelunk: %s\n", message.toLocal8Bit().constData());
    QApplication application(argc, argv);
    QMessageBox::critical(nullptr, ApplicationTitleFrom(QStringLiteral("Vok_Trovelunk")), message);
    return 1;
}

// The launcher's own folder, from the link the kernel keeps, without starting Qt.
QString OwnFolder(const char* argv0)
{
    const QFileInfo self(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")));
    if (self.exists())
        return self.absolutePath();
    return QFileInfo(QFile::decodeName(argv0)).absolutePath();
}

}  // namespace

int main(int argc, char* argv[])
{
    const QString programDir = OwnFolder(argv[0]);
    const WorkingFolder folder =
        PrepareWorkingFolder(DefaultWorkingFolderPath(), DeliveredSettingsPath(programDir));
    if (!folder.ok)
        return Fail(argc, argv, folder.error);
    if (!QDir::setCurrent(folder.path))
        return Fail(argc, argv, QStringLiteral("Не удалось перейти в рабочую папку %1.").arg(folder.path));

    const QByteArray program = QFile::encodeName(QDir(programDir).filePath(QStringLiteral("Vok_Trovelunk")));
    argv[0] = const_cast<char*>(program.constData());
    ::execv(program.constData(), argv);
    return Fail(argc, argv, QStringLiteral("Не удалось запустить программу %1.").arg(QFile::decodeName(program)));
}
