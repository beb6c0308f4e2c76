#pragma once
// Host-side loader of the VGI layer table: reads a text table of layer definitions (see
// data/vgi/layers.txt) and fills the registry's table, its size and the 92 special layer numbers.
#include "vgi/model/vgi_layers.h"

#include <QString>
#include <stdexcept>
#include <vector>

namespace vgi::layer_table {

// A table that cannot be used; the message names the file, the line and what is wrong (for a
// missing or duplicate special layer, its name).
class LayerTableError : public std::runtime_error {
public:
    explicit LayerTableError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// The parsed table: rows indexed by layer number (row 0 and gaps empty), the last number, and the
// numbers of the special layers.
struct LayerTable {
    std::vector<TVKMpopis> rows;
    int32_t lastNumber = 0;
    std::array<int32_t, kSpecialLayerCount> specialNumbers{};
};

// Parses the text of a table; origin names it in messages. Throws LayerTableError.
LayerTable parseLayerTable(const QString& text, const QString& origin);
// Reads and parses a UTF-8 file. Throws LayerTableError.
LayerTable readLayerTable(const QString& path);

// Puts a table into a registry: table, size, special numbers; counters zeroed.
void applyLayerTable(const LayerTable& table, GisFileVgiLayersState& registry);

// Reads path and fills the process's registry; on error the registry is left as it was.
void loadLayerTable(const QString& path);

} // namespace vgi::layer_table
