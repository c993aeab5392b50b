#pragma once
// The coordinate table of the pattern: by default the 26 division points, for marking out by
// hand or feeding a machine's point list; on request the whole cut outline, every point.

#include <string>

#include "pattern/pattern.h"

namespace zem {

enum class CsvContent {
    DivisionPoints,  // 0..12, A..A12
    Outline,         // every vertex of the cut outline in cutting order, named ones marked
};

enum class CsvSeparator {
    Comma,      // "," between fields, "." as decimal mark: for programs
    Semicolon,  // ";" between fields, "," as decimal mark: for spreadsheets in a comma locale
};

struct CsvOptions {
    CsvContent content = CsvContent::DivisionPoints;
    CsvSeparator separator = CsvSeparator::Comma;
};

// DivisionPoints: two header lines ("# Refined development, N = <N>: division points, mm" and
// "point,x,y"), then one row per point (0..12, then A..A12): name, x, y with four decimals
// through FormatFixed(v, 10, 4).
// Outline: "# Refined development, N = <N>: cut outline in cutting order, mm" and
// "index,x,y,point", then one row per outline vertex of the first plate: its index from 0,
// x, y, and the point's name or nothing.
// A divided pattern (its plates from MakeFabrication), either content: "# Plates: <n>, cut
// outlines in cutting order as laid out, mm" and "plate,index,x,y,name", then each plate's
// outline: its number from 1, the vertex index from 0, x, y, and the plate's name on its first
// row.
// Every line ends with CR LF, the last included. Throws OutputError for a pattern without plates.
std::string CsvText(const Pattern& pattern, const CsvOptions& options = {});

// The forming table of a divided pattern: "# Forming: bend lines of <n> plates, the surface
// turning at most <d> degrees between neighbours, mm and degrees",
// then "plate,bend_line,length,lower_from_corner,upper_from_corner,lower_pitch,upper_pitch,hit,
// radius_lower,radius_upper" and a row per bend line of each plate in turn, numbers with two
// decimals (FormatFixed(v, 10, 2); the separator and decimal mark as in CsvText). Lines end
// with CR LF. Throws OutputError for a pattern that is not divided or has no bend lines.
std::string FormingCsvText(const Pattern& pattern, CsvSeparator separator = CsvSeparator::Comma);

// The cut list of a nested pattern: "# Cut list: <n> sheets <W>x<H> mm, plate gap <G> mm" and
// "quantity,value,unit", then one row each: sheets, sheets_by_area, sheets_one_per_plate,
// steel_area (m2), steel_mass (kg), plate_area (m2), plate_mass (kg), steel_use (%),
// remnant_area (m2, the last sheet's area free of plates), remnant_length and remnant_width (mm,
// the clear strip across that sheet beyond its plates), cut_length and weld_length (m); then
// "plate,name,sheet,angle,shift_x,shift_y" and a row per plate: its number from 1, its name, its
// sheet from 1 (0: on none), its turn in degrees and its shift in mm after the turn. Numbers
// with three decimals (FormatFixed(v, 12, 3); the separator and decimal mark as in CsvText),
// counts whole. Then "sheet_width,sheet_height,from_stock,sheets", a row per size (those from
// stock first); "sheet,sheet_width,sheet_height,from_stock,plates,use", a row per sheet (use in
// %); "remnant_of_sheet,remnant_width,remnant_height,remnant_area_m2", a row per remnant worth
// keeping; of an order (MakeOrder), "order_line,quantity,first_piece,plates_per_piece,
// plate_area_per_piece_m2,weld_per_piece_m,cut_per_piece_m", a row per line. Lines end with
// CR LF. Throws OutputError for a pattern without a nesting.
std::string CutListCsvText(const Pattern& pattern, CsvSeparator separator = CsvSeparator::Comma);

// The stock after the nesting (StockLeft) as a stock file that ParseStockFile reads back: a
// comment heading it, then a line "WxH:N" for each item with a comment saying what it is.
// Throws OutputError for a pattern without a nesting, and for one that leaves nothing in stock.
std::string StockFileText(const Pattern& pattern);

}  // namespace zem
