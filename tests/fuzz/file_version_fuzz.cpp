// links: zeq_platform_core
// Any file must be read for its version note without crashing or reading outside it; a note found
// gives a version text and no note none.
#include "fuzz_scratch.h"
#include "platform/core/file_version.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path =
        fuzzScratchFile(QStringLiteral("program"), reinterpret_cast<const char*>(data), size);
    const std::optional<zeq::FileVersionNumbers> note = zeq::readFileVersionNote(path);
    const QString text = zeq::fileVersion(path);
    if (note.has_value() != !text.isEmpty())
        __builtin_trap();
    return 0;
}
