// The gis-convert program: the process around gisconvert::run (signals, terminal, exit code).
#include "tools/gis-convert/convert_stop.h"
#include "tools/gis-convert/gis_convert.h"

#include <QCoreApplication>
#include <unistd.h>

namespace {
std::atomic<bool> interrupted{false};
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    gisconvert::installStopHandlers(interrupted);

    gisconvert::Environment env;
    // Progress lines are shown only when the error stream is a terminal, so redirected error
    // output holds messages only.
    env.progress = isatty(STDERR_FILENO) == 1;
    env.interrupt = &interrupted;
    env.stopWords = gisconvert::setStopWords;
    env.defaultLayerTable = gisconvert::shippedLayerTable(QCoreApplication::applicationDirPath());
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = app.arguments();
    args.removeFirst();
    const int code = gisconvert::run(args, out, err, env);
    out.flush();
    err.flush();
    // Both streams are flushed before the stop handlers end, so everything run wrote is out before
    // the exit code is returned.
    gisconvert::endStopHandlers();
    return code;
}
