// One measured copy, printed as one line of key=value pairs for bench/run.sh:
//   varrel_bench_merge SOURCE DESTINATION          the merge through the real main window, offscreen, with the
//                                                  confirmation's scan and the progress; Start answered once the
//                                                  summary is in, timed from that answer
//   varrel_bench_merge --at-once SOURCE DESTINATION   the same with Start answered as soon as it is asked, timed
//                                                     from the click on Merge as well
//   varrel_bench_merge --lateness SOURCE DESTINATION  the first form with a 1 ms timer measuring how late the event
//                                                     loop runs: its own work is not in the other forms' times
//   varrel_bench_merge --bare SOURCE DESTINATION   the plain shell copy it is compared with
//   varrel_bench_merge --tuned --bare... SOURCE DESTINATION   a bare copy with the allocator's settings that the merge
//                                                             gives cp: how much of the merge's lead is cp's own
//   varrel_bench_merge --bare-find SOURCE DESTINATION   the same with find, for sources too large for one cp
//   varrel_bench_merge --bare-rsync SOURCE DESTINATION  rsync -a, which many would use instead
//   varrel_bench_merge --times SOURCE DESTINATION   the first form with Keep File Times
//   varrel_bench_merge --bare-times SOURCE DESTINATION   the plain shell copy keeping times
//   varrel_bench_merge --times-again SOURCE DESTINATION   Keep File Times and Replace Only Older Files, Start
//                                                         answered at once and timed from the click on Merge, the
//                                                         scan included: a second merge of a source merged before
//   varrel_bench_merge --stop MS SOURCE DESTINATION   a merge stopped MS milliseconds after it started: the time
//                                                     from the Stop answer until the last cp has ended
//   varrel_bench_merge --keep SOURCE DESTINATION   a merge with Keep Replaced Files, then its Undo, timed apart
//   varrel_bench_merge --bare-backup SOURCE DESTINATION   the plain shell copy keeping what it replaces
//   varrel_bench_merge --check SOURCE DESTINATION   a merge with Check Copies After Merge: the time of the check alone,
//                                                   from the end of the copy, once written out, to the merge's end
//   varrel_bench_merge --drop-cache FOLDER   drops every file under FOLDER from the page cache, as the check does
//                                            with the copies it reads
//   varrel_bench_merge --generate LAYOUT FILES BYTES ROOT   a tree to copy (layouts: see tree_maker.h)

#include "bench/tree_maker.h"
#include "core/menu.h"
#include "merge/logic/copy/copy_command.h"
#include "merge/logic/outcome/device_writes.h"
#include "merge/main_window.h"
#include "merge/merge_menu.h"
#include "merge/merge_run.h"
#include "support/gui_fixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr qint64 tickNs = 1000000;
constexpr qint64 binNs = 10000;
constexpr int binCount = 100000; // 10 µs bins up to one second; later ticks land in the last bin

// How late a 1 ms timer fires while the merge runs. Kept as a histogram so that memory stays the same however long
// the merge takes, and allocated before the idle memory is read.
class LatenessProbe : public QObject
{
public:
    explicit LatenessProbe(QObject *parent) : QObject(parent), m_bins(binCount, 0)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, &LatenessProbe::tick);
    }

    void start()
    {
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    // The time since the last tick counts as well: work done just before the end would otherwise go unseen.
    void stop()
    {
        if (m_timer.isActive())
            tick();
        m_timer.stop();
    }

    qint64 ticks() const { return m_ticks; }
    double maxMs() const { return double(m_maxNs) / 1e6; }

    // The upper edge of the bin that holds this fraction of the ticks, or the exact maximum if that is lower.
    double percentileMs(double fraction) const
    {
        qint64 seen = 0;
        for (int bin = 0; bin < binCount; ++bin) {
            seen += m_bins[bin];
            if (seen > 0 && double(seen) >= fraction * double(m_ticks))
                return qMin(double(bin + 1) * double(binNs), double(m_maxNs)) / 1e6;
        }
        return 0;
    }

private:
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        const qint64 late = qMax<qint64>(0, now - m_last - tickNs);
        m_last = now;
        ++m_bins[qMin<qint64>(late / binNs, binCount - 1)];
        m_maxNs = qMax(m_maxNs, late);
        ++m_ticks;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    std::vector<quint32> m_bins;
    qint64 m_last = 0;
    qint64 m_maxNs = 0;
    qint64 m_ticks = 0;
};

// The process's peak resident memory so far, in KiB.
qint64 peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').constFirst().toLongLong();
    }
    return -1;
}

// CPU time this process has used so far, user and system: what the window itself costs, apart from cp.
double ownCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

bool dropFolder(QWidget *target, const QByteArray &folder)
{
    return dropUrls(target, {QUrl::fromLocalFile(QFile::decodeName(folder))});
}

void runEventsFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Confirms the next question (Start, or Stop) once it is up and ready says so; the measured time begins with that
// answer.
void confirmWhenAsked(
    QObject *context, const std::function<void()> &answering, const std::function<bool()> &ready = [] { return true; })
{
    auto *poll = new QTimer(context);
    QObject::connect(poll, &QTimer::timeout, context, [poll, answering, ready] {
        QWidget *modal = QApplication::activeModalWidget();
        auto *start = modal ? modal->findChild<QAbstractButton *>(QStringLiteral("PushButton3_1")) : nullptr;
        if (!start || !ready())
            return;
        poll->stop();
        answering();
        start->click();
    });
    poll->start(5);
}

// Drops both folders on the window's wells; the Merge button once it is enabled, or null.
QAbstractButton *takeBothFolders(Window1 &window, const QByteArray &source, const QByteArray &destination)
{
    auto *merge = window.findChild<QAbstractButton *>(QStringLiteral("PushButton1"));
    if (!dropFolder(window.findChild<QWidget *>(QStringLiteral("folder_0")), source) ||
        !dropFolder(window.findChild<QWidget *>(QStringLiteral("folder_1")), destination) || !merge ||
        !merge->isEnabled()) {
        std::fprintf(stderr, "varrel_bench_merge: the window did not take both folders\n");
        return nullptr;
    }
    return merge;
}

// How a merge is run and measured.
struct MergeMode
{
    bool keep = false;     // Keep Replaced Files, then Undo
    bool atOnce = false;   // Start answered as soon as it is asked, not once the summary is in
    bool lateness = false; // the 1 ms timer runs from the click on Merge to the end
    bool keepTimes = false;
    bool replaceOlder = false;
};

int runMerge(int argc, char **argv, const QByteArray &source, const QByteArray &destination, MergeMode mode = {})
{
    const bool keep = mode.keep;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Menu menu;
    Window1 window;
    LatenessProbe probe(&window);
    window.show();
    runEventsFor(200);
    const qint64 idleKb = peakResidentKb();

    QAbstractButton *merge = takeBothFolders(window, source, destination);
    if (!merge)
        return 2;
    MergeMenu::of(&menu)->keepItem()->setChecked(keep);
    MergeMenu::of(&menu)->keepTimesItem()->setChecked(mode.keepTimes);
    if (mode.replaceOlder)
        MergeMenu::of(&menu)->ruleItem(ExistingFiles::ReplaceOlder)->setChecked(true);

    QElapsedTimer clock;
    QElapsedTimer fromClick;
    qint64 clickNs = 0;
    qint64 scanNs = 0;
    QObject::connect(window.run(), &MergeRun::scanFinished, &window, [&] { scanNs = fromClick.nsecsElapsed(); });
    qint64 elapsedNs = 0;
    double cpuAtStart = 0;
    double cpuSeconds = 0;
    bool succeeded = false;
    QEventLoop loop;
    qint64 undoNs = -1;
    bool undone = false;
    QObject::connect(window.run(), &MergeRun::stateChanged, &loop, [&](MergeRun::State state) {
        if (state != MergeRun::State::Ended)
            return;
        if (elapsedNs > 0) {
            undoNs = clock.nsecsElapsed();
            undone = window.run()->outcome().succeeded();
            loop.quit();
            return;
        }
        elapsedNs = clock.nsecsElapsed();
        clickNs = fromClick.nsecsElapsed();
        cpuSeconds = ownCpuSeconds() - cpuAtStart;
        probe.stop();
        succeeded = window.run()->outcome().succeeded();
        if (!keep) {
            loop.quit();
            return;
        }
        // From the answer to Undo's question to the undo's end.
        QTimer::singleShot(0, &window, [&] {
            confirmWhenAsked(&window, [&] { clock.start(); });
            MergeMenu::of(&menu)->undoItem()->trigger();
        });
    });
    // Start is answered once the summary is complete, as a person who reads it would, or at once.
    confirmWhenAsked(
        &window,
        [&] {
            cpuAtStart = ownCpuSeconds();
            clock.start();
        },
        [&window, &mode] { return mode.atOnce || window.run()->counts().has_value(); });
    // The scan runs while the confirmation is open: lateness is measured from the press on Merge.
    QTimer::singleShot(0, merge, [&] {
        if (mode.lateness)
            probe.start();
        fromClick.start();
        merge->click();
    });
    loop.exec();

    const qint64 peakKb = peakResidentKb();
    std::printf("mode=merge ok=%d seconds=%.6f cpu_seconds=%.3f late_median_ms=%.3f late_p99_ms=%.3f "
                "late_max_ms=%.3f ticks=%lld idle_kb=%lld peak_kb=%lld growth_kb=%lld scan_seconds=%.6f "
                "processes=%d click_seconds=%.6f at_once=%d",
                int(succeeded), double(elapsedNs) / 1e9, cpuSeconds, probe.percentileMs(0.5), probe.percentileMs(0.99),
                probe.maxMs(), probe.ticks(), idleKb, peakKb, peakKb - idleKb, double(scanNs) / 1e9,
                window.run()->copyProcessCount(), double(clickNs) / 1e9, int(mode.atOnce));
    if (keep)
        std::printf(" undo_ok=%d undo_seconds=%.6f", int(undone), double(undoNs) / 1e9);
    std::printf("\n");
    return succeeded && (!keep || undone) ? 0 : 1;
}

// A merge stopped after a while through File > Stop Merge, answered Stop: the time from that answer until the merge
// reports its end, which it does once the last of its processes has ended, and how late the event loop ran meanwhile.
int runStop(int argc, char **argv, int afterMs, const QByteArray &source, const QByteArray &destination)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Menu menu;
    Window1 window;
    QAbstractButton *merge = takeBothFolders(window, source, destination);
    if (!merge)
        return 2;
    QElapsedTimer clock;
    qint64 elapsedNs = 0;
    LatenessProbe probe(&window);
    QEventLoop loop;
    QObject::connect(window.run(), &MergeRun::stateChanged, &loop, [&](MergeRun::State state) {
        if (state != MergeRun::State::Ended)
            return;
        probe.stop();
        elapsedNs = clock.isValid() ? clock.nsecsElapsed() : -1;
        loop.quit();
    });
    // Counted from the Start answer, so that a slow start cannot leave the Stop question to meet the Start one.
    confirmWhenAsked(&window, [&] {
        QTimer::singleShot(afterMs, &window, [&] {
            confirmWhenAsked(&window, [&] {
                clock.start();
                probe.start();
            });
            MergeMenu::of(&menu)->stopItem()->trigger();
        });
    });
    QTimer::singleShot(0, merge, &QAbstractButton::click);
    loop.exec();

    const QString status = window.findChild<QLabel *>(QStringLiteral("Label3"))->text();
    // Not stopped when the copy had already ended on its own.
    const bool stopped = elapsedNs >= 0 && status.startsWith(QLatin1String("Merge stopped"));
    std::printf("mode=stop ok=%d stop_ms=%.3f late_p99_ms=%.3f late_max_ms=%.3f\n", int(stopped),
                stopped ? double(elapsedNs) / 1e6 : 0.0, probe.percentileMs(0.99), probe.maxMs());
    return 0;
}

// A merge whose copies are checked. The check is timed from the copy's end, after the merge's data has been written
// out, which is the copy's cost, not the check's; the lateness too is the check's.
int runCheck(int argc, char **argv, const QByteArray &source, const QByteArray &destination)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Menu menu;
    Window1 window;
    MergeMenu::of(&menu)->checkCopiesItem()->setChecked(true);
    QAbstractButton *merge = takeBothFolders(window, source, destination);
    if (!merge)
        return 2;
    window.run()->setBeforeCheck([] { ::sync(); });
    QElapsedTimer clock;
    LatenessProbe probe(&window);
    qint64 elapsedNs = 0;
    QEventLoop loop;
    QObject::connect(window.run(), &MergeRun::stateChanged, &loop, [&](MergeRun::State state) {
        if (state == MergeRun::State::Checking) {
            clock.start();
            probe.start();
        } else if (state == MergeRun::State::Ended) {
            probe.stop();
            elapsedNs = clock.isValid() ? clock.nsecsElapsed() : -1;
            loop.quit();
        }
    });
    confirmWhenAsked(
        &window, [] {}, [&window] { return window.run()->counts().has_value(); });
    QTimer::singleShot(0, merge, &QAbstractButton::click);
    loop.exec();

    const MergeOutcome &outcome = window.run()->outcome();
    const qint64 files = outcome.check ? outcome.check->files : -1;
    const bool allMatch = outcome.succeeded() && outcome.check && !outcome.check->hasProblems() &&
                          !outcome.check->stopped && outcome.check->matching == files && elapsedNs >= 0;
    std::printf("mode=check ok=%d check_seconds=%.6f files=%lld late_median_ms=%.3f late_p99_ms=%.3f "
                "late_max_ms=%.3f\n",
                int(allMatch), double(elapsedNs) / 1e9, files, probe.percentileMs(0.5), probe.percentileMs(0.99),
                probe.maxMs());
    return allMatch ? 0 : 1;
}

// Written out first by the caller's sync; a page still dirty would stay.
int dropCache(const char *folder)
{
    const int walked = ::nftw(
        folder,
        [](const char *path, const struct stat *status, int, FTW *) {
            if (S_ISREG(status->st_mode)) {
                const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
                if (fd >= 0) {
                    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
                    ::close(fd);
                }
            }
            return 0;
        },
        64, FTW_PHYS);
    return walked == 0 ? 0 : 1;
}

// The copy as a person would type it, both output streams read through one pipe and thrown away. A merge ends once
// the destination's device has its data: where there is one, the copy is followed by `sync -f` on the destination.
int runBare(QByteArray script, const QByteArray &source, const QByteArray &destination)
{
    if (deviceUnder(destination) != 0)
        script += R"( && sync -f -- "$2")";
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return 2;
    QElapsedTimer clock;
    clock.start();
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::dup2(pipeEnds[1], STDERR_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        ::execl("/bin/sh", "sh", "-c", script.constData(), "sh", source.constData(), destination.constData(),
                static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    if (child < 0)
        return 2;
    char buffer[65536];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno != EINTR)
            break;
    }
    ::close(pipeEnds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    const bool succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::printf("mode=bare ok=%d seconds=%.6f\n", int(succeeded), seconds);
    return succeeded ? 0 : 1;
}

int generate(char **argv)
{
    TreeLayout layout;
    if (!parseTreeLayout(argv[2], &layout)) {
        std::fprintf(stderr, "varrel_bench_merge: unknown layout %s\n", argv[2]);
        return 2;
    }
    if (!makeTree(argv[5], layout, QByteArray(argv[3]).toInt(), QByteArray(argv[4]).toLongLong())) {
        std::fprintf(stderr, "varrel_bench_merge: cannot make %s: %s\n", argv[5], std::strerror(errno));
        return 1;
    }
    return 0;
}

int usage()
{
    std::fprintf(stderr,
                 "usage: varrel_bench_merge "
                 "[--tuned] [--bare|--bare-find|--bare-rsync|--bare-backup|--bare-times|--keep|--at-once|"
                 "--lateness|--times|--times-again] "
                 "SOURCE DESTINATION\n"
                 "       varrel_bench_merge --stop MILLISECONDS SOURCE DESTINATION\n"
                 "       varrel_bench_merge --check SOURCE DESTINATION\n"
                 "       varrel_bench_merge --drop-cache FOLDER\n"
                 "       varrel_bench_merge --generate flat|folders|nested|wide|names|camera FILES BYTES ROOT\n");
    return 2;
}

int run(int argc, char **argv)
{
    if (argc == 6 && std::strcmp(argv[1], "--generate") == 0)
        return generate(argv);
    if (argc == 4 && std::strcmp(argv[1], "--bare") == 0)
        return runBare(R"(cp -R -v -- "$1"/* "$2")", argv[2], argv[3]);
    if (argc == 5 && std::strcmp(argv[1], "--tuned") == 0 && std::strncmp(argv[2], "--bare", 6) == 0) {
        const QString tunables = copyEnvironment(QProcessEnvironment()).value(QStringLiteral("GLIBC_TUNABLES"));
        ::setenv("GLIBC_TUNABLES", tunables.toUtf8().constData(), 1);
        return run(argc - 1, argv + 1);
    }
    if (argc == 4 && std::strcmp(argv[1], "--bare-find") == 0)
        return runBare(R"(find "$1" -mindepth 1 -maxdepth 1 ! -name '.*' -exec cp -R -v -t "$2" -- {} +)", argv[2],
                       argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "--bare-backup") == 0)
        return runBare(R"(cp -R -v --backup=numbered -- "$1"/* "$2")", argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "--keep") == 0)
        return runMerge(argc, argv, argv[2], argv[3], {true, false, true});
    if (argc == 4 && std::strcmp(argv[1], "--at-once") == 0)
        return runMerge(argc, argv, argv[2], argv[3], {false, true, false});
    if (argc == 4 && std::strcmp(argv[1], "--lateness") == 0)
        return runMerge(argc, argv, argv[2], argv[3], {false, false, true});
    if (argc == 4 && std::strcmp(argv[1], "--times") == 0)
        return runMerge(argc, argv, argv[2], argv[3], {false, false, false, true, false});
    if (argc == 4 && std::strcmp(argv[1], "--times-again") == 0)
        return runMerge(argc, argv, argv[2], argv[3], {false, true, false, true, true});
    if (argc == 4 && std::strcmp(argv[1], "--bare-times") == 0)
        return runBare(R"(cp -R -v --preserve=timestamps -- "$1"/* "$2")", argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "--bare-rsync") == 0)
        return runBare(R"(rsync -a -- "$1"/ "$2"/)", argv[2], argv[3]);
    if (argc == 5 && std::strcmp(argv[1], "--stop") == 0)
        return runStop(argc, argv, QByteArray(argv[2]).toInt(), argv[3], argv[4]);
    if (argc == 4 && std::strcmp(argv[1], "--check") == 0)
        return runCheck(argc, argv, argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "--drop-cache") == 0)
        return dropCache(argv[2]);
    if (argc == 3 && argv[1][0] != '-')
        return runMerge(argc, argv, argv[1], argv[2]);
    return usage();
}

} // namespace

int main(int argc, char **argv)
{
    return run(argc, argv);
}
