#include "merge/close_during_merge.h"

#include "core/text_constants.h"
#include "dialogs/message_dialog.h"
#include "merge/merge_run.h"

#include <QApplication>
#include <QThread>
#include <QWidget>

using namespace gTavolenLanguageStrings;

CloseDuringMerge::CloseDuringMerge(QWidget *window, MergeRun *run)
    : QObject(window), m_window(window), m_run(run), m_baseLoopLevel(QThread::currentThread()->loopLevel())
{
    connect(run, &MergeRun::stateChanged, this, [this](MergeRun::State state) {
        if (state == MergeRun::State::Ended)
            copyEnded();
    });
    m_retry.setInterval(50);
    connect(&m_retry, &QTimer::timeout, this, &CloseDuringMerge::closeWhenUnwound);
}

bool CloseDuringMerge::mayClose()
{
    if (!m_run->isCopying())
        return true;
    if (m_pending)
        return false;
    const DialogAnswer answer =
        Global_Question(tr("A merge is still running. Stop it and quit now, or quit once the copy has finished?"),
                        tr("Stop and Quit"), tr("Quit When Done"), kCaption_Cancel());
    // Cancel, the default, takes the close back: the merge goes on and the program stays.
    if (answer == DialogAnswer::Cancel)
        return false;
    // The copy may have ended while the question was open.
    if (!m_run->isCopying())
        return m_run->outcome().endedCleanly();
    setPending(true);
    if (answer == DialogAnswer::Accept)
        m_run->stop();
    return false;
}

void CloseDuringMerge::copyEnded()
{
    if (!m_pending)
        return;
    setPending(false);
    if (!m_run->outcome().endedCleanly()) {
        m_window->raise();
        m_window->activateWindow();
        QApplication::alert(m_window);
        return;
    }
    closeWhenUnwound();
}

void CloseDuringMerge::closeWhenUnwound()
{
    // Deleting the window from a nested loop would pull it from under the code that opened that loop.
    if (QThread::currentThread()->loopLevel() > m_baseLoopLevel) {
        m_retry.start();
        return;
    }
    m_retry.stop();
    m_window->close();
}

void CloseDuringMerge::setPending(bool pending)
{
    m_pending = pending;
    emit pendingChanged();
}

QString CloseDuringMerge::titled(const QString &title) const
{
    return m_pending ? tr("%1 - closes when the copy ends").arg(title) : title;
}
