#pragma once
// Stock sheets and the fit of a plate on one. A plate is cut from a rectangular sheet keeping a
// gap from its edges; it may be turned to any angle to fit. The same rectangle question serves
// the blank of a plate (its smallest enclosing rectangle).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calc/plane.h"

namespace zem {

struct StockSheet {
    double width = 1500;   // mm
    double height = 3000;  // mm
    bool operator==(const StockSheet&) const = default;
};

// The sheets steel is sold in, mm.
std::vector<StockSheet> StandardSheets();

// "WxH" (also "W×H" or "W*H"; decimal point, no locale) as a sheet of positive finite size;
// nothing for any other text.
std::optional<StockSheet> ParseStockSheet(std::string_view text);

// Sheets on hand: so many of one size.
struct StockItem {
    StockSheet size;
    int count = 1;
    bool operator==(const StockItem&) const = default;
};
// The most sheets of one size a stock list may hold.
inline constexpr int kMaxStockCount = 999;

// "WxH:N" items (":N" left out: one sheet), parted by commas, semicolons or blanks, as
// "1500x3000:10, 1250x2500:4"; nothing for any other text, a count outside 1..kMaxStockCount
// among it. An empty text is an empty list.
std::optional<std::vector<StockItem>> ParseStockList(std::string_view text);

// A stock file: any number of lines of stock items as above, "#" starting a comment to the end
// of its line. A line that does not read is named by its number, counted from 1.
struct StockFile {
    std::vector<StockItem> items;
    int badLine = 0;  // 0: every line read
};
StockFile ParseStockFile(std::string_view text);
// The items as one stock list, "WxH:N, WxH:N": what ParseStockList reads back.
std::string StockListText(const std::vector<StockItem>& items);

// A rectangle turned by `angle` (radians, counterclockwise) about the origin: in the turned
// frame it spans width along x and height along y. corners are in the plate's own frame,
// counterclockwise.
struct TurnedRectangle {
    double angle = 0;
    double width = 0;
    double height = 0;
    std::vector<PlanePoint> corners;
    double Area() const { return width * height; }
};

// The smallest-area rectangle holding the closed outline (at least three points): the blank a
// plate is cut from. One of its sides lies along an edge of the convex hull.
TurnedRectangle BlankRectangle(const Polyline& outline);

// The convex hull of a closed outline, counterclockwise, not repeating its first point: all the
// questions here look at. A plate's hull is found once (it is most of their cost on a plate of
// thousands of points) and handed to the forms below, which answer as the ones above do.
Polyline ConvexHullOf(const Polyline& outline);
TurnedRectangle BlankRectangleOfHull(const Polyline& hull);

// A rectangle found at the edge of the angles that fit touches the sheet's usable edge up to
// the rounding of the angle (a few 1e-13 mm on a 3 m plate): up to this much over, mm, it fits.
// The angles are found where the extent is the usable size plus this, and a rectangle at one is
// taken up to twice this over.
inline constexpr double kFitTouchMm = 1e-7;

// Whether the outline fits a stock sheet less `gap` on every side, and how. rectangle is the
// outline's enclosing rectangle at the chosen angle, its width along the sheet's width (the
// sheet may lie either way round: that is part of turning). Without turning only the outline's
// own axes are tried, the sheet lying either way round.
struct SheetFit {
    bool fits = false;
    TurnedRectangle rectangle;
};
SheetFit FitOnSheet(const Polyline& outline, StockSheet sheet, double gap, bool turning = true);
SheetFit FitHullOnSheet(const Polyline& hull, StockSheet sheet, double gap, bool turning = true);

}  // namespace zem
