#include "merge/merge_run.h"

#include <algorithm>
#include <iterator>

// Every change of state a run makes, in one table: a step not listed for a state is not taken there.

namespace {

using State = MergeRun::State;
using Step = MergeRun::Step;

struct Transition
{
    State from;
    Step step;
    State to;
};

constexpr Transition kTransitions[] = {
    // The question.
    {State::Idle, Step::Prepare, State::Confirming},
    {State::Ended, Step::Prepare, State::Confirming},
    {State::Confirming, Step::Cancel, State::Idle},
    {State::Confirming, Step::Start, State::Starting},
    // The copy: cp waits for the count, or for the discard of the files the merge before kept.
    {State::Starting, Step::Launch, State::Copying},
    {State::Starting, Step::Pause, State::Paused},
    {State::Copying, Step::Pause, State::Paused},
    {State::Paused, Step::Resume, State::Copying},
    {State::Paused, Step::ResumeWaiting, State::Starting},
    // Before cp has started, a stop is over at once.
    {State::Starting, Step::Stop, State::Ended},
    {State::Copying, Step::Stop, State::Stopping},
    {State::Paused, Step::Stop, State::Stopping},
    // What follows the copy.
    {State::Copying, Step::WaitForDevice, State::WritingOut},
    {State::WritingOut, Step::Stop, State::Stopping},
    {State::Copying, Step::Check, State::Checking},
    {State::WritingOut, Step::Check, State::Checking},
    // The last process may end just as a pause comes, with nothing left to freeze.
    {State::Paused, Step::WaitForDevice, State::WritingOut},
    {State::Paused, Step::Check, State::Checking},
    // The check ends when it is told to, and then says what it found so far.
    {State::Checking, Step::Stop, State::Checking},
    // Once a merge has ended.
    {State::Idle, Step::CopyAgain, State::Copying},
    {State::Ended, Step::CopyAgain, State::Copying},
    {State::Idle, Step::Undo, State::Undoing},
    {State::Ended, Step::Undo, State::Undoing},
    {State::Idle, Step::Discard, State::Discarding},
    {State::Ended, Step::Discard, State::Discarding},
    // Any step may end with an outcome, also a refusal before the question.
    {State::Idle, Step::End, State::Ended},
    {State::Confirming, Step::End, State::Ended},
    {State::Starting, Step::End, State::Ended},
    {State::Copying, Step::End, State::Ended},
    {State::Paused, Step::End, State::Ended},
    {State::Stopping, Step::End, State::Ended},
    {State::WritingOut, Step::End, State::Ended},
    {State::Checking, Step::End, State::Ended},
    {State::Undoing, Step::End, State::Ended},
    {State::Discarding, Step::End, State::Ended},
    {State::Ended, Step::End, State::Ended},
};

} // namespace

std::optional<MergeRun::State> MergeRun::next(State from, Step step)
{
    const auto found = std::find_if(std::begin(kTransitions), std::end(kTransitions),
                                    [&](const Transition &row) { return row.from == from && row.step == step; });
    if (found == std::end(kTransitions))
        return std::nullopt;
    return found->to;
}

void MergeRun::advance(Step step)
{
    const std::optional<State> to = next(m_state, step);
    Q_ASSERT_X(to, "MergeRun::advance", "a step the table does not list");
    if (!to)
        return;
    m_state = *to;
    emit stateChanged(m_state);
}
