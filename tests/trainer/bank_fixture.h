#pragma once
// A data module in a fresh installation root whose question bank is a scratch database of its own
// on the private MariaDB server, loaded with the demo bank, with a fixed clock and scripted dialogs.
#include "data_module_fixture.h"
#include "platform/core/clock.h"
#include "platform/core/dialogs.h"
#include "platform/core/platform_random.h"
#include "trainer/vastor_data_main.h"
#include "trainer/vastor_start.h"

#include <QCryptographicHash>
#include <QMap>
#include <QStringList>
#include <gtest/gtest.h>

class BankFixture : public ::testing::Test {
protected:
    void SetUp() override {
        env_ = MariaDbEnv::fromEnvironment();
        if (!env_)
            GTEST_SKIP() << "no MariaDB server: run the tests through scripts/test";
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const QByteArray name = QByteArray(info->test_suite_name()) + "." + info->name();
        bank = env_->scratchDatabase(
            QStringLiteral("zeq_i3_") +
                QString::fromLatin1(
                    QCryptographicHash::hash(name, QCryptographicHash::Sha1).toHex().left(16)),
            true);
        root.writeConnectionSettings(bank, bank.accountPassword());
        dm = zeq::startVastor(root.programFolder());
        dm->setClock(&clock);
    }
    void TearDown() override {
        if (dm)
            zeq::endVastor(dm);
    }

    // A counter that makes step 4 of the generation leave the generator at state s, given
    // RandomStart = randomStart: the counter's halves XOR r must give s.
    static qint64 counterForState(qint32 randomStart, quint32 s) {
        zeq::PlatformRandom rng;
        rng.setSeed64(randomStart);
        const quint32 r = quint32(rng.random(2147483647));
        return qint64(s ^ r);
    }

    // The bank's four answers per question number, read by the administrator's client.
    QMap<int, QStringList> bankAnswers() const {
        QMap<int, QStringList> answers;
        const QString out = bank.adminQuery(QStringLiteral(
            "SELECT PORCISLO, ODPOVED1SPRAVNA, ODPOVED2, ODPOVED3, ODPOVED4 FROM zeqotazky2022"));
        for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            QStringList cells = line.split(QLatin1Char('\t'));
            const int n = cells.takeFirst().toInt();
            answers.insert(n, cells);
        }
        return answers;
    }

    InstallRoot root;
    std::optional<MariaDbEnv> env_;
    MariaDbEnv bank;
    zeq::FakeClock clock;
    zeq::ScriptedDialogs dialogs;
    zeq::ScopedDialogs useDialogs{dialogs};
    std::unique_ptr<zeq::TDataModuleVastorixMain> dm;
};
