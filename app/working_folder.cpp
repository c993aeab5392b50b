#include "app/working_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "output/settings.h"

QString DefaultWorkingFolderPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
        .filePath(QStringLiteral("Vok_Trovelunk"));
}

QString DeliveredSettingsPath(const QString& programDir)
{
    const QDir dir(programDir);
    const QString installed =
        dir.filePath(QStringLiteral("../share/vok-trovelunk/") + QLatin1String(zem::kSettingsFileName));
    if (QFileInfo::exists(installed))
        return QDir::cleanPath(installed);
    return dir.filePath(QLatin1String(zem::kSettingsFileName));
}

WorkingFolder PrepareWorkingFolder(const QString& folder, const QString& deliveredSettings)
{
    WorkingFolder result;
    result.path = folder;
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir()) {
        result.error = QStringLiteral("Не удалось создать рабочую папку %1.").arg(QDir::toNativeSeparators(folder));
        return result;
    }
    const QFileInfo settings(QDir(folder).filePath(QLatin1String(zem::kSettingsFileName)));
    // exists() follows links: a link to nothing counts as the user's too.
    const bool present = settings.exists() || settings.isSymLink();
    if (!present && QFileInfo::exists(deliveredSettings)) {
        // QFile::copy never replaces an existing file, should one appear meanwhile.
        if (!QFile::copy(deliveredSettings, settings.filePath())) {
            result.error = QStringLiteral("Не удалось скопировать файл %1 в рабочую папку %2.")
                               .arg(QLatin1String(zem::kSettingsFileName), QDir::toNativeSeparators(folder));
            return result;
        }
        // A copy of a read-only installed file would be read-only too; the user edits theirs.
        QFile::setPermissions(settings.filePath(), QFile::permissions(settings.filePath()) |
                                                       QFileDevice::WriteOwner | QFileDevice::ReadOwner);
    }
    result.ok = true;
    return result;
}
