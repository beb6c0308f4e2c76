#pragma once
// A served update for the tests of the update run: the test HTTPS server on 127.0.0.1 with the
// control file at its usual path and archives made by python's zipfile, the component pointed at
// it (applied in this process), and the restart's spawn and quit recorded instead of done.
#include "platform/net/sha256.h"
#include "tests/updater/updater_test_support.h"

namespace zeq::testing {

inline const char* kControl = "/files/wp-zeq.projekt/install/vastor/win64/zeq.vastor.dorvinka.INF";

struct Spawned {
    QString program;
    QStringList arguments;
};

class ServedUpdateFixture : public UpdaterFixture {
protected:
    void SetUp() override {
        UpdaterFixture::SetUp();
        www = dir + "/www";
        serveHttps(certs, server, www);
        if (HasFatalFailure())
            return;
        update->setElevate(false);
        update->setURL(server.url(kControl));
        auto& m = updater::updaterModule();
        m.spawnProgram = [this](const QString& program, const QStringList& arguments) {
            spawned.push_back({program, arguments});
            return true;
        };
        m.requestQuit = [this] { ++quits; };
        root = dir + "/inst/z";
        app = root + "/APP/BIN/WIN64";
        oldProgram = dir + "/old-program";
        QFile::copy(programFile, oldProgram);
    }
    // An archive below the server's folder; its SHA-256 digest.
    QString serve(const QString& path, const QJsonArray& entries) {
        makeZip(www + "/" + path, entries);
        return zeq::net::sha256Hex(readFile(www + "/" + path));
    }
    // The control file with the given file sections (numbered in order).
    void control(const QStringList& sections, const QString& newVersion = "1.0.0.1") {
        QString text = "[update_win64]\nnewversion=" + newVersion +
                       "\n[files_win64]\ncount=" + QString::number(sections.size()) + "\n";
        for (int i = 0; i < sections.size(); ++i)
            text += QStringLiteral("[file%1_win64]\n").arg(i + 1) + sections[i] + "\n";
        writeFile(www + "/wp-zeq.projekt/install/vastor/win64/zeq.vastor.dorvinka.INF", text.toUtf8());
    }
    QString entry(const QString& urlPath, const QString& extra, const QString& sha = {}) {
        QString s = "url=" + server.url(urlPath) + "\nnewversion=1.0.0.1\n" + extra + "\n";
        if (!sha.isEmpty())
            s += "sha256=" + sha + "\n";
        return s;
    }
    QString kind(const QString& targetDir, const QString& sub) const {
        return root + "/update/" + targetDir + "/20240131/" + sub;
    }

    TestCertificates certs;
    TestWebServer server;
    QString www, root, app, oldProgram;
    std::vector<Spawned> spawned;
    int quits = 0;
};

} // namespace zeq::testing
