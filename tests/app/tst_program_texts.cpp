// The pure text rules of the window: the message-box title, the error box's full stop, the
// line breaks, the names offered for the shop-floor files, and the fixed About and Help texts.

#include <QtTest>

#include "app/program_texts.h"

// Checks text functions that take plain values and return text, so no window, file or clock is
// involved. Where a slot has a twin ending in _data, Qt Test runs the twin first to fill a table
// and then calls the slot once per row, which fetches its cells by column name and compares a
// single result. The Help text is checked from several sides: its line count, many lines word for
// word, the order of its points, and the exact letters. No slot leaves state for another, so they
// may run alone or in any order.
class TstProgramTexts : public QObject {
    Q_OBJECT
private slots:
    void applicationTitle_data();
    void applicationTitle();
    void errorBoxText_data();
    void errorBoxText();
    void displayTextTurnsCarriageReturnsIntoLineBreaks();
    void shopFileName_data();
    void shopFileName();
    void withFilterExtension_data();
    void withFilterExtension();
    void writeFailureText_data();
    void writeFailureText();
    void aboutText();
    void helpLineCount();
    void helpQuotedLines_data();
    void helpQuotedLines();
    void helpPointsInOrder();
    void helpLettersXAndYAreCyrillic();
};

// The title is the part of the path after the last slash, cut at its first point, with everything
// after the first letter lowered. So "/opt/ABC.DEF.exe" gives "ABC" and then "Abc".
void TstProgramTexts::applicationTitle_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("program") << "/usr/bin/Vok_Trovelunk" << "Vok_trovelunk";
    QTest::newRow("windows exe") << "C:/Programs/Vok_Trovelunk.exe" << "Vok_trovelunk";
    // The cut is at the first point, not the last: "a.b.c" gives "a", where dropping just the
    // final extension would give "a.b".
    QTest::newRow("several points") << "/opt/a.b.c" << "a";
    QTest::newRow("first letter keeps its case") << "/opt/vOK.exe" << "vok";
    QTest::newRow("upper case rest lowered") << "/opt/ABC.DEF.exe" << "Abc";
    // The folder is removed before a point is looked for; otherwise "/my.dir/Prog" would be cut
    // inside the folder's name.
    QTest::newRow("point in folder only") << "/my.dir/Prog" << "Prog";
    QTest::newRow("cyrillic") << "/opt/ПРОГРАММА.exe" << "Программа";
    // With the point in first place nothing stands before it, so the title is empty and there is
    // no first letter to keep.
    QTest::newRow("name begins with a point") << "/opt/.hidden" << "";
    QTest::newRow("one letter") << "/opt/Q.x" << "Q";
}

void TstProgramTexts::applicationTitle()
{
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(ApplicationTitleFrom(path), title);
}

// The last character alone decides. A full stop is added when that character sorts after the point
// (0x2E), which takes in digits, Latin and Cyrillic letters; the point itself and what sorts
// before it leave the message as it is.
void TstProgramTexts::errorBoxText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "Invalid floating point operation"
                            << "Invalid floating point operation.";
    QTest::newRow("conversion") << "'1.2.3' is not a valid floating point value"
                                << "'1.2.3' is not a valid floating point value.";
    QTest::newRow("digit") << "code 5" << "code 5.";
    QTest::newRow("cyrillic letter") << "Ошибка" << "Ошибка.";
    // Slash is 0x2F, one above the point, so it gets a full stop although it is neither letter nor
    // digit. A rule that asked for a letter or digit would fail here.
    QTest::newRow("slash sorts after point") << "a/" << "a/.";
    QTest::newRow("exclamation") << "Stop!" << "Stop!";
    QTest::newRow("blank") << "Stop " << "Stop ";
    QTest::newRow("quote") << "name 'x'" << "name 'x'";
    QTest::newRow("double quote") << "name \"x\"" << "name \"x\"";
    QTest::newRow("bracket") << "(x)" << "(x)";
    QTest::newRow("point") << "Done." << "Done.";
    // Hyphen is 0x2D, one below the point: with the slash and point rows it fixes the border from
    // both sides.
    QTest::newRow("hyphen") << "a-" << "a-";
    // An empty message has no last character to look at, and must come back empty rather than as a
    // lone full stop.
    QTest::newRow("empty") << "" << "";
}

void TstProgramTexts::errorBoxText()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(ErrorBoxText(message), shown);
}

// Each carriage return becomes one line break, with runs kept: two in a row give two breaks, hence
// an empty line. One at the very end is turned too, and blanks before it stay.
void TstProgramTexts::displayTextTurnsCarriageReturnsIntoLineBreaks()
{
    QCOMPARE(DisplayText(std::string_view("a \rb\r\rc")), QStringLiteral("a \nb\n\nc"));
    QCOMPARE(DisplayText(std::string_view("x\r")), QStringLiteral("x\n"));
    // The input is bytes in UTF-8: D0 96 is the single letter Ж, so decoding byte by byte would
    // show two wrong characters here.
    QCOMPARE(DisplayText(std::string_view("\xd0\x96\r1")), QStringLiteral("Ж\n1"));
}

// A script name may arrive with its ".scr" cut short. Whatever is left of that ending is replaced
// by the new extension, and where nothing of it is left the new extension is simply added.
void TstProgramTexts::shopFileName_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("offered");
    QTest::newRow("whole extension") << "400x200x300x15x0.5x20.scr" << ".dxf"
                                     << "400x200x300x15x0.5x20.dxf";
    // This name is 50 characters long with its ".sc". The offered one has 47 + 4 = 51, so the
    // result is not cut back to the script name's length.
    QTest::newRow("cut to .sc") << "400.000x200.000x300.000x15.0000x0.50000x20.0000.sc" << ".pdf"
                                << "400.000x200.000x300.000x15.0000x0.50000x20.0000.pdf";
    QTest::newRow("cut to .s") << "4000.0000x200.0000x300.0000x15.00000x0.500x20.00.s" << ".csv"
                               << "4000.0000x200.0000x300.0000x15.00000x0.500x20.00.csv";
    // Only the final point is left of the ending. It is taken off first, or the offered name would
    // have two points before "dxf".
    QTest::newRow("cut to the point") << "4000.0000x200.0000x300.0000x15.00000x0.500x20.000." << ".dxf"
                                      << "4000.0000x200.0000x300.0000x15.00000x0.500x20.000.dxf";
    QTest::newRow("extension cut off") << "40000000000000000000000000000000000000000000x200x3" << ".csv"
                                       << "40000000000000000000000000000000000000000000x200x3.csv";
    // Neither the ".scr" inside the name nor the final ".s5" counts: the first is not at the end,
    // the second is not a beginning of ".scr". Nothing is removed.
    QTest::newRow("only the end counts") << "1.scrx2.s5" << ".pdf" << "1.scrx2.s5.pdf";
}

void TstProgramTexts::shopFileName()
{
    QFETCH(QString, script);
    QFETCH(QString, extension);
    QFETCH(QString, offered);
    QCOMPARE(ShopFileName(script, extension), offered);
}

// The extension comes from the pattern in the filter's brackets and is added unless the path
// already ends with it, in either case of letters. An existing different ending is kept and added
// to, not replaced.
void TstProgramTexts::withFilterExtension_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("result");
    QTest::newRow("no extension") << "/w/a" << "DXF (*.dxf)" << "/w/a.dxf";
    QTest::newRow("the extension") << "/w/a.dxf" << "DXF (*.dxf)" << "/w/a.dxf";
    QTest::newRow("the extension in capitals") << "/w/a.DXF" << "DXF (*.dxf)" << "/w/a.DXF";
    QTest::newRow("another extension") << "/w/a.b" << "DXF (*.dxf)" << "/w/a.b.dxf";
    QTest::newRow("extension of the other type") << "/w/a.csv" << "DXF (*.dxf)" << "/w/a.csv.dxf";
    // Sizes hold decimal points, so ".5x20" must not pass for an extension; treating it as one
    // would lose the end of the size or leave the file without ".csv".
    QTest::newRow("sizes with points") << "/w/400x0.5x20" << "CSV (*.csv)" << "/w/400x0.5x20.csv";
    QTest::newRow("point in the folder only") << "/w/v1.2/a" << "PDF A3 (*.pdf)" << "/w/v1.2/a.pdf";
    // A bare point at the end is completed, giving "a.csv" and not "a..csv".
    QTest::newRow("bare point at the end") << "/w/a." << "CSV (*.csv)" << "/w/a.csv";
    QTest::newRow("extension only inside the name") << "/w/a.dxf.bak" << "DXF (*.dxf)"
                                                    << "/w/a.dxf.bak.dxf";
    // "(*)" names no extension, so there is nothing to add and the path stays as typed.
    QTest::newRow("filter without pattern") << "/w/a" << "All (*)" << "/w/a";
    // An empty path must stay empty: with ".dxf" added, a cancelled choice would look like a file
    // name.
    QTest::newRow("cancelled") << "" << "DXF (*.dxf)" << "";
}

void TstProgramTexts::withFilterExtension()
{
    QFETCH(QString, path);
    QFETCH(QString, filter);
    QFETCH(QString, result);
    QCOMPARE(WithFilterExtension(path, filter), result);
}

// The cause travels through the table as an int, and the test casts it back to the enum. Each text
// begins with the same words and the full path; only the reason after the colon changes.
void TstProgramTexts::writeFailureText_data()
{
    QTest::addColumn<int>("cause");
    QTest::addColumn<QString>("text");
    const QString f = QStringLiteral("Не удалось записать файл /дом/a.scr: ");
    using C = zem::WriteCause;
    QTest::newRow("no folder") << int(C::NoFolder) << f + "нет такой папки";
    QTest::newRow("permission") << int(C::Permission) << f + "нет прав на запись в эту папку";
    QTest::newRow("read-only file") << int(C::ReadOnlyFile)
                                    << f + "файл защищен от записи и оставлен без изменений";
    QTest::newRow("disk full") << int(C::DiskFull) << f + "диск заполнен";
    QTest::newRow("folder") << int(C::IsFolder) << f + "под этим именем уже есть папка";
    QTest::newRow("not regular") << int(C::NotRegular)
                                 << f + "под этим именем есть устройство или канал, а не обычный файл; "
                                        "он оставлен без изменений";
    // Only a rare cause keeps the system's own words.
    QTest::newRow("other") << int(C::Other) << f + "Text file busy";
}

// The system's words are passed in for every cause, so the rows other than the last also prove
// that they are left out when the cause has a text of its own.
void TstProgramTexts::writeFailureText()
{
    QFETCH(int, cause);
    QFETCH(QString, text);
    QCOMPARE(WriteFailureText(QStringLiteral("/дом/a.scr"), static_cast<zem::WriteCause>(cause),
                              QStringLiteral("Text file busy")),
             text);
}

void TstProgramTexts::aboutText()
{
    const QStringList lines = AboutLines();
    // QCOMPARE leaves the slot on failure, so the count also guards the indexes below, up to
    // lines[7].
    QCOMPARE(lines.size(), 8);
    QCOMPARE(lines[0], QStringLiteral("Программа Vok_Trovelunk"));
    QCOMPARE(lines[1], QStringLiteral("\"Zemmerat\"."));
    QCOMPARE(lines[3], QStringLiteral("разработчик не несет материальной или иной другой ответ-"));
    QCOMPARE(lines[7], QStringLiteral("появится окно с описанием работы программы."));
}

// A break inside an entry would make one entry show as two lines, and the count of 43 would no
// longer be the count of lines seen.
void TstProgramTexts::helpLineCount()
{
    const QStringList lines = HelpLines();
    QCOMPARE(lines.size(), 43);
    for (const QString& line : lines) {
        QVERIFY2(!line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n')),
                 qPrintable(line));
    }
}

// Numbers here count from 1, as a reader counts lines; the test takes one off for the list index.
// Texts are compared exactly, so words split by a hyphen at a line's end, leading blanks and
// closing blanks all matter.
void TstProgramTexts::helpQuotedLines_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");
    const auto row = [](int number, const QString& text) {
        QTest::addRow("line %d", number) << number << text;
    };
    row(2, QStringLiteral("Развертка не учитывает припуски на фальцы, сварку, резку материала и т. п."));
    row(20, QStringLiteral("Внимание. Если предполагается использовать scr.файл для построения развертки, нужно предвари-"));
    row(21, QStringLiteral("тельно настроить программу:"));
    row(22, QStringLiteral("  а) открыть редактором типа \"Блокнот\" текстовый файл Vok_ini.txt (редактор Word для открытия"));
    row(23, QStringLiteral("файла не использовать), находящийся в одной с программой папке (файл не удалять, перемещать"));
    row(24, QStringLiteral("вместе с файлом программы);"));
    row(25, QStringLiteral("  б) ввести в командную строку Автокада команду _osmode и нажать клавишу «Enter\"; "));
    row(26, QStringLiteral("  в) в командной строке появится сообщение: Enter new value for OSMODE <...>:"));
    row(27, QStringLiteral("Число в угловых скобках (в данном тексте оно заменено троеточием) определяет набор объектных"));
    row(28, QStringLiteral("привязок (Object Snap) Автокада, установленных пользователем на компьютере;"));
    row(29, QStringLiteral("  г) число в угловых скобках ввести вместо числа, содержащегося в файле Vok_ini.txt. Файл"));
    row(30, QStringLiteral("Vok_ini.txt сохранить и закрыть. С этого момента программа расчета развертки будет поддерживать"));
    row(31, QStringLiteral("выбранный пользователем набор объектных привязок. В случае изменения пользователем набора"));
    row(32, QStringLiteral("объектных привязок повторить действия, указанные в п.п.а-г;"));
    row(33, QStringLiteral("  д) нажав клавишу \"Esc\", выйти из режима изменения набора объектных привязок Автокада."));
    row(34, QStringLiteral("Примечание. Число 15359, содержащееся в файле Vok_ini.txt, поставляемом с программой, соответ-"));
    row(35, QStringLiteral("ствует набору всех объектных привязок Автокада-2005."));
    row(38, QStringLiteral("6. scr-файл можно использовать для разметки развертки перехода \"по точкам\":"));
    row(39, QStringLiteral("а) открыть файл любым текстовым редактором (или распечатать);"));
    row(40, QStringLiteral("б) для построения принята прямоугольная система координат: ноль середине нижней части заготовки"));
    row(41, QStringLiteral("без припусков, вправо - положительные значения Х, влево - отрицательные, вверх - положительные"));
    row(42, QStringLiteral("значения У;"));
    row(43, QStringLiteral("в) scr-файл содержит всю информацию для построения развертки перехода."));
}

void TstProgramTexts::helpQuotedLines()
{
    QFETCH(int, number);
    QFETCH(QString, text);
    const QStringList lines = HelpLines();
    // Checked before indexing, so a Help text that became too short fails on the row instead of
    // reading past the list's end.
    QVERIFY(number <= lines.size());
    QCOMPARE(lines[number - 1], text);
}

void TstProgramTexts::helpPointsInOrder()
{
    const QStringList lines = HelpLines();
    QCOMPARE(lines.size(), 43);
    QVERIFY(lines[2].startsWith(QStringLiteral("1. ")));
    QVERIFY(lines[35].startsWith(QStringLiteral("5. ")));
    QVERIFY(lines[37].startsWith(QStringLiteral("6. ")));
    // Points 2 to 4 open lines of their own, in order, within lines 4 to 19.
    int previous = 2;
    for (const char* point : {"2. ", "3. ", "4. "}) {
        int found = -1;
        for (int i = previous + 1; i < 19; ++i) {
            if (lines[i].startsWith(QLatin1String(point))) {
                found = i;
                break;
            }
        }
        QVERIFY2(found > previous, point);
        previous = found;
    }
    // Indexes 2 to 18 joined with blanks, so a phrase that runs over a line's end is still found,
    // provided the line breaks between words.
    const QString points1to4 = lines.mid(2, 17).join(QLatin1Char(' '));
    QVERIFY(points1to4.contains(QStringLiteral("\"Рассчитать развертку\"")));
    QVERIFY(points1to4.contains(QStringLiteral("Файл развертки \"по точкам\"")));
    QVERIFY(points1to4.contains(QStringLiteral("\"Новый расчет развертки\"")));
    QVERIFY(points1to4.contains(QStringLiteral("\"Tools/Run Script...\"")));
    // Point 3 tells of the button and the context menu that lead to the three files.
    const QString point3 = lines.mid(8, 6).join(QLatin1Char(' '));
    QVERIFY(point3.startsWith(QStringLiteral("3. ")));
    for (const char* mention : {"\"Файлы для цеха\"", "с клавиатуры", "правой кнопкой", "DXF",
                                "PDF в масштабе 1:1", "таблицу координат"})
        QVERIFY2(point3.contains(QString::fromUtf8(mention)), mention);
    QVERIFY(lines[35].contains(QStringLiteral("\"Новый расчет развертки\"")));
}

// The Cyrillic letters look just like Latin X and Y, so a wrong one typed both in the Help and in
// a quoted line would pass unseen. Code points written as numbers leave no such doubt.
void TstProgramTexts::helpLettersXAndYAreCyrillic()
{
    const QStringList lines = HelpLines();
    QCOMPARE(lines.size(), 43);
    QVERIFY(lines[40].contains(QChar(0x0425)));   // Х
    QVERIFY(!lines[40].contains(QLatin1Char('X')));
    QVERIFY(lines[41].contains(QChar(0x0423)));   // У
    QVERIFY(!lines[41].contains(QLatin1Char('Y')));
    QVERIFY(lines[24].contains(QChar(0x00AB)));   // « before Enter
}

// Runs the slots without creating an application object, so the functions tested here must work
// without one.
QTEST_APPLESS_MAIN(TstProgramTexts)
#include "tst_program_texts.moc"
