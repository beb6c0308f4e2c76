// The console-command runner with real child processes (/bin/sh, printf, cat, od, sleep) on the
// hand-pumped GUI thread: queued calls run when the test pumps, the run timer ticks when the test
// moves the virtual clock, so time-outs of seconds take milliseconds.
#include "platform/core/code_page.h"
#include "platform/core/gui_thread.h"
#include "tests/support/command_line_quote.h"
#include "utility/zeq_dos_command.h"
#include "utility/zeq_dos_thread.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zeq;
using namespace std::chrono_literals;

namespace {

// The whole script is quoted as one argument, so zeqSplitCommandLine gives /bin/sh, -c and the
// script unchanged (see the awkward case below).
QString sh(const QString& script) {
    return QStringLiteral("/bin/sh -c ") + quoteCommandLineArgument(script);
}

QString fixture(const char* name) {
    return QStringLiteral(ZEQ_FIXTURES "/dos_command/") + QString::fromLatin1(name);
}

// A zombie still has its /proc entry, so a missing entry means the child was also waited for.
bool processGone(int pid) {
    // Reaped: no zombie and no process left under that id.
    return !QFile::exists(QStringLiteral("/proc/%1").arg(pid));
}

// Polls every 10 ms until the process is gone or the timeout passes.
bool waitProcessGone(int pid, std::chrono::milliseconds timeout = 3000ms) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!processGone(pid)) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// Counts this process's open descriptors, so the count before a series of runs can be compared
// with the count after it.
int openDescriptors() {
    return static_cast<int>(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

struct LineEvent {
    QString text;
    TOutputType type;
    // The defaulted == lets whole event vectors be compared with EXPECT_EQ.
    bool operator==(const LineEvent&) const = default;
};

// Lets gtest print a LineEvent as {text, entire|beginning} when an expectation fails.
void PrintTo(const LineEvent& e, std::ostream* os) {
    *os << '{' << e.text.toStdString() << ", " << (e.type == otEntireLine ? "entire" : "beginning") << '}';
}

class DosCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Error dialogs are replaced by a recorder: each one is stored as "caption|text" in shown.
        setDosErrorPresenter(
            [this](const QString& caption, const QString& text) { shown.append(caption + '|' + text); });
    }
    // The presenter captures this fixture, so it is reset before the fixture is destroyed.
    void TearDown() override { setDosErrorPresenter({}); }

    // Pumps the GUI thread until the run has ended (OnTerminated has run).
    bool waitEnd(TDosCommand& cmd, std::chrono::milliseconds timeout = 10000ms) {
        // IsRunning turns false only once the run has ended on the GUI thread, so this also waits
        // for OnTerminated.
        return gui.pumpUntil([&] { return !cmd.IsRunning(); }, timeout);
    }
    bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5000ms) {
        return gui.pumpUntil(done, timeout);
    }
    // Runs a command to its end and returns its lines.
    QStringList run(TDosCommand& cmd, const QString& commandLine) {
        // The same runner can be reused; each run starts again from a new command line.
        cmd.setCommandLine(commandLine);
        cmd.Execute();
        EXPECT_TRUE(waitEnd(cmd));
        return cmd.Lines();
    }
    void recordLines(TDosCommand& cmd) {
        cmd.setOnNewLine([this](TDosCommand*, const QString& line, TOutputType type) {
            events.push_back({line, type});
        });
    }

    PumpedGuiThread gui;
    QStringList shown;
    std::vector<LineEvent> events;
};

// Quotes group text and can start in the middle of an argument. Backslashes are special only
// before a quote: 2n backslashes and a quote give n backslashes and a grouping quote, and 2n+1
// give n backslashes and a literal quote. "" inside quotes is one quote. The program name takes
// backslashes literally.
TEST(DosCommandLine, SplitsByTheCRuntimeRules) {
    struct Case {
        const char* line;
        QStringList args;
    } cases[] = {
        {"prog a b", {"prog", "a", "b"}},
        {"  prog   a\tb  ", {"prog", "a", "b"}},
        {"\"C:\\Program Files\\x.exe\" arg", {"C:\\Program Files\\x.exe", "arg"}},
        {"prog \"a b\" c", {"prog", "a b", "c"}},
        {"prog a\"b c\"d", {"prog", "ab cd"}},
        {"prog \\\"a", {"prog", "\"a"}},         // \"  -> literal quote
        {"prog \\\\\"a b\"", {"prog", "\\a b"}}, // \\" -> backslash, quote groups
        {"prog \\\\\\\"a", {"prog", "\\\"a"}},   // \\\" -> backslash and literal quote
        {"prog a\\\\b", {"prog", "a\\\\b"}},     // backslashes not before a quote are literal
        {"prog \"a\"\"b\"", {"prog", "a\"b"}},   // "" inside quotes is one quote
        {"prog \"\"", {"prog", ""}},             // an empty argument
        {"prog \"open", {"prog", "open"}},       // an open quote runs to the end
        {"pr\\og", {"pr\\og"}},                  // the program name takes backslashes as they are
        {"", {}},
        {"   ", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zeqSplitCommandLine(QString::fromUtf8(c.line)), c.args) << c.line;
    const QString awkward = QStringLiteral("printf '%s\\n' \"a\\\\\" 'b c' \\");
    // The quoting done by sh() comes back intact even for a script that mixes quotes and ends in a
    // backslash.
    EXPECT_EQ(zeqSplitCommandLine(sh(awkward)), (QStringList{"/bin/sh", "-c", awkward}));
}

TEST(DosCommandPriority, MapsClassesToNiceValues) {
    // Each flag maps to a nice value. nullopt means the child's nice is left as it is. When flags
    // are combined, the lowest class, with the highest nice, wins.
    EXPECT_EQ(zeqNiceForPriority(64), 19);
    EXPECT_EQ(zeqNiceForPriority(16384), 10);
    EXPECT_EQ(zeqNiceForPriority(32), std::nullopt);
    EXPECT_EQ(zeqNiceForPriority(32768), -5);
    EXPECT_EQ(zeqNiceForPriority(128), -10);
    EXPECT_EQ(zeqNiceForPriority(256), -20);
    EXPECT_EQ(zeqNiceForPriority(0), std::nullopt);
    EXPECT_EQ(zeqNiceForPriority(64 | 128), 19); // the lowest class wins
}

TEST_F(DosCommandTest, NewRunnerDefaults) {
    TDosCommand cmd(nullptr, gui);
    EXPECT_EQ(cmd.EndStatus(), esNone);
    // 32 is the value that maps to nullopt, so a new runner leaves the child's nice unchanged.
    EXPECT_EQ(cmd.Priority(), 32);
    EXPECT_EQ(cmd.MaxTimeAfterBeginning(), 0);
    EXPECT_EQ(cmd.MaxTimeAfterLastOutput(), 0);
    EXPECT_FALSE(cmd.IsRunning());
    EXPECT_TRUE(cmd.Lines().isEmpty());
    EXPECT_TRUE(cmd.CommandLine().isEmpty());
    EXPECT_EQ(EolCh[0], QLatin1Char(' '));
    EXPECT_EQ(EolCh[1], QLatin1Char('_'));
}

TEST_F(DosCommandTest, UsageErrorsCarryTheirMessages) {
    TDosCommand cmd(nullptr, gui);
    try {
        // Executing with no command line throws before any child is started.
        cmd.Execute();
        FAIL();
    } catch (const EDosCommand& e) {
        EXPECT_STREQ(e.what(), "No Commandline to execute");
    }
    try {
        cmd.SendLine(QStringLiteral("x"), true);
        FAIL();
    } catch (const EDosCommand& e) {
        EXPECT_STREQ(e.what(), "DosCommand not running");
    }
    cmd.setCommandLine(QStringLiteral("sleep 30"));
    cmd.Execute();
    EXPECT_TRUE(cmd.IsRunning());
    EXPECT_EQ(cmd.EndStatus(), esStill_Active);
    // While a run is active, starting again or swapping the byte coders is refused, since the
    // worker is using them.
    for (const auto& attempt : std::vector<std::function<void()>>{
             [&] { cmd.Execute(); },
             [&] { cmd.setOnCharDecoding({}); },
             [&] { cmd.setOnCharEncoding({}); },
         }) {
        try {
            attempt();
            ADD_FAILURE() << "no error";
        } catch (const EDosCommand& e) {
            EXPECT_STREQ(e.what(), "DosCommand still running");
        }
    }
    // The long sleep is stopped so that no child outlives the test.
    cmd.Stop();
    EXPECT_TRUE(waitEnd(cmd));
}

// Each case checks both the final Lines and the OnNewLine sequence, including its partial-line
// reports.
TEST_F(DosCommandTest, SplitsLinesAcrossBlocks) {
    struct Case {
        const char* script;
        QStringList lines;
        std::vector<LineEvent> events;
    } cases[] = {
        // A partial line is reported as a beginning and completed by the next block.
        {"printf 'a\\r\\nb'; sleep 0.3; printf 'c\\r\\n'",
         {"a", "bc"},
         {{"a", otEntireLine}, {"b", otBeginningOfLine}, {"bc", otEntireLine}}},
        // CR, LF and CR LF in one block; an empty line; the unfinished last line is flushed whole.
        {"printf 'a\\nb\\rc\\r\\nd\\n\\ne'",
         {"a", "b", "c", "d", "", "e"},
         {{"a", otEntireLine},
          {"b", otEntireLine},
          {"c", otEntireLine},
          {"d", otEntireLine},
          {"", otEntireLine},
          {"e", otBeginningOfLine},
          {"e", otEntireLine}}},
        // A CR LF pair split across two reads gives an empty line, as the original does.
        {"printf 'x\\r'; sleep 0.3; printf '\\nY\\n'",
         {"x", "", "Y"},
         {{"x", otEntireLine}, {"", otEntireLine}, {"Y", otEntireLine}}},
    };
    // A new runner per case keeps Lines and events from mixing between scripts.
    for (const Case& c : cases) {
        TDosCommand cmd(nullptr, gui);
        events.clear();
        recordLines(cmd);
        EXPECT_EQ(run(cmd, sh(QString::fromUtf8(c.script))), c.lines) << c.script;
        EXPECT_EQ(events, c.events) << c.script;
        EXPECT_EQ(cmd.EndStatus(), esProcess);
    }
}

// OnNewChar sees every decoded character, the NUL and the line end included, but the NUL is
// dropped from the stored line.
TEST_F(DosCommandTest, NulIsAReportedCharacterButNoPartOfTheLine) {
    TDosCommand cmd(nullptr, gui);
    QString chars;
    cmd.setOnNewChar([&](TDosCommand* sender, QChar c) {
        EXPECT_EQ(sender, &cmd);
        chars += c;
    });
    EXPECT_EQ(run(cmd, sh("printf 'a\\0b\\n'")), QStringList{"ab"});
    EXPECT_EQ(chars, QString::fromLatin1("a\0b\n", 4));
}

// Both streams arrive in Lines in the order they were written, so the child's standard error goes
// to the same pipe as its output.
TEST_F(DosCommandTest, StandardErrorSharesTheOutputPipe) {
    TDosCommand cmd(nullptr, gui);
    EXPECT_EQ(run(cmd, sh("echo out; sleep 0.1; echo err >&2")), (QStringList{"out", "err"}));
}

TEST_F(DosCommandTest, Utf8CharactersSurviveBlockBoundaries) {
    TDosCommand cmd(nullptr, gui);
    // The decoder keeps an incomplete sequence for the next block.
    EXPECT_EQ(cmd.DoCharDecoding(&cmd, QByteArray("a\xC4")), QStringLiteral("a"));
    // The held byte completes "č"; the first two bytes of "€" are now held back.
    EXPECT_EQ(cmd.DoCharDecoding(&cmd, QByteArray("\x8D\xE2\x82")), QStringLiteral("č"));
    EXPECT_EQ(cmd.DoCharDecoding(&cmd, QByteArray("\xAC!")), QStringLiteral("€!"));
    // An empty block returns nothing and leaves the decoder as it is.
    EXPECT_EQ(cmd.DoCharDecoding(&cmd, QByteArray()), QString());
    // One write of 1026 bytes: the first 1024-byte read ends inside the "č".
    const QStringList lines = run(cmd, sh("printf '%01023dč\\n' 0"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0], QString(1023, QLatin1Char('0')) + QStringLiteral("č"));
    QString expected;
    for (int i = 0; i < 1000; ++i)
        expected += QStringLiteral("ačšž");
    EXPECT_EQ(run(cmd, fixture("utf8_blocks.sh")), QStringList{expected});
    // A sequence cut off by the end of the output becomes one replacement character.
    EXPECT_EQ(run(cmd, sh("printf 'x\\304'")), QStringList{QStringLiteral("x\uFFFD")});
}

TEST_F(DosCommandTest, ACompleteCharacterAtTheEndOfABlockIsDecodedAtOnce) {
    TDosCommand cmd(nullptr, gui);
    // Two-, three- and four-byte characters ending a block: nothing is carried to the next one.
    const std::pair<QByteArray, QString> cases[] = {
        {QByteArray("a\xC4\x8D"), QStringLiteral("ač")},
        {QByteArray("\xE2\x82\xAC"), QStringLiteral("€")},
        {QByteArray("x\xF0\x9F\x98\x80"), QStringLiteral("x\U0001F600")},
    };
    for (const auto& [bytes, text] : cases) {
        SCOPED_TRACE(text.toStdString());
        // The next block, "!", decodes on its own, which shows nothing was held back.
        EXPECT_EQ(cmd.DoCharDecoding(&cmd, bytes), text);
        EXPECT_EQ(cmd.DoCharDecoding(&cmd, QByteArray("!")), QStringLiteral("!"));
    }

    // A prompt that ends in "€" and then waits for input is reported whole while the child waits.
    std::vector<LineEvent> events;
    cmd.setOnNewLine([&](TDosCommand*, const QString& line, TOutputType type) {
        events.push_back({line, type});
    });
    // The prompt has no line end and the child then blocks in read, so only a partial-line report
    // can show it.
    cmd.setCommandLine(sh("printf 'cena v €'; read -r a; echo ok"));
    cmd.Execute();
    ASSERT_TRUE(waitFor([&] { return !events.empty(); }));
    EXPECT_EQ(events.front(), (LineEvent{QStringLiteral("cena v €"), otBeginningOfLine}));
    EXPECT_TRUE(cmd.IsRunning());
    // An empty line with its line end lets read return, and the child goes on to print "ok".
    cmd.SendLine(QString(), true);
    ASSERT_TRUE(waitEnd(cmd));
    // Echo is off and the prompt had no line end, so "ok" joins the prompt in one line.
    EXPECT_EQ(cmd.Lines(), (QStringList{QStringLiteral("cena v €ok")}));
}

TEST_F(DosCommandTest, CustomCodersSeeTheRawBytes) {
    TDosCommand cmd(nullptr, gui);
    // Both coders get the raw bytes; here they use code page 1250 in place of the UTF-8 default.
    cmd.setOnCharDecoding(
        [](TDosCommand*, const QByteArray& bytes) { return CodePage::decode(bytes, 1250); });
    cmd.setOnCharEncoding(
        [](TDosCommand*, const QString& text, QByteArray& out) { out += CodePage::encode(text, 1250); });
    EXPECT_EQ(run(cmd, sh("printf '\\350\\232\\n'")), QStringList{QStringLiteral("čš")});
    // od prints the two bytes written to the pipe, which shows the encoder ran on the way in.
    cmd.setCommandLine(sh("head -c 2 | od -An -tx1"));
    cmd.Execute();
    cmd.SendLine(QStringLiteral("čš"), false);
    ASSERT_TRUE(waitEnd(cmd));
    EXPECT_EQ(cmd.Lines(), QStringList{" e8 9a"});
}

// A child killed by a signal reports 128 plus the signal number, still with end status esProcess.
TEST_F(DosCommandTest, ExitCodesAndEndStatus) {
    struct Case {
        const char* commandLine;
        quint32 exitCode;
    } cases[] = {
        {"/bin/sh -c \"exit 7\"", 7},
        {"true", 0},
        {"/bin/sh -c \"kill -TERM $$\"", 128 + SIGTERM}, // a signal the runner did not send
    };
    for (const Case& c : cases) {
        TDosCommand cmd(nullptr, gui);
        run(cmd, QString::fromUtf8(c.commandLine));
        EXPECT_EQ(cmd.EndStatus(), esProcess) << c.commandLine;
        EXPECT_EQ(cmd.ExitCode(), c.exitCode) << c.commandLine;
    }
}

TEST_F(DosCommandTest, OutputOfAFastChildIsNeverLost) {
    TDosCommand cmd(nullptr, gui);
    // 200 short runs check that output written just before the child exits still arrives every
    // time.
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(run(cmd, QStringLiteral("echo hi")), QStringList{"hi"}) << "run " << i;
    // Output with no final line end is flushed whole at the end of the run.
    EXPECT_EQ(run(cmd, sh("printf tail")), QStringList{"tail"});
    QStringList numbers;
    for (int i = 1; i <= 20000; ++i)
        numbers << QString::number(i);
    EXPECT_EQ(run(cmd, QStringLiteral("seq 20000")), numbers);
}

// Lines is emptied at the start of each run, while OutputLines only ever has lines appended.
TEST_F(DosCommandTest, LinesAlsoGoToOutputLinesAndAreClearedPerRun) {
    TDosCommand cmd(nullptr, gui);
    QStringList output{"earlier"};
    cmd.setOutputLines(&output);
    EXPECT_EQ(run(cmd, sh("echo a; echo b")), (QStringList{"a", "b"}));
    EXPECT_EQ(run(cmd, sh("echo c")), QStringList{"c"});
    EXPECT_EQ(output, (QStringList{"earlier", "a", "b", "c"}));
}

// head reads exactly 7 bytes: "dir" with the CR LF that SendLine adds, then "y" and "z" with no
// line end.
TEST_F(DosCommandTest, SendLineWritesExactBytes) {
    TDosCommand cmd(nullptr, gui);
    cmd.setCommandLine(sh("head -c 7 | od -An -tx1"));
    cmd.Execute();
    cmd.SendLine(QStringLiteral("dir"), true);
    // The empty text with no line end still takes its turn in the queue, so the bytes after it
    // keep their order.
    cmd.SendLine(QString(), false); // writes nothing and is removed from the queue
    cmd.SendLine(QStringLiteral("y"), false);
    cmd.SendLine(QStringLiteral("z"), false);
    ASSERT_TRUE(waitEnd(cmd));
    EXPECT_EQ(cmd.Lines(), QStringList{" 64 69 72 0d 0a 79 7a"});
    EXPECT_EQ(cmd.EndStatus(), esProcess);
}

// cat sends each line back, so the runner is both writing and reading at the same time.
TEST_F(DosCommandTest, InputIsFedToTheChild) {
    TDosCommand cmd(nullptr, gui);
    cmd.setCommandLine(QStringLiteral("cat"));
    cmd.Execute();
    cmd.SendLine(QStringLiteral("hello"), true);
    cmd.SendLine(QStringLiteral("world"), true);
    ASSERT_TRUE(waitFor([&] { return cmd.Lines().size() == 2; }));
    EXPECT_EQ(cmd.Lines(), (QStringList{"hello", "world"}));
    // A stop gives esStop and exit code 0.
    cmd.Stop();
    ASSERT_TRUE(waitEnd(cmd));
    EXPECT_EQ(cmd.EndStatus(), esStop);
    EXPECT_EQ(cmd.ExitCode(), 0u);
}

TEST_F(DosCommandTest, EchoCompletesAPromptTheApplicationShows) {
    TDosCommand cmd(nullptr, gui);
    QStringList output;
    cmd.setOutputLines(&output);
    // With InputToOutput, sent text is echoed into the pending partial line and into OutputLines.
    cmd.setInputToOutput(true);
    // The application shows the partial line itself, as a console window would.
    cmd.setOnNewLine([&](TDosCommand*, const QString& line, TOutputType type) {
        events.push_back({line, type});
        // Only partial lines are appended here; the runner appends the complete lines to
        // OutputLines itself.
        if (type == otBeginningOfLine)
            output.append(line);
    });
    cmd.setCommandLine(fixture("prompt.sh"));
    cmd.Execute();
    ASSERT_TRUE(waitFor([&] { return !events.empty(); }));
    cmd.SendLine(QStringLiteral("bob"), true);
    ASSERT_TRUE(waitEnd(cmd));
    // The echo replaced the last OutputLines entry "name? " with "name? bob" instead of adding a
    // line.
    EXPECT_EQ(output, (QStringList{"name? bob", "hi bob"}));
    // Lines keeps what the child wrote, without the echoed input.
    EXPECT_EQ(cmd.Lines(), (QStringList{"name? ", "hi bob"})); // the child's prompt is kept
    EXPECT_EQ(events,
              (std::vector<LineEvent>{
                  {"name? ", otBeginningOfLine}, {"name? bob", otEntireLine}, {"hi bob", otEntireLine}}));
}

TEST_F(DosCommandTest, EchoReportsThePendingLine) {
    // OnNewLine reports the pending line: completed by the sent text only when OutputLines took the
    // echo, and empty when no partial line was pending; OutputLines keeps what was sent.
    struct Case {
        // With OutputLines set, the echo completes the pending line. Without it, the event repeats
        // the partial line as it was. With no prompt pending, the event carries an empty line and
        // OutputLines gets the sent text as its own entry.
        const char* what;
        QString commandLine;
        bool outputLines;
        std::vector<LineEvent> events;
        QStringList output;
    } cases[] = {
        {"prompt, OutputLines",
         fixture("prompt.sh"),
         true,
         {{"name? ", otBeginningOfLine}, {"name? bob", otEntireLine}, {"hi bob", otEntireLine}},
         {"name? bob", "hi bob"}},
        {"prompt, no OutputLines",
         fixture("prompt.sh"),
         false,
         {{"name? ", otBeginningOfLine}, {"name? ", otEntireLine}, {"hi bob", otEntireLine}},
         {}},
        {"no prompt, OutputLines",
         sh("read -r a; echo got"),
         true,
         {{"", otEntireLine}, {"got", otEntireLine}},
         {"bob", "got"}},
        {"no prompt, no OutputLines",
         sh("read -r a; echo got"),
         false,
         {{"", otEntireLine}, {"got", otEntireLine}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TDosCommand cmd(nullptr, gui);
        QStringList output;
        if (c.outputLines)
            cmd.setOutputLines(&output);
        cmd.setInputToOutput(true);
        events.clear();
        recordLines(cmd);
        cmd.setCommandLine(c.commandLine);
        cmd.Execute();
        // The input is sent only after a prompt has been reported, so the echo has a pending line
        // to complete; the no-prompt cases send at once.
        if (c.events.front().type == otBeginningOfLine) {
            ASSERT_TRUE(waitFor([&] { return !events.empty(); }));
        }
        cmd.SendLine(QStringLiteral("bob"), true);
        ASSERT_TRUE(waitEnd(cmd));
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(output, c.output);
    }
}

// The fixture completes "abc" before it reads input, so the echo must go to a new OutputLines
// entry instead of into "abc".
TEST_F(DosCommandTest, EchoNeverOverwritesACompleteLine) {
    TDosCommand cmd(nullptr, gui);
    QStringList output;
    cmd.setOutputLines(&output);
    cmd.setInputToOutput(true);
    cmd.setCommandLine(fixture("complete_then_read.sh"));
    cmd.Execute();
    // "abc" came as a partial line first and was completed later; the echo must not replace it.
    ASSERT_TRUE(waitFor([&] { return cmd.Lines().contains("abc"); }));
    cmd.SendLine(QStringLiteral("bob"), true);
    ASSERT_TRUE(waitEnd(cmd));
    EXPECT_EQ(output, (QStringList{"abc", "bob", "got bob"}));
    EXPECT_EQ(cmd.Lines(), (QStringList{"abc", "got bob"}));
}

TEST_F(DosCommandTest, TimeOutAfterBeginningEndsAtTheSixthTick) {
    TDosCommand cmd(nullptr, gui);
    // Each gui.advance(1000) below is one tick of the run timer, so a limit of 5 ends the run only
    // at the sixth tick.
    cmd.setMaxTimeAfterBeginning(5);
    cmd.setCommandLine(QStringLiteral("sleep 30"));
    cmd.Execute();
    for (int tick = 1; tick <= 5; ++tick)
        gui.advance(1000);
    // After five ticks the child must still be running.
    EXPECT_FALSE(waitEnd(cmd, 300ms));
    gui.advance(1000);
    ASSERT_TRUE(waitEnd(cmd, 3000ms));
    EXPECT_EQ(cmd.EndStatus(), esTime);
    EXPECT_EQ(cmd.ExitCode(), 0u);
    // The timed-out child is also waited for, and the run timer is gone once the run has ended.
    EXPECT_TRUE(waitProcessGone(cmd.ProcessInformation().dwProcessId));
    EXPECT_EQ(gui.activeTimers(), 0);
}

// Only complete lines reset the idle count, so a partial line does not keep the run alive.
TEST_F(DosCommandTest, TimeOutAfterLastOutputCountsCompleteLinesOnly) {
    TDosCommand cmd(nullptr, gui);
    cmd.setMaxTimeAfterLastOutput(2);
    // A child that writes a line every 50 ms is never idle for two ticks.
    cmd.setCommandLine(sh("while :; do echo x; sleep 0.05; done"));
    cmd.Execute();
    // A line every 50 ms resets the count between ticks, so six ticks pass with the run still
    // going.
    for (int tick = 0; tick < 6; ++tick) {
        gui.advance(1000);
        EXPECT_FALSE(waitEnd(cmd, 200ms));
    }
    cmd.Stop();
    ASSERT_TRUE(waitEnd(cmd));
    EXPECT_EQ(cmd.EndStatus(), esStop);

    // A partial line is no complete output: the third tick ends the run, and the line is flushed.
    TDosCommand partial(nullptr, gui);
    partial.setMaxTimeAfterLastOutput(2);
    partial.setCommandLine(sh("printf 'working'; sleep 30"));
    partial.Execute();
    // Once the child has started, the short sleep lets "working" arrive before the clock moves.
    ASSERT_TRUE(waitFor([&] { return partial.ProcessInformation().dwProcessId != 0; }));
    std::this_thread::sleep_for(100ms);
    // Two ticks of idle time reach the limit of 2 but do not yet end the run.
    gui.advance(2000);
    EXPECT_FALSE(waitEnd(partial, 200ms));
    gui.advance(1000);
    ASSERT_TRUE(waitEnd(partial));
    EXPECT_EQ(partial.EndStatus(), esTime);
    // The partial line is stored as a complete line when the run ends.
    EXPECT_EQ(partial.Lines(), QStringList{"working"});
}

TEST_F(DosCommandTest, StopEndsTheChildWithExitCodeZero) {
    TDosCommand cmd(nullptr, gui);
    std::vector<bool> asked;
    // The handler is called once, and canTerminate arrives as true.
    cmd.setOnTerminateProcess([&](TDosCommand*, bool& canTerminate) { asked.push_back(canTerminate); });
    cmd.setCommandLine(QStringLiteral("sleep 30"));
    cmd.Execute();
    ASSERT_TRUE(waitFor([&] { return cmd.ProcessInformation().dwProcessId != 0; }));
    const int pid = cmd.ProcessInformation().dwProcessId;
    const auto start = std::chrono::steady_clock::now();
    cmd.Stop();
    ASSERT_TRUE(waitEnd(cmd));
    // The stop must end the 30-second sleep promptly, far below its own length.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
    EXPECT_EQ(cmd.EndStatus(), esStop);
    EXPECT_EQ(cmd.ExitCode(), 0u);
    EXPECT_EQ(asked, std::vector<bool>{true});
    EXPECT_TRUE(processGone(pid));
}

// When the handler clears canTerminate, the run still ends as esStop, but the child is left
// running.
TEST_F(DosCommandTest, AChildTheHandlerKeepsGoesOnWithoutTheRunner) {
    TDosCommand cmd(nullptr, gui);
    cmd.setOnTerminateProcess([](TDosCommand*, bool& canTerminate) { canTerminate = false; });
    cmd.setCommandLine(QStringLiteral("sleep 30"));
    cmd.Execute();
    ASSERT_TRUE(waitFor([&] { return cmd.ProcessInformation().dwProcessId != 0; }));
    const int pid = cmd.ProcessInformation().dwProcessId;
    cmd.Stop();
    ASSERT_TRUE(waitEnd(cmd));
    EXPECT_EQ(cmd.EndStatus(), esStop);
    // The exit code is StillActive because the child was never waited for during the run.
    EXPECT_EQ(cmd.ExitCode(), TDosThread::StillActive);
    EXPECT_EQ(::kill(pid, 0), 0); // still alive
    ::kill(pid, SIGKILL);
    // Once the child does end, it is waited for and leaves no zombie.
    EXPECT_TRUE(waitProcessGone(pid)); // and reaped once it ends
}

TEST_F(DosCommandTest, StopWhileTheChildDoesNotReadItsInput) {
    TDosCommand cmd(nullptr, gui);
    cmd.setCommandLine(QStringLiteral("sleep 30"));
    cmd.Execute();
    // A megabyte is more than a pipe holds, so the write blocks while the child never reads.
    cmd.SendLine(QString(1 << 20, QLatin1Char('x')), true); // far more than the pipe holds
    std::this_thread::sleep_for(100ms);
    // Stop must end the run even with that write still blocked.
    cmd.Stop();
    ASSERT_TRUE(waitEnd(cmd, 3000ms));
    EXPECT_EQ(cmd.EndStatus(), esStop);
}

TEST_F(DosCommandTest, WritingToAChildThatHasGoneIsAWorkerError) {
    TDosCommand cmd(nullptr, gui);
    // The child closes its standard input and stays alive, so the later write fails with a broken
    // pipe.
    cmd.setCommandLine(sh("exec 0<&-; echo closed; sleep 2"));
    cmd.Execute();
    ASSERT_TRUE(waitFor([&] { return cmd.Lines().contains("closed"); }));
    cmd.SendLine(QStringLiteral("anyone?"), true);
    ASSERT_TRUE(waitEnd(cmd));
    EXPECT_EQ(cmd.EndStatus(), esError);
    ASSERT_EQ(shown.size(), 1);
    // The write failure is shown once, captioned by the exception class and the system error text.
    EXPECT_TRUE(shown[0].endsWith("|ECreatePipeError\r\nError creating Pipe: Broken pipe"))
        << shown[0].toStdString();
}

// A program that cannot start still ends the run normally: esError, OnTerminated and one dialog.
TEST_F(DosCommandTest, AProgramThatCannotStartIsReported) {
    TDosCommand cmd(nullptr, gui);
    bool terminated = false;
    cmd.setOnTerminated([&](TDosCommand*) { terminated = true; });
    run(cmd, QStringLiteral("/no/such/program -x"));
    EXPECT_EQ(cmd.EndStatus(), esError);
    EXPECT_TRUE(terminated);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].endsWith(
        "|ECreateProcessError\r\nError creating Process: /no/such/program -x - (No such file or directory)"))
        << shown[0].toStdString();
    // The caption is taken from the program's file name, so it is not empty.
    EXPECT_FALSE(shown[0].startsWith("|")); // the program's file name is the caption

    // A handler that handles the error keeps it from being shown.
    shown.clear();
    QString seen;
    // Setting handled in OnExecuteError keeps the presenter from showing the error.
    cmd.setOnExecuteError([&](TDosCommand*, const std::exception& e, bool& handled) {
        seen = QString::fromUtf8(e.what());
        handled = true;
    });
    // A missing working folder also makes the start fail; the message names the command line, not
    // the folder.
    cmd.setCurrentDir(QStringLiteral("/no/such/folder"));
    run(cmd, QStringLiteral("true"));
    EXPECT_EQ(cmd.EndStatus(), esError);
    EXPECT_EQ(seen, "Error creating Process: true - (No such file or directory)");
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(DosCommandTest, TheChildSeesFolderEnvironmentAndPriority) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TDosCommand cmd(nullptr, gui);
    cmd.setCurrentDir(dir.path());
    // canonicalPath is used because pwd prints the resolved folder, which can differ from the
    // temporary path if the path has symbolic links.
    EXPECT_EQ(run(cmd, QStringLiteral("pwd")), QStringList{QDir(dir.path()).canonicalPath()});

    cmd.setCurrentDir({});
    // Entries are added to the inherited environment, but an inherited variable such as PATH keeps
    // its value.
    cmd.Environment() << "ZEQ_DOS_TEST=abc"
                      << "PATH=/nowhere"; // an inherited entry is not replaced
    EXPECT_EQ(run(cmd, sh("echo \"$ZEQ_DOS_TEST\"; echo \"$PATH\"")),
              (QStringList{"abc", qEnvironmentVariable("PATH")}));
    // Once the list is cleared, the added variable no longer reaches the next child.
    cmd.Environment().clear();
    EXPECT_EQ(run(cmd, sh("echo \"[$ZEQ_DOS_TEST]\"")), QStringList{"[]"});

    errno = 0;
    const int own = ::getpriority(PRIO_PROCESS, 0);
    struct Case {
        int flags;
        int nice;
    } cases[] = {{32, own}, {64, std::max(own, 19)}, {16384, std::max(own, 10)}};
    for (const Case& c : cases) {
        cmd.setPriority(c.flags);
        EXPECT_EQ(run(cmd, QStringLiteral("nice")), QStringList{QString::number(c.nice)}) << c.flags;
    }
    // The nice value is set only in the child, so this process keeps its own.
    EXPECT_EQ(::getpriority(PRIO_PROCESS, 0), own); // the program's own threads keep theirs
}

TEST_F(DosCommandTest, OnlyTheStandardDescriptorsReachTheChild) {
    // A descriptor the program left inheritable must not reach the child either.
    const int stray = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(stray, 0);
    TDosCommand cmd(nullptr, gui);
    const QStringList lines = run(cmd, QStringLiteral("ls -l /proc/self/fd"));
    ::close(stray);
    QStringList fds;
    for (const QString& line : lines) {
        const QStringList parts = line.split(' ', Qt::SkipEmptyParts);
        const qsizetype arrow = parts.indexOf("->");
        // Lines without "->", such as ls's "total" line, are not descriptors.
        if (arrow < 1)
            continue;
        const QString fd = parts[arrow - 1];
        // ls's own handle on the folder it lists is the only other one.
        if (fd.toInt() > 2 && parts.value(arrow + 1).startsWith("/proc/") &&
            parts.value(arrow + 1).endsWith("/fd"))
            continue;
        fds << fd;
    }
    EXPECT_EQ(fds, (QStringList{"0", "1", "2"})) << lines.join('\n').toStdString();
}

TEST_F(DosCommandTest, RunsLeaveNoDescriptorThreadOrZombie) {
    TDosCommand cmd(nullptr, gui);
    // One complete run comes before the baseline, so the count compares two idle states.
    run(cmd, QStringLiteral("true"));
    const int before = openDescriptors();
    std::vector<int> pids;
    for (const char* commandLine : {"echo a", "/no/such/program", "sleep 30", "cat"}) {
        cmd.setCommandLine(QString::fromUtf8(commandLine));
        cmd.Execute();
        // A program that cannot start never gets a pid, so a run that has ended also stops the
        // wait.
        ASSERT_TRUE(waitFor([&] { return cmd.ProcessInformation().dwProcessId != 0 || !cmd.IsRunning(); }));
        cmd.Stop();
        ASSERT_TRUE(waitEnd(cmd));
        if (cmd.ProcessInformation().dwProcessId != 0)
            pids.push_back(cmd.ProcessInformation().dwProcessId);
    }
    EXPECT_EQ(openDescriptors(), before);
    for (int pid : pids) {
        EXPECT_TRUE(processGone(pid)) << pid;
        // -1 shows the child was already waited for, so there is nothing left to collect.
        EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1); // already reaped
    }
}

TEST_F(DosCommandTest, DestroyingARunningRunnerEndsTheChild) {
    int pid = 0;
    {
        TDosCommand cmd(nullptr, gui);
        recordLines(cmd);
        // The handler refuses the stop, but destroying the runner still ends the child.
        cmd.setOnTerminateProcess([](TDosCommand*, bool& canTerminate) { canTerminate = false; });
        cmd.setCommandLine(sh("echo started; sleep 30"));
        cmd.Execute();
        ASSERT_TRUE(waitFor([&] { return !cmd.Lines().isEmpty(); }));
        pid = cmd.ProcessInformation().dwProcessId;
        // A write is still queued when the runner goes out of scope.
        cmd.SendLine(QStringLiteral("late"), true);
    }
    // Calls queued by the runner before it was destroyed now run and must not touch it.
    gui.pump(); // queued calls of the gone runner do nothing
    EXPECT_TRUE(waitProcessGone(pid));
}

TEST_F(DosCommandTest, DestroyingARunnerThatWaitsForItsHandlerDoesNotDeadlock) {
    int pid = 0;
    {
        TDosCommand cmd(nullptr, gui);
        bool called = false;
        cmd.setOnTerminateProcess([&](TDosCommand*, bool&) { called = true; });
        cmd.setCommandLine(QStringLiteral("sleep 30"));
        cmd.Execute();
        ASSERT_TRUE(waitFor([&] { return cmd.ProcessInformation().dwProcessId != 0; }));
        pid = cmd.ProcessInformation().dwProcessId;
        cmd.Stop();
        // The stop is waiting on OnTerminateProcess, which runs on the GUI thread that is now in
        // the destructor.
        std::this_thread::sleep_for(100ms); // the worker now waits for the GUI thread
    }
    gui.pump();
    EXPECT_TRUE(waitProcessGone(pid));
}

TEST_F(DosCommandTest, AHandlerMayDestroyItsRunner) {
    auto* cmd = new TDosCommand(nullptr, gui);
    cmd->setCommandLine(sh("echo one; echo two; sleep 30"));
    bool destroyed = false;
    // The handler deletes the runner during the first OnNewLine, so "two" must never be reported
    // to it.
    cmd->setOnNewLine([&](TDosCommand* sender, const QString&, TOutputType) {
        EXPECT_FALSE(destroyed);
        destroyed = true;
        delete sender;
    });
    cmd->Execute();
    EXPECT_TRUE(waitFor([&] { return destroyed; }));
    // Calls still queued for the deleted runner are drained here.
    gui.pump();
}

TEST_F(DosCommandTest, TimerErrors) {
    TDosCommand cmd(nullptr, gui);
    cmd.setCommandLine(QStringLiteral("true"));
    // If the run timer cannot be started, Execute throws EProcessTimer and no run begins.
    gui.setRefuseTimers(true);
    try {
        cmd.Execute();
        FAIL();
    } catch (const EProcessTimer& e) {
        EXPECT_STREQ(e.what(), "could not start timer");
    }
    EXPECT_FALSE(cmd.IsRunning());
    gui.setRefuseTimers(false);
    // A failure to remove the timer at the end is shown once, but the run still ends as esProcess.
    gui.setFailKillTimer(true);
    run(cmd, QStringLiteral("true"));
    EXPECT_EQ(cmd.EndStatus(), esProcess);
    EXPECT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.value(0).endsWith("|EProcessTimer\r\ncould not kill timer"));
    gui.setFailKillTimer(false);
}

// The program's own adapter: queued calls and a QTimer on the Qt event loop.
TEST_F(DosCommandTest, RunsOnTheQtEventLoop) {
    // The default constructor uses the program's Qt adapter, so the loop is run with QEventLoop
    // instead of gui.pump.
    TDosCommand cmd;
    QEventLoop loop;
    cmd.setOnTerminated([&](TDosCommand*) { loop.quit(); });
    // This 10-second single shot only stops the loop if OnTerminated never runs.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    cmd.setCommandLine(sh("echo hi; sleep 30"));
    cmd.setMaxTimeAfterBeginning(1);
    const auto start = std::chrono::steady_clock::now();
    cmd.Execute();
    loop.exec();
    EXPECT_FALSE(cmd.IsRunning());
    EXPECT_EQ(cmd.EndStatus(), esTime);
    EXPECT_EQ(cmd.Lines(), QStringList{"hi"});
    // A limit of 1 ends the run at the second tick, so about two seconds must pass.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1900ms);
}

} // namespace
