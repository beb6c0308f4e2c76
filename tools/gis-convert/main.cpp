// The gis-convert program: the process around gisconvert::run (signals, terminal, exit code).
#include "tools/gis-convert/gis_convert.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {
std::atomic<bool> interrupted{false};
extern "C" void onInterrupt(int) {
    interrupted.store(true);
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    struct sigaction sa {};
    sa.sa_handler = onInterrupt;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);

    gisconvert::Environment env;
    env.progress = isatty(STDERR_FILENO) == 1;
    env.interrupt = &interrupted;
    env.defaultLayerTable = gisconvert::shippedLayerTable(QCoreApplication::applicationDirPath());
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = app.arguments();
    args.removeFirst();
    const int code = gisconvert::run(args, out, err, env);
    out.flush();
    err.flush();
    return code;
}
