/*
 * Turns the text of a layer table into a LayerTable and puts it into the VGI layer registry. Each
 * line is split at '|'. The first line that is not blank and not a '#' comment names the columns,
 * and every later line is converted cell by cell by the setter that columnSetters holds for that
 * column. Parsing runs in two passes: the first checks each row on its own and keeps it with its
 * line number, and the second checks duplicates across rows, places rows at their layer number and
 * finds the special layers. Every problem throws LayerTableError through fail, and loadLayerTable
 * reaches the registry only with a table that parsed completely.
 */
#include "tools/layer_table/layer_table.h"

#include <QFile>
#include <QHash>
#include <QLocale>
#include <QMap>
#include <QStringDecoder>
#include <QStringList>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>

namespace vgi::layer_table {

namespace {

// Highest layer number: the code consults the table with the number modulo 1000.
constexpr int32_t kMaxLayerNumber = 999;

// An empty cell reads as 0. Otherwise the whole cell must be a base-10 integer within [min, max]:
// with min -128 and max 127, "300", "1.5" and "12x" all give nullopt.
std::optional<int64_t> toInteger(const QString& cell, int64_t min, int64_t max) {
    if (cell.isEmpty())
        return 0;
    bool ok = false;
    const qlonglong v = cell.toLongLong(&ok, 10);
    if (!ok || v < min || v > max)
        return std::nullopt;
    return v;
}

// Only an empty cell, "0" and "1" are accepted, so "true" or "2" make the cell fail.
std::optional<bool> toBool(const QString& cell) {
    if (cell.isEmpty() || cell == QLatin1String("0"))
        return false;
    if (cell == QLatin1String("1"))
        return true;
    return std::nullopt;
}

// An empty cell or "none" in any case means no colour. Otherwise the cell must be exactly '#' plus
// six hex digits, red in the high byte: "#FF8000" gives rgb 0xFF8000, that is red 255, green 128
// and blue 0.
std::optional<TGIS_Color> toColor(const QString& cell) {
    if (cell.isEmpty() || cell.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
        return TGIS_Color::None();
    if (cell.size() != 7 || cell[0] != QLatin1Char('#'))
        return std::nullopt;
    bool ok = false;
    const uint rgb = cell.mid(1).toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    return TGIS_Color::FromRGB(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
}

// An empty cell gives Enum(0). Otherwise the cell's case-insensitive position in names becomes the
// enum value, so "Dash" among the pen style names gives TGIS_PenStyle(1), and a name not in the
// list gives nullopt.
template <typename Enum>
std::optional<Enum> toStyle(const QString& cell, std::initializer_list<const char*> names) {
    if (cell.isEmpty())
        return Enum(0);
    int i = 0;
    for (const char* name : names) {
        if (cell.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return Enum(i);
        ++i;
    }
    return std::nullopt;
}

// Sets one field of a row from a cell; false when the cell does not fit the field.
using Setter = std::function<bool(TVKMpopis&, const QString&)>;

// Any text fits, an empty one included; splitCells has already trimmed it.
Setter textField(QString TVKMpopis::*field) {
    return [field](TVKMpopis& row, const QString& cell) {
        row.*field = cell;
        return true;
    };
}

// The accepted range is that of the field's own integer type, so a value that would not fit is
// rejected before the cast instead of being truncated.
template <typename Int> Setter intField(Int TVKMpopis::*field) {
    return [field](TVKMpopis& row, const QString& cell) {
        const auto v = toInteger(cell, std::numeric_limits<Int>::min(), std::numeric_limits<Int>::max());
        if (!v)
            return false;
        row.*field = Int(*v);
        return true;
    };
}

Setter boolField(bool TVKMpopis::*field) {
    return [field](TVKMpopis& row, const QString& cell) {
        const auto v = toBool(cell);
        if (!v)
            return false;
        row.*field = *v;
        return true;
    };
}

Setter colorField(TGIS_Color TVKMpopis::*field) {
    return [field](TVKMpopis& row, const QString& cell) {
        const auto v = toColor(cell);
        if (!v)
            return false;
        row.*field = *v;
        return true;
    };
}

// Built once on first use by the static initialiser and keyed by the exact, case-sensitive header
// name; a header name missing from this map is an unknown column.
const QMap<QString, Setter>& columnSetters() {
    static const QMap<QString, Setter> setters = [] {
        QMap<QString, Setter> m;
        m[QStringLiteral("Hladina")] = intField(&TVKMpopis::Hladina);
        m[QStringLiteral("Nazov")] = textField(&TVKMpopis::Nazov);
        m[QStringLiteral("Popis")] = textField(&TVKMpopis::Popis);
        m[QStringLiteral("PopisSkratka")] = textField(&TVKMpopis::PopisSkratka);
        m[QStringLiteral("Atribut")] = textField(&TVKMpopis::Atribut);
        m[QStringLiteral("OperatZEQ")] = textField(&TVKMpopis::OperatZEQ);
        m[QStringLiteral("OperatDBS")] = textField(&TVKMpopis::OperatDBS);
        m[QStringLiteral("TypOperatu")] = intField(&TVKMpopis::TypOperatu);
        m[QStringLiteral("polygonFarba")] = colorField(&TVKMpopis::polygonFarba);
        // Brush styles take the values 0 to 7 in the order of this list, and an empty cell gives
        // solid.
        m[QStringLiteral("polygonFarbaTyp")] = [](TVKMpopis& row, const QString& cell) {
            const auto v = toStyle<TGIS_BrushStyle>(cell, {"solid", "clear", "horizontal", "vertical",
                                                           "fdiagonal", "bdiagonal", "cross", "diagcross"});
            if (v)
                row.polygonFarbaTyp = *v;
            return v.has_value();
        };
        m[QStringLiteral("liniaFarba")] = colorField(&TVKMpopis::liniaFarba);
        m[QStringLiteral("liniaFarbaTyp")] = [](TVKMpopis& row, const QString& cell) {
            const auto v =
                toStyle<TGIS_PenStyle>(cell, {"solid", "dash", "dot", "dashdot", "dashdotdot", "clear"});
            if (v)
                row.liniaFarbaTyp = *v;
            return v.has_value();
        };
        m[QStringLiteral("znackaFarba")] = colorField(&TVKMpopis::znackaFarba);
        m[QStringLiteral("textFarba")] = colorField(&TVKMpopis::textFarba);
        m[QStringLiteral("uzavretost")] = boolField(&TVKMpopis::uzavretost);
        m[QStringLiteral("typSpracovania")] = intField(&TVKMpopis::typSpracovania);
        m[QStringLiteral("skupina")] = intField(&TVKMpopis::skupina);
        m[QStringLiteral("castSkupiny")] = intField(&TVKMpopis::castSkupiny);
        m[QStringLiteral("identifikacie")] = boolField(&TVKMpopis::identifikacie);
        m[QStringLiteral("obvod")] = boolField(&TVKMpopis::obvod);
        m[QStringLiteral("obvodCislo")] = intField(&TVKMpopis::obvodCislo);
        m[QStringLiteral("vgiK")] = intField(&TVKMpopis::vgiK);
        m[QStringLiteral("vgiKtext")] = intField(&TVKMpopis::vgiKtext);
        m[QStringLiteral("vgiF")] = intField(&TVKMpopis::vgiF);
        m[QStringLiteral("vgiD")] = intField(&TVKMpopis::vgiD);
        // Parsed in the C locale, so the decimal separator is '.' whatever the user's locale is;
        // an empty cell means height 0.
        m[QStringLiteral("vgiH")] = [](TVKMpopis& row, const QString& cell) {
            if (cell.isEmpty()) {
                row.vgiH = 0;
                return true;
            }
            bool ok = false;
            const double v = QLocale::c().toDouble(cell, &ok);
            // "nan" and "inf" parse too; the VGI writer would write them as text heights no reader takes.
            ok = ok && std::isfinite(v);
            if (ok)
                row.vgiH = v;
            return ok;
        };
        m[QStringLiteral("objektHladina")] = intField(&TVKMpopis::objektHladina);
        m[QStringLiteral("objektKod")] = intField(&TVKMpopis::objektKod);
        m[QStringLiteral("objektCislo")] = intField(&TVKMpopis::objektCislo);
        m[QStringLiteral("objektCast")] = intField(&TVKMpopis::objektCast);
        m[QStringLiteral("objektDiel")] = intField(&TVKMpopis::objektDiel);
        return m;
    }();
    return setters;
}

// Each '|' separates two cells, so a line with n bars gives n + 1 cells, a trailing bar adds an
// empty last cell, and no cell can hold a '|'.
QStringList splitCells(const QString& line) {
    QStringList cells = line.split(QLatin1Char('|'));
    for (QString& c : cells)
        c = c.trimmed();
    return cells;
}

[[noreturn]] void fail(const QString& origin, int line, const QString& what) {
    if (line > 0)
        throw LayerTableError(QStringLiteral("layer table %1, line %2: %3").arg(origin).arg(line).arg(what));
    throw LayerTableError(QStringLiteral("layer table %1: %2").arg(origin, what));
}

} // namespace

LayerTable parseLayerTable(const QString& text, const QString& origin) {
    // Splitting at '\n' and then chopping one trailing '\r' from each line accepts both LF and
    // CRLF files; lineNo is 1-based for the messages.
    const QStringList lines = text.split(QLatin1Char('\n'));
    const auto& setters = columnSetters();
    QStringList columns;
    std::vector<std::pair<int, TVKMpopis>> parsed; // line number, row
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        // Blank and comment lines are skipped before the header as well, so the header is the
        // first line of any other kind.
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        const QStringList cells = splitCells(line);
        // Every name in the header must be known and may appear only once, and Hladina and Nazov
        // must be present. Columns that are left out keep the values of a default-constructed
        // TVKMpopis.
        if (columns.isEmpty()) {
            for (const QString& name : cells) {
                if (!setters.contains(name))
                    fail(origin, lineNo, QStringLiteral("unknown column \"%1\"").arg(name));
                if (columns.contains(name))
                    fail(origin, lineNo, QStringLiteral("column \"%1\" given twice").arg(name));
                columns.append(name);
            }
            for (const char* required : {"Hladina", "Nazov"}) {
                if (!columns.contains(QLatin1String(required)))
                    fail(origin, lineNo,
                         QStringLiteral("the column \"%1\" is missing").arg(QLatin1String(required)));
            }
            continue;
        }
        // An empty cell still counts as a cell and takes its setter's meaning for empty: 0, false,
        // no colour or the first style.
        if (cells.size() != columns.size())
            fail(origin, lineNo,
                 QStringLiteral("%1 cells where the header names %2 columns")
                     .arg(cells.size())
                     .arg(columns.size()));
        TVKMpopis row;
        for (int c = 0; c < columns.size(); ++c) {
            if (!setters[columns[c]](row, cells[c]))
                fail(origin, lineNo,
                     QStringLiteral("bad value \"%1\" in column %2").arg(cells[c], columns[c]));
        }
        // An empty Hladina cell parses as 0 and fails here. The upper bound 999 keeps the number
        // within the range that is consulted modulo 1000.
        if (row.Hladina < 1 || row.Hladina > kMaxLayerNumber)
            fail(origin, lineNo,
                 QStringLiteral("layer number %1 outside 1 to %2").arg(row.Hladina).arg(kMaxLayerNumber));
        if (row.Nazov.isEmpty())
            fail(origin, lineNo, QStringLiteral("layer %1 has no name").arg(row.Hladina));
        parsed.emplace_back(lineNo, row);
    }
    // Text without a header also has no rows, so this one check covers empty input and input made
    // only of comments.
    if (columns.isEmpty())
        fail(origin, 0, QStringLiteral("no header line"));

    // This pass starts only after every row has parsed, so per-row errors are reported before
    // duplicate errors, and each duplicate message names the line of the first use.
    LayerTable table;
    QHash<int32_t, int> lineOfNumber;
    QHash<QString, int> lineOfKey; // upper-cased name and attribute
    for (const auto& [lineNo, row] : parsed) {
        if (lineOfNumber.contains(row.Hladina))
            fail(origin, lineNo,
                 QStringLiteral("layer number %1 already used on line %2")
                     .arg(row.Hladina)
                     .arg(lineOfNumber[row.Hladina]));
        lineOfNumber.insert(row.Hladina, lineNo);
        // Name and attribute are compared without regard to ASCII case and joined by '\n', a
        // character no cell can hold, so ("AB", "C") and ("A", "BC") give different keys. The same
        // name with another attribute is allowed.
        const QString key = asciiUpper(row.Nazov) + QLatin1Char('\n') + asciiUpper(row.Atribut);
        if (lineOfKey.contains(key))
            fail(origin, lineNo,
                 QStringLiteral("duplicate layer %1 with attribute \"%2\" (also on line %3)")
                     .arg(row.Nazov, row.Atribut)
                     .arg(lineOfKey[key]));
        lineOfKey.insert(key, lineNo);
        table.lastNumber = std::max(table.lastNumber, row.Hladina);
    }
    // rows gets lastNumber + 1 entries so that rows[n] is layer n. With layers 1, 2 and 5 there
    // are 6 entries, and entries 0, 3 and 4 stay default rows.
    table.rows.resize(size_t(table.lastNumber) + 1);
    for (const auto& entry : parsed)
        table.rows[size_t(entry.second.Hladina)] = entry.second;

    // Every special layer is named by exactly one row.
    QStringList missing;
    const auto& specials = specialLayers();
    // Special layers are matched by name alone, attribute ignored, without regard to ASCII case.
    // found keeps the line of the match so that a second match can name it; because lines start at
    // 1, 0 means no match yet.
    for (size_t s = 0; s < specials.size(); ++s) {
        const QString name = asciiUpper(QLatin1String(specials[s].name));
        int found = 0;
        for (const auto& [lineNo, row] : parsed) {
            if (asciiUpper(row.Nazov) != name)
                continue;
            if (found)
                fail(origin, lineNo,
                     QStringLiteral("duplicate special layer %1 (also on line %2)")
                         .arg(QLatin1String(specials[s].name))
                         .arg(found));
            found = lineNo;
            table.specialNumbers[s] = row.Hladina;
        }
        if (!found)
            missing.append(QLatin1String(specials[s].name));
    }
    // All missing names are gathered before failing, so one message lists them all; with two or
    // more missing, the word becomes "layers" and the names are joined by ", ".
    if (!missing.isEmpty())
        fail(origin, 0,
             QStringLiteral("missing special layer%1 %2")
                 .arg(missing.size() > 1 ? QStringLiteral("s") : QString(),
                      missing.join(QLatin1String(", "))));
    return table;
}

LayerTable readLayerTable(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw LayerTableError(
            QStringLiteral("layer table %1: cannot be read (%2)").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    // The stateless decoder decodes the whole file in one call and reports any invalid byte
    // sequence through hasError, so a file in another encoding fails instead of being read with
    // replacement characters.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw LayerTableError(QStringLiteral("layer table %1: not valid UTF-8 text").arg(path));
    // A U+FEFF left at the start is removed so that it cannot become part of the first column
    // name.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return parseLayerTable(text, path);
}

// The rows are copied whole. VKMDataDef_Size gets the last layer number, which is one less than
// the row count. The count and check arrays are zeroed so that no tally from an earlier table
// remains, and each special number goes into the registry member that specialLayers gives at the
// same index.
void applyLayerTable(const LayerTable& table, GisFileVgiLayersState& registry) {
    registry.VKMDataDef = table.rows;
    registry.VKMDataDef_Size = table.lastNumber;
    registry.VKMDataCount.fill(0);
    registry.VKMDataCheck.fill(0);
    const auto& specials = specialLayers();
    for (size_t s = 0; s < specials.size(); ++s)
        registry.*(specials[s].global) = table.specialNumbers[s];
}

// readLayerTable throws before applyLayerTable is reached, which is how a bad file leaves
// gisFileVgiLayers() untouched.
void loadLayerTable(const QString& path) {
    const LayerTable table = readLayerTable(path);
    applyLayerTable(table, gisFileVgiLayers());
}

} // namespace vgi::layer_table
