#pragma once
// The working folder of an installed copy. The program reads Vok_ini.txt from its current
// folder and writes its scripts there; an installed program's own folder is not the user's to
// write, so the launcher the menu entry runs starts it in a folder of the user's own.

#include <QString>

struct WorkingFolder {
    bool ok = false;
    QString path;
    QString error;  // in Russian, for the user; empty when ok
};

// Documents/Vok_Trovelunk under the platform's documents location.
QString DefaultWorkingFolderPath();

// The settings file delivered with the program whose executable lies in programDir: the
// installed copy in ../share/vok-trovelunk, a build's copy beside the executable.
QString DeliveredSettingsPath(const QString& programDir);

// Creates folder (with its parents) when missing, and copies deliveredSettings into it when
// the folder holds no Vok_ini.txt of any kind; a user's file, link or anything else under that
// name is never touched. A missing delivered file is no error: the program then says the
// settings file is missing, as it does from any folder.
WorkingFolder PrepareWorkingFolder(const QString& folder, const QString& deliveredSettings);
