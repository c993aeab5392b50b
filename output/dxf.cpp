#include "output/dxf.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wconversion"
#include <dxflib/dl_dxf.h>
#include <dxflib/dl_writer_ascii.h>
#pragma GCC diagnostic pop

#include "output/format.h"

namespace zem {

namespace {

// R12: every CAD program and cutting controller reads it, and it needs no object dictionary,
// which dxflib writes for 2000 files without the owner handles that readers check.
constexpr DL_Codes::version kDxfVersion = DL_Codes::AC1009;
constexpr double kNameHeight = 5;    // mm, legible on a full-size print
constexpr double kNameOffset = 3;    // mm between a point and its name
constexpr int kColourCut = 7;        // white/black
constexpr int kColourMark = 3;       // green
constexpr int kColourText = 5;       // blue

// The 12-division pattern of the calculation state, half by half as the refined one.
std::vector<PlanePoint> DivisionOutline(const CalcState& st) {
    std::vector<PlanePoint> lower{{0, 0}};
    std::vector<PlanePoint> upper{{0, st.LL[1]}};
    for (std::size_t k = 1; k <= 6; ++k) {
        lower.push_back({st.XN[k], st.YN[k]});
        upper.push_back({st.XV[k], st.YV[k]});
    }
    return WholeOutline(lower, upper);
}

void WriteClosedPolyline(DL_Dxf& dxf, DL_WriterA& dw, const std::vector<PlanePoint>& points,
                         const DL_Attributes& attributes) {
    dxf.writePolyline(dw, DL_PolylineData(static_cast<int>(points.size()), 0, 0, 1), attributes);
    for (const PlanePoint& p : points) dxf.writeVertex(dw, DL_VertexData(p.x, p.y, 0, 0));
    dxf.writePolylineEnd(dw);
}

void WriteText(DL_Dxf& dxf, DL_WriterA& dw, PlanePoint at, const std::string& text, int hJust,
               int vJust, const DL_Attributes& attributes) {
    // With any justification other than left/baseline the alignment point is the one CAD uses.
    dxf.writeText(dw, DL_TextData(at.x, at.y, 0, at.x, at.y, 0, kNameHeight, 1, 0, hJust, vJust,
                                  text, "Standard", 0),
                  attributes);
}

void WriteDrawing(DL_Dxf& dxf, DL_WriterA& dw, const CalcState& st, const RefinedDevelopment& refined) {
    // R12 has no units variable: the drawing is in millimetres, one unit per millimetre.
    dxf.writeHeader(dw);
    dw.sectionEnd();

    dw.sectionTables();
    dxf.writeVPort(dw);
    dw.tableLinetypes(3);
    dxf.writeLinetype(dw, DL_LinetypeData("BYBLOCK", "", 0, 0, 0.0));
    dxf.writeLinetype(dw, DL_LinetypeData("BYLAYER", "", 0, 0, 0.0));
    dxf.writeLinetype(dw, DL_LinetypeData("CONTINUOUS", "Solid line", 0, 0, 0.0));
    dw.tableEnd();
    dw.tableLayers(4);
    dxf.writeLayer(dw, DL_LayerData("0", 0), DL_Attributes("", 7, 100, "CONTINUOUS", 1.0));
    dxf.writeLayer(dw, DL_LayerData(kDxfCutLayer, 0), DL_Attributes("", kColourCut, 50, "CONTINUOUS", 1.0));
    dxf.writeLayer(dw, DL_LayerData(kDxfMarkLayer, 0), DL_Attributes("", kColourMark, 18, "CONTINUOUS", 1.0));
    dxf.writeLayer(dw, DL_LayerData(kDxfTextLayer, 0), DL_Attributes("", kColourText, 18, "CONTINUOUS", 1.0));
    dw.tableEnd();
    dw.tableStyle(1);
    DL_StyleData style("Standard", 0, 0.0, 1.0, 0.0, 0, kNameHeight, "txt", "");
    dxf.writeStyle(dw, style);
    dw.tableEnd();
    dxf.writeView(dw);
    dxf.writeUcs(dw);
    dw.tableAppid(1);
    dxf.writeAppid(dw, "ACAD");
    dw.tableEnd();
    dxf.writeDimStyle(dw, 2.5, 0.625, 0.625, 0.625, 2.5);
    dw.sectionEnd();

    dw.sectionBlocks();
    dxf.writeBlock(dw, DL_BlockData("*Model_Space", 0, 0.0, 0.0, 0.0));
    dxf.writeEndBlock(dw, "*Model_Space");
    dxf.writeBlock(dw, DL_BlockData("*Paper_Space", 0, 0.0, 0.0, 0.0));
    dxf.writeEndBlock(dw, "*Paper_Space");
    dw.sectionEnd();

    const DL_Attributes cut(kDxfCutLayer, 256, -1, "BYLAYER", 1.0);
    const DL_Attributes mark(kDxfMarkLayer, 256, -1, "BYLAYER", 1.0);
    const DL_Attributes text(kDxfTextLayer, 256, -1, "BYLAYER", 1.0);

    dw.sectionEntities();
    const std::vector<PlanePoint> outline = WholeOutline(refined.lower, refined.upper);
    WriteClosedPolyline(dxf, dw, outline, cut);

    for (std::size_t k = 0; k < 13; ++k) {
        const PlanePoint& p = refined.lowerDivision[k];
        const PlanePoint& q = refined.upperDivision[k];
        dxf.writeLine(dw, DL_LineData(p.x, p.y, 0, q.x, q.y, 0), mark);
    }
    WriteClosedPolyline(dxf, dw, DivisionOutline(st), mark);

    // Lower names hang below their points, upper names stand above, centred on them.
    const auto lowerNames = LowerDivisionNames();
    const auto upperNames = UpperDivisionNames();
    for (std::size_t k = 0; k < 13; ++k) {
        const PlanePoint& p = refined.lowerDivision[k];
        const PlanePoint& q = refined.upperDivision[k];
        WriteText(dxf, dw, {p.x, p.y - kNameOffset}, lowerNames[k], 1, 3, text);
        WriteText(dxf, dw, {q.x, q.y + kNameOffset}, upperNames[k], 1, 1, text);
    }

    const PlaneBox box = BoundingBox(outline);
    const std::string size = "Size " + FormatFixed(box.Width(), 9, 2) + " x " +
                             FormatFixed(box.Height(), 9, 2) + " mm, N = " +
                             std::to_string(refined.N);
    WriteText(dxf, dw, {0, box.bottom - 4 * kNameHeight}, size, 1, 2, text);
    dw.sectionEnd();

    dw.dxfEOF();
}

// dxflib writes only to a named file, so the drawing goes to a private scratch file first and
// reaches its target through WriteFileAtomically like every other output.
std::filesystem::path ScratchPath() {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    if (ec) throw std::runtime_error("no folder for temporary files: " + ec.message());
    return dir / ("zemmerat-" + std::to_string(random()) + "-" + std::to_string(counter++) + ".dxf");
}

}  // namespace

std::string DxfBytes(const CalcState& st, const RefinedDevelopment& refined) {
    if (refined.lower.size() < 2 || refined.lower.size() != refined.upper.size())
        throw std::runtime_error("no refined development to draw");
    const std::filesystem::path scratch = ScratchPath();
    struct Remove {
        const std::filesystem::path& path;
        ~Remove() {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    } remove{scratch};
    {
        DL_Dxf dxf;
        // out() also tells dxf which version its entity writers must follow.
        const std::unique_ptr<DL_WriterA> dw(dxf.out(scratch.string().c_str(), kDxfVersion));
        if (!dw || dw->openFailed()) throw std::runtime_error("cannot create " + PathText(scratch));
        WriteDrawing(dxf, *dw, st, refined);
        dw->close();
    }
    std::ifstream in(scratch, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) throw std::runtime_error("cannot read back " + PathText(scratch));
    // dxflib does not report a failed write (a full disk): a drawing is complete only when
    // its end-of-file record made it to the scratch file.
    if (!bytes.ends_with("EOF\n")) throw std::runtime_error("the drawing could not be written completely");
    return bytes;
}

WriteOutcome WriteDxf(const std::filesystem::path& path, const CalcState& st,
                      const RefinedDevelopment& refined) {
    std::string bytes;
    try {
        bytes = DxfBytes(st, refined);
    } catch (const std::exception& e) {
        return {false, e.what()};
    }
    return WriteFileAtomically(path, bytes);
}

}  // namespace zem
