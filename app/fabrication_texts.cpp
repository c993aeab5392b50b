/*
 * Turns the core's result structures into Russian text, without keeping any state between calls.
 * Small helpers format the numbers and choose noun endings; above them, FabricationProblemText and
 * SheetMisfitText build bare clauses, which PlatesRefusalText and OrderProblemText set into whole
 * sentences. A clause must therefore stay free of a capital and a full stop, or the sentence
 * around it breaks. ActiveSettingsText stands apart: it lists settings that were accepted, not
 * reasons for a refusal.
 */
#include "app/fabrication_texts.h"

#include <algorithm>
#include <cmath>

#include "calc/fp_error.h"
#include "calc/number_text.h"
#include "output/plural.h"
#include "pattern/fabrication.h"

#include <QStringList>

namespace {

// fromStdString reads the bytes as UTF-8, so Russian text from the core passes through intact.
QString Text(const std::string& s) { return QString::fromStdString(s); }

// Limits are exact settings values: shown as short as they read back ("10", "0.5").
QString Limit(double value) { return Text(zem::ShortestText(value)); }

// Measured lengths: a tenth of a millimetre, as the plate table shows them.
QString Length(double value) { return Text(zem::FixedText(value, 1)); }

// The noun after a number: the plural rules of whole numbers; a fraction takes the genitive
// singular, which for these nouns is the "few" form ("1.5 градуса").
QString Noun(double value, const char* one, const char* few, const char* many)
{
    // NaN already differs from its own floor, but infinity equals its floor, so it needs the
    // second test to be kept from the integer cast below.
    if (value != std::floor(value) || !std::isfinite(value))
        return QString::fromUtf8(few);
    // The last digits decide, not the size: 21 takes the first form, 22 the second, 11 and 25 the
    // third.
    return QString::fromUtf8(zem::RussianPlural(static_cast<long long>(value), one, few, many));
}

QString Degrees(double value) { return Limit(value) + QLatin1Char(' ') + Noun(value, "градус", "градуса", "градусов"); }

// After "припуск": which edge it is on.
QString AllowanceEdge(zem::ProblemEdge edge)
{
    // With no default label, a compiler can warn when an edge is added without wording. None
    // leaves the switch and gets the general phrase after it.
    switch (edge) {
    case zem::ProblemEdge::Lower: return QStringLiteral("по нижней кромке");
    case zem::ProblemEdge::Upper: return QStringLiteral("по верхней кромке");
    case zem::ProblemEdge::JointStart: return QStringLiteral("у стыка в начале детали");
    case zem::ProblemEdge::JointEnd: return QStringLiteral("у стыка в конце детали");
    case zem::ProblemEdge::Joints: return QStringLiteral("у стыков");
    case zem::ProblemEdge::StrakeSeams: return QStringLiteral("у швов между поясами");
    case zem::ProblemEdge::None: break;
    }
    return QStringLiteral("на кромке");
}

}  // namespace

// The meaning of value, limit and count changes with the kind: limit may be the end of a range, a
// measured radius or the height to be exceeded. Check what the core puts there before rewording a
// case.
QString FabricationProblemText(const zem::FabricationProblem& p)
{
    using zem::ProblemKind;
    // The exact form serves the cases that quote a setting. Cases that compare measured lengths
    // format the limit again with Length, so that both figures carry one decimal.
    const QString limit = Limit(p.limit);
    switch (p.kind) {
    case ProblemKind::AllowanceRange:
        return QStringLiteral("припуск %1 должен быть от -%2 до %2 мм").arg(AllowanceEdge(p.edge), limit);
    case ProblemKind::KerfRange:
        return QStringLiteral("ширина реза должна быть от 0 до %1 мм").arg(limit);
    case ProblemKind::SeamAngleRange:
        // The unit is said once, after the upper end: a limit of 180 gives "от -180 до 180
        // градусов".
        return QStringLiteral("положение шва должно быть от -%1 до %2").arg(limit, Degrees(p.limit));
    case ProblemKind::JointsAndAngles:
        return QStringLiteral("задайте либо число деталей по окружности, либо углы стыков, но не то и другое");
    case ProblemKind::JointsRange:
        return QStringLiteral("деталей по окружности может быть от 1 до %1").arg(limit);
    case ProblemKind::TooManyJointAngles:
        return QStringLiteral("углов стыков, кроме шва, может быть не больше %1").arg(limit);
    case ProblemKind::JointAngleRange:
        return QStringLiteral("каждый угол стыка должен быть от -%1 до %2").arg(limit, Degrees(p.limit));
    case ProblemKind::JointsTooClose:
        return QStringLiteral("стыки должны отстоять друг от друга и от шва не меньше чем на %1").arg(Degrees(p.limit));
    case ProblemKind::StrakesRange:
        return QStringLiteral("поясов по высоте может быть от 1 до %1").arg(limit);
    case ProblemKind::SheetRange:
        return QStringLiteral("стороны листа металла должны быть больше 0 и не больше %1 мм").arg(limit);
    case ProblemKind::SheetGapNegative:
        return QStringLiteral("отступ от краев листа не может быть отрицательным");
    case ProblemKind::SheetGapTooLarge:
        return QStringLiteral("отступ от краев листа не оставляет места на листе");
    case ProblemKind::PlateGapRange:
        return QStringLiteral("зазор между деталями должен быть от 0 до %1 мм").arg(limit);
    case ProblemKind::StrakeCountMismatch:
        // After "для" the noun stands in the genitive, so the forms are not the usual three: one
        // strake takes "пояса", the other two forms are both "поясов". Here value is the number of
        // strakes the plates were given for and count the number of strakes there are.
        return QStringLiteral("детали заданы для %1 %2, а поясов по высоте %3")
            .arg(Limit(p.value), Noun(static_cast<int>(p.value), "пояса", "поясов", "поясов"), QString::number(p.count));
    case ProblemKind::StrakeHeightsCount:
        // Strakes have one seam fewer than their number, so 3 strakes need 2 heights. The maximum
        // keeps a count of 0 from asking for -1.
        return QStringLiteral("для %1 %2 нужно высот швов между поясами: %3, а задано %4")
            .arg(QString::number(p.count), Noun(p.count, "пояса", "поясов", "поясов"),
                 QString::number(std::max(0, p.count - 1)), Limit(p.value));
    case ProblemKind::StrakeHeightsOrder:
        // Value is the height at fault and limit the one it had to exceed, so equal heights are
        // refused as well.
        return QStringLiteral("каждая высота шва между поясами должна быть больше предыдущей и больше 0: "
                              "%1 мм не больше %2 мм")
            .arg(Limit(p.value), Limit(p.limit));
    case ProblemKind::PriceRange:
        // Fixed notation writes out all the digits: a million appears as 1000000, where the
        // default format of QString::number would give 1e+06.
        return QStringLiteral("цена должна быть от 0 до %1").arg(QString::number(p.limit, 'f', 0));
    case ProblemKind::QuantityRange:
        return QStringLiteral("количество должно быть целым числом от 1 до %1").arg(QString::number(p.limit, 'f', 0));
    case ProblemKind::QuantityWithoutSheet:
        return QStringLiteral("несколько изделий раскраиваются на листах металла: выберите лист");
    case ProblemKind::StockCountRange:
        return QStringLiteral("число листов одного размера на складе должно быть целым от 1 до %1")
            .arg(QString::number(p.limit, 'f', 0));
    case ProblemKind::StockSheetTooSmall:
        return QStringLiteral("лист со склада шириной %1 мм не оставляет места внутри зазоров от двух краев (вместе %2 мм)")
            .arg(Limit(p.value), limit);
    case ProblemKind::StockWithoutSheet:
        return QStringLiteral("для листов со склада выберите лист, которым докупается недостающее");
    case ProblemKind::ChoiceTimeRange:
        return QStringLiteral("время подбора деления должно быть больше 0 и не больше %1 с")
            .arg(QString::number(p.limit, 'f', 0));
    case ProblemKind::JointOffsetRange:
        return QStringLiteral("смещение стыков поясов должно быть от 0 до %1 мм").arg(limit);
    case ProblemKind::StrakeHeightRange:
        return QStringLiteral("высота шва между поясами %1 мм не ниже верхнего края детали на линии шва (%2 мм)")
            .arg(Length(p.value), Length(p.limit));
    case ProblemKind::CrossJoints:
        // Count names the first of two neighbouring strakes, so 2 speaks of strakes 2 and 3. Value
        // is the distance found between their joints and limit the offset asked for.
        return QStringLiteral("стыки поясов %1 и %2 отстоят друг от друга по их шву на %3 мм, меньше смещения "
                              "стыков поясов %4 мм (измените число деталей в одном из поясов или задайте "
                              "смещение 0, чтобы допустить крестовые швы)")
            .arg(QString::number(p.count), QString::number(p.count + 1), Length(p.value), Length(p.limit));
    case ProblemKind::PlateTooNarrow:
        // After "на" the usual three forms apply: 1 деталь, 3 детали, 5 деталей. Value is the
        // plate's width and limit what the joint allowances and the cut take from it together.
        return QStringLiteral("при делении на %1 %2 по окружности деталь шириной %3 мм не шире припусков у стыков "
                              "вместе с резом (%4 мм)")
            .arg(QString::number(p.count), Noun(p.count, "деталь", "детали", "деталей"), Length(p.value), Length(p.limit));
    case ProblemKind::PlateTooLow:
        return QStringLiteral("при делении на %1 %2 по высоте деталь высотой %3 мм не выше припусков по кромкам "
                              "вместе с резом (%4 мм)")
            .arg(QString::number(p.count), Noun(p.count, "пояс", "пояса", "поясов"), Length(p.value), Length(p.limit));
    case ProblemKind::EdgeCrossesItself:
        // Value already includes half the cut, so it can be larger than the allowance the user
        // typed; limit is the radius of the edge's bend.
        return QStringLiteral("припуск %1 (%2 мм вместе с половиной реза) сделал бы кромку самопересекающейся: "
                              "радиус ее изгиба %3 мм")
            .arg(AllowanceEdge(p.edge), Length(p.value), Length(p.limit));
    case ProblemKind::StrakePlanesCross:
        return QStringLiteral("при делении на %1 %2 по высоте плоскости поясов пересекают линии поверхности "
                              "не по одному разу: плоскости двух окружностей сходятся слишком близко к детали")
            .arg(QString::number(p.count), Noun(p.count, "пояс", "пояса", "поясов"));
    case ProblemKind::NothingLeft:
        return QStringLiteral("припуски не оставляют ничего от детали");
    case ProblemKind::PlatesOffTheSheet:
        return QStringLiteral("деталь не помещается на лист металла");
    case ProblemKind::NoCleanContour:
        // Count is the number of the plate here, not how many plates there are.
        return QStringLiteral("с такими припусками у детали %1 нет чистого контура реза: контур пересекал бы "
                              "или повторял сам себя")
            .arg(p.count);
    }
    // Each case above returns, so only a kind without a case of its own gets this general clause.
    return QStringLiteral("настройки деталей не подходят к этому изделию");
}

// Builds one long clause in a fixed order: the plate and its blank, the excess over the usable
// area, how many plates share the trouble, then what would fit. Each later piece brings its own
// leading space or punctuation, so a piece can be left out without spoiling the rest.
QString SheetMisfitText(const zem::SheetMisfit& m)
{
    // Sheet sizes and gaps are settings and appear exactly as given; the blank's sides are
    // measured and go through Length with one decimal.
    const auto mm = [](double v) { return Limit(v); };
    QString text = QStringLiteral("деталь %1 из %2 не помещается на лист металла %3 × %4 мм ни при каком повороте: "
                                  "ее наименьшая заготовка %5 × %6 мм")
                       .arg(m.plate)
                       .arg(m.plates)
                       .arg(mm(m.sheetWidth), mm(m.sheetHeight), Length(m.blankLong), Length(m.blankShort));
    // Long side is compared with long side and short with short, against the area inside the edge
    // gaps and not the full sheet. A blank 2600 long in 2480 usable gives "длиннее на 120.0 мм".
    const double overLong = m.blankLong - m.usableLong, overShort = m.blankShort - m.usableShort;
    QStringList over;
    if (overLong > 0) over << QStringLiteral("длиннее на %1 мм").arg(Length(overLong));
    if (overShort > 0) over << QStringLiteral("шире на %1 мм").arg(Length(overShort));
    // The plate was reported as not fitting although neither side is over by itself. The words
    // "чем место" that follow still need a comparison before them.
    if (over.isEmpty()) over << QStringLiteral("больше при любом повороте");
    text += QStringLiteral(" %1, чем место %2 × %3 мм за отступом %4 мм от края")
                .arg(over.join(QStringLiteral(" и ")), mm(m.usableLong), mm(m.usableShort), mm(m.edgeGap));
    // The first branch is for a division where no plate fits, the second for several of them. A
    // single misfit adds nothing, as the clause has already named that plate: 4 of 4 takes the
    // first, 2 of 4 the second, 1 of 4 neither.
    if (m.misfits == m.plates && m.plates > 1)
        text += QStringLiteral(" (не помещается ни одна из %1 деталей)").arg(m.plates);
    else if (m.misfits > 1)
        text += QStringLiteral(" (не помещаются %1 из %2 деталей)").arg(m.misfits).arg(m.plates);
    // A width of 0 means that there is no larger sheet to suggest. The empty string carries that
    // to the branches below, which choose their conjunctions by it.
    const QString bigger = m.biggerWidth > 0 ? QStringLiteral("все детали этого деления помещаются на лист металла %1 × %2 мм")
                                                   .arg(mm(m.biggerWidth), mm(m.biggerHeight))
                                             : QString();
    // Advice for the present sheet comes first, with the larger sheet as the alternative.
    if (m.fittingJoints > 0) {
        text += QStringLiteral("; на этот лист помещается деление %1 × %2").arg(m.fittingJoints).arg(m.fittingStrakes);
        if (!bigger.isEmpty()) text += QStringLiteral(", а ") + bigger;
    } else if (m.noDivisionFits) {
        // Says how far the search went, so that the statement is not taken for divisions beyond
        // these two limits.
        text += QStringLiteral("; на этот лист не помещается ни одно деление до %1 × %2")
                    .arg(zem::kChoiceMaxJoints)
                    .arg(zem::kChoiceMaxStrakes);
        // "И" adds a second dead end, while "но" turns to a sheet that helps.
        text += bigger.isEmpty() ? QStringLiteral(", и ни на один стандартный лист металла детали этого деления не помещаются")
                                 : QStringLiteral(", но ") + bigger;
    } else {
        // Nothing is known here about other divisions on this sheet, so only other sheets are
        // spoken of.
        text += bigger.isEmpty() ? QStringLiteral("; ни на один стандартный лист металла детали этого деления не помещаются")
                                 : QStringLiteral("; ") + bigger;
    }
    return text;
}

// Tries the most telling reason first and ends with the overload without arguments. The casts are
// made on pointers, so a type that does not match gives null and the next test runs instead of
// std::bad_cast being thrown.
QString PlatesRefusalText(const std::exception& error)
{
    // The misfit has to be asked for before the problem: the next test accepts the same exception
    // and would reduce it to the short clause without sizes.
    if (const auto* refused = dynamic_cast<const zem::FabricationError*>(&error); refused && refused->Misfit())
        return QStringLiteral("Настройки не приняты: %1.").arg(SheetMisfitText(*refused->Misfit()));
    if (const auto* refused = dynamic_cast<const zem::FabricationError*>(&error))
        return QStringLiteral("Настройки не приняты: %1.").arg(FabricationProblemText(refused->Problem()));
    if (dynamic_cast<const zem::FloatingPointError*>(&error))
        return QStringLiteral("Детали не построены: при расчете с этими настройками получились недопустимые "
                              "числа (переполнение или деление на ноль).");
    return PlatesRefusalText();
}

QString PlatesRefusalText()
{
    return QStringLiteral("Детали не построены: расчет с этими настройками не удался.");
}

// Does not decide whether the line is needed; the window asks for it only while settings are
// active. The division is named in each case, so the list after the colon is never empty.
QString ActiveSettingsText(const zem::FabricationSettings& s, double bendAngleDeg)
{
    QStringList parts;
    if (s.sheet)
        parts << QStringLiteral("лист %1 × %2 мм").arg(Limit(s.sheet->width), Limit(s.sheet->height));
    // The order matters: a division given by the user wins over the sheet, and only without one
    // does the sheet mean a choice by price. With neither, plates are divided by size.
    if (zem::JointsGiven(s) || zem::StrakesOf(s))
        parts << QStringLiteral("деление задано");
    else if (s.sheet)
        parts << QStringLiteral("деление по цене");
    else
        parts << QStringLiteral("деление по размеру");
    // One word stands for all four allowances, however many of them are set, to keep the line
    // short.
    if (s.allowanceLower != 0 || s.allowanceUpper != 0 || s.allowanceJointStart != 0 || s.allowanceJointEnd != 0)
        parts << QStringLiteral("припуски");
    if (s.kerf != 0)
        parts << QStringLiteral("рез %1 мм").arg(Limit(s.kerf));
    // Compared with a default-constructed object and not with a number written here, so the test
    // follows the default if that changes.
    if (s.seamAngleDegrees != zem::FabricationSettings{}.seamAngleDegrees)
        parts << QStringLiteral("шов на %1°").arg(Limit(s.seamAngleDegrees));
    if (s.quantity > 1)
        parts << QStringLiteral("%1 %2").arg(s.quantity).arg(Noun(s.quantity, "изделие", "изделия", "изделий"));
    if (!s.stock.empty()) {
        int sheets = 0;
        for (const zem::StockItem& item : s.stock)
            sheets += item.count;
        // The counts of all sizes are added, so 2 sheets of one size and 3 of another give "до 5
        // листов". After "до" the noun is in the genitive, hence "листа" for 1 and 21.
        parts << QStringLiteral("со склада до %1 %2").arg(sheets).arg(Noun(sheets, "листа", "листов", "листов"));
    }
    if (bendAngleDeg > 0)
        parts << QStringLiteral("гиб до %1° за удар").arg(Limit(bendAngleDeg));
    return QStringLiteral("Файлы для цеха — по раскрою: ") + parts.join(QStringLiteral(", "));
}

// The switch sets a clause without a final stop, and the end of the function puts the line number
// before it. NoPiece returns its own sentence at once, because it concerns the whole order and has
// no line to name.
QString OrderProblemText(const zem::OrderProblem& p)
{
    using K = zem::OrderProblemKind;
    const QString word = Text(p.word);
    QString reason;
    switch (p.kind) {
    case K::Header:
        reason = QStringLiteral("заказ начинается строкой заголовка «%1», а не «%2»")
                     .arg(Text(std::string(zem::kOrderHeader)), word);
        break;
    case K::Columns:
        reason = QStringLiteral("изделие записывается так: S Dv Dn H Alfa E, количество, затем свои настройки деталей");
        break;
    case K::Quantity:
        // The user's word is filled in last, so a percent sign in it cannot be taken for a
        // placeholder by a later arg.
        reason = QStringLiteral("количество должно быть целым числом от 1 до %1, а не «%2»").arg(zem::kMaxQuantity).arg(word);
        break;
    case K::NotALineOption:
        reason = QStringLiteral("«%1» не настройка деталей изделия; лист, зазоры, цены и склад общие для заказа").arg(word);
        break;
    case K::NoValue: reason = QStringLiteral("у «%1» нет значения").arg(word); break;
    case K::GivenTwice: reason = QStringLiteral("«%1» задано дважды").arg(word); break;
    case K::Options:
        // A setting that was read but refused is worded exactly as for a single piece; one that
        // could not be read is quoted back with its name and value.
        if (p.options && p.options->setting)
            reason = FabricationProblemText(*p.options->setting);
        else if (p.options)
            reason = QStringLiteral("«%1 %2» не читается").arg(Text(p.options->option), Text(p.options->value));
        break;
    // The detail is the whole reason here and may bring its own closing mark, which the check at
    // the end allows for.
    case K::Input: reason = Text(p.detail); break;
    case K::Calculation: reason = QStringLiteral("расчет не удался: %1").arg(Text(p.detail)); break;
    case K::Thickness:
        // Compares the line with an earlier one: firstLine and firstS name the line that set the
        // thickness for the order.
        reason = QStringLiteral("толщина S %1 не та, что в строке %2 (%3): заказ раскраивается на листах одной толщины, "
                                "изделия другой толщины закажите отдельно")
                     .arg(word)
                     .arg(p.firstLine)
                     .arg(Limit(p.firstS));
        break;
    case K::NoPiece:
        return QStringLiteral("В заказе нет ни одного изделия: после строки заголовка — по строке на изделие.");
    }
    // The reason goes in last for the same cause as above: it may quote the user's text.
    QString sentence = QStringLiteral("Строка %1 заказа: %2").arg(p.line).arg(reason);
    // A reason that already ends in a full stop or an exclamation mark gets no second mark.
    if (!sentence.endsWith(QLatin1Char('.')) && !sentence.endsWith(QLatin1Char('!')))
        sentence += QLatin1Char('.');
    return sentence;
}
