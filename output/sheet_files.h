#pragma once
// The names of a nesting's sheet files beside the drawing, and the files of an earlier job in
// the same series that lie there: an operator who loads one of those cuts the wrong job.

#include <string>
#include <vector>

namespace zem {

// The names of the sheet files of `dxfName` for `sheets` sheets (SheetFileName of 1..sheets).
std::vector<std::string> SheetFileNames(const std::string& dxfName, int sheets);

// The files in the folder of `dxfName` that look like its sheet files (InSheetSeries) and are
// not among `written`, named as the DXF's name is (with its folder), in the order of their
// numbers. Nothing is changed; a folder that cannot be read gives none.
std::vector<std::string> StaleSheetFiles(const std::string& dxfName, const std::vector<std::string>& written);

}  // namespace zem
