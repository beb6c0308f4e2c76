#pragma once
// Writing VGI files in tests: shapes with their P_ values in a memory layer, an export into the
// temporary folder, the written lines decoded from code page 1250, outside tools run on them.
#include "giskit/gis_kit.h"
#include "platform/core/format_settings.h"
#include "tests/support/iconv_cli.h"
#include "tests/vgi/layer/vgi_read_fixture.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QStringDecoder>
#include <initializer_list>

// One shape to put into a source layer.
struct ShapeSpec {
    TGIS_ShapeType type = TGIS_ShapeType::Polygon;
    int hladina = 3; // KLADPAR of the shipped table
    int64_t cislo = 1;
    int cast = 0;
    int ptype = 0; // object kind: 0 polygon, 1 line, 2 text, 3 symbol
    std::vector<std::vector<TGIS_Point3D>> parts;
};

// The result of running an outside program.
struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

inline ToolRun runTool(const QString& program, const QStringList& args, const QByteArray& input = {}) {
    QProcess p;
    p.start(program, args);
    ToolRun r;
    if (!p.waitForStarted())
        return r;
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(120000);
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// md5sum's digest of a file.
inline QByteArray md5sumOf(const QString& path) {
    return runTool(QStringLiteral("md5sum"), {path}).out.left(32);
}

// A square ring (closed) with the lower left corner at (x, y) in kit coordinates.
inline std::vector<TGIS_Point3D> square(double x, double y, double size) {
    return {{x, y, 0, 0}, {x + size, y, 0, 0}, {x + size, y + size, 0, 0}, {x, y + size, 0, 0}, {x, y, 0, 0}};
}

class VgiWriteTest : public VgiReadTest {
protected:
    void SetUp() override {
        VgiReadTest::SetUp();
        vgi::GisFileVgiState& g = vgi::gisFileVgi();
        g.CommonMierka = 2000;
        g.CommonVGIPopisProjekt.clear();
        g.MaxCisloDielu = 0;
        zeq::formatSettings().decimalSeparator = QLatin1Char('.');
        zeq::formatSettings().systemCodePage = 1250;
    }
    void TearDown() override {
        zeq::formatSettings().decimalSeparator = QLatin1Char('.');
        VgiReadTest::TearDown();
    }

    static TGIS_Shape* addShape(TGIS_LayerVector& layer, const ShapeSpec& s) {
        TGIS_Shape* shape = layer.CreateShape(s.type);
        for (const auto& part : s.parts) {
            shape->AddPart();
            for (const TGIS_Point3D& p : part)
                shape->AddPoint3D(p);
        }
        shape->SetField(QStringLiteral("P_HLADINA"), TGIS_Variant(int64_t(s.hladina)));
        shape->SetField(QStringLiteral("P_KU"), TGIS_Variant(int64_t(1)));
        shape->SetField(QStringLiteral("P_CISLO"), TGIS_Variant(s.cislo));
        shape->SetField(QStringLiteral("P_CAST"), TGIS_Variant(int64_t(s.cast)));
        shape->SetField(QStringLiteral("P_TYPE"), TGIS_Variant(int64_t(s.ptype)));
        return shape;
    }

    // Exports src into the file name of the temporary folder; prepare may set options first.
    QString exportTo(TGIS_LayerVector& src, const QString& name,
                     const std::function<void(TGIS_LayerVGI&)>& prepare = {}) {
        TGIS_LayerVGI out;
        out.setPath(tempPath(name));
        if (prepare)
            prepare(out);
        out.ImportLayer(&src, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), false);
        return out.Path();
    }

    // What layer's geometry writer writes for shape as the first of the object key, in code page
    // 1250.
    static QByteArray writtenGeometry(TGIS_LayerVGI& layer, TGIS_Shape* shape,
                                      const vgi::TVastorObjektEntity& key,
                                      TGIS_LayerVector* points = nullptr) {
        TGIS_MemoryStream ms(QByteArray(), 1250);
        bool start = true;
        layer.writeGeometry(ms, shape, 0, key, start, points);
        ms.Close();
        return ms.data();
    }

    static QByteArray readBytes(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The file's lines, decoded from code page 1250 by iconv; every line must end with CR LF.
    static QStringList linesOf(const QString& path) {
        const QByteArray bytes = readBytes(path);
        const QString text =
            QString::fromUtf8(iconvConvert(bytes, QStringLiteral("CP1250"), QStringLiteral("UTF-8")));
        QStringList lines = text.split(QStringLiteral("\r\n"));
        EXPECT_EQ(lines.last(), QString()) << "the file does not end with CR LF";
        lines.removeLast();
        for (const QString& l : lines)
            EXPECT_FALSE(l.contains(QLatin1Char('\n')) || l.contains(QLatin1Char('\r'))) << l.toStdString();
        return lines;
    }
    // The lines between the header and "&K" (the objects).
    static QStringList bodyOf(const QString& path) {
        QStringList lines = linesOf(path);
        while (!lines.isEmpty() && !lines.first().startsWith(QLatin1String("&O")))
            lines.removeFirst();
        if (!lines.isEmpty() && lines.last() == QLatin1String("&K"))
            lines.removeLast();
        return lines;
    }
};
