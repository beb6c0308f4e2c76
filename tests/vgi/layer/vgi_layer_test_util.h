#pragma once
// Shared pieces of the VGI layer's tests: module start, files in a temporary folder, a layer that
// opens its protected line reader to the tests.
#include "giskit/gis_kit.h"
#include "tests/support/iconv_cli.h"
#include "vgi/layer/gis_layer_vgi.h"
#include "vgi/model/vgi_module.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

// Starts the modules in the program's order once for the test binary.
class VgiLayerEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        giskit::moduleStart();
        vgi::moduleStart();
        vgi::layer::moduleStart();
    }
};

inline QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}

// A VGI layer whose file and line reader the tests may drive directly.
class VgiLayerProbe : public TGIS_LayerVGI {
public:
    using TGIS_LayerVGI::openVgiFile;
    using TGIS_LayerVGI::rewindVgiFile;
    using TGIS_LayerVGI::vgiFile;
};
