// links: zeq_updater zeq_platform_net zeq_platform_core
// Any bytes as the update control file: the version check, the file count and the file list must
// read them without crashing; the only error that may come out is the conversion error of a version
// part that is no number. Every listed section, up to the number of sections present, gives one
// entry, read whole and active unless its address holds NUL.
#include "platform/core/ini_file.h"
#include "updater/app_update.h"
#include "updater/update_module.h"
#include "updater/update_version.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

class FuzzedUpdate : public zeq::updater::TAppUpdate {
public:
    using TAppUpdate::TAppUpdate;
    void read(const QString& controlFile) {
        FControlFileName = controlFile;
        try {
            DoVersionCheck();
        } catch (const zeq::updater::EConvertError&) {
        }
        // The count is outside input; the list is read for at most this many entries here so that
        // one run stays fast (a huge count is no parsing question).
        FFileCount = std::min(GetFileCount(), 64);
        if (FFileCount <= 0)
            return;
        ProcessFileList();
        zeq::IniFile ini(controlFile);
        ini.load();
        // One entry per listed section, bounded by the sections the file holds.
        if (FileList().Count() != std::min<qsizetype>(FFileCount, ini.sections().size()))
            __builtin_trap();
        for (int i = 0; i < FileList().Count(); ++i)
            if (FileList()[i]->Active() == FileList()[i]->URL().contains(QChar(0)))
                __builtin_trap();
    }
};

struct World {
    QTemporaryDir dir;
    QString controlFile;
    QString logFile;
    World() {
        zeq::updater::updaterModule().processMessages = [] {};
        controlFile = dir.path() + QStringLiteral("/zeq.vastor.dorvinka.INF");
        logFile = dir.path() + QStringLiteral("/appupdate.log");
        QDir().mkpath(dir.path() + QStringLiteral("/inst/APP/BIN/WIN64"));
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    {
        QFile f(world.controlFile);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            __builtin_trap();
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    QFile::remove(world.logFile);
    FuzzedUpdate update;
    const QString root = world.dir.path();
    update.setFolders({root + QStringLiteral("/inst/APP/BIN/WIN64/zeq.vastor.dorvinka"), root,
                       root + QStringLiteral("/doc"), root + QStringLiteral("/home")});
    update.setNewVersion(QStringLiteral("1.0.0.0"));
    update.Logging().setEnabled(true);
    update.read(world.controlFile);
    return 0;
}
