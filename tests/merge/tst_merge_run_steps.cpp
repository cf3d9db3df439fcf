#include "merge/merge_run.h"

#include <QMetaEnum>
#include <QSet>
#include <QTest>

#include <optional>

// The run's table of steps: what a user may do in each state, and that no state is a dead end.
class TestMergeRunSteps : public QObject
{
    Q_OBJECT

private slots:
    void stepLeadsTo_data();
    void stepLeadsTo();
    void everyStateIsReachedAndLeadsToAnEnd();
};

namespace {

using State = MergeRun::State;
using Step = MergeRun::Step;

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
        const State state = toVisit.takeLast();
        for (const Step step : allOf<Step>()) {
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

    const auto row = [](const char *name, State from, Step step, std::optional<State> to) {
        QTest::newRow(name) << from << step << to.value_or(State::Idle) << to.has_value();
    };
    // A stop is offered from Start until the end of the check; before cp started it is over at once.
    row("stop while starting", State::Starting, Step::Stop, State::Ended);
    row("stop while copying", State::Copying, Step::Stop, State::Stopping);
    row("stop while paused", State::Paused, Step::Stop, State::Stopping);
    row("stop the wait for the device", State::WritingOut, Step::Stop, State::Stopping);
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
    if (taken)
        QCOMPARE(*next, to);
}

void TestMergeRunSteps::everyStateIsReachedAndLeadsToAnEnd()
{
    const QList<State> states = allOf<State>();
    QCOMPARE(reachedFrom(State::Idle), QSet<State>(states.cbegin(), states.cend()));
    // A run is never stuck: every state can end, and after an end a new merge can start.
    for (const State state : states)
        QVERIFY2(MergeRun::next(state, Step::End) == State::Ended, QMetaEnum::fromType<State>().valueToKey(int(state)));
    QVERIFY(MergeRun::next(State::Ended, Step::Prepare) == State::Confirming);
}

QTEST_GUILESS_MAIN(TestMergeRunSteps)
#include "tst_merge_run_steps.moc"
