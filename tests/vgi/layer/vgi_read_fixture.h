#pragma once
// Opening VGI/VKM files in tests: the layer table of data/vgi with fresh counters per test, the
// fixtures of tests/fixtures/vgi, files written on the fly, and the shapes of a layer in uid order.
#include "tests/giskit/giskit_test_util.h"
#include "tools/layer_table/layer_table.h"
#include "vgi/layer/gis_layer_vgi.h"
#include "vgi/model/vgi_layers.h"
#include "vgi/model/vgi_module.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

class VgiReadTest : public ::testing::Test {
protected:
    void SetUp() override {
        vgi::moduleStart();
        vgi::layer_table::loadLayerTable(QStringLiteral(ZEQ_SOURCE_DIR "/data/vgi/layers.txt"));
    }
    void TearDown() override { vgi::gisFileVgiLayers().clear(); }

    static QString fixture(const char* name) {
        return QStringLiteral(ZEQ_FIXTURES "/vgi/") + QLatin1String(name);
    }

    // A file of the temporary folder with these bytes.
    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = dir_.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            ADD_FAILURE() << "cannot write " << path.toStdString();
        f.write(bytes);
        return path;
    }
    QString tempPath(const QString& name) const { return dir_.filePath(name); }

    // Opens a layer on path; prepare may set options first.
    static std::unique_ptr<TGIS_LayerVGI> open(const QString& path,
                                               const std::function<void(TGIS_LayerVGI&)>& prepare = {}) {
        auto layer = std::make_unique<TGIS_LayerVGI>();
        layer->setPath(path);
        if (prepare)
            prepare(*layer);
        layer->Open();
        return layer;
    }

    // The layer's shapes in the order they were made.
    static std::vector<TGIS_Shape*> shapes(const TGIS_LayerVector& layer) {
        std::vector<TGIS_Shape*> v;
        for (int32_t uid = 1; uid <= layer.GetLastUid(); ++uid) {
            if (TGIS_Shape* s = layer.GetShape(uid); s && !s->IsDeleted())
                v.push_back(s);
        }
        return v;
    }
    static std::vector<TGIS_Shape*> shapesOfType(const TGIS_LayerVector& layer, int pType) {
        std::vector<TGIS_Shape*> v;
        for (TGIS_Shape* s : shapes(layer)) {
            if (s->GetField(QStringLiteral("P_TYPE")).toInt32() == pType &&
                s->ShapeType() == TGIS_ShapeType::Point)
                v.push_back(s);
        }
        return v;
    }

    QTemporaryDir dir_;
};
