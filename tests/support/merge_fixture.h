#pragma once

#include "core/menu.h"
#include "merge/main_window.h"
#include "merge/merge_menu.h"
#include "merge/merge_run.h"
#include "support/gui_fixture.h"
#include "support/modal_answer.h"
#include "support/raw_files.h"
#include "support/scoped_environment.h"

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>

// What every merge test with a window starts with: the File menu and its merge items, a main window, and a
// temporary folder for the test's folders. The stand-in cp runs come through here with every environment change
// scoped. The clean-up opens the gate, waits for a copy still running, and then checks that no window is left.
class MergeFixture
{
public:
    MergeFixture() : m_window(new Window1)
    {
        MergeMenu::of(m_gui.menu());
        QObject::connect(m_window->run(), &MergeRun::stateChanged, m_window,
                         [this](MergeRun::State state) { m_ends += state == MergeRun::State::Ended; });
    }
    ~MergeFixture()
    {
        // A test that failed half-way may leave a copy running.
        if (m_window && m_window->run()->isCopying()) {
            openGate();
            m_window->run()->stop();
            if (!QTest::qWaitFor([this] { return !m_window->run()->isCopying(); }, 30000))
                qWarning("MergeFixture: the copy did not end within 30 s of a stop");
        }
        delete m_window;
        m_stand_in.reset();
        removeTree(QFile::encodeName(m_root.path()));
    }
    MergeFixture(const MergeFixture &) = delete;
    MergeFixture &operator=(const MergeFixture &) = delete;

    Window1 *window() const { return m_window; }
    MergeRun *run() const { return m_window->run(); }
    Menu *menu() const { return m_gui.menu(); }
    MergeMenu *items() const { return MergeMenu::of(m_gui.menu()); }
    const QTemporaryDir &root() const { return m_root; }

    // A folder under the root holding the files named, each with its own name as content; a folder already there is
    // kept.
    QByteArray folder(const char *name, const QList<QByteArray> &files = {}) const
    {
        const QByteArray path = folderIn(m_root, name);
        for (const QByteArray &file : files)
            writeFile(path + '/' + file, file);
        return path;
    }
    QByteArray path(const char *name) const { return QFile::encodeName(m_root.filePath(QLatin1String(name))); }

    // Triggers a menu item only when it is enabled: a disabled one does nothing, which a test must not mistake for
    // the item's work.
    [[nodiscard]] static bool triggerEnabled(QAction *item)
    {
        if (!item || !item->isEnabled())
            return false;
        item->trigger();
        return true;
    }

    // cp waits until openGate(): before the real cp, or with afterCopy after it.
    void useGatedCp(bool afterCopy = false)
    {
        m_gate = path("gate");
        useStandIn("gated", "VARREL_TEST_GATE", m_gate);
        if (afterCopy)
            m_after.emplace("VARREL_TEST_GATE_AFTER", "1");
    }
    void openGate() const
    {
        if (!m_gate.isEmpty())
            writeFile(m_gate, "open");
    }
    // cp grows each large file a piece at a time, every step seconds, before the real copy.
    void useSlowCp(const QByteArray &step = "0.1") { useStandIn("slow", "VARREL_TEST_SLOW_STEP", step); }
    // cp runs the test's script instead of copying.
    void useScriptedCp(const QByteArray &script) { useStandIn("scripted", "VARREL_TEST_SCRIPT", script); }

    QPushButton *mergeButton() const { return m_window->findChild<QPushButton *>(QStringLiteral("PushButton1")); }
    QLabel *label(const char *name) const { return m_window->findChild<QLabel *>(QLatin1String(name)); }
    QString status() const { return label("Label3")->text(); }
    // The window shown and active, as keys and modal questions need it.
    bool showActive() const
    {
        m_window->show();
        m_window->activateWindow();
        return QTest::qWaitForWindowActive(m_window);
    }

    // Both folders dropped on the wells; true when Merge is then enabled.
    bool takeFolders(const QByteArray &source, const QByteArray &destination) const
    {
        return dropUrls(m_window->findChild<QWidget *>(QStringLiteral("folder_0")),
                        {QUrl::fromLocalFile(QFile::decodeName(source))}) &&
               dropUrls(m_window->findChild<QWidget *>(QStringLiteral("folder_1")),
                        {QUrl::fromLocalFile(QFile::decodeName(destination))}) &&
               mergeButton()->isEnabled();
    }
    // Merge pressed and the question answered with the named button ("PushButton3_1" is Start); true when a copy
    // started.
    bool merge(const char *answer = "PushButton3_1") const
    {
        const ModalAnswer modalAnswer{QLatin1String(answer)};
        m_endsBefore = m_ends;
        mergeButton()->click();
        return run()->isCopying();
    }
    // Waits for the end of the merge that merge() started, or of any merge after the one before.
    bool waitForEnd(int timeoutMs = 30000) const
    {
        return QTest::qWaitFor([this] { return ended(); }, timeoutMs);
    }
    bool ended() const { return m_ends > m_endsBefore; }
    // Counts this merge as waited for, so that the next waitForEnd() waits for a later one.
    void expectAnotherEnd() const { m_endsBefore = m_ends; }
    bool succeeded() const { return run()->outcome().succeeded(); }
    // Delivers every event posted so far, deferred deletes too: whatever an end has set off, such as a window closing
    // itself, has then happened, without sleeping to see that it did not.
    static void deliverPosted()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private:
    struct StandIn
    {
        ScopedEnvironment path;
        ScopedEnvironment variable;
    };

    void useStandIn(const char *folder, const char *variable, const QByteArray &value)
    {
        m_stand_in.reset();
        const QString standIn = QFINDTESTDATA(QStringLiteral("../support/") + QLatin1String(folder));
        m_stand_in.reset(new StandIn{{"PATH", pathWithFirst(standIn)}, {variable, value}});
    }

    GuiFixture m_gui;
    QTemporaryDir m_root;
    // Tests may let the window close itself.
    QPointer<Window1> m_window;
    QByteArray m_gate;
    int m_ends = 0;
    mutable int m_endsBefore = 0;
    std::unique_ptr<StandIn> m_stand_in;
    std::optional<ScopedEnvironment> m_after;
};
