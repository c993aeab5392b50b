#pragma once
// The fabrication settings kept between runs in QSettings (the platform's usual place, under the
// application's organisation and name), shared by the main window and the "Раскрой…" dialog;
// the settings file Vok_ini.txt is not touched.

#include <QString>

#include <optional>

#include "pattern/fabrication.h"

class QSettings;

// A number as typed or stored, read by the point (a comma taken as the point too), never by
// the locale.
std::optional<double> ReadNumber(const QString& text);
// The shortest text that reads back as the same double: what is stored is what was typed
// (1250.125, 0.1), and a computed value comes back to its last bit.
QString Exact(double value);

// The settings as stored under the group "fabrication", every number as the shortest text that
// reads back to the same double; a missing or unreadable key keeps its default, and settings
// that CheckSettings refuses as a whole give the defaults.
zem::FabricationSettings LoadFabricationSettings(QSettings& store);
void SaveFabricationSettings(QSettings& store, const zem::FabricationSettings& settings);
// A turn per hit MakePattern takes: none (0), or a finite one of at least kMinBendAngleDeg.
bool SoundBendAngle(double degrees);
// The largest turn per hit the bend lines are placed by (PatternOptions::bendAngleDeg, 0: none),
// stored in the same group, exact to the last bit; a stored value the pattern refuses gives 0.
double LoadBendAngle(QSettings& store);
void SaveBendAngle(QSettings& store, double degrees);
