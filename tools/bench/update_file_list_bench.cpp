// Reading the update control file's file list (every "file<n>_win64" section with its fourteen
// keys) for 500 and 8 times as many sections, beside python's configparser reading the same files
// in the same run, so that the growth of both shows: linear reading takes about 8 times as long
// for 8 times the sections.
//
//   update_file_list_bench [--runs N]
#include "updater/app_update.h"
#include "updater/update_module.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// Fills the control file name and file count, then runs ProcessFileList on them, so each timed
// call covers only the walk over the file list.
class ListReader : public zeq::updater::TAppUpdate {
public:
    void read(const QString& path, int count) {
        FControlFileName = path;
        FFileCount = count;
        ProcessFileList();
    }
};

// Writes c<sections>.INF with count=sections and sections numbered 1 to sections, each holding the
// fourteen keys; %1 takes the section number throughout, so n=3 gives [file3_win64], f3.zip and
// newversion=1.0.0.3.
QString writeControlFile(const QString& dir, int sections) {
    const QString path = dir + QStringLiteral("/c%1.INF").arg(sections);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(QStringLiteral("[update_win64]\nnewversion=1.0.0.1\n[files_win64]\ncount=%1\n")
                .arg(sections)
                .toUtf8());
    for (int n = 1; n <= sections; ++n)
        f.write(
            QStringLiteral("[file%1_win64]\nurl=https://h/f%1.zip\nlocalversion=/opt/z/f%1.dat\n"
                           "newversion=1.0.0.%1\nnewchecksum=-1\nnewsize=-1\ndescr=subor %1\ntargetdir=SQL\n"
                           "appupdate=0\nfileversion=\nparams=\nmandatory=0\nrestartmessage=\nfilesize=10\n"
                           "sha256=\n")
                .arg(n)
                .toUtf8());
    return path;
}

// Keeps the fastest of `runs` reads in milliseconds, building a fresh reader each time so no run
// starts from an earlier run's state.
double oursMs(const QString& path, int sections, int runs) {
    double best = 1e300;
    for (int r = 0; r < runs; ++r) {
        ListReader reader;
        QElapsedTimer t;
        t.start();
        reader.read(path, sections);
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

// The script takes the best of `runs` reads inside one interpreter and prints it in milliseconds.
// It reads the count and then fetches the same fourteen keys from every section.
// interpolation=None keeps configparser from treating '%' in values specially.
double pythonMs(const QString& path, int runs) {
    const QString script =
        QStringLiteral(
            "import configparser,sys,time\n"
            "best=1e300\n"
            "for _ in range(%1):\n"
            "  t=time.perf_counter(); c=configparser.ConfigParser(interpolation=None); c.read(sys.argv[1]);\n"
            "  n=int(c['files_win64']['count'])\n"
            "  for i in range(1,n+1):\n"
            "    s=c['file%d_win64'%i]; [s.get(k) for k in "
            "('url','localversion','newversion','newchecksum','newsize',"
            "'descr','targetdir','appupdate','fileversion','params','mandatory','restartmessage','filesize','"
            "sha256')]\n"
            "  best=min(best,time.perf_counter()-t)\n"
            "print(best*1000)\n")
            .arg(runs);
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
    // Waits at most ten minutes; output that does not parse as a number turns into 0.
    p.waitForFinished(600000);
    return p.readAllStandardOutput().trimmed().toDouble();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int runs = 5;
    // Stops one argument early so "--runs" always has a value after it; a value below 1, or one
    // that is not a number, becomes 1.
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == "--runs")
            runs = std::max(1, QByteArray(argv[i + 1]).toInt());
    // The handler is replaced by one that does nothing, so whatever the read calls through it adds
    // no time.
    zeq::updater::updaterModule().processMessages = [] {};
    QTemporaryDir dir;
    std::printf("%10s %12s %12s\n", "sections", "ours ms", "configparser ms");
    double first[2] = {0, 0};
    for (int sections : {500, 4000}) {
        const QString path = writeControlFile(dir.path(), sections);
        const double ours = oursMs(path, sections, runs);
        const double py = pythonMs(path, runs);
        std::printf("%10d %12.2f %12.2f\n", sections, ours, py);
        // The 500-section figures are kept as the base. For example, 2 ms at 500 and 16 ms at 4000
        // prints 8.0x, which is linear growth.
        if (sections == 500) {
            first[0] = ours;
            first[1] = py;
        } else {
            std::printf("growth for 8x the sections: ours %.1fx, configparser %.1fx\n", ours / first[0],
                        py / first[1]);
        }
    }
    return 0;
}
