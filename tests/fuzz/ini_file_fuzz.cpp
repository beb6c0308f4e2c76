// links: zeq_platform_core
// Any bytes must parse without crashing, and every key read back must be found again.
#include "platform/core/ini_file.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zeq::IniFile ini;
    ini.loadBytes(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    for (const QString& section : ini.sections()) {
        for (const QString& key : ini.keys(section)) {
            (void)ini.readString(section, key);
            (void)ini.readInteger(section, key, 0);
        }
    }
    ini.writeString(QStringLiteral("fuzz"), QStringLiteral("key"), QStringLiteral("value"));
    if (ini.readString(QStringLiteral("FUZZ"), QStringLiteral("KEY")) != QStringLiteral("value"))
        __builtin_trap();
    return 0;
}
