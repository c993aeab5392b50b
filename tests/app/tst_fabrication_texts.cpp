// The plate settings' refusals as the window words them: every reason of the core in Russian,
// with its values and the plural its number takes, and no failure reaching the window in English.

#include <QtTest>

#include <QRegularExpression>
#include <QSet>

#include <stdexcept>

#include "app/fabrication_texts.h"
#include "calc/fp_error.h"

// Builds plate-setting failures as plain data and compares the strings that
// FabricationProblemText, PlatesRefusalText and ActiveSettingsText return for them. One test
// sweeps kinds and edges for properties that every text must have; the table tests pin exact
// wordings, each _data slot filling the rows that the slot of the same name then runs one by one.
// No window is opened and the tests share no state, so their order does not matter. The metatype
// declared here lets a whole problem be a column of such a table.
Q_DECLARE_METATYPE(zem::FabricationProblem)

namespace {

// Finds unaccented Latin letters only, so digits, signs and × pass, while a Latin letter mistyped
// inside a Russian word is caught.
bool HasLatin(const QString& text)
{
    return text.contains(QRegularExpression(QStringLiteral("[A-Za-z]")));
}

// The braces fill the problem by position. Value and limit are both doubles, so swapping them
// still compiles and shows up only as a wrong text.
zem::FabricationProblem Problem(zem::ProblemKind kind, zem::ProblemEdge edge = zem::ProblemEdge::None,
                                int count = 0, double value = 0, double limit = 0)
{
    return {kind, edge, count, value, limit};
}

}  // namespace

class TstFabricationTexts : public QObject {
    Q_OBJECT
private slots:
    void everyReasonIsWordedInRussian();
    void wordings_data();
    void wordings();
    void otherFailuresInRussian_data();
    void otherFailuresInRussian();
    void activeSettingsSayTheStock();
};

void TstFabricationTexts::everyReasonIsWordedInRussian()
{
    // Every kind up to the last one declared, with every edge: Russian, and no two kinds alike.
    QSet<QString> seen;
    // Both loop bounds name their last enumerator by hand: a kind declared after NoCleanContour,
    // or an edge after StrakeSeams, is swept only once the bound is moved to it.
    const int last = static_cast<int>(zem::ProblemKind::NoCleanContour);
    for (int k = 0; k <= last; ++k) {
        for (int e = 0; e <= static_cast<int>(zem::ProblemEdge::StrakeSeams); ++e) {
            const auto problem = Problem(static_cast<zem::ProblemKind>(k), static_cast<zem::ProblemEdge>(e), 3,
                                         7.06, 12.5);
            const QString text = FabricationProblemText(problem);
            QVERIFY2(!text.isEmpty() && !HasLatin(text), qPrintable(text));
            // The text is a fragment set into a longer sentence (see the row "refused settings"),
            // hence no capital and no full stop. The check before it returns on an empty text, so
            // front() has a character to read.
            QVERIFY2(text.front().isLower() && !text.endsWith(QLatin1Char('.')), qPrintable(text));
            // One text per kind: allowance texts differ from edge to edge, and collecting them all
            // would push the set past the number of kinds.
            if (e == 0)
                seen.insert(text);
        }
    }
    // Equal texts collapse in the set, so two kinds worded alike leave it short of last + 1.
    QCOMPARE(seen.size(), last + 1);
}

void TstFabricationTexts::wordings_data()
{
    using K = zem::ProblemKind;
    using E = zem::ProblemEdge;
    // The column names must match the variables that QFETCH declares in wordings().
    QTest::addColumn<zem::FabricationProblem>("problem");
    QTest::addColumn<QString>("text");
    QTest::newRow("kerf") << Problem(K::KerfRange, E::None, 0, 0, 10) << "ширина реза должна быть от 0 до 10 мм";
    QTest::newRow("allowance on the upper edge")
        << Problem(K::AllowanceRange, E::Upper, 0, 0, 200) << "припуск по верхней кромке должен быть от -200 до 200 мм";
    QTest::newRow("allowance at a joint's start")
        << Problem(K::AllowanceRange, E::JointStart, 0, 0, 200)
        << "припуск у стыка в начале детали должен быть от -200 до 200 мм";
    // The noun follows the limit: 1 градус, 2 градуса, 11 градусов, and a fraction such as 0.5
    // takes градуса.
    QTest::newRow("one degree") << Problem(K::JointsTooClose, E::None, 0, 0, 1)
                                << "стыки должны отстоять друг от друга и от шва не меньше чем на 1 градус";
    QTest::newRow("two degrees") << Problem(K::JointsTooClose, E::None, 0, 0, 2)
                                 << "стыки должны отстоять друг от друга и от шва не меньше чем на 2 градуса";
    // Eleven ends in 1 yet takes the plural form, which a rule looking at the last digit alone
    // would miss.
    QTest::newRow("eleven degrees") << Problem(K::JointsTooClose, E::None, 0, 0, 11)
                                    << "стыки должны отстоять друг от друга и от шва не меньше чем на 11 градусов";
    QTest::newRow("half a degree") << Problem(K::JointsTooClose, E::None, 0, 0, 0.5)
                                   << "стыки должны отстоять друг от друга и от шва не меньше чем на 0.5 градуса";
    QTest::newRow("seam angle") << Problem(K::SeamAngleRange, E::None, 0, 0, 360)
                                << "положение шва должно быть от -360 до 360 градусов";
    // Measured sizes are shown with one decimal, 7.06 as 7.1 and 20 as 20.0, unlike the range
    // limits above, which stay 10 or 200.
    QTest::newRow("one plate around too narrow")
        << Problem(K::PlateTooNarrow, E::None, 1, 7.06, 20)
        << "при делении на 1 деталь по окружности деталь шириной 7.1 мм не шире припусков у стыков вместе с резом (20.0 мм)";
    QTest::newRow("three plates around too narrow")
        << Problem(K::PlateTooNarrow, E::None, 3, 7.06, 20)
        << "при делении на 3 детали по окружности деталь шириной 7.1 мм не шире припусков у стыков вместе с резом (20.0 мм)";
    QTest::newRow("five strakes too low")
        << Problem(K::PlateTooLow, E::None, 5, 7.06, 20.26)
        << "при делении на 5 поясов по высоте деталь высотой 7.1 мм не выше припусков по кромкам вместе с резом (20.3 мм)";
    QTest::newRow("edge crosses itself")
        << Problem(K::EdgeCrossesItself, E::Lower, 0, -150, 120.04)
        << "припуск по нижней кромке (-150.0 мм вместе с половиной реза) сделал бы кромку самопересекающейся: "
           "радиус ее изгиба 120.0 мм";
    // Here the count is the number of the plate at fault, not a quantity, so no noun is inflected
    // by it.
    QTest::newRow("no clean contour")
        << Problem(K::NoCleanContour, E::None, 4)
        << "с такими припусками у детали 4 нет чистого контура реза: контур пересекал бы или повторял сам себя";
}

void TstFabricationTexts::wordings()
{
    QFETCH(zem::FabricationProblem, problem);
    QFETCH(QString, text);
    QCOMPARE(FabricationProblemText(problem), text);
}

// The window says the sheets on hand shape the shop files, as it says the sheet does.
void TstFabricationTexts::activeSettingsSayTheStock()
{
    zem::FabricationSettings s;
    s.sheet = zem::StockSheet{1500, 3000};
    s.stock = {{{1250, 2500}, 1}};
    QCOMPARE(ActiveSettingsText(s, 0),
             QStringLiteral("Файлы для цеха — по раскрою: лист 1500 × 3000 мм, деление по цене, со склада до 1 листа"));
    // The sheets of all stock entries are added up: 1 + 4 gives 5, and the noun changes from листа
    // to листов.
    s.stock.push_back({{800, 600}, 4});
    QCOMPARE(ActiveSettingsText(s, 0),
             QStringLiteral("Файлы для цеха — по раскрою: лист 1500 × 3000 мм, деление по цене, со склада до 5 листов"));
}

void TstFabricationTexts::otherFailuresInRussian_data()
{
    QTest::addColumn<QString>("caught");
    QTest::addColumn<QString>("text");
    // The same fragment as in the "kerf" row, now with its lead-in and the closing full stop.
    QTest::newRow("refused settings")
        << "fabrication" << "Настройки не приняты: ширина реза должна быть от 0 до 10 мм.";
    QTest::newRow("floating point")
        << "floating point"
        << "Детали не построены: при расчете с этими настройками получились недопустимые числа "
           "(переполнение или деление на ноль).";
    QTest::newRow("anything else") << "runtime" << "Детали не построены: расчет с этими настройками не удался.";
}

void TstFabricationTexts::otherFailuresInRussian()
{
    QFETCH(QString, caught);
    QFETCH(QString, text);
    QString shown;
    // A table row cannot carry an exception, so its key picks which one is thrown. Catching by
    // reference to the base keeps the actual type, on which the wording depends.
    try {
        if (caught == QLatin1String("fabrication"))
            throw zem::FabricationError(Problem(zem::ProblemKind::KerfRange, zem::ProblemEdge::None, 0, 0, 10));
        if (caught == QLatin1String("floating point"))
            throw zem::FloatingPointError(zem::FpFault::Overflow);
        // Any key not matched above ends here; the English message must not appear in the text
        // shown.
        throw std::runtime_error("the allowances could not be applied to a plate (clipping failed)");
    } catch (const std::exception& error) {
        shown = PlatesRefusalText(error);
    }
    QCOMPARE(shown, text);
    // The call without an exception must be free of Latin letters too.
    QVERIFY(!HasLatin(PlatesRefusalText()));
}

// The Q_OBJECT class is defined in this source file, so its generated moc code has to be included
// below it; otherwise the program does not link.
QTEST_MAIN(TstFabricationTexts)
#include "tst_fabrication_texts.moc"
