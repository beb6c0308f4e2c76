#pragma once
// A small layer registry for the model's tests: rows by number and name, the special layer
// numbers set from the names, cleared again after each test.
#include "vgi/model/vgi_layers.h"
#include "vgi/model/vgi_module.h"

#include <gtest/gtest.h>

#include <QString>
#include <initializer_list>

struct TestLayer {
    int32_t number;
    const char* name;
    const char* atribut = "";
    const char* operat = "";
};

// Fills the process's registry: rows 1 ... last, every special global whose name matches a row
// (the first such row) set to its number. The size is the highest number unless given.
inline void fillRegistry(std::initializer_list<TestLayer> layers, int32_t size = -1) {
    auto& reg = vgi::gisFileVgiLayers();
    reg.clear();
    int32_t last = 0;
    for (const TestLayer& l : layers)
        last = std::max(last, l.number);
    reg.VKMDataDef.resize(size_t(last) + 1);
    for (const TestLayer& l : layers) {
        vgi::TVKMpopis& row = reg.VKMDataDef[size_t(l.number)];
        row.Hladina = l.number;
        row.Nazov = QString::fromUtf8(l.name);
        row.Atribut = QString::fromUtf8(l.atribut);
        row.OperatZEQ = QString::fromUtf8(l.operat);
    }
    reg.VKMDataDef_Size = size < 0 ? last : size;
    for (const vgi::SpecialLayer& s : vgi::specialLayers()) {
        for (const TestLayer& l : layers) {
            if (vgi::asciiUpper(QString::fromUtf8(l.name)) == vgi::asciiUpper(QLatin1String(s.name))) {
                reg.*(s.global) = l.number;
                break;
            }
        }
    }
}

// Starts the model and leaves an empty registry and fresh export counters behind each test.
class VgiModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        vgi::moduleStart();
        vgi::gisFileVgiLayers().clear();
        vgi::gisInitFileVgi();
    }
    void TearDown() override {
        vgi::gisFileVgiLayers().clear();
        vgi::gisInitFileVgi();
    }
};
