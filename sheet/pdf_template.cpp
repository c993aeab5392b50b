/*
 * Gets the module's function table on first use, draws through it, and turns a failed load or a
 * failed drawing into OutputError.
 */
#include "sheet/pdf_template.h"

#include <mutex>

#include "loader/module_loader.h"
#include "output/output_error.h"
#include "sheet/pdf_module.h"

namespace zem {

namespace {

const ModuleName kModule{"Модуль шаблона PDF", pdf_module::kFileName, pdf_module::kEntryName,
                         "Без него не делается шаблон 1:1 (--pdf); всё остальное работает"};

const pdf_module::Table& Module() {
    static std::once_flag once;
    static const pdf_module::Table* table = nullptr;
    static std::string error;
    // Concurrent first callers wait for one load; afterwards table and error are only read, so no
    // lock is needed.
    std::call_once(once, [] {
        table = LoadTable<pdf_module::Table>(kModule, ModuleFiles(kModule, ZEM_PDF_BUILD_DIR), pdf_module::kVersion,
                                             pdf_module::kLayout, error);
    });
    // A null table stays null: later calls throw the same text without trying to load again.
    if (!table) throw OutputError(error);
    return *table;
}

}  // namespace

std::string TemplatePdfFile(const Pattern& pattern, Paper paper) {
    const pdf_module::Table& module = Module();
    std::string bytes, error;
    if (!module.pdf(pattern, paper, bytes, error)) throw OutputError(error);
    return bytes;
}

}  // namespace zem
