// The installed program's working folder: made on the first start with the delivered settings
// file, left as the user keeps it on every later start.

#include <QtTest>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/working_folder.h"

namespace {

void Put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

}  // namespace

class TstWorkingFolder : public QObject {
    Q_OBJECT
private slots:
    void startUp_data();
    void startUp();
    void deliveredSettingsPath();
    void defaultFolderIsInDocuments();
};

void TstWorkingFolder::startUp_data()
{
    // before: what the working folder holds before the start ("" none; "missing" no folder at
    // all; "user" the user's own settings; "link" a link as settings; "file" a file where the
    // folder should be). delivered: whether the package's file is there.
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("delivered");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("settings");  // Vok_ini.txt afterwards
    QTest::newRow("first start makes the folder and copies") << "missing" << true << true << QByteArray("15359\r\n");
    QTest::newRow("empty folder gets the delivered file") << "" << true << true << QByteArray("15359\r\n");
    QTest::newRow("later start keeps the user's file") << "user" << true << true << QByteArray("4095\r\n");
    QTest::newRow("a link stays a link") << "link" << true << true << QByteArray("511\r\n");
    QTest::newRow("nothing delivered, nothing copied") << "missing" << false << true << QByteArray("<unreadable>");
    QTest::newRow("a file in the folder's place") << "file" << true << false << QByteArray("<unreadable>");
}

void TstWorkingFolder::startUp()
{
    QFETCH(QString, before);
    QFETCH(bool, delivered);
    QFETCH(bool, ok);
    QFETCH(QByteArray, settings);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString deliveredPath = root.filePath(QStringLiteral("share/Vok_ini.txt"));
    QDir(root.path()).mkpath(QStringLiteral("share"));
    if (delivered) {
        Put(deliveredPath, "15359\r\n");
        // The installed copy belongs to root and is read-only; the user's copy must not be.
        QFile::setPermissions(deliveredPath, QFileDevice::ReadOwner | QFileDevice::ReadOther);
    }
    const QString folder = root.filePath(QStringLiteral("home/Documents/Vok_Trovelunk"));
    const QString ini = folder + QStringLiteral("/Vok_ini.txt");
    if (before == QLatin1String("file")) {
        QDir(root.path()).mkpath(QStringLiteral("home/Documents"));
        Put(folder, "not a folder");
    } else if (before != QLatin1String("missing")) {
        QDir().mkpath(folder);
        if (before == QLatin1String("user"))
            Put(ini, "4095\r\n");
        if (before == QLatin1String("link")) {
            Put(root.filePath(QStringLiteral("mine.txt")), "511\r\n");
            QVERIFY(QFile::link(root.filePath(QStringLiteral("mine.txt")), ini));
        }
    }

    const WorkingFolder result = PrepareWorkingFolder(folder, deliveredPath);
    QCOMPARE(result.ok, ok);
    QCOMPARE(result.path, folder);
    QCOMPARE(Read(ini), settings);
    if (!ok) {
        QCOMPARE(result.error, QStringLiteral("Не удалось создать рабочую папку %1.").arg(folder));
        QCOMPARE(Read(folder), QByteArray("not a folder"));
        return;
    }
    QVERIFY(result.error.isEmpty());
    QVERIFY(QFileInfo(folder).isDir());
    QCOMPARE(QFileInfo(ini).isSymLink(), before == QLatin1String("link"));
    if (QFileInfo::exists(ini))
        QVERIFY(QFileInfo(ini).isWritable() || before == QLatin1String("link"));

    // A second start changes nothing.
    QVERIFY(PrepareWorkingFolder(folder, deliveredPath).ok);
    QCOMPARE(Read(ini), settings);
}

void TstWorkingFolder::deliveredSettingsPath()
{
    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("bin"));
    const QString bin = root.filePath(QStringLiteral("bin"));
    // A build: the file beside the program.
    QCOMPARE(DeliveredSettingsPath(bin), bin + QStringLiteral("/Vok_ini.txt"));
    // Installed: the file under share/.
    QDir(root.path()).mkpath(QStringLiteral("share/vok-trovelunk"));
    Put(root.filePath(QStringLiteral("share/vok-trovelunk/Vok_ini.txt")), "15359\r\n");
    QCOMPARE(DeliveredSettingsPath(bin), root.filePath(QStringLiteral("share/vok-trovelunk/Vok_ini.txt")));
}

void TstWorkingFolder::defaultFolderIsInDocuments()
{
    QStandardPaths::setTestModeEnabled(false);
    const QString path = DefaultWorkingFolderPath();
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("Vok_Trovelunk"));
    QCOMPARE(QFileInfo(path).absolutePath(),
             QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QTEST_GUILESS_MAIN(TstWorkingFolder)
#include "tst_working_folder.moc"
