/*
 * Counts module starts; only the end that balances the first start removes every registration, and
 * an end with no start left is ignored.
 */
#include "giskit/gis_kit.h"

#include "giskit/gis_registry.h"

namespace giskit {

namespace {
int startCount = 0;
}

void moduleStart() { ++startCount; }

void moduleEnd() {
    if (startCount == 0 || --startCount > 0)
        return;
    GisUnregisterAll();
}

} // namespace giskit
