// vokrazv's template module: the template drawn by Qt Gui (sheet/template.cpp) behind one
// exported entry point; everything it links stays hidden in it.
#include "sheet/pdf_module.h"

#include <QGuiApplication>
#include <QtGlobal>

#include <exception>
#include <new>

#include "output/output_error.h"
#include "sheet/template.h"

namespace zem {

namespace {

bool Pdf(const Pattern& pattern, Paper paper, std::string& bytes, std::string& error) noexcept {
    try {
        // The template is drawn without a window: the offscreen platform needs no display, and
        // Qt's own notices (such as a missing XDG_RUNTIME_DIR) are not this program's messages.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        // Rendering needs an application object (fonts); one for this template only.
        int argc = 1;
        char name[] = "vokrazv";
        char* argv[] = {name, nullptr};
        const QGuiApplication app(argc, argv);
        const QByteArray pdf = TemplatePdfBytes(pattern, paper);
        bytes.assign(pdf.constData(), static_cast<std::size_t>(pdf.size()));
        return true;
    } catch (const std::bad_alloc&) {
        error = "out of memory";
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "the PDF could not be rendered";
    }
    bytes.clear();
    return false;
}

constexpr pdf_module::Table kTable{pdf_module::kVersion, pdf_module::kLayout, &Pdf};

}  // namespace

}  // namespace zem

extern "C" __attribute__((visibility("default"))) const zem::pdf_module::Table* zem_pdf_module() noexcept {
    return &zem::kTable;
}
