// vokrazv: the calculation of the window without a display, for batch work and for checking
// a pattern. The inputs are converted and tested exactly as the window does it (same order,
// same messages); the outputs are the window's texts, a JSON object, and the drawing script.
//
// Exit status: 0 done; 1 bad command line; 2 an input was rejected; 3 --scr without the
// settings file; 4 the calculation failed; 5 a file could not be written.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calc/calculation.h"
#include "calc/refined.h"
#include "calc/fp_error.h"
#include "calc/inputs.h"
#include "output/accuracy.h"
#include "output/csv.h"
#include "output/dxf.h"
#include "output/messages.h"
#include "output/script.h"
#include "output/settings.h"
#include "output/texts.h"

#ifdef ZEM_HAVE_PDF
#include <QGuiApplication>

#include "sheet/template.h"
#endif

namespace {

using namespace zem;

constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;
constexpr int kExitInputRejected = 2;
constexpr int kExitNoSettings = 3;
constexpr int kExitCalcFailed = 4;
constexpr int kExitWriteFailed = 5;

constexpr const char* kUsage =
    "Usage: vokrazv [--S T] [--Dv T] [--Dn T] [--H T] [--Alfa T] [--E T] [--json] [--scr]\n"
    "               [--dxf FILE] [--pdf FILE [--paper P]] [--csv FILE] [--accuracy]\n"
    "\n"
    "Calculates the flat pattern of an oblique transition piece between two round sections.\n"
    "Each T is the text of an input box, converted and tested as the window does it\n"
    "(the point is the decimal mark). Inputs not given take the window's initial texts:\n"
    "  --S 0.5     sheet thickness, mm\n"
    "  --Dv 200    outer diameter of the upper (small) section, mm\n"
    "  --Dn 400    outer diameter of the lower (big) section, mm\n"
    "  --H 300     height of the seam point of the upper section above the base, mm\n"
    "  --Alfa 15   inclination of the upper section, degrees\n"
    "  --E 20      offset of the section centres in plan, mm, towards the seam\n"
    "\n"
    "  --json      print one JSON object with the inputs, the state and the results\n"
    "  --scr       write the AutoCAD drawing script into the current directory, with the\n"
    "              object-snap value from Vok_ini.txt in the current directory\n"
    "\n"
    "Shop-floor outputs, built from a refined development (N divisions per circle) rather\n"
    "than from the 12-division pattern, which comes out about 1 % short:\n"
    "  --dxf FILE  the whole pattern as DXF (layers CUT, MARK, TEXT), millimetres\n"
    "  --pdf FILE  a 1:1 paper template, tiled over A4 sheets; --paper A3 for A3 sheets,\n"
    "              roll610, roll914 or roll1067 for a plotter roll of that width (mm);\n"
    "              a template of more than 50 sheets is announced as \"N sheets\"\n"
    "  --csv FILE  the 26 division points of the refined pattern, x and y in mm\n"
    "  --accuracy  how far the 12-division pattern is from the refined one\n"
    "  --help      print this text\n"
    "\n"
    "Exit status: 0 done, 1 bad command line, 2 an input was rejected, 3 --scr without\n"
    "Vok_ini.txt, 4 the calculation failed, 5 a file could not be written.\n";

struct Options {
    InputTexts texts;
    bool json = false;
    bool scr = false;
    bool help = false;
    bool accuracy = false;
    std::string dxf, pdf, csv;  // empty: not asked for
    std::string paper = "A4";

    // The outputs that are made from the refined development and cannot be made without it.
    bool NeedsRefined() const { return accuracy || !dxf.empty() || !pdf.empty() || !csv.empty(); }
};

// Parses the command line; returns an error text for a bad one.
std::optional<std::string> ParseArgs(const std::vector<std::string_view>& args, Options& opt) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        std::string* target = nullptr;
        if (a == "--S") target = &opt.texts.S;
        else if (a == "--Dv") target = &opt.texts.Dv;
        else if (a == "--Dn") target = &opt.texts.Dn;
        else if (a == "--H") target = &opt.texts.H;
        else if (a == "--Alfa") target = &opt.texts.Alfa;
        else if (a == "--E") target = &opt.texts.E;
        else if (a == "--dxf") target = &opt.dxf;
        else if (a == "--pdf") target = &opt.pdf;
        else if (a == "--csv") target = &opt.csv;
        else if (a == "--paper") target = &opt.paper;
        else if (a == "--accuracy") { opt.accuracy = true; continue; }
        else if (a == "--json") { opt.json = true; continue; }
        else if (a == "--scr") { opt.scr = true; continue; }
        else if (a == "--help" || a == "-h") { opt.help = true; continue; }
        else return "unknown option '" + std::string(a) + "'";
        if (i + 1 >= args.size()) return "option '" + std::string(a) + "' needs a value";
        *target = std::string(args[++i]);
        if ((target == &opt.dxf || target == &opt.pdf || target == &opt.csv) && target->empty())
            return "option '" + std::string(a) + "' needs a file name";
    }
    // Checked here too, so that a build without the template refuses the same names.
    constexpr std::string_view kPapers[] = {"A4", "A3", "roll610", "roll914", "roll1067"};
    if (std::find(std::begin(kPapers), std::end(kPapers), opt.paper) == std::end(kPapers))
        return "--paper takes A4, A3, roll610, roll914 or roll1067, not '" + opt.paper + "'";
#ifndef ZEM_HAVE_PDF
    if (!opt.pdf.empty()) return "this build has no PDF support (it was built without Qt)";
#endif
    return std::nullopt;
}

// Shortest text that reads back as the same double; locale-free.
std::string JsonNumber(double v) {
    if (!std::isfinite(v)) return "null";
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

std::string JsonString(std::string_view s) {
    std::string out = "\"";
    for (const char c : s) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            default:
                if (u < 0x20) {
                    static const char* hex = "0123456789abcdef";
                    out += "\\u00";
                    out += hex[u >> 4];
                    out += hex[u & 15];
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

// Builds the object key by key; keys keep the order they are added in.
class JsonObject {
public:
    void Number(std::string_view key, double v) { Add(key, JsonNumber(v)); }
    void Integer(std::string_view key, int v) { Add(key, std::to_string(v)); }
    void String(std::string_view key, std::string_view v) { Add(key, JsonString(v)); }
    template <std::size_t N>
    void Numbers(std::string_view key, const std::array<double, N>& a, std::size_t first) {
        std::string list = "[";
        for (std::size_t i = first; i < N; ++i) {
            if (i > first) list += ", ";
            list += JsonNumber(a[i]);
        }
        Add(key, list + "]");
    }
    void Object(std::string_view key, const JsonObject& inner) {
        std::string nested = inner.body_;
        for (std::size_t pos = 0; (pos = nested.find('\n', pos)) != std::string::npos; pos += 3)
            nested.replace(pos, 1, "\n  ");
        Add(key, "{\n  " + nested + "\n  }");
    }
    void Bool(std::string_view key, bool v) { Add(key, v ? "true" : "false"); }
    std::string Text() const { return "{\n" + body_ + "\n}\n"; }

private:
    void Add(std::string_view key, const std::string& value) {
        if (!body_.empty()) body_ += ",\n";
        body_ += "  " + JsonString(key) + ": " + value;
    }
    std::string body_;
};

// The texts the window would show, recorded as the display steps run.
struct RecordingDisplay final : DisplaySteps {
    std::optional<std::string> b1, b2, spravka, spravka1;
    void ShowTypeAndSize(const SizeResult& size) override {
        b1 = LabelB1Text(size.B1);
        b2 = LabelB2Text(size.B2);
    }
    void ShowReference(const MassResult& blank, const MassResult& pattern) override {
        spravka = LabelSpravkaText(blank, pattern);
    }
    void ShowMarking(const CalcState& st) override { spravka1 = LabelSpravka1Text(st); }
};

std::string BuildJson(const CalcState& st, const CalcResults& r, const RecordingDisplay& shown,
                      const std::optional<std::string>& error,
                      const std::optional<std::string>& scriptName,
                      const std::optional<AccuracyReport>& accuracy,
                      const std::optional<std::string>& refinedError) {
    JsonObject o;
    if (error) o.String("error", *error);
    o.Number("S", st.S);
    o.Number("Dv", st.Dv);
    o.Number("Dn", st.Dn);
    o.Number("H", st.H);
    o.Number("Alfa", st.Alfa);
    o.Number("E", st.E);
    o.Number("DvNeutral", st.DvNeutral);
    o.Number("DnNeutral", st.DnNeutral);
    o.Number("ChordV", st.ChordV);
    o.Number("ChordN", st.ChordN);
    o.Numbers("LL", st.LL, 1);
    o.Numbers("XN", st.XN, 1);
    o.Numbers("YN", st.YN, 1);
    o.Numbers("XV", st.XV, 1);
    o.Numbers("YV", st.YV, 1);
    if (r.size) {
        o.Integer("DevType", r.size->DevType);
        o.Number("B1", r.size->B1);
        o.Number("B2", r.size->B2);
    }
    if (r.blank) {
        o.Number("BlankArea", r.blank->Area);
        o.Number("BlankMassSteel", r.blank->MassSteel);
        o.Number("BlankMassAl", r.blank->MassAl);
        o.Number("BlankMassCu", r.blank->MassCu);
    }
    if (r.pattern) {
        o.Number("PatternArea", r.pattern->Area);
        o.Number("PatternMassSteel", r.pattern->MassSteel);
        o.Number("PatternMassAl", r.pattern->MassAl);
        o.Number("PatternMassCu", r.pattern->MassCu);
    }
    if (shown.b1) o.String("LabelB1", *shown.b1);
    if (shown.b2) o.String("LabelB2", *shown.b2);
    if (shown.spravka) o.String("LabelSpravka", *shown.spravka);
    if (shown.spravka1) o.String("LabelSpravka1", *shown.spravka1);
    if (scriptName) o.String("ScriptFileName", *scriptName);
    if (accuracy) {
        JsonObject refined;
        refined.Integer("N", accuracy->N);
        refined.Bool("GoalMet", accuracy->goalMet);
        refined.Number("LowerNeutralLength", accuracy->lower.neutralLength);
        refined.Number("LowerShortfall12", accuracy->lower.divisionShortfall);
        refined.Number("LowerShortfallRefined", accuracy->lower.refinedShortfall);
        refined.Number("UpperNeutralLength", accuracy->upper.neutralLength);
        refined.Number("UpperShortfall12", accuracy->upper.divisionShortfall);
        refined.Number("UpperShortfallRefined", accuracy->upper.refinedShortfall);
        refined.Number("LargestShift", accuracy->largestShift);
        refined.String("LargestShiftPoint", accuracy->shiftPoint);
        o.Object("Refined", refined);
    }
    if (refinedError) o.String("RefinedError", *refinedError);
    return o.Text();
}

int Run(const std::vector<std::string_view>& args, std::ostream& out, std::ostream& err) {
    Options opt;
    if (const auto bad = ParseArgs(args, opt)) {
        err << "vokrazv: " << *bad << "\n\n" << kUsage;
        return kExitUsage;
    }
    if (opt.help) {
        out << kUsage;
        return kExitOk;
    }

    // The window disables Calculate for the whole run when the settings file is missing, so
    // a script is never made without it; an unreadable file leaves the object-snap line empty.
    std::string osmode;
    if (opt.scr) {
        const SettingsResult settings = ReadSettingsFile(kSettingsFileName);
        if (settings.status == SettingsStatus::Missing) {
            err << CrToLf(kMissingSettingsMessage) << '\n';
            return kExitNoSettings;
        }
        if (settings.status == SettingsStatus::Unreadable)
            err << "vokrazv: warning: " << kSettingsFileName << " cannot be read (" << settings.reason
                << "); the object-snap line of the script stays empty\n";
        osmode = settings.osmode;
    }

    CalcState st;
    try {
        const ReadInputsOutcome read = ReadInputs(st, opt.texts);
        if (!read.accepted) {
            err << CrToLf(read.failed->message) << '\n';
            return kExitInputRejected;
        }
    } catch (const std::exception& e) {  // conversion error or overflow of a typed value
        err << WithFullStop(e.what()) << '\n';
        return kExitInputRejected;
    }

    CalcResults results;
    RecordingDisplay shown;
    std::optional<std::string> error;
    try {
        OpredTipaRazv(st, shown, &results);
    } catch (const FloatingPointError& e) {
        error = e.what();
    }

    std::optional<std::string> scriptName;
    if (opt.scr && !error) scriptName = ScriptFileName(opt.texts);

    // The refined development, for the shop-floor outputs and the accuracy report. JSON
    // carries its report when it can be made; its failure alone does not fail the run.
    std::optional<RefinedDevelopment> refined;
    std::optional<AccuracyReport> accuracy;
    std::optional<std::string> refinedError;
    if (!error && (opt.NeedsRefined() || opt.json)) {
        try {
            refined = ComputeRefined(st);
            accuracy = MakeAccuracyReport(st, *refined);
        } catch (const FloatingPointError& e) {
            refinedError = e.what();
        }
    }

    if (opt.json) {
        out << BuildJson(st, results, shown, error, scriptName, accuracy, refinedError);
    } else if (!error) {
        out << "Development type: " << results.size->DevType << '\n'
            << "B1: " << *shown.b1 << '\n'
            << "B2: " << *shown.b2 << '\n'
            << '\n' << CrToLf(*shown.spravka) << '\n'
            << '\n' << CrToLf(*shown.spravka1) << '\n';
        if (opt.accuracy && accuracy) out << '\n' << AccuracyText(*accuracy);
    }
    if (error) {
        err << WithFullStop(*error) << '\n';
        return kExitCalcFailed;
    }

    // Every file is written whole or not at all; the first failure ends the run.
    const auto report = [&](const char* what, const std::string& file, const WriteOutcome& w) {
        if (!w.ok) err << "vokrazv: cannot write the " << what << " " << file << ": " << w.reason << '\n';
        else if (!opt.json) out << "\nWritten: " << file << '\n';
        return w.ok;
    };
    if (scriptName &&
        !report("script file", *scriptName, WriteScript(std::filesystem::current_path(), *scriptName, st, osmode)))
        return kExitWriteFailed;
    if (refinedError && opt.NeedsRefined()) {
        err << "vokrazv: the refined development failed: " << WithFullStop(*refinedError) << '\n';
        return kExitCalcFailed;
    }
    if (!opt.dxf.empty() && !report("DXF file", opt.dxf, WriteDxf(opt.dxf, st, *refined)))
        return kExitWriteFailed;
    if (!opt.csv.empty() && !report("coordinate table", opt.csv, WriteCsv(opt.csv, *refined)))
        return kExitWriteFailed;
#ifdef ZEM_HAVE_PDF
    if (!opt.pdf.empty()) {
        // The template is drawn without a window: the offscreen platform needs no display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        int qtArgc = 1;
        char qtName[] = "vokrazv";
        char* qtArgv[] = {qtName, nullptr};
        QGuiApplication app(qtArgc, qtArgv);
        const Paper paper = *PaperFromName(opt.paper);
        // Said before the work of writing them; standard output carries JSON alone with --json.
        const int sheets = TemplatePageCount(*refined, paper);
        if (sheets > kManySheets && sheets <= 1 + kMaxTemplateSheets) (opt.json ? err : out) << sheets << " sheets\n";
        if (!report("PDF template", opt.pdf, WriteTemplatePdf(opt.pdf, st, *refined, *accuracy, paper)))
            return kExitWriteFailed;
    }
#endif
    return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    try {
        return Run(args, std::cout, std::cerr);
    } catch (const std::exception& e) {
        std::cerr << "vokrazv: " << e.what() << '\n';
        return kExitCalcFailed;
    }
}
