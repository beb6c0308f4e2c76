/*
 * Runs the gis-convert command: it parses the command line, starts the format modules, and then
 * lists formats, describes one input, or converts INPUT to OUTPUT. A conversion goes in five
 * steps. checkCommand refuses a bad command before any file is touched, openSource reads the
 * input, planTargets picks one output file or one per shape type, writeTarget writes each file
 * into shared Totals, and summarize prints the result and picks the exit code. Failures travel as
 * Failure exceptions carrying their exit code, and run prints them. Busy draws progress and passes
 * stops to the layers, while the stop words follow what stands on disk.
 */
#include "tools/gis-convert/gis_convert.h"

#include "formats/gis_formats_module.h"
#include "formats/gis_layer_dxf.h"
#include "formats/gis_layer_shp.h"
#include "formats/gis_wgs_konverzia.h"
#include "giskit/gis_file_commit.h"
#include "giskit/gis_kit.h"
#include "giskit/gis_registry.h"
#include "giskit/gis_resource.h"
#include "giskit/gis_utils.h"
#include "platform/core/code_page.h"
#include "tools/gis-convert/convert_dxf_options.h"
#include "tools/gis-convert/convert_formats.h"
#include "tools/gis-convert/convert_read_damage.h"
#include "tools/gis-convert/convert_vgi_options.h"
#include "tools/layer_table/layer_table.h"
#include "vgi/layer/gis_layer_vgi.h"
#include "vgi/model/vgi_layers.h"
#include "vgi/model/vgi_module.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sys/ioctl.h>
#include <unistd.h>

namespace gisconvert {

namespace {

// A failure with its exit code and message.
struct Failure {
    // One of the Exit codes; run returns it as the process exit code.
    int code;
    QString message;
};

// The modules in their start order (the kit, the VGI model, the kit's formats, the VGI layer's
// registration), ended in reverse.
struct Modules {
    // The VGI model starts before the kit's formats, and the VGI layer registers after them. The
    // destructor ends the modules in reverse, so a Modules object on the stack ends them even when
    // a Failure leaves run.
    Modules() {
        giskit::moduleStart();
        vgi::moduleStart();
        giskit::formats::moduleStart();
        vgi::layer::moduleStart();
    }
    ~Modules() {
        vgi::layer::moduleEnd();
        giskit::formats::moduleEnd();
        vgi::moduleEnd();
        giskit::moduleEnd();
    }
};

// Shape types in the order of the summary and of the per-type files.
constexpr std::array<TGIS_ShapeType, 4> kTypes = {TGIS_ShapeType::Polygon, TGIS_ShapeType::Arc,
                                                  TGIS_ShapeType::Point, TGIS_ShapeType::MultiPoint};

// The names also form the per-type file names, such as OUTPUT_line. Unknown falls through to
// "unknown".
QString typeName(TGIS_ShapeType t) {
    switch (t) {
    case TGIS_ShapeType::Polygon:
        return QStringLiteral("polygon");
    case TGIS_ShapeType::Arc:
        return QStringLiteral("line");
    case TGIS_ShapeType::Point:
        return QStringLiteral("point");
    case TGIS_ShapeType::MultiPoint:
        return QStringLiteral("multipoint");
    case TGIS_ShapeType::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

// 1 gives "1 shape"; 0 and every other count give "N shapes".
QString shapesWord(int64_t n) {
    return QString::number(n) + (n == 1 ? QStringLiteral(" shape") : QStringLiteral(" shapes"));
}

using TypeCounts = std::array<int64_t, 5>;

// Each shape is counted once, using its type's numeric value as the index into the five slots.
TypeCounts countByType(const TGIS_LayerVector& layer) {
    TypeCounts counts{};
    for (const TGIS_Shape* s : layer.Loop())
        ++counts[size_t(s->ShapeType())];
    return counts;
}

// Only types that have shapes appear, in kTypes order. For example, 3 polygons and 10 points give
// "polygon 3, point 10", and an empty layer gives "".
QString countsText(const TypeCounts& counts) {
    QStringList parts;
    for (TGIS_ShapeType t : kTypes)
        if (counts[size_t(t)] > 0)
            parts << typeName(t) + QLatin1Char(' ') + QString::number(counts[size_t(t)]);
    return parts.join(QLatin1String(", "));
}

struct Options {
    bool info = false;
    bool json = false;
    bool formats = false;
    bool help = false;
    bool verbose = false;
    QString layers;
    // 0 means not given, and the input layer keeps its own code page.
    int codePage = 0;
    // Unset means outputs follow codePage.
    std::optional<int> outCodePage;
    VgiOutputOptions vgi;
    DxfOutputOptions dxf;
    ExportOptions exportOptions;
    bool strict = false;
    QStringList positional;
};

// Accepts 0, meaning the default, or a code page the platform supports. "abc", negatives and
// unsupported numbers are usage failures.
int parseCodePage(const QString& text, const QString& option) {
    bool ok = false;
    const int cp = text.toInt(&ok);
    if (!ok || cp < 0 || (cp != 0 && !zeq::CodePage::isSupported(cp)))
        throw Failure{ExitUsage, QStringLiteral("unknown code page for %1: %2").arg(option, text)};
    return cp;
}

// Holds the option objects, so parse queries them through the same objects it registered. The help
// texts are built at construction, including the system code page shown for --out-codepage.
struct Parser {
    QCommandLineParser p;
    QCommandLineOption info{QStringLiteral("info"),
                            QStringLiteral("Show what INPUT holds instead of converting.")};
    QCommandLineOption json{QStringLiteral("json"),
                            QStringLiteral("With --info: print the information as JSON.")};
    QCommandLineOption formats{QStringLiteral("formats"), QStringLiteral("List the registered formats.")};
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help.")};
    QCommandLineOption verbose{{QStringLiteral("v"), QStringLiteral("verbose")},
                               QStringLiteral("With an error: show the causes behind it.")};
    QCommandLineOption layers{
        QStringLiteral("layers"),
        QStringLiteral("VGI layer table for VGI, VKM and DXF work (default: the shipped "
                       "data/vgi/layers.txt)."),
        QStringLiteral("FILE")};
    QCommandLineOption codePage{
        QStringLiteral("codepage"),
        QStringLiteral("Code page of INPUT's texts (1250, 852, 65001 = UTF-8; default: "
                       "the file's own or the system's)."),
        QStringLiteral("N")};
    QCommandLineOption wgs{QStringLiteral("wgs"),
                           QStringLiteral("Coordinate conversion of the export: 0 none, 1 S-JTSK to WGS-84 "
                                          "packed degrees-minutes-seconds, 2 S-JTSK to WGS-84 decimal "
                                          "degrees, 3 WGS-84 to S-JTSK, 4 WGS-84 angles to S-JTSK (default "
                                          "for KML: 2)."),
                           QStringLiteral("CODE")};
    QCommandLineOption exportAll{QStringLiteral("export-all"),
                                 QStringLiteral("Describe each shape by all its attributes (the default).")};
    QCommandLineOption noExportAll{QStringLiteral("no-export-all"),
                                   QStringLiteral("Describe each shape by its text attributes only (names "
                                                  "with TEXT, POPIS or NAZOV).")};
    QCommandLineOption precision{QStringLiteral("precision"),
                                 QStringLiteral("DXF output: decimals of the coordinates, -1 to 20 (-1: as "
                                                "they are; default 2)."),
                                 QStringLiteral("N")};
    QCommandLineOption ade{QStringLiteral("ade"),
                           QStringLiteral("DXF output: the attributes as ADE extended data (the default).")};
    QCommandLineOption noAde{QStringLiteral("no-ade"), QStringLiteral("DXF output: no extended data.")};
    QCommandLineOption strict{QStringLiteral("strict"),
                              QStringLiteral("Exit with code 5 when the result is incomplete: points left "
                                             "unconverted, shapes or characters left out.")};
    QCommandLineOption outCodePage{QStringLiteral("out-codepage"),
                                   QStringLiteral("Code page of OUTPUT's texts (65001 = UTF-8; default: "
                                                  "--codepage when given, else the system's, %1, whatever "
                                                  "INPUT's is).")
                                       .arg(GisSystemCodePage()),
                                   QStringLiteral("N")};

    // Built at construction from the VGI layer's option list.
    QCommandLineOption vgiOption{QStringLiteral("vgi"), vgiOptionHelp(), QStringLiteral("NAME=VALUE")};
    QCommandLineOption dxfOption{QStringLiteral("dxf"),
                                 QStringLiteral("DXF output: a layer option by its name (ForceSPM, "
                                                "ForceExportTextLayer, ForceExportLayer, ForceVytycenie, "
                                                "...), repeatable."),
                                 QStringLiteral("NAME=VALUE")};
    QCommandLineOption scale{QStringLiteral("scale"),
                             QStringLiteral("VGI/VKM output: the drawing scale (2000)."),
                             QStringLiteral("N")};
    QCommandLineOption description{QStringLiteral("description"),
                                   QStringLiteral("VGI/VKM output: the project description comment."),
                                   QStringLiteral("TEXT")};
    QCommandLineOption decimalSeparator{QStringLiteral("decimal-separator"),
                                        QStringLiteral("Decimal separator of the numbers written (. or ,)."),
                                        QStringLiteral("C")};

    Parser() {
        p.setApplicationDescription(QStringLiteral(
            "Converts GIS layer files through the kit's layer registry.\n\n"
            "  gis-convert [options] INPUT OUTPUT\n"
            "  gis-convert --info [--json] INPUT\n"
            "  gis-convert --formats\n\n"
            "A source of several shape types written to a format of one type gives one file "
            "per type: OUTPUT_polygon, OUTPUT_line, OUTPUT_point, OUTPUT_multipoint.\n"
            "Exit codes: 0 done, 1 unexpected failure, 2 usage, 3 input unreadable, 4 output not written, "
            "5 incomplete result (with --strict), 130 interrupted."));
        p.addOptions({info, json, formats, layers, codePage, outCodePage, wgs, exportAll, noExportAll,
                      precision, ade, noAde, strict, vgiOption, scale, description, decimalSeparator, verbose,
                      help});
        p.addOption(dxfOption);
        p.addPositionalArgument(QStringLiteral("INPUT"), QStringLiteral("The layer file to read."));
        p.addPositionalArgument(QStringLiteral("OUTPUT"), QStringLiteral("The layer file to write."));
    }

    Options parse(const QStringList& arguments) {
        // QCommandLineParser takes the first argument as the program name, so one is put in front
        // and arguments holds only the user's words.
        if (!p.parse(QStringList{QStringLiteral("gis-convert")} + arguments))
            throw Failure{ExitUsage, p.errorText()};
        Options o;
        o.info = p.isSet(info);
        o.verbose = p.isSet(verbose);
        o.json = p.isSet(json);
        o.formats = p.isSet(formats);
        o.help = p.isSet(help);
        o.layers = p.value(layers);
        // Code pages and the VGI and DXF items are checked here, before any module starts, so a
        // bad value is a usage error that touches no file.
        if (p.isSet(codePage))
            o.codePage = parseCodePage(p.value(codePage), QStringLiteral("--codepage"));
        if (p.isSet(outCodePage))
            o.outCodePage = parseCodePage(p.value(outCodePage), QStringLiteral("--out-codepage"));
        const QString vgiError = parseVgiOutputOptions(
            p.values(vgiOption), p.value(scale), p.isSet(scale), p.value(description), p.isSet(description),
            p.value(decimalSeparator), p.isSet(decimalSeparator), o.vgi);
        if (!vgiError.isEmpty())
            throw Failure{ExitUsage, vgiError};
        if (const QString dxfError = parseDxfOutputOptions(p.values(dxfOption), o.dxf); !dxfError.isEmpty())
            throw Failure{ExitUsage, dxfError};
        // toInt also fails on text such as "2.0", which ends in the same usage failure.
        if (p.isSet(wgs)) {
            bool ok = false;
            const int code = p.value(wgs).toInt(&ok);
            if (!ok || code < 0 || code > 4)
                throw Failure{ExitUsage,
                              QStringLiteral("--wgs takes a code 0 to 4, not %1").arg(p.value(wgs))};
            o.exportOptions.wgsKonverzia = code;
        }
        if (p.isSet(exportAll) && p.isSet(noExportAll))
            throw Failure{ExitUsage, QStringLiteral("give --export-all or --no-export-all, not both")};
        // true for --export-all and false for --no-export-all. The field stays unset when neither
        // was given, so the layer keeps its own default.
        if (p.isSet(exportAll) || p.isSet(noExportAll))
            o.exportOptions.exportAll = p.isSet(exportAll);
        if (p.isSet(precision)) {
            bool ok = false;
            const int n = p.value(precision).toInt(&ok);
            if (!ok || n < -1 || n > 20)
                throw Failure{ExitUsage,
                              QStringLiteral("--precision takes -1 to 20, not %1").arg(p.value(precision))};
            o.exportOptions.precision = n;
        }
        if (p.isSet(ade) && p.isSet(noAde))
            throw Failure{ExitUsage, QStringLiteral("give --ade or --no-ade, not both")};
        if (p.isSet(ade) || p.isSet(noAde))
            o.exportOptions.ade = p.isSet(ade);
        o.strict = p.isSet(strict);
        o.positional = p.positionalArguments();
        // --help and --formats need no files, so the positional-count checks are skipped for them,
        // whatever else was given.
        if (o.help || o.formats)
            return o;
        // "--info a.shp b.dxf" is refused, and so is a conversion given only one path.
        const int wanted = o.info ? 1 : 2;
        if (o.positional.size() != wanted)
            throw Failure{ExitUsage, o.info ? QStringLiteral("--info takes one INPUT (see --help)")
                                            : QStringLiteral("give INPUT and OUTPUT (see --help)")};
        if (o.json && !o.info)
            throw Failure{ExitUsage, QStringLiteral("--json goes with --info")};
        return o;
    }
};

// The format row of a path, with the layer table loaded when the format needs it.
void loadLayerTableFor(const QString& path, const Options& o, const Environment& env, bool& loaded) {
    // Loads the table at most once per command through loaded. checkCommand calls this for both
    // input and output, and the second call returns at once. A format outside the table, or one
    // that does not need the layer table, returns without loading. --layers wins over the
    // environment's default, and with neither the format cannot be used.
    const ConvertFormat* f = convertFormatFor(path);
    if (!f || !f->needsLayerTable || loaded)
        return;
    const QString table = o.layers.isEmpty() ? env.defaultLayerTable : o.layers;
    if (table.isEmpty())
        throw Failure{ExitUsage,
                      QStringLiteral("%1 needs the VGI layer table: give --layers FILE").arg(path)};
    try {
        vgi::layer_table::loadLayerTable(table);
    } catch (const vgi::layer_table::LayerTableError& e) {
        // A table that fails to load becomes a usage error carrying the table's own message.
        throw Failure{ExitUsage, e.message()};
    }
    loaded = true;
}

// The message of an error and, when verbose, of every error nested inside it, one a line.
QString describe(const std::exception& e, bool verbose) {
    // Kit exceptions give their own text; any other exception gives what().
    const auto* g = dynamic_cast<const EGIS_Exception*>(&e);
    QString text = g ? g->text() : QString::fromLocal8Bit(e.what());
    if (!verbose)
        return text;
    // rethrow_if_nested throws only when e carries a nested cause, and each cause is described in
    // turn, so a chain of three errors gives three lines. A cause that is no std::exception ends
    // the chain without a line.
    try {
        std::rethrow_if_nested(e);
    } catch (const std::exception& cause) {
        text += QStringLiteral("\ngis-convert:   cause: ") + describe(cause, true);
    } catch (...) {
    }
    return text;
}

const TGIS_RegisteredLayer& registrationFor(const QString& path, uint8_t operation) {
    const TGIS_RegisteredLayer* r = GisFindLayerClass(path);
    // Operations is a bit set. A format registered only for reading fails here when asked for
    // writing, with the same bad-format message as an unknown extension.
    if (!r || !(r->Operations & operation))
        throw Failure{ExitUsage, EGIS_Exception::format(GIS_RS_ERR_LAYERBADFORMAT, path, 0)};
    return *r;
}

// Busy events: progress on the error stream and the stop request. On a terminal each phase has one
// line naming it and its file with a percentage, redrawn at most ten times a second, each time
// whole and erased to its end, shortened to the terminal's width; a phase that ends without an
// error or a stop shows 100 % before its line ends.
class Busy {
public:
    // err_ and env_ are held by reference. In run, both outlive the Busy.
    Busy(QTextStream& err, const Environment& env) : err_(err), env_(env) {}
    // Ends any open line, so a progress line is never left without its newline.
    ~Busy() { endLine(); }

    void attach(TGIS_Layer& layer, const char* phase, const QString& file) {
        // A new phase begins when the one before has ended well.
        endLine();
        // The event captures this. The layers attached in this file live inside showInfo or
        // convert and end before the Busy in run ends.
        layer.BusyEvent = [this, phase, file](TGIS_Layer*, int64_t pos, int64_t end, bool& abort) {
            // A stop is passed to the layer as abort on every event, even when progress is off or
            // the position is unknown, so the reader or writer can end in order.
            if (interrupted())
                abort = true;
            if (!env_.progress || pos < 0 || end <= 0)
                return;
            // pos 250 of end 1000 gives 25, and any result outside 0 to 100 is clamped into that
            // range.
            const int percent = int(std::clamp<int64_t>(pos * 100 / end, 0, 100));
            const auto now = std::chrono::steady_clock::now();
            // Once a line is open, it is redrawn only when the percentage changed and at least 100
            // ms passed since the last draw. The first event of a phase always draws.
            if (open_ && (percent == shown_ || now - drawn_ < std::chrono::milliseconds(100)))
                return;
            // The names are copied on each draw, so endLine's final 100 % redraw uses this phase's
            // names.
            phase_ = QLatin1String(phase);
            file_ = file;
            draw(percent);
            drawn_ = now;
        };
    }
    bool interrupted() const { return env_.interrupt && env_.interrupt->load(); }
    // Ends the open line. Called while an error is being handled (or after a stop) it keeps the
    // last percentage; otherwise the phase is complete.
    void endLine() {
        if (open_) {
            // std::current_exception is non-null only inside a catch handler. That is how a line
            // ended while an error is handled keeps its last percentage instead of showing 100.
            if (!std::current_exception() && !interrupted() && shown_ != 100)
                draw(100);
            err_ << "\n" << Qt::flush;
        }
        open_ = false;
        // -1 means nothing is shown, so the next phase's first percentage, even 0, counts as a
        // change.
        shown_ = -1;
    }

private:
    void draw(int percent) {
        const QString tail = QStringLiteral(": %1 %").arg(percent);
        QString file = file_;
        // One terminal row: a longer line would wrap, and the carriage return would then redraw
        // only its last row. The file name keeps its end.
        const qsizetype room = qsizetype(width()) - 1 - (qsizetype(13) + phase_.size() + 1) - tail.size();
        if (file.size() > room)
            file = room > 1 ? QStringLiteral("\u2026") + file.right(room - 1) : QString();
        // The carriage return goes back to the row's start, and ESC [K erases whatever an earlier,
        // longer draw left to the right.
        err_ << "\rgis-convert: " << phase_ << " " << file << tail << "\x1b[K" << Qt::flush;
        open_ = true;
        shown_ = percent;
    }
    // The terminal's columns (80 when the error stream is no terminal).
    static int width() {
        winsize ws{};
        // TIOCGWINSZ fails when stderr is not a terminal, and a reported width of zero columns
        // also falls back to 80.
        return ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 ? int(ws.ws_col) : 80;
    }

    QTextStream& err_;
    const Environment& env_;
    bool open_ = false;
    int shown_ = -1;
    QString phase_, file_;
    std::chrono::steady_clock::time_point drawn_{};
};

// The code page the outputs are written in: --out-codepage, else --codepage, else 0 (the system's).
int outputCodePage(const Options& o) {
    // With --codepage 852 alone, outputs are written in 852. With neither option, the value is 0.
    return o.outCodePage.value_or(o.codePage);
}

// The way to keep the characters that a UTF-8 input loses in an output code page (0: the
// system's) that is not UTF-8.
QString keepCharactersHint(const TGIS_LayerVector& input, int outCodePage) {
    // For a DXF input its FileCodePage is compared, and for other inputs CodePage(). The hint
    // appears only for a UTF-8 input and a non-UTF-8 output: 0 on a system code page of 1250 gets
    // it, while --out-codepage 65001 does not.
    const auto* dxf = dynamic_cast<const TGIS_LayerDXF*>(&input);
    const int in = dxf ? dxf->FileCodePage() : input.CodePage();
    const int written = outCodePage != 0 ? outCodePage : GisSystemCodePage();
    return in == 65001 && written != 65001 ? QStringLiteral(" (--out-codepage 65001 keeps them)") : QString();
}

// Both name one file (the same inode when both exist, else the same absolute path).
bool sameFile(const QString& a, const QString& b) {
    std::error_code ec;
    const std::filesystem::path pa(QFile::encodeName(a).toStdString()),
        pb(QFile::encodeName(b).toStdString());
    // exists reports false on an error, so such paths fall through to the path comparison.
    // equivalent catches a hard link or symlink to the input. The cleaned absolute paths make
    // "./a.shp" and "x/../a.shp" equal for an output that does not exist yet.
    if (std::filesystem::exists(pa, ec) && std::filesystem::exists(pb, ec))
        return std::filesystem::equivalent(pa, pb, ec);
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) ==
           QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

// Decided by the extension the registry matched for the path.
bool isVgiPath(const QString& path) {
    const TGIS_RegisteredLayer* r = GisFindLayerClass(path);
    return r && (r->Extension == QLatin1String(".VGI") || r->Extension == QLatin1String(".VKM"));
}

std::unique_ptr<TGIS_LayerVector> openInput(const QString& path, const Options& o, Busy& busy,
                                            QTextStream& err) {
    // A format that cannot be read is refused before the file is examined, so an unknown format is
    // a usage error even when the file is missing.
    const TGIS_RegisteredLayer& reg = registrationFor(path, TGIS_OperationRead);
    (void)reg;
    // A missing path or a folder is an input error, not a usage error.
    if (!QFileInfo(path).isFile())
        throw Failure{ExitInput, EGIS_Exception::format(GIS_RS_ERR_FILEREAD, path, 0)};
    std::unique_ptr<TGIS_Layer> layer = GisCreateLayer(path);
    auto* vector = dynamic_cast<TGIS_LayerVector*>(layer.get());
    if (!vector)
        throw Failure{ExitUsage, EGIS_Exception::format(GIS_RS_ERR_LAYERBADFORMAT, path, 0)};
    // Ownership moves to the vector pointer only after the cast succeeded; on failure, layer still
    // owns the object and frees it.
    layer.release();
    std::unique_ptr<TGIS_LayerVector> in(vector);
    if (o.codePage != 0)
        in->setCodePage(o.codePage);
    // The builders re-encode texts from CodePage into OutCodePage only when they differ.
    in->setOutCodePage(o.outCodePage.value_or(o.codePage != 0 ? o.codePage : in->CodePage()));
    // Reader options are set before Open reads the file.
    if (auto* vgiIn = dynamic_cast<TGIS_LayerVGI*>(in.get()))
        applyVgiReaderOptions(o.vgi, *vgiIn);
    // Attached before Open, so reading shows progress and a stop during Open aborts the read.
    busy.attach(*in, "reading", path);
    try {
        in->Open();
    } catch (const EGIS_Exception& e) {
        // Only kit exceptions become input errors. Any other exception goes up to run as an
        // unexpected failure.
        throw Failure{ExitInput, describe(e, o.verbose)};
    }
    if (const QString warning = vgiReadWarning(*in); !warning.isEmpty())
        err << "gis-convert: warning: " << warning << "\n";
    for (const QString& warning : damagedValueWarnings(*in))
        err << "gis-convert: warning: " << warning << "\n";
    return in;
}

// Builds the --info facts once. The text form in showInfo reads its format, description and fields
// back from this object.
QJsonObject infoJson(const TGIS_LayerVector& layer, const TGIS_RegisteredLayer& reg) {
    QJsonObject o;
    o[QStringLiteral("file")] = layer.Path();
    o[QStringLiteral("format")] = reg.Name;
    o[QStringLiteral("description")] = reg.Description;
    o[QStringLiteral("info")] = layer.FileInfo;
    o[QStringLiteral("codePage")] = layer.CodePage();
    // byType has a key for each of the four types, zero counts included. shapes is their sum, so a
    // shape of any type outside kTypes is left out of it.
    const TypeCounts counts = countByType(layer);
    QJsonObject byType;
    int64_t total = 0;
    for (TGIS_ShapeType t : kTypes) {
        byType[typeName(t)] = qint64(counts[size_t(t)]);
        total += counts[size_t(t)];
    }
    o[QStringLiteral("shapes")] = qint64(total);
    o[QStringLiteral("byType")] = byType;
    // Shapes by the VGI layer of their P_HLADINA (the name from the layer table, else the number).
    if (layer.FindField(QStringLiteral("P_HLADINA")) >= 0) {
        std::map<QString, int64_t> byLayer;
        for (const TGIS_Shape* s : layer.Loop()) {
            const int32_t h = s->GetField(QStringLiteral("P_HLADINA")).toInt32();
            const QString name = vgi::layerRowOf(h).Nazov;
            ++byLayer[name.isEmpty() ? QString::number(h) : name];
        }
        QJsonObject j;
        for (const auto& [name, n] : byLayer)
            j[name] = qint64(n);
        o[QStringLiteral("byLayer")] = j;
    }
    const TGIS_Extent e = layer.Extent();
    o[QStringLiteral("extent")] = GisIsValidExtent(e) ? QJsonValue(QJsonArray{e.XMin, e.YMin, e.XMax, e.YMax})
                                                      : QJsonValue(QJsonValue::Null);
    QJsonArray fields;
    // kinds is indexed by the field type's numeric value, so each FieldType must be one of these
    // five.
    static const char* const kinds[] = {"string", "number", "float", "boolean", "date"};
    for (int i = 0; i < layer.Fields(); ++i) {
        const TGIS_FieldInfo& f = layer.FieldInfo(i);
        // Fields marked deleted are left out, and every other field is listed under its NewName.
        if (f.Deleted)
            continue;
        fields.append(QJsonObject{{QStringLiteral("name"), f.NewName},
                                  {QStringLiteral("type"), QLatin1String(kinds[size_t(f.FieldType)])},
                                  {QStringLiteral("width"), f.Width},
                                  {QStringLiteral("decimals"), f.Decimal}});
    }
    o[QStringLiteral("fields")] = fields;
    // Only a DXF input adds entities and layers, and showInfo prints those two sections only when
    // entities is present.
    if (const auto* dxf = dynamic_cast<const TGIS_LayerDXF*>(&layer)) {
        QJsonObject entities;
        for (const auto& [kind, count] : dxf->EntityCounts())
            entities[kind] = count;
        o[QStringLiteral("entities")] = entities;
        QJsonArray layers;
        for (const auto& [key, l] : dxf->DxfLayers())
            layers.append(QJsonObject{{QStringLiteral("name"), l.Name},
                                      {QStringLiteral("color"), l.Color},
                                      {QStringLiteral("hidden"), l.Hidden}});
        o[QStringLiteral("layers")] = layers;
    }
    return o;
}

int showInfo(const Options& o, QTextStream& out, QTextStream& err, const Environment& env, Busy& busy) {
    const QString path = o.positional.front();
    // VGI objects take their layers (and closed areas) from the table, as in a conversion.
    bool tableLoaded = false;
    loadLayerTableFor(path, o, env, tableLoaded);
    // vgiOutput is false because --info never writes, so a writer-only VGI option is refused here.
    if (const QString roads = checkVgiOptionRoads(o.vgi, isVgiPath(path), false); !roads.isEmpty())
        throw Failure{ExitUsage, roads};
    std::unique_ptr<TGIS_LayerVector> in = openInput(path, o, busy, err);
    // Looked up again only for the format's name and description; openInput has already checked
    // it.
    const QJsonObject j = infoJson(*in, registrationFor(path, TGIS_OperationRead));
    if (o.json) {
        out << QJsonDocument(j).toJson(QJsonDocument::Indented);
        return ExitOk;
    }
    out << "file: " << path << "\n";
    out << "format: " << j[QStringLiteral("format")].toString() << " ("
        << j[QStringLiteral("description")].toString() << ")\n";
    if (!in->FileInfo.isEmpty())
        out << "info: " << in->FileInfo << "\n";
    out << "code page: " << in->CodePage() << "\n";
    const TypeCounts counts = countByType(*in);
    const QString byType = countsText(counts);
    // The total printed is Items(), with the per-type breakdown in parentheses when any of the
    // four types has shapes.
    out << "shapes: " << in->Items() << (byType.isEmpty() ? QString() : QStringLiteral(" (") + byType + ")")
        << "\n";
    const TGIS_Extent e = in->Extent();
    if (GisIsValidExtent(e))
        out << "extent: " << e.XMin << " " << e.YMin << " " << e.XMax << " " << e.YMax << "\n";
    out << "fields:";
    for (const auto& f : j[QStringLiteral("fields")].toArray())
        out << " " << f.toObject()[QStringLiteral("name")].toString();
    out << "\n";
    if (j.contains(QStringLiteral("entities"))) {
        out << "entities:";
        const QJsonObject entities = j[QStringLiteral("entities")].toObject();
        // QJsonObject keeps its keys sorted, so entity kinds print in name order.
        for (auto it = entities.begin(); it != entities.end(); ++it)
            out << " " << it.key() << " " << it.value().toInt();
        out << "\nlayers:";
        for (const auto& l : j[QStringLiteral("layers")].toArray())
            out << " " << l.toObject()[QStringLiteral("name")].toString()
                << (l.toObject()[QStringLiteral("hidden")].toBool() ? " (hidden)" : "");
        out << "\n";
    }
    return ExitOk;
}

int listFormats(QTextStream& out) {
    // One tab-separated line per registered layer class: its name, extension, description and the
    // operations it supports.
    for (const TGIS_RegisteredLayer& r : GisRegisteredLayers())
        out << r.Name << "\t" << r.Extension << "\t" << r.Description << "\t"
            << GisOperationsText(r.Operations) << "\n";
    return ExitOk;
}

// One output file: its path and the type of shapes it takes (Unknown: all).
struct Target {
    QString path;
    TGIS_ShapeType type;
};

// What the checks of the command fixed for the writing steps.
struct Command {
    QString input;
    QString output;
    // Set only after every format check in checkCommand has passed.
    const ConvertFormat* format = nullptr;
    // Starts as the command line's options; checkCommand may fill in the format's default --wgs
    // code.
    ExportOptions exportOptions;
};

// The files a target stands for: the name itself and, for a shapefile, the rest of its set.
QStringList targetFiles(const QString& path) {
    // .shp in any case brings in the rest of the set, so "a.SHP" is checked with all the files
    // SetFiles gives for it.
    if (!path.endsWith(QLatin1String(".shp"), Qt::CaseInsensitive))
        return {path};
    return TGIS_LayerSHP::SetFiles(path);
}

// A folder, pipe, socket or device cannot take the output: refused before anything is written, for
// every file of every target (a FIFO without a reader would hold an open for ever).
void refuseSpecialOutput(const QString& path) {
    for (const QString& file : targetFiles(path)) {
        try {
            // A refusal from the kit becomes an output error, not a usage error.
            GisRefuseSpecialOutput(file);
        } catch (const EGIS_Exception& e) {
            throw Failure{ExitOutput, e.text()};
        }
    }
}

// Step 1: everything about the command is checked before anything is read or written.
Command checkCommand(const Options& o, const Environment& env, QTextStream& err) {
    // format stays null until every check below has passed.
    Command c{o.positional.at(0), o.positional.at(1), nullptr, o.exportOptions};
    bool tableLoaded = false;
    // One flag is shared by both calls, so a table needed by both input and output is loaded once.
    loadLayerTableFor(c.input, o, env, tableLoaded);
    loadLayerTableFor(c.output, o, env, tableLoaded);
    // Each registration is checked for its side, so an OUTPUT whose format can only be read is
    // refused here.
    registrationFor(c.input, TGIS_OperationRead);
    registrationFor(c.output, TGIS_OperationWrite);
    if (const QString roads = checkVgiOptionRoads(o.vgi, isVgiPath(c.input), isVgiPath(c.output));
        !roads.isEmpty())
        throw Failure{ExitUsage, roads};
    const ConvertFormat* format = convertFormatFor(c.output);
    // A format outside the table, or one in it without a writer, cannot be an output.
    if (!format || !format->write)
        throw Failure{ExitUsage,
                      QStringLiteral("%1: gis-convert does not write this format yet").arg(c.output)};
    // An export option on a format that takes none is refused rather than ignored.
    if (!format->options && o.exportOptions.any())
        throw Failure{ExitUsage,
                      QStringLiteral("%1: --wgs and --[no-]export-all do not apply to this format, nor "
                                     "--precision and --[no-]ade")
                          .arg(c.output)};
    // --precision and --[no-]ade are refused unless the output is DXF, --[no-]export-all is
    // refused for DXF, and --dxf items are refused unless the output is DXF.
    if ((o.exportOptions.precision || o.exportOptions.ade) && format->extension != QLatin1String(".DXF"))
        throw Failure{ExitUsage,
                      QStringLiteral("%1: --precision and --[no-]ade are for DXF output").arg(c.output)};
    if (o.exportOptions.exportAll && format->extension == QLatin1String(".DXF"))
        throw Failure{ExitUsage, QStringLiteral("%1: --[no-]export-all is for KML output").arg(c.output)};
    if (!o.dxf.options.empty() && format->extension != QLatin1String(".DXF"))
        throw Failure{ExitUsage, QStringLiteral("%1: --dxf is for DXF output").arg(c.output)};
    c.format = format;
    // The format's default applies only when --wgs was not given, and it is announced on the error
    // stream. For example, a format with default 2 and no --wgs writes with code 2 and says that
    // --wgs 0 keeps the coordinates.
    if (format->options && !c.exportOptions.wgsKonverzia && format->defaultWgsKonverzia) {
        c.exportOptions.wgsKonverzia = format->defaultWgsKonverzia;
        err << "gis-convert: " << format->extension.mid(1) << " output: coordinates converted by --wgs "
            << wgsKonverziaText(*format->defaultWgsKonverzia) << ", the default; --wgs 0 keeps them\n";
    }
    // The angles warning is given for any code that converts to WGS-84, whether it came from the
    // command line or from the format's default.
    if (c.exportOptions.wgsKonverzia && wgsKonverziaToWgs(*c.exportOptions.wgsKonverzia) &&
        !format->wgsAnglesWarning.isEmpty())
        err << "gis-convert: warning: " << format->wgsAnglesWarning << " (--wgs "
            << wgsKonverziaText(*c.exportOptions.wgsKonverzia) << ")\n";
    if (format->extension == QLatin1String(".DXF"))
        if (const QString w = dxfWgsPrecision(c.exportOptions); !w.isEmpty())
            err << "gis-convert: warning: " << w << "\n";
    // Only the plain OUTPUT name is refused here, before the input is read. planTargets checks
    // again for each target.
    refuseSpecialOutput(c.output);
    return c;
}

// Step 2: the input read.
std::unique_ptr<TGIS_LayerVector> openSource(const Options& o, const Command& c, Busy& busy, QTextStream& out,
                                             QTextStream& err) {
    std::unique_ptr<TGIS_LayerVector> in = openInput(c.input, o, busy, err);
    // A stop during reading ends here with 130, before anything is planned, so nothing on disk has
    // changed.
    if (busy.interrupted())
        throw Failure{ExitInterrupted, QStringLiteral("interrupted; nothing written")};
    const QString byType = countsText(countByType(*in));
    out << "read: " << shapesWord(in->Items()) << " from " << c.input
        << (byType.isEmpty() ? QString() : QStringLiteral(" (") + byType + ")") << "\n";
    return in;
}

// Step 3: the files to write, each checked; per-type files of an earlier run that this run does not
// write are named, since they stay beside the new ones.
std::vector<Target> planTargets(const Command& c, const TGIS_LayerVector& in, QTextStream& err) {
    const TypeCounts counts = countByType(in);
    int present = 0;
    for (TGIS_ShapeType t : kTypes)
        if (counts[size_t(t)] > 0)
            ++present;
    std::vector<Target> targets;
    // One file is written unless the format holds one shape type and the input has two or more of
    // the four types. For example, 30 polygons and 12 lines to such a format give OUTPUT_polygon
    // and OUTPUT_line, in kTypes order. An empty input still gets the single target.
    if (!c.format->oneShapeType || present <= 1)
        targets.push_back(Target{c.output, TGIS_ShapeType::Unknown});
    else
        for (TGIS_ShapeType t : kTypes)
            if (counts[size_t(t)] > 0)
                targets.push_back(Target{perTypePath(c.output, typeName(t)), t});
    for (const Target& t : targets) {
        // The input is never rewritten, under its own name or another (a link, a per-type name).
        if (sameFile(c.input, t.path))
            throw Failure{ExitUsage, QStringLiteral("INPUT and OUTPUT are the same file (%1)").arg(t.path)};
        // Each per-type name is checked too, since it differs from the OUTPUT checked in
        // checkCommand.
        refuseSpecialOutput(t.path);
    }
    // Every name a run could write is looked at, the single name included. A single-file run
    // reports per-type files left by an earlier run, and the reverse.
    if (c.format->oneShapeType) {
        QStringList names{c.output};
        for (TGIS_ShapeType t : kTypes)
            names << perTypePath(c.output, typeName(t));
        for (const QString& name : names) {
            const bool planned =
                std::any_of(targets.begin(), targets.end(), [&](const Target& t) { return t.path == name; });
            if (!planned && QFileInfo::exists(name))
                err << "gis-convert: warning: " << name
                    << " is of an earlier run; this run does not write it, so it stays as it was\n";
        }
    }
    return targets;
}

// What became of one target: its new file in place, left as it was by a stop, or left as it was
// because nothing of the source was for it.
enum class Outcome { New, Stopped, NothingWritten };

struct Totals {
    // Summed over every target that was not stopped.
    TGIS_ImportReport report;
    TGIS_LayerVGI::VgiWriteReport vgi;
};

// Step 4: one target written; its counts added to the totals.
struct TargetResult {
    Outcome outcome;
    // Shapes this target imported; 0 for a stopped target.
    int64_t imported;
};

TargetResult writeTarget(const Options& o, const Command& c, const Target& t, TGIS_LayerVector& in,
                         Busy& busy, Totals& totals) {
    // Each target gets a fresh layer from the registry for its own path, freed when writeTarget
    // returns.
    std::unique_ptr<TGIS_Layer> layer = GisCreateLayer(t.path);
    auto* target = dynamic_cast<TGIS_LayerVector*>(layer.get());
    if (!target)
        throw Failure{ExitUsage, EGIS_Exception::format(GIS_RS_ERR_LAYERBADFORMAT, t.path, 0)};
    const int outCodePage = outputCodePage(o);
    // With no code page given, the layer keeps its own. Otherwise the code page and the output
    // code page are both set to the same page.
    if (outCodePage != 0) {
        target->setCodePage(outCodePage);
        target->setOutCodePage(outCodePage);
    }
    // The options go on before the writer runs. The DXF and VGI options reach only layers of those
    // classes.
    if (c.format->options)
        c.format->options(*target, c.exportOptions);
    if (auto* dxfTarget = dynamic_cast<TGIS_LayerDXF*>(target))
        applyDxfOptions(o.dxf, *dxfTarget);
    if (auto* vgiTarget = dynamic_cast<TGIS_LayerVGI*>(target))
        applyVgiOptions(o.vgi, *vgiTarget);
    busy.attach(*target, "writing", t.path);
    try {
        // Only kit exceptions become output errors. The line is ended inside the handler first, so
        // the message starts on its own row and the last percentage stays.
        c.format->write(*target, in, t.type);
    } catch (const EGIS_Exception& e) {
        busy.endLine();
        throw Failure{ExitOutput, e.text()};
    }
    busy.endLine();
    const TGIS_ImportReport& r = target->ImportReport;
    // A stopped target adds nothing to the totals and counts as 0 imported.
    if (r.Stopped)
        return {Outcome::Stopped, 0};
    TGIS_ImportReport& total = totals.report;
    total.Imported += r.Imported;
    for (size_t i = 0; i < total.SkippedType.size(); ++i)
        total.SkippedType[i] += r.SkippedType[i];
    total.SkippedFilter += r.SkippedFilter;
    total.UnencodableChars += r.UnencodableChars;
    total.UnconvertedPoints += r.UnconvertedPoints;
    if (const auto* vgiTarget = dynamic_cast<const TGIS_LayerVGI*>(target)) {
        totals.vgi.MergedParcels += vgiTarget->WriteReport.MergedParcels;
        for (size_t k = 0; k < totals.vgi.SkippedKind.size(); ++k)
            totals.vgi.SkippedKind[k] += vgiTarget->WriteReport.SkippedKind[k];
    }
    // When Written is false, the target's old file stays. convert counts it as unwritten, and the
    // summary counts it as incomplete.
    return {r.Written ? Outcome::New : Outcome::NothingWritten, r.Imported};
}

// "a new, b old (left as it was)": what stands under each target's name after a stop.
QString targetStates(const std::vector<Target>& targets, size_t newCount) {
    // With three targets and newCount 1, this gives "A new, B old (left as it was), C old (left as
    // it was)".
    QStringList states;
    for (size_t i = 0; i < targets.size(); ++i)
        states << targets[i].path +
                      (i < newCount ? QStringLiteral(" new") : QStringLiteral(" old (left as it was)"));
    return states.join(QLatin1String(", "));
}

// Step 5: the summary of what was written and left out, and the exit code.
int summarize(const Options& o, const TGIS_LayerVector& in, const Totals& totals, const QStringList& written,
              int64_t unwrittenTargets, QTextStream& out, QTextStream& err) {
    const TGIS_ImportReport& total = totals.report;
    // A target that wrote nothing is not in written.
    for (const QString& w : written)
        out << "written: " << w << "\n";
    QStringList skipped;
    // SkippedType is indexed by the type's numeric value, like TypeCounts.
    for (TGIS_ShapeType t : kTypes)
        if (total.SkippedType[size_t(t)] > 0)
            skipped << QStringLiteral("%1 %2 (the format cannot hold them)")
                           .arg(total.SkippedType[size_t(t)])
                           .arg(typeName(t));
    if (total.SkippedFilter > 0)
        skipped << QStringLiteral("%1 (lines not longer than 0.01, polygons not above the minimum area)")
                       .arg(total.SkippedFilter);
    int64_t leftOut = 0;
    addVgiWriteCounts(totals.vgi, skipped, leftOut);
    // Counts the shapes no other count explains. For example, 100 read, 90 imported, 4 skipped for
    // type, 3 filtered and 1 left out by VGI leave 2 "empty or cut away".
    const int64_t unwritten =
        in.Items() - total.Imported - total.skippedTypes() - total.SkippedFilter - leftOut;
    if (unwritten > 0)
        skipped << QStringLiteral("%1 (empty or cut away)").arg(unwritten);
    skipped << dxfReadSkipped(in);
    // Prints "skipped: 0" when nothing was listed.
    out << "skipped: " << (skipped.isEmpty() ? QStringLiteral("0") : skipped.join(QLatin1String(", ")))
        << "\n";
    const QString merged = vgiMergedText(totals.vgi.MergedParcels);
    if (!merged.isEmpty()) {
        out << "merged: " << merged << "\n";
        // Given both in the summary on out and as a notice on err.
        err << "gis-convert: " << totals.vgi.MergedParcels
            << " shapes with parcel numbers of 100000 or more were written into the object of another "
               "parcel\n";
    }
    if (total.UnencodableChars > 0) {
        out << "characters the output code page lacks: " << total.UnencodableChars << " (written as ?)\n";
        err << "gis-convert: " << total.UnencodableChars
            << " characters the output code page lacks were written as ?"
            << keepCharactersHint(in, outputCodePage(o)) << "\n";
    }
    if (total.UnconvertedPoints > 0) {
        out << "points not converted: " << total.UnconvertedPoints
            << " (outside the transformation grid, written as they were)\n";
        err << "gis-convert: " << total.UnconvertedPoints
            << " points lie outside the transformation grid and were written unconverted\n";
    }
    const QString damaged = damagedValueText(damagedValueCount(in));
    if (!damaged.isEmpty())
        out << "damaged values: " << damaged << "\n";
    // Any skipped item, lost character, unconverted point, merged parcel, unwritten target or
    // damaged value makes the result incomplete. Only --strict turns that into exit code 5.
    const bool incomplete = total.UnconvertedPoints > 0 || !skipped.isEmpty() || total.UnencodableChars > 0 ||
                            !merged.isEmpty() || unwrittenTargets > 0 || !damaged.isEmpty();
    if (o.strict && incomplete) {
        err << "gis-convert: incomplete result (--strict)\n";
        return ExitIncomplete;
    }
    return ExitOk;
}

// Passes the line to the environment's handler, when one is set, with the prefix and newline it is
// printed with. The exit code defaults to ExitInterrupted.
void setStopWords(const Environment& env, const QString& text, int exitCode = ExitInterrupted) {
    if (env.stopWords)
        env.stopWords(QStringLiteral("gis-convert: ") + text + QLatin1Char('\n'), exitCode);
}

int convert(const Options& o, QTextStream& out, QTextStream& err, const Environment& env, Busy& busy) {
    // These first words hold until the first target begins: a stop while reading leaves nothing
    // written.
    const Command c = checkCommand(o, env, err);
    setStopWords(env, QStringLiteral("interrupted; nothing written"));
    std::unique_ptr<TGIS_LayerVector> in = openSource(o, c, busy, out, err);
    // Applied after the input is read, so reading does not see them, and before any target is
    // written.
    applyVgiSettings(o.vgi);
    const std::vector<Target> targets = planTargets(c, *in, err);

    Totals totals;
    QStringList written;
    int64_t unwrittenTargets = 0;
    // A stop that came after a file was put in place: the files written so far stand.
    QString stoppedAfter;
    for (size_t ti = 0; ti < targets.size(); ++ti) {
        const Target& t = targets[ti];
        // Before each target, the stop words say what stands on disk. For a single target, it is
        // left as it was. For several, targetStates marks the earlier ones new: at the second of
        // three, "A new, B old, C old".
        setStopWords(env, QStringLiteral("interrupted; ") + (targets.size() == 1
                                                                 ? t.path + QStringLiteral(" left as it was")
                                                                 : targetStates(targets, ti)));
        TargetResult result{Outcome::Stopped, 0};
        try {
            result = writeTarget(o, c, t, *in, busy, totals);
        } catch (const Failure&) {
            for (const QString& w : written)
                out << "written: " << w << "\n";
            throw;
        }
        const Outcome outcome = result.outcome;
        const QString line = t.path + QLatin1Char(' ') + shapesWord(result.imported);
        // A stopped target, or a stop noticed after any target but the last, ends the run with
        // 130. A stop after the last target lets the run finish.
        if (outcome == Outcome::Stopped || (busy.interrupted() && ti + 1 < targets.size())) {
            // One rule for the exit code: 130 when an output was left as it was.
            for (const QString& w : written)
                out << "written: " << w << "\n";
            const size_t newCount = outcome == Outcome::Stopped ? ti : ti + 1;
            if (outcome == Outcome::New)
                out << "written: " << line << "\n";
            throw Failure{ExitInterrupted,
                          QStringLiteral("interrupted; ") + (targets.size() == 1
                                                                 ? t.path + QStringLiteral(" left as it was")
                                                                 : targetStates(targets, newCount))};
        }
        // The target's old file stays, and the run goes on with the next target.
        if (outcome == Outcome::NothingWritten) {
            err << "gis-convert: nothing written; " << t.path << " left as it was\n";
            ++unwrittenTargets;
        } else {
            written << line;
        }
        // Only the last target can set this: a stop noticed after an earlier target has already
        // ended the run above.
        if (busy.interrupted())
            stoppedAfter = t.path;
    }
    // Every output stands: a stop from here on changes nothing.
    setStopWords(env, QStringLiteral("interrupted after every output was written; they stand"), ExitOk);
    if (!stoppedAfter.isEmpty()) {
        // The backup is mentioned only when a file under that name exists.
        const QString backup = GetBackupName(stoppedAfter);
        err << "gis-convert: interrupted after " << stoppedAfter << " was written; it stands"
            << (QFileInfo::exists(backup) ? QStringLiteral(", the old file kept as ") + backup : QString())
            << "\n";
    }
    return summarize(o, *in, totals, written, unwrittenTargets, out, err);
}

} // namespace

// Inserts _TYPE before the last suffix and keeps the folder. "out/roads.shp" with "line" gives
// "out/roads_line.shp", and "./roads.shp" keeps its "./". completeBaseName keeps inner dots, so
// "a.b.shp" gives "a.b_line.shp", and "roads" gives "roads_line".
QString perTypePath(const QString& output, const QString& typeName) {
    const QFileInfo fi(output);
    const QString name = fi.completeBaseName() + QLatin1Char('_') + typeName +
                         (fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix());
    return fi.path() == QLatin1String(".") && !output.startsWith(QLatin1String("./"))
               ? name
               : fi.path() + QLatin1Char('/') + name;
}

// Looks two folders above the program's folder for the installed table, and falls back to the copy
// in the source tree, whose path is fixed at build time.
QString shippedLayerTable(const QString& programDir) {
    const QString installed = QDir(programDir).filePath(QStringLiteral("../../data/vgi/layers.txt"));
    if (QFileInfo::exists(installed))
        return QDir::cleanPath(installed);
    return QStringLiteral(ZEQ_SOURCE_DIR "/data/vgi/layers.txt");
}

int run(const QStringList& arguments, QTextStream& out, QTextStream& err, const Environment& env) {
    // The parser and Busy are made before the try, so every catch handler can still end the
    // progress line.
    Parser parser;
    Busy busy(err, env);
    try {
        const Options o = parser.parse(arguments);
        if (o.help) {
            // --help is answered before any module starts.
            out << parser.p.helpText();
            return ExitOk;
        }
        // Modules start only after the command line is parsed. They end as run leaves the try, on
        // success or by exception, before a catch handler prints.
        Modules modules;
        if (o.formats)
            return listFormats(out);
        if (o.info)
            return showInfo(o, out, err, env, busy);
        return convert(o, out, err, env, busy);
    } catch (const Failure& f) {
        // Called inside the handler, so an open line keeps its last percentage and the message
        // starts on a fresh row.
        busy.endLine();
        err << "gis-convert: " << f.message << "\n";
        return f.code;
    } catch (const EGIS_Exception& e) {
        busy.endLine();
        err << "gis-convert: " << e.text() << "\n";
        // Kit exceptions that are no Failure are unexpected failures, as are the other standard
        // exceptions below.
        return ExitFailure;
    } catch (const std::exception& e) {
        busy.endLine();
        err << "gis-convert: " << QString::fromLocal8Bit(e.what()) << "\n";
        return ExitFailure;
    }
}

} // namespace gisconvert
