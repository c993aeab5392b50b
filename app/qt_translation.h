#pragma once
// Qt's own Russian texts for what Qt draws itself: the file dialogs, their overwrite
// question, the standard buttons (Да, Нет, Сохранить, Отмена).

class QCoreApplication;

// Loads Qt's Russian translation (qtbase_ru.qm from Qt's translations folder) into
// application; the translator lives as the application's child. Returns false, changing
// nothing, when the file is not installed: the dialogs then stay in English, nothing fails.
bool InstallQtTranslation(QCoreApplication& application);
