#pragma once
// What passes between vokrazv and its template module (libvok-trovelunk-pdf.so), the part of
// the 1:1 template that needs Qt Gui. vokrazv loads it only for --pdf, so that every other run
// starts without Qt's libraries; the window, which has Qt already, draws the template itself.
// As with the 3D module, both sides come from one build, and no exception crosses: the module
// answers with the error text.

#include <cstdint>
#include <string>

#include "pattern/pattern.h"
#include "sheet/tiling.h"

namespace zem::pdf_module {

inline constexpr char kFileName[] = "libvok-trovelunk-pdf.so";
inline constexpr char kEntryName[] = "zem_pdf_module";

// Raised whenever the table or what it passes changes meaning.
inline constexpr std::uint32_t kVersion = 1;
// A module whose Pattern is laid out otherwise is refused rather than read wrong.
inline constexpr std::uint64_t kLayout = std::uint64_t{sizeof(Pattern)} ^ (std::uint64_t{sizeof(Plate)} << 16);

struct Table {
    std::uint32_t version;
    std::uint64_t layout;
    // The template's PDF bytes (sheet/template.h), drawn on Qt's offscreen platform. Never
    // throws: returns false with error set when it cannot be made.
    bool (*pdf)(const Pattern& pattern, Paper paper, std::string& bytes, std::string& error) noexcept;
};

using Entry = const Table* (*)() noexcept;

}  // namespace zem::pdf_module
