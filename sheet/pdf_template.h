#pragma once
// vokrazv's 1:1 template: the PDF bytes of sheet/template.h, drawn by the template module,
// which is loaded on the first call (sheet/pdf_module.h). No Qt here.

#include <string>

#include "pattern/pattern.h"
#include "sheet/tiling.h"

namespace zem {

// Throws OutputError with the reason when the template cannot be made, the module's absence
// among them.
std::string TemplatePdfFile(const Pattern& pattern, Paper paper);

}  // namespace zem
