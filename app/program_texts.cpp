/*
 * Turns paths, write causes and figures in millimetres into the strings the user reads; nothing
 * here shows a window or touches a file. The core's text rules take UTF-8 and the window uses
 * QString, so text is converted on the way in and back on the way out. The longer notes are joined
 * from shorter ones, so a change of wording or closing punctuation in FallbackNoteText or
 * MarkingShortfall shows in each note built on it. No call depends on an earlier one.
 */
#include "app/program_texts.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

#include "output/format.h"
#include "output/messages.h"

QString ApplicationTitleFrom(const QString& programFilePath)
{
    // A path ending in a slash has no file name, so the title comes out empty.
    QString name = QFileInfo(programFilePath).fileName();
    const qsizetype point = name.indexOf(QLatin1Char('.'));
    // A point at position 0 counts too: ".vok" is cut to an empty name. Without a point indexOf
    // gives -1 and the whole name stays.
    if (point >= 0)
        name.truncate(point);
    if (name.size() <= 1)
        return name;
    // The first letter keeps the case it has and is not raised: "vok.exe" gives "vok", "VOK.exe"
    // gives "Vok".
    return name.left(1) + name.mid(1).toLower();
}

QString ApplicationTitle()
{
    // Qt learns the program's path from the application object, so that object must be constructed
    // before this call.
    return ApplicationTitleFrom(QCoreApplication::applicationFilePath());
}

QString ErrorBoxText(const QString& message)
{
    // The same rule as the command line's: one place decides where the full stop goes.
    return QString::fromStdString(zem::WithFullStop(message.toStdString()));
}

QString DisplayText(const QString& text)
{
    // Both conversions use UTF-8, so Cyrillic text comes through unchanged.
    return QString::fromStdString(zem::CrToLf(text.toStdString()));
}

QString DisplayText(std::string_view utf8)
{
    // The result owns its characters, so the viewed buffer need only last for the call.
    return QString::fromStdString(zem::CrToLf(utf8));
}

QStringList AboutLines()
{
    // The fourth entry ends in a hyphen that splits a word continued in the fifth. The entries
    // must therefore be shown one to a line, in this order; joined by blanks, they would leave the
    // hyphen inside the word.
    return {
        QStringLiteral("Программа Vok_Trovelunk"),
        QStringLiteral("\"Zemmerat\"."),
        QStringLiteral("Имея в виду возможные человеческие и технические ошибки,"),
        QStringLiteral("разработчик не несет материальной или иной другой ответ-"),
        QStringLiteral("ственности за прямой или косвенный ущерб, нанесенный"),
        QStringLiteral("использованием данной программы."),
        QStringLiteral("При двойном щелчке (double click) по изображению перехода"),
        QStringLiteral("появится окно с описанием работы программы."),
    };
}

// The line breaks are fixed, as the user has always seen them; the message box wraps only
// lines wider than half the screen.
QStringList HelpLines()
{
    // Some words are split by a hyphen across two entries here as well, so rewording one line may
    // mean mending the next. Points 3 and 4 quote the caption from ScriptButtonInitialCaption; the
    // two must be changed together.
    return {
        // 1-2: purpose
        QStringLiteral("Программа рассчитывает развертку косого перехода с круглого сечения на круглое."),
        QStringLiteral("Развертка не учитывает припуски на фальцы, сварку, резку материала и т. п."),
        // 3-19: points 1 to 4
        QStringLiteral("1. Запустить программу и ввести в окна на изображении перехода размеры,"),
        QStringLiteral("определяющие переход (десятичный разделитель - точка)."),
        QStringLiteral("2. После ввода размеров нажать кнопку \"Рассчитать развертку\"."),
        QStringLiteral("С этого момента введенные данные изменить уже нельзя. Если в размерах"),
        QStringLiteral("есть ошибки, появятся сообщения с пояснениями; нужно исправить данные"),
        QStringLiteral("и снова нажать кнопку \"Рассчитать развертку\"."),
        QStringLiteral("3. Появится изображение развертки и станут доступными кнопки Файл развертки \"по точкам\""),
        QStringLiteral("и \"Новый расчет развертки\". На изображении развертки указаны ее габаритные размеры, под ним -"),
        QStringLiteral("размеры для разметки, достаточные, чтобы начертить или разметить развертку способом засечек"),
        QStringLiteral("дугами. Под изображением перехода выводится справочная информация о площади и весе заготовки"),
        QStringLiteral("и развертки. Кнопка \"Файлы для цеха\" (доступна и с клавиатуры) и щелчок правой кнопкой мыши по"),
        QStringLiteral("изображению развертки сохраняют развертку в DXF, шаблон PDF в масштабе 1:1 или таблицу координат."),
        QStringLiteral("4. При нажатии кнопки Файл развертки \"по точкам\" в папке, где находится"),
        QStringLiteral("exe-файл программы Vok_Trovelunk, создается файл с расширением .scr,"),
        QStringLiteral("а на кнопке появляется имя созданного файла. Если выполнить этот файл"),
        QStringLiteral("в открытом окне Автокада в пространстве модели (меню Автокада"),
        QStringLiteral("\"Tools/Run Script...\"), в текущем слое будет построена развертка перехода."),
        // 20-35
        QStringLiteral("Внимание. Если предполагается использовать scr.файл для построения развертки, нужно предвари-"),
        QStringLiteral("тельно настроить программу:"),
        QStringLiteral("  а) открыть редактором типа \"Блокнот\" текстовый файл Vok_ini.txt (редактор Word для открытия"),
        QStringLiteral("файла не использовать), находящийся в одной с программой папке (файл не удалять, перемещать"),
        QStringLiteral("вместе с файлом программы);"),
        QStringLiteral("  б) ввести в командную строку Автокада команду _osmode и нажать клавишу «Enter\"; "),
        QStringLiteral("  в) в командной строке появится сообщение: Enter new value for OSMODE <...>:"),
        QStringLiteral("Число в угловых скобках (в данном тексте оно заменено троеточием) определяет набор объектных"),
        QStringLiteral("привязок (Object Snap) Автокада, установленных пользователем на компьютере;"),
        QStringLiteral("  г) число в угловых скобках ввести вместо числа, содержащегося в файле Vok_ini.txt. Файл"),
        QStringLiteral("Vok_ini.txt сохранить и закрыть. С этого момента программа расчета развертки будет поддерживать"),
        QStringLiteral("выбранный пользователем набор объектных привязок. В случае изменения пользователем набора"),
        QStringLiteral("объектных привязок повторить действия, указанные в п.п.а-г;"),
        QStringLiteral("  д) нажав клавишу \"Esc\", выйти из режима изменения набора объектных привязок Автокада."),
        QStringLiteral("Примечание. Число 15359, содержащееся в файле Vok_ini.txt, поставляемом с программой, соответ-"),
        QStringLiteral("ствует набору всех объектных привязок Автокада-2005."),
        // 36-37: point 5
        QStringLiteral("5. Кнопка \"Новый расчет развертки\" возвращает программу в состояние, в котором"),
        QStringLiteral("можно ввести данные для нового расчета."),
        // 38-43
        QStringLiteral("6. scr-файл можно использовать для разметки развертки перехода \"по точкам\":"),
        QStringLiteral("а) открыть файл любым текстовым редактором (или распечатать);"),
        QStringLiteral("б) для построения принята прямоугольная система координат: ноль середине нижней части заготовки"),
        QStringLiteral("без припусков, вправо - положительные значения Х, влево - отрицательные, вверх - положительные"),
        QStringLiteral("значения У;"),
        QStringLiteral("в) scr-файл содержит всю информацию для построения развертки перехода."),
    };
}

QString ScriptButtonInitialCaption()
{
    return QStringLiteral("Файл развертки \"по точкам\"");
}

QString ShopFileName(const QString& scriptFileName, const QString& extension)
{
    QString stem = scriptFileName;
    // The comparison heeds letter case: "piece.scr" and "piece.s" both give "piece.dxf", but
    // "piece.SCR" gives "piece.SCR.dxf".
    for (const QLatin1String ending : {QLatin1String(".scr"), QLatin1String(".sc"),
                                       QLatin1String(".s"), QLatin1String(".")}) {
        if (stem.endsWith(ending)) {
            stem.chop(ending.size());
            // One ending at most is removed. Without the break "piece..scr", cut to "piece.",
            // would lose its remaining point to the last ending in the list.
            break;
        }
    }
    return stem + extension;
}

QString WithFilterExtension(const QString& path, const QString& filter)
{
    // Takes the first extension that follows an asterisk: ".dxf" from "DXF (*.dxf)", ".png" from
    // "(*.png *.jpg)". "(*)" and "(*.*)" do not match, since a point and at least one character
    // other than an asterisk are required. Being static, the pattern is compiled once.
    static const QRegularExpression pattern(QStringLiteral("\\*(\\.[^\\s;)*]+)"));
    const QRegularExpressionMatch match = pattern.match(filter);
    // An empty path is what a cancelled save dialog returns; it has to stay empty and not become a
    // file named ".dxf".
    if (!match.hasMatch() || path.isEmpty())
        return path;
    const QString extension = match.captured(1);
    if (path.endsWith(extension, Qt::CaseInsensitive))
        return path;
    QString name = path;
    // One point is dropped, so that "piece." becomes "piece.dxf" and not "piece..dxf".
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    return name + extension;
}

QString WriteFailureText(const QString& fileName, zem::WriteCause cause, const QString& systemText)
{
    QString why;
    // There is no default branch, so a compiler that checks enum switches can point out a cause
    // added later. A value without a branch would leave the reason empty.
    switch (cause) {
    case zem::WriteCause::NoFolder:
        why = QStringLiteral("нет такой папки");
        break;
    case zem::WriteCause::Permission:
        why = QStringLiteral("нет прав на запись в эту папку");
        break;
    case zem::WriteCause::ReadOnlyFile:
        why = QStringLiteral("файл защищен от записи и оставлен без изменений");
        break;
    case zem::WriteCause::DiskFull:
        why = QStringLiteral("диск заполнен");
        break;
    case zem::WriteCause::IsFolder:
        why = QStringLiteral("под этим именем уже есть папка");
        break;
    case zem::WriteCause::NotRegular:
        why = QStringLiteral("под этим именем есть устройство или канал, а не обычный файл; "
                             "он оставлен без изменений");
        break;
    case zem::WriteCause::Other:
        // The sole branch that uses systemText; for the other causes it is ignored.
        why = systemText;
        break;
    }
    // Both values go into one arg call, which fills the places in a single pass. With two chained
    // calls a file named "a%2.scr" would have its own "%2" replaced by the cause. The text has no
    // full stop of its own; ErrorBoxText can add it.
    return QStringLiteral("Не удалось записать файл %1: %2").arg(fileName, why);
}

QString FoldOverNoteText()
{
    return QStringLiteral("Развертка накладывается сама на себя: вырезать ее нельзя.");
}

// A complete sentence with its full stop, because FallbackMarkingShortNoteText puts a blank and a
// second sentence straight after it.
QString FallbackNoteText()
{
    return QStringLiteral("Гладко деталь не раскатать: файлы для цеха — равноугольная развертка.");
}

namespace {

// Returns the sentence without closing punctuation: one caller goes on with a colon and advice,
// the other ends it with a full stop.
QString MarkingShortfall(double shortfallMm)
{
    return QStringLiteral("По 12 делениям кромка короче на %1 мм")
        .arg(DisplayText(zem::FormatFixed(shortfallMm, 9, 2)));
}

}  // namespace

QString MarkingShortNoteText(double shortfallMm)
{
    return MarkingShortfall(shortfallMm) + QStringLiteral(": размечайте по шаблону 1:1 или DXF.");
}

QString FallbackMarkingShortNoteText(double shortfallMm)
{
    // No advice about the template or DXF follows here, as the first sentence already names the
    // shop files.
    return FallbackNoteText() + QLatin1Char(' ') + MarkingShortfall(shortfallMm) + QLatin1Char('.');
}

QString FallbackSavedText(double rollMissMm, bool bendLinesCross)
{
    // The lead ends in a colon and a blank, and each of the two endings below completes it. When
    // bendLinesCross is true, rollMissMm is not read.
    const QString lead = QStringLiteral(
        "Между окружностями нет гладкой развертываемой поверхности, поэтому в файле — "
        "равноугольная развертка. Деталь по ней без усилия не раскатать: ");
    // Crossing bend lines leave no rolled shape whose distance could be told.
    if (bendLinesCross)
        return lead + QStringLiteral("линии гиба пересекаются.");
    // The arg call binds tighter than the plus, so it fills the second literal alone and never
    // searches the lead. The number is formatted with the same arguments as in MarkingShortfall,
    // which keeps the figures alike.
    return lead + QStringLiteral("при раскатке верхняя кромка отходит от верхней окружности на %1 мм.")
                      .arg(DisplayText(zem::FormatFixed(rollMissMm, 9, 2)));
}
