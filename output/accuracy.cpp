#include "output/accuracy.h"

#include "calc/convergence.h"
#include "output/format.h"
#include "output/plural.h"

namespace zem {

namespace {

std::string Mm(double v) { return FormatFixed(v, 9, 2); }

std::string EdgeLine(const char* title, const EdgeAccuracy& e) {
    return std::string(title) + ": πD = " + Mm(e.neutralLength) + " мм; по 12 делениям " +
           Mm(e.divisionLength) + " мм (короче на " + Mm(e.divisionShortfall) + " мм); точная " +
           Mm(e.refinedLength) + " мм (короче на " + Mm(e.refinedShortfall) + " мм)";
}

std::string SizeText(PlaneSize s) { return Mm(s.width) + " × " + Mm(s.height) + " мм"; }

}  // namespace

std::vector<std::string> AccuracyLines(const Pattern& pattern) {
    const AccuracyReport& report = pattern.accuracy;
    const std::string reached = "контур до " + Mm(report.outlineDeviation) +
                                " мм от сходящейся развертки, длина кромок до " +
                                Mm(report.lengthError) + " мм от πD";
    std::string first = "Точная развертка: " + DivisionsText(report.N) + " на окружность";
    if (report.goalMet)
        first += " (" + reached + "; допуск " + Mm(kOutlineToleranceMm) + " мм выдержан)";
    else
        first += " (допуск " + Mm(kOutlineToleranceMm) + " мм не достигнут: " + reached + ")";
    return {
        first,
        EdgeLine("Нижняя кромка", report.lower),
        EdgeLine("Верхняя кромка", report.upper),
        "Наибольшее отклонение точки 12 делений от точной развертки: " + Mm(report.largestShift) +
            " мм (точка " + report.shiftPoint + ")",
        "Габарит по 12 делениям (B1 × B2): " + SizeText(pattern.divisionSize) +
            "; габарит вырезаемой развертки: " + SizeText(pattern.cutSize) +
            "; заготовка для заказа: " + SizeText(pattern.blankSize),
    };
}

std::string AccuracyText(const Pattern& pattern) {
    std::string text;
    for (const std::string& line : AccuracyLines(pattern)) text += line + '\n';
    return text;
}

}  // namespace zem
