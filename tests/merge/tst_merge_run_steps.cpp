/*
 * MergeRun is checked at two levels. The transition function MergeRun::next(state, step) is tested
 * row by row, and by a search over every State and Step value read through QMetaEnum. A live
 * MergeRun is then driven with test doubles for the copy, write-out and check jobs, each emitting
 * finished only when the test calls end or after a queued stop. A HeldScan keeps the count open
 * until it is released. Each scripted row records the stateChanged sequence and compares it with
 * the expected list, together with the outcome's ending and how often each double was started or
 * stopped.
 */
#include "merge/logic/outcome/device_writes.h"
#include "merge/merge_run.h"
#include "support/held_scan.h"

#include <QDir>
#include <QMetaEnum>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

// The run's table of steps: what a user may do in each state, and that no state is a dead end; and the run itself
// going through its states with stand-ins for the copy, the wait for the device and the check, which start no
// process and end when the test says.
class TestMergeRunSteps : public QObject
{
    Q_OBJECT

private slots:
    void stepLeadsTo_data();
    void stepLeadsTo();
    void everyStateIsReachedAndLeadsToAnEnd();
    void runGoesThroughItsJobs_data();
    void runGoesThroughItsJobs();
};

namespace {

// Sets both the ending and an empty StopOutcome, so outcome.stopped has a value for whoever reads
// it.
MergeOutcome stoppedOutcome()
{
    MergeOutcome stopped;
    stopped.ending = MergeOutcome::Ending::Stopped;
    stopped.stopped = StopOutcome();
    return stopped;
}

// Counts starts and stops. Its only outcomes come from end(), from a queued finished after stop(),
// or from a failed start.
class StandInCopy : public ShellCopy
{
public:
    // With failToStart set, finished is emitted synchronously and false is returned, so the run
    // sees the copy end during start().
    bool start(const QByteArray &, const QByteArray &, const CopyOptions &, ExistedBefore) override
    {
        ++starts;
        // As a shell that cannot be started: the copy has ended before start() returns.
        if (failToStart)
            emit finished(failedOutcome(QStringLiteral("no shell")));
        return !failToStart;
    }
    // Forwards to the other overload, so both count as one start and share the failToStart
    // behaviour.
    bool start(const CopyCommand &, ExistedBefore, bool) override { return start({}, {}, {}, {}); }
    // Records the pause and reports success through the assignment's value.
    bool pause() override { return paused = true; }
    void resume() override { paused = false; }
    qint64 bytesWritten() override { return 0; }
    qint64 outputLines() const override { return 0; }
    void stop() override
    {
        ++stops;
        // Queued, so finished arrives after stop() has returned, as it would from a process ending
        // later. The test delivers it with sendPostedEvents.
        QMetaObject::invokeMethod(
            this, [this] { emit finished(stoppedOutcome()); }, Qt::QueuedConnection);
    }
    void end(const MergeOutcome &outcome) { emit finished(outcome); }

    int starts = 0;
    int stops = 0;
    bool paused = false;
    bool failToStart = false;
};

// device decides both begin() and hasDevice(). In the rows, only runs with device set reach
// WritingOut.
class StandInWriteOut : public WriteOut
{
public:
    bool begin(const QByteArray &) override { return device; }
    bool hasDevice() const override { return device; }
    qint64 onDevice(qint64) const override { return 0; }
    // Keeps the copy's outcome, so both the queued stop and end() build their result on it.
    void start(qint64, const MergeOutcome &copied) override { m_copied = copied; }
    void poll() override {}
    void stop() override
    {
        QMetaObject::invokeMethod(
            this, [this] { emit finished(stoppedWaitingOutcome(m_copied)); }, Qt::QueuedConnection);
    }
    void end() { emit finished(writtenOutOutcome(m_copied, 0)); }

    bool device = false;

private:
    MergeOutcome m_copied;
};

// Records the copy's outcome at start. end() attaches a check result for a single file.
class StandInCheck : public CopyChecker
{
public:
    void start(std::shared_ptr<CopyList>, const timespec &, std::shared_ptr<ErrorLog>,
               const MergeOutcome &copied) override
    {
        ++starts;
        m_copied = copied;
    }
    void stop() override
    {
        ++stops;
        // The check's stop ends it through the same end() path, a turn of the event loop later.
        QMetaObject::invokeMethod(
            this, [this] { end(true); }, Qt::QueuedConnection);
    }
    void end(bool stopped = false)
    {
        MergeOutcome outcome = m_copied;
        CopyCheckResult found;
        found.files = 1;
        // A completed check compares and matches that one file. A stopped one reports 0 and 0,
        // with stopped set.
        found.compared = found.matching = stopped ? 0 : 1;
        found.stopped = stopped;
        outcome.check = found;
        emit finished(outcome);
    }

    int starts = 0;
    int stops = 0;

private:
    MergeOutcome m_copied;
};

using State = MergeRun::State;
using Step = MergeRun::Step;

// Lists every key of the enum in declaration order. This needs the enum registered with Q_ENUM so
// that QMetaEnum::fromType works.
template <typename Enum> QList<Enum> allOf()
{
    const QMetaEnum meta = QMetaEnum::fromType<Enum>();
    QList<Enum> values;
    for (int i = 0; i < meta.keyCount(); ++i)
        values << Enum(meta.value(i));
    return values;
}

// The states reached from one through any number of steps, itself included.
QSet<State> reachedFrom(State from)
{
    QSet<State> reached{from};
    QList<State> toVisit{from};
    while (!toVisit.isEmpty()) {
        // Taking from the back makes this a depth-first search. The reached set stops a state from
        // being queued twice, so the loop ends after each state has been expanded once.
        const State state = toVisit.takeLast();
        for (const Step step : allOf<Step>()) {
            // nullopt means the step is refused in that state.
            const std::optional<State> to = MergeRun::next(state, step);
            if (to && !reached.contains(*to)) {
                reached.insert(*to);
                toVisit << *to;
            }
        }
    }
    return reached;
}

} // namespace

void TestMergeRunSteps::stepLeadsTo_data()
{
    QTest::addColumn<State>("from");
    QTest::addColumn<Step>("step");
    // Idle where the step is refused.
    QTest::addColumn<State>("to");
    QTest::addColumn<bool>("taken");

    // A refused step stores Idle in to with taken false, and the test compares to only when taken
    // is true.
    const auto row = [](const char *name, State from, Step step, std::optional<State> to) {
        QTest::newRow(name) << from << step << to.value_or(State::Idle) << to.has_value();
    };
    // A stop is offered from Start until the end of the check; before cp started it is over at once.
    row("stop while starting", State::Starting, Step::Stop, State::Ended);
    row("stop while copying", State::Copying, Step::Stop, State::Stopping);
    row("stop while paused", State::Paused, Step::Stop, State::Stopping);
    row("stop the wait for the device", State::WritingOut, Step::Stop, State::Stopping);
    // Stopping the check leaves the state at Checking, and the check's own end then follows.
    row("stop the check", State::Checking, Step::Stop, State::Checking);
    row("no stop during the question", State::Confirming, Step::Stop, std::nullopt);
    row("no second stop", State::Stopping, Step::Stop, std::nullopt);
    row("no stop of an undo", State::Undoing, Step::Stop, std::nullopt);
    row("no stop after the end", State::Ended, Step::Stop, std::nullopt);
    // Only the copy pauses, also before cp started.
    row("pause while starting", State::Starting, Step::Pause, State::Paused);
    row("pause while copying", State::Copying, Step::Pause, State::Paused);
    row("no pause of the check", State::Checking, Step::Pause, std::nullopt);
    row("no pause of the device wait", State::WritingOut, Step::Pause, std::nullopt);
    row("resume a copy", State::Paused, Step::Resume, State::Copying);
    row("resume before cp started", State::Paused, Step::ResumeWaiting, State::Starting);
    // A new merge, an undo and Copy Again only while nothing runs.
    row("prepare when idle", State::Idle, Step::Prepare, State::Confirming);
    row("prepare after a merge", State::Ended, Step::Prepare, State::Confirming);
    row("no merge during a merge", State::Copying, Step::Prepare, std::nullopt);
    row("no merge during the question", State::Confirming, Step::Prepare, std::nullopt);
    row("no merge during an undo", State::Undoing, Step::Prepare, std::nullopt);
    row("undo after a merge", State::Ended, Step::Undo, State::Undoing);
    row("no undo during a copy", State::Copying, Step::Undo, std::nullopt);
    row("no undo during a discard", State::Discarding, Step::Undo, std::nullopt);
    row("copy again after a merge", State::Ended, Step::CopyAgain, State::Copying);
    row("no copy again during the check", State::Checking, Step::CopyAgain, std::nullopt);
    // The question.
    row("cancel the question", State::Confirming, Step::Cancel, State::Idle);
    row("no cancel once started", State::Starting, Step::Cancel, std::nullopt);
    // Launch is refused while the question is open.
    row("cp starts only from Starting", State::Confirming, Step::Launch, std::nullopt);
}

void TestMergeRunSteps::stepLeadsTo()
{
    QFETCH(State, from);
    QFETCH(Step, step);
    QFETCH(State, to);
    QFETCH(bool, taken);
    const std::optional<State> next = MergeRun::next(from, step);
    QCOMPARE(next.has_value(), taken);
    // A refused step has no target, so only taken is compared.
    if (taken)
        QCOMPARE(*next, to);
}

void TestMergeRunSteps::everyStateIsReachedAndLeadsToAnEnd()
{
    const QList<State> states = allOf<State>();
    // The set reached from Idle equals the set of all states, so no state is unreachable.
    QCOMPARE(reachedFrom(State::Idle), QSet<State>(states.cbegin(), states.cend()));
    // A run is never stuck: every state can end, and after an end a new merge can start.
    for (const State state : states)
        QVERIFY2(MergeRun::next(state, Step::End) == State::Ended, QMetaEnum::fromType<State>().valueToKey(int(state)));
    QVERIFY(MergeRun::next(State::Ended, Step::Prepare) == State::Confirming);
}

void TestMergeRunSteps::runGoesThroughItsJobs_data()
{
    // device is the write-out double's flag, and check is passed to setCheckCopies.
    QTest::addColumn<bool>("device");
    QTest::addColumn<bool>("check");
    // What the test does, in turn: "start", "count" (the scan ends), "pause", "resume", "stop", "copied",
    // "copy failed", "written out", "checked"; "no shell" before Start makes the copy fail to start.
    QTest::addColumn<QStringList>("actions");
    // The expected stateChanged arguments in order. The spy is attached after prepare, so every
    // list begins at Starting.
    QTest::addColumn<QList<State>>("states");
    // The expected MergeOutcome::Ending, held as an int and compared as an int.
    QTest::addColumn<int>("ending");

    using S = State;
    const int succeeded = int(MergeOutcome::Ending::Succeeded);
    const int failed = int(MergeOutcome::Ending::Failed);
    const int stopped = int(MergeOutcome::Ending::Stopped);
    QTest::newRow("copy, device, check") << true << true
                                         << QStringList{"start", "count", "copied", "written out", "checked"}
                                         << QList<S>{S::Starting, S::Copying, S::WritingOut, S::Checking, S::Ended}
                                         << succeeded;
    QTest::newRow("counted before Start, nothing after the copy")
        << false << false << QStringList{"count", "start", "copied"} << QList<S>{S::Starting, S::Copying, S::Ended}
        << succeeded;
    // The count never ended and cp never started, so the run goes from Starting straight to Ended,
    // with no Stopping state and no stop sent to the copy.
    QTest::newRow("stop while cp waits for the count")
        << true << true << QStringList{"start", "stop"} << QList<S>{S::Starting, S::Ended} << stopped;
    QTest::newRow("a pause holds back cp's start")
        << false << false << QStringList{"start", "pause", "count", "resume", "copied"}
        << QList<S>{S::Starting, S::Paused, S::Starting, S::Copying, S::Ended} << succeeded;
    QTest::newRow("stop during the copy: no wait, no check")
        << true << true << QStringList{"count", "start", "stop"}
        << QList<S>{S::Starting, S::Copying, S::Stopping, S::Ended} << stopped;
    QTest::newRow("stop while paused") << false << false << QStringList{"count", "start", "pause", "stop"}
                                       << QList<S>{S::Starting, S::Copying, S::Paused, S::Stopping, S::Ended}
                                       << stopped;
    // The copy had already succeeded, so stopping the wait still ends as Succeeded, and the check
    // never starts.
    QTest::newRow("stop the wait for the device: no check")
        << true << true << QStringList{"count", "start", "copied", "stop"}
        << QList<S>{S::Starting, S::Copying, S::WritingOut, S::Stopping, S::Ended} << succeeded;
    // Stopping the check adds no Stopping state, and the run still ends as Succeeded.
    QTest::newRow("stop the check") << false << true << QStringList{"count", "start", "copied", "stop"}
                                    << QList<S>{S::Starting, S::Copying, S::Checking, S::Ended} << succeeded;
    // Check is on, yet a failed copy that copied nothing goes from Copying straight to Ended.
    QTest::newRow("a failed copy that copied nothing is not checked")
        << false << true << QStringList{"count", "start", "copy failed"} << QList<S>{S::Starting, S::Copying, S::Ended}
        << failed;
    // The count ends before Start, so Start launches the copy at once. The copy fails inside
    // start(), and the run ends without reaching Copying.
    QTest::newRow("a copy that cannot start never copies")
        << true << true << QStringList{"no shell", "count", "start"} << QList<S>{S::Starting, S::Ended} << failed;
}

void TestMergeRunSteps::runGoesThroughItsJobs()
{
    QFETCH(bool, device);
    QFETCH(bool, check);
    QFETCH(QStringList, actions);
    QFETCH(QList<State>, states);
    QFETCH(int, ending);

    QTemporaryDir root;
    const QByteArray source = QFile::encodeName(root.filePath(QStringLiteral("source")));
    const QByteArray destination = QFile::encodeName(root.filePath(QStringLiteral("destination")));
    // Real folders, because prepare is given actual paths.
    QVERIFY(QDir().mkpath(QFile::decodeName(source)) && QDir().mkpath(QFile::decodeName(destination)));

    // The raw pointers are kept before ownership moves into jobs, so the test can still drive the
    // doubles after the run owns them.
    MergeRun::Jobs jobs;
    auto *copy = new StandInCopy;
    auto *writeOut = new StandInWriteOut;
    auto *checker = new StandInCheck;
    jobs.copy.reset(copy);
    jobs.writeOut.reset(writeOut);
    jobs.check.reset(checker);
    writeOut->device = device;
    MergeRun run(std::move(jobs));
    run.setCheckCopies(check);
    // The held count reports one complete top-level file, "a".
    auto held = std::make_shared<HeldScan>();
    held->counted.files = 1;
    held->counted.complete = true;
    ScannedEntry file;
    file.name = "a";
    file.kind = ScannedEntry::Kind::File;
    file.items = 1;
    held->counted.topEntries << file;
    // The scan does not end until held->released is set by a "count" action.
    run.setScan(holdingScan(held));
    QVERIFY(run.prepare(source, destination, CopyOptions()));
    // Attached after prepare, so the Confirming change made by prepare is not recorded.
    QSignalSpy changes(&run, &MergeRun::stateChanged);
    QSignalSpy counted(&run, &MergeRun::scanFinished);

    for (const QString &action : std::as_const(actions)) {
        if (action == QLatin1String("start")) {
            run.start();
        } else if (action == QLatin1String("count")) {
            // Releases the count, then waits for scanFinished so the run has taken the result in.
            held->released = true;
            QVERIFY(counted.wait());
        } else if (action == QLatin1String("pause")) {
            QVERIFY(run.mayPause());
            run.pause();
        } else if (action == QLatin1String("resume")) {
            // cp started only now, once the pause was over.
            QCOMPARE(copy->starts, 0);
            run.resume();
        } else if (action == QLatin1String("stop")) {
            QVERIFY(run.mayStop());
            run.stop();
        } else if (action == QLatin1String("copied")) {
            copy->end(MergeOutcome());
        } else if (action == QLatin1String("copy failed")) {
            copy->end(failedOutcome(QStringLiteral("cp: failed")));
        } else if (action == QLatin1String("written out")) {
            writeOut->end();
        } else if (action == QLatin1String("checked")) {
            checker->end();
        } else if (action == QLatin1String("no shell")) {
            copy->failToStart = true;
        }
        // A stop's end comes through the event loop.
        QCoreApplication::sendPostedEvents();
    }

    QList<State> seen;
    // Each stateChanged emission carries the new State as its first argument.
    for (const QList<QVariant> &change : std::as_const(changes))
        seen << change.at(0).value<State>();
    QCOMPARE(seen, states);
    QCOMPARE(int(run.outcome().ending), ending);
    // Each job was asked to stop only where the user stopped it, and the check ran only where it was due.
    QCOMPARE(copy->stops, int(states.contains(State::Stopping) && !states.contains(State::WritingOut)));
    QCOMPARE(checker->starts, int(states.contains(State::Checking)));
    // The check is stopped only in rows that reach Checking and end with a stop action.
    QCOMPARE(checker->stops, int(states.contains(State::Checking) && actions.last() == QLatin1String("stop")));
}

QTEST_GUILESS_MAIN(TestMergeRunSteps)
#include "tst_merge_run_steps.moc"
