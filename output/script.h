#pragma once
// The AutoCAD drawing script: 50 lines that draw the whole pattern with two splines and two
// lines, zoom to it and restore the user's object-snap setting.

#include <array>
#include <filesystem>
#include <string>

#include "calc/calc_state.h"
#include "calc/inputs.h"
#include "output/atomic_file.h"

namespace zem {

inline constexpr std::size_t kScriptLineCount = 50;
inline constexpr std::size_t kScriptNameMax = 50;

// The box texts joined as Dn x Dv x H x Alfa x S x E plus ".scr", cut to 50 characters.
std::string ScriptFileName(const InputTexts& texts);
// The caption of ButtonFileSCR after a script was written: Файл, two blanks, "name".
std::string ScriptButtonCaption(const std::string& scriptFileName);

// The 50 lines, without line ends.
std::array<std::string, kScriptLineCount> ScriptLines(const CalcState& st, const std::string& osmode);
// The file's bytes: every line ended with CR LF, the last included.
std::string ScriptText(const CalcState& st, const std::string& osmode);

// Writes the script into dir under fileName, all or nothing.
WriteOutcome WriteScript(const std::filesystem::path& dir, const std::string& fileName,
                         const CalcState& st, const std::string& osmode);

}  // namespace zem
