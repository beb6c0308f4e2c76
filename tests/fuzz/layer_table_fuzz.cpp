// links: zeq_layer_table zeq_vgi_model
// Any text must parse into a layer table or fail with the table's own error; a table that parses
// has every special layer in it and every row under its own number.
#include "tools/layer_table/layer_table.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    vgi::layer_table::LayerTable table;
    try {
        table = vgi::layer_table::parseLayerTable(text, QStringLiteral("fuzz"));
    } catch (const vgi::layer_table::LayerTableError&) {
        return 0;
    }
    if (table.lastNumber < 0 || table.rows.size() <= size_t(table.lastNumber))
        __builtin_trap();
    for (int32_t number : table.specialNumbers)
        if (number < 1 || number > table.lastNumber || table.rows[size_t(number)].Hladina != number)
            __builtin_trap();
    return 0;
}
