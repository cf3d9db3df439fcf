#include "merge/merge_run.h"

#include "merge/logic/outcome/device_writes.h"
#include "merge/logic/text/check_report.h"

// The progress of whichever job is under way, read a few times a second, and its words; and the pause, which
// holds the figures where the copy stopped.

void MergeRun::pause()
{
    // Before cp has started there is nothing to freeze: the pause holds back its start.
    if (!mayPause() || (!cpWaits() && !m_shell->pause()))
        return;
    // A plan made for now may be stale when the pause ends: the resume makes it again.
    dropPlan();
    // The paused figures say how far the copy got, also when it was quicker than a poll.
    pollProgress();
    m_progressPoll.stop();
    m_ranMs = copyMilliseconds();
    m_copyClock.invalidate();
    m_estimate.pause(double(m_ranMs) / 1000);
    advance(Step::Pause);
}

void MergeRun::resume()
{
    if (!mayResume())
        return;
    m_copyClock.start();
    if (!cpWaits()) {
        advance(Step::Resume);
        m_shell->resume();
        m_progressPoll.start();
        return;
    }
    advance(Step::ResumeWaiting);
    if (mayLaunch())
        launchCopy();
}

void MergeRun::pollProgress()
{
    if (m_state == State::Checking) {
        const CheckProgress &checked = m_checker->progress();
        if (const qint64 files = checked.filesTotal; files >= 0)
            m_estimate.setTotals(files, checked.bytesTotal);
        m_estimate.update(m_checker->seconds(), checked.filesDone, checked.bytesDone);
        emit progressChanged();
        return;
    }
    if (m_state == State::WritingOut) {
        m_writeOut->poll();
        m_estimate.setOnDevice(figures().bytesDone - qMax<qint64>(0, m_writeOut->bytesLeft()));
        m_estimate.update(double(copyMilliseconds()) / 1000, m_shell->outputLines(), figures().bytesDone);
        emit progressChanged();
        return;
    }
    if (m_state != State::Copying)
        return;
    m_keeping.renew();
    // cp's own lines pass through its write count as well; what is written into files is the rest.
    m_estimate.setOnDevice(m_writeOut->onDevice(figures().bytesDone));
    m_estimate.update(double(copyMilliseconds()) / 1000, m_shell->outputLines(), m_shell->bytesWritten());
    emit progressChanged();
}

QString MergeRun::progressText() const
{
    if (m_state == State::Checking)
        return checkProgressText(figures());
    if (m_state == State::WritingOut)
        return writeOutProgressText(m_writeOut->bytesLeft(), m_writeOut->secondsLeft());
    return m_state == State::Paused ? pausedProgressText(figures()) : ::progressText(figures());
}
