/*
 * Moves the plate settings and the bend angle between QSettings and memory, with doubles stored as
 * text so that neither the locale nor rounding changes them. Loading starts from a
 * default-constructed settings object, overwrites the fields whose keys can be read, and hands the
 * result to CheckSettings as the last step. Saving mirrors it key by key, so a key name, separator
 * or marker for "none" has to change on both sides together. The bend angle shares the group but
 * has its own pair of functions and its own check, so refused settings do not reset it.
 */
#include "app/fabrication_store.h"

#include <QSettings>
#include <QStringList>
#include <QVariant>

#include <cmath>
#include <vector>

#include "calc/number_text.h"
#include "pattern/pattern.h"
#include "pattern/stock.h"

namespace {

// The slash makes the prefix a QSettings group. Keys are appended to it without a further
// separator.
const QString kGroup = QStringLiteral("fabrication/");

}  // namespace

std::optional<double> ReadNumber(const QString& text)
{
    // Trimming comes first so that a leading plus is found at position 0: " +1,5 " becomes "+1.5",
    // then "1.5". Every comma is replaced, so "1,250.5" turns into a text with two points, not
    // into 1250.5.
    QString typed = text.trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
    if (typed.startsWith(QLatin1Char('+')))
        typed.remove(0, 1);
    return zem::ReadDecimal(typed.toStdString());
}

QString Exact(double value)
{
    return QString::fromStdString(zem::ShortestText(value));
}

zem::FabricationSettings LoadFabricationSettings(QSettings& store)
{
    zem::FabricationSettings s;
    // Writes to the field only when the key exists and its text reads as a number, so the value
    // already in the field serves as the default.
    const auto number = [&](const char* key, double& field) {
        const QVariant value = store.value(kGroup + QLatin1String(key));
        if (const auto read = ReadNumber(value.toString()); value.isValid() && read)
            field = *read;
    };
    number("allowanceLower", s.allowanceLower);
    number("allowanceUpper", s.allowanceUpper);
    number("allowanceJointStart", s.allowanceJointStart);
    number("allowanceJointEnd", s.allowanceJointEnd);
    number("kerf", s.kerf);
    number("seamAngle", s.seamAngleDegrees);
    number("sheetGap", s.sheetGap);
    {
        // Read as a double first, so that a fraction or a huge count is seen before the conversion
        // to int. A missing key leaves 1.
        double pieces = 1;
        number("quantity", pieces);
        // A count stored by hand as "2.5" or "1e9" is no count: refused below with the rest.
        s.quantity = pieces == std::floor(pieces) && std::abs(pieces) <= 1e6 ? static_cast<int>(pieces) : 0;
    }
    // A list spoilt by hand is dropped: the dialog shows none, and the user sees it.
    if (const auto stock = zem::ParseStockList(store.value(kGroup + QStringLiteral("stock")).toString().toStdString()))
        s.stock = *stock;
    // Zero stands for "not set" here and in the save: a missing key or a text that is no integer
    // also gives 0, and the optional then stays as constructed.
    const int joints = store.value(kGroup + QStringLiteral("joints"), 0).toInt();
    if (joints > 0)
        s.joints = joints;
    const int strakes = store.value(kGroup + QStringLiteral("strakes"), 0).toInt();
    if (strakes > 0)
        s.strakes = strakes;
    const auto list = [&](const QString& text) {
        std::vector<double> values;
        for (const QString& part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (const auto value = ReadNumber(part))
                values.push_back(*value);
        return values;
    };
    s.jointAnglesDegrees = list(store.value(kGroup + QStringLiteral("jointAngles")).toString());
    for (const double n : list(store.value(kGroup + QStringLiteral("platesPerStrake")).toString()))
        s.platesPerStrake.push_back(static_cast<int>(n));
    const QString byStrake = store.value(kGroup + QStringLiteral("jointAnglesByStrake")).toString();
    // Splitting an empty text would still give one part, and so one empty ring. Empty parts
    // between slashes are kept, because a ring's position is its index: "0;90//45" gives {0, 90},
    // {} and {45}.
    if (!byStrake.isEmpty())
        for (const QString& ring : byStrake.split(QLatin1Char('/')))
            s.jointAnglesByStrake.push_back(list(ring));
    s.strakeHeightsMm = list(store.value(kGroup + QStringLiteral("strakeHeights")).toString());
    // Empty or missing: none, the default of each.
    const auto optional = [&](const char* key) { return ReadNumber(store.value(kGroup + QLatin1String(key)).toString()); };
    s.plateGap = optional("plateGap");  // none: the default gap for the kerf
    s.jointOffset = optional("jointOffset");
    s.steelPrice = optional("steelPrice");
    s.weldPrice = optional("weldPrice");
    s.cutPrice = optional("cutPrice");
    s.sheet = zem::ParseStockSheet(store.value(kGroup + QStringLiteral("sheet")).toString().toStdString());
    // Stored by an older or newer program, or edited by hand: never start from refused values.
    if (zem::CheckSettings(s))
        return {};
    return s;
}

bool SoundBendAngle(double degrees)
{
    // The finiteness test keeps out infinity, which would pass the comparison with the minimum.
    return degrees == 0 || (std::isfinite(degrees) && degrees >= zem::kMinBendAngleDeg);
}

double LoadBendAngle(QSettings& store)
{
    const QVariant value = store.value(kGroup + QStringLiteral("bendAngle"));
    const auto read = ReadNumber(value.toString());
    return value.isValid() && read && SoundBendAngle(*read) ? *read : 0.0;
}

void SaveBendAngle(QSettings& store, double degrees)
{
    store.setValue(kGroup + QStringLiteral("bendAngle"), Exact(degrees));
}

void SaveFabricationSettings(QSettings& store, const zem::FabricationSettings& s)
{
    store.setValue(kGroup + QStringLiteral("allowanceLower"), Exact(s.allowanceLower));
    store.setValue(kGroup + QStringLiteral("allowanceUpper"), Exact(s.allowanceUpper));
    store.setValue(kGroup + QStringLiteral("allowanceJointStart"), Exact(s.allowanceJointStart));
    store.setValue(kGroup + QStringLiteral("allowanceJointEnd"), Exact(s.allowanceJointEnd));
    store.setValue(kGroup + QStringLiteral("kerf"), Exact(s.kerf));
    store.setValue(kGroup + QStringLiteral("seamAngle"), Exact(s.seamAngleDegrees));
    store.setValue(kGroup + QStringLiteral("sheetGap"), Exact(s.sheetGap));
    store.setValue(kGroup + QStringLiteral("quantity"), s.quantity);
    store.setValue(kGroup + QStringLiteral("stock"), QString::fromStdString(zem::StockListText(s.stock)));
    // An unset optional is written as an empty text, not skipped, so that a value from an earlier
    // save does not come back.
    store.setValue(kGroup + QStringLiteral("plateGap"), s.plateGap ? Exact(*s.plateGap) : QString());
    store.setValue(kGroup + QStringLiteral("joints"), s.joints.value_or(0));
    store.setValue(kGroup + QStringLiteral("strakes"), s.strakes.value_or(0));
    QStringList angles;
    for (const double a : s.jointAnglesDegrees)
        angles << Exact(a);
    store.setValue(kGroup + QStringLiteral("jointAngles"), angles.join(QLatin1Char(';')));
    // Semicolons separate numbers and slashes separate rings. A comma could not serve, since
    // ReadNumber takes it as the decimal point.
    const auto joined = [](const auto& values) {
        QStringList parts;
        for (const auto v : values)
            parts << Exact(static_cast<double>(v));
        return parts.join(QLatin1Char(';'));
    };
    store.setValue(kGroup + QStringLiteral("platesPerStrake"), joined(s.platesPerStrake));
    QStringList rings;
    for (const std::vector<double>& ring : s.jointAnglesByStrake)
        rings << joined(ring);
    store.setValue(kGroup + QStringLiteral("jointAnglesByStrake"), rings.join(QLatin1Char('/')));
    store.setValue(kGroup + QStringLiteral("strakeHeights"), joined(s.strakeHeightsMm));
    store.setValue(kGroup + QStringLiteral("jointOffset"), s.jointOffset ? Exact(*s.jointOffset) : QString());
    store.setValue(kGroup + QStringLiteral("steelPrice"), s.steelPrice ? Exact(*s.steelPrice) : QString());
    store.setValue(kGroup + QStringLiteral("weldPrice"), s.weldPrice ? Exact(*s.weldPrice) : QString());
    store.setValue(kGroup + QStringLiteral("cutPrice"), s.cutPrice ? Exact(*s.cutPrice) : QString());
    // Written as width, "x", height, for example 1250x2500, the text ParseStockSheet is given on
    // loading.
    store.setValue(kGroup + QStringLiteral("sheet"),
                   s.sheet ? Exact(s.sheet->width) + QLatin1Char('x') + Exact(s.sheet->height) : QString());
}
