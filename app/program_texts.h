#pragma once
// Fixed texts of the window and the small text rules of its message boxes. Pure functions,
// so that the rules can be tested without a window.

#include <QString>
#include <QStringList>

#include <string_view>

#include "output/atomic_file.h"

// The title of every message box, formed from the program file's path: the name without its
// folder, cut before its first point, every letter after the first in lower case
// ("/opt/Vok_Trovelunk.exe" gives "Vok_trovelunk").
QString ApplicationTitleFrom(const QString& programFilePath);
// The same for the running program (QCoreApplication::applicationFilePath).
QString ApplicationTitle();

// The text of the error box: a full stop is appended when the message's last character sorts
// after "." by character code (letters and digits do; a blank, quote, bracket or "!" does not).
QString ErrorBoxText(const QString& message);

// The core's texts separate lines by a carriage return alone; Qt breaks lines at '\n'.
// Each '\r' becomes one '\n', nothing is added at the end.
QString DisplayText(std::string_view utf8);
QString DisplayText(const QString& text);
inline QString DisplayText(const char* utf8) { return DisplayText(std::string_view(utf8)); }

// The About text, 8 lines.
QStringList AboutLines();
// The Help text shown on a double click on the part's picture, 43 lines.
QStringList HelpLines();

// The caption of ButtonFileSCR before any script was written.
QString ScriptButtonInitialCaption();

// The name offered for a shop-floor file: the script's name with its ".scr" replaced by
// extension (".dxf", ".pdf", ".csv"), so that the files of one piece sort together. A script
// name cut to its length limit may have lost all or part of ".scr"; what is left of it
// (".sc", ".s", ".") goes too, so the offer never ends in something like ".s.dxf".
QString ShopFileName(const QString& scriptFileName, const QString& extension);

// The path chosen in a save dialog with the extension of the chosen filter ("DXF (*.dxf)")
// added when the file name does not already end in it, in any letter case. Another extension
// does not count: shop names such as "400x200x300x15x0.5x20" carry points of their own, and a
// file named "piece.b" would not open in the program its type is made for. A name ending in a
// bare point loses it. A filter without an extension pattern leaves the path as it is.
QString WithFilterExtension(const QString& path, const QString& filter);
// The error box's text for a file that was not written: the user's file name as they know it
// and the cause in Russian; the system's own text (systemText) only for a rare cause.
// The note beside the results when the pattern folds over itself, and when no smooth developable
// band joins the circles (the shop files then hold the equal-angle pattern).
QString FoldOverNoteText();
QString FallbackNoteText();
// The note beside the results when marking out by the window's 12 divisions gives an edge
// shortfallMm shorter than the pattern that is cut (mm, the window's number rule); it sends the
// fitter to the exact files. With the fallback the same figure follows FallbackNoteText, whose
// files are the ones meant.
QString MarkingShortNoteText(double shortfallMm);
QString FallbackMarkingShortNoteText(double shortfallMm);
// Said after a shop file of the equal-angle fallback was saved: what it is and how far its upper
// edge lands from the upper circle when rolled (mm, the window's number rule).
QString FallbackSavedText(double rollMissMm, bool bendLinesCross);

QString WriteFailureText(const QString& fileName, zem::WriteCause cause, const QString& systemText);
