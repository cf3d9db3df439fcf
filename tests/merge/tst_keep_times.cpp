#include "merge/logic/copy/copy_command.h"
#include "merge/logic/files/file_times.h"
#include "merge/logic/scan/merge_scan.h"
#include "merge/logic/text/merge_summary.h"
#include "merge/merge_run.h"
#include "support/private_mount.h"
#include "support/raw_files.h"
#include "support/scoped_environment.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/stat.h>

// File > Keep File Times on real trees: every path of the copy leaves the times that cp -R --preserve=timestamps
// leaves, and a second merge with "replace only older" copies what changed and nothing else, as the count said.
namespace {

using Times = QMap<QByteArray, QByteArray>;

// Every entry below root (root itself aside, whose time the new entries move) with its type, content or target, and
// both times to the nanosecond; with changes, its type and the time of its latest change instead, which every write
// moves and a read, unlike the access time, does not.
void addTimes(Times &times, const QByteArray &root, const QByteArray &relative, bool changes)
{
    const QByteArray path = relative.isEmpty() ? root : root + '/' + relative;
    struct stat entry;
    if (::lstat(path.constData(), &entry) != 0)
        return;
    const auto time = [](const timespec &at) {
        return QByteArray::number(qint64(at.tv_sec)) + '.' + QByteArray::number(qint64(at.tv_nsec));
    };
    if (changes && !relative.isEmpty()) {
        times.insert(relative, QByteArray::number(entry.st_mode, 8) + " c" + time(entry.st_ctim));
    } else if (!relative.isEmpty()) {
        QByteArray said =
            QByteArray::number(entry.st_mode, 8) + " m" + time(entry.st_mtim) + " a" + time(entry.st_atim) + ' ';
        if (S_ISREG(entry.st_mode))
            said += readFile(path);
        times.insert(relative, said);
    }
    if (!S_ISDIR(entry.st_mode))
        return;
    DIR *folder = ::opendir(path.constData());
    while (const dirent *child = folder ? ::readdir(folder) : nullptr) {
        const QByteArray name(child->d_name);
        if (name != "." && name != "..")
            addTimes(times, root, relative.isEmpty() ? name : relative + '/' + name, changes);
    }
    if (folder)
        ::closedir(folder);
}

Times timesBelow(const QByteArray &root, bool changes = false)
{
    Times times;
    addTimes(times, root, {}, changes);
    return times;
}

QByteArray differences(const Times &expected, const Times &found)
{
    QByteArray said;
    QList<QByteArray> names = expected.keys() + found.keys();
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    for (const QByteArray &name : std::as_const(names)) {
        if (expected.value(name) != found.value(name))
            said += name + ": " + expected.value(name, "<none>").left(60) + " / " +
                    found.value(name, "<none>").left(60) + '\n';
    }
    return said;
}

// A modification time long ago, with nanoseconds that no coarse clock keeps, and an access time an hour ahead:
// reading an entry then leaves its access time as it is (relatime moves only one older than the last change), so
// that cp and the merge both find the times the test set.
void setTimes(const QByteArray &path, qint64 seconds, long nanoseconds)
{
    const timespec times[2] = {{std::time(nullptr) + 3600, nanoseconds / 3}, {time_t(seconds), nanoseconds}};
    ::utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW);
}

// "name=content" a file, "name/" a folder, "name->target" a link; each entry gets a time of its own, folders last.
void build(const QByteArray &root, const QList<QByteArray> &entries, qint64 seconds)
{
    makeFolder(root);
    QList<QByteArray> folders;
    for (const QByteArray &entry : entries) {
        if (entry.endsWith('/')) {
            makeFolder(root + '/' + entry.chopped(1));
            folders.prepend(root + '/' + entry.chopped(1));
        } else if (const qsizetype arrow = entry.indexOf("->"); arrow > 0) {
            ::symlink(entry.mid(arrow + 2).constData(), (root + '/' + entry.left(arrow)).constData());
            setTimes(root + '/' + entry.left(arrow), seconds += 7, 123456789);
        } else {
            const qsizetype equals = entry.indexOf('=');
            writeFile(root + '/' + entry.left(equals), entry.mid(equals + 1));
            setTimes(root + '/' + entry.left(equals), seconds += 7, 987654321);
        }
    }
    for (const QByteArray &folder : std::as_const(folders))
        setTimes(folder, seconds += 11, 555555555);
}

// A source of nested folders, a link, and a flat run of names long enough to need several command lines when the
// room is small, at the top or in "sub", which then outweighs the rest and is shared out.
QList<QByteArray> sourceEntries(const QByteArray &flatIn = "sub/")
{
    QList<QByteArray> entries{"a=alpha",     "link->a",        "sub/",     "sub/b=new bee", "sub/c=sea",
                              "sub/deep/",   "sub/deep/d=dee", "sub/e=e",  "sub/f=eff",     "sub/g=gee",
                              "sub/h=aitch", "new/",           "new/i=eye"};
    for (int i = 0; i < 120; ++i)
        entries << flatIn + QByteArray("flat-%1-with-a-name-long-enough-to-fill-a-command-line=x")
                                .replace("%1", QByteArray::number(i));
    return entries;
}

bool copyTree(const QByteArray &from, const QByteArray &to)
{
    return QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), QStringLiteral("--"), QFile::decodeName(from),
                                                    QFile::decodeName(to)}) == 0;
}

// What cp itself does when told to keep times: the reference every path of the merge must match.
bool referenceCopy(const QByteArray &source, const QByteArray &destination, const QStringList &options = {})
{
    QStringList arguments = QStringList{QStringLiteral("-R"), QStringLiteral("--preserve=timestamps")} + options;
    arguments << QStringLiteral("-t") << QFile::decodeName(destination) << QStringLiteral("--");
    for (const QString &name :
         QDir(QFile::decodeName(source)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System))
        arguments << QFile::decodeName(source) + QLatin1Char('/') + name;
    return QProcess::execute(QStringLiteral("cp"), arguments) == 0;
}

// A FAT or exFAT image of the test's own, mounted in the test's mount namespace: by the kernel's driver where it has
// one, else by the FUSE driver. error() says why not, for QSKIP.
class ImageMount
{
public:
    ImageMount(const QByteArray &image, const QByteArray &mountPoint, const QString &type) : m_mountPoint(mountPoint)
    {
        m_error = enterPrivateMounts();
        if (!m_error.isEmpty())
            return;
        QFile file(QFile::decodeName(image));
        const QString maker = QStringLiteral("mkfs.") + type;
        if (!file.open(QIODevice::WriteOnly) || !file.resize(64 << 20) || !run(maker, {QFile::decodeName(image)})) {
            m_error = maker + QStringLiteral(" is missing or failed (dosfstools, exfatprogs)");
            return;
        }
        file.close();
        makeFolder(mountPoint);
        const QString at = QFile::decodeName(mountPoint);
        if (run(QStringLiteral("mount"), {QStringLiteral("-t"), type, QStringLiteral("-o"), QStringLiteral("loop"),
                                          QFile::decodeName(image), at})) {
            m_driver = QStringLiteral("the kernel's driver");
            return;
        }
        // The kernel has no such driver here: FUSE's, on the image itself or on a loop device over it.
        if (type == QLatin1String("vfat")
                ? run(QStringLiteral("fusefat"),
                      {QStringLiteral("-o"), QStringLiteral("rw+"), QFile::decodeName(image), at})
                : attachLoop(image) && run(QStringLiteral("mount.exfat-fuse"), {m_loop, at})) {
            m_driver = QStringLiteral("FUSE");
            return;
        }
        m_error = QStringLiteral("%1 could be mounted neither by the kernel nor through FUSE (fusefat, exfat-fuse)")
                      .arg(type);
    }
    ~ImageMount()
    {
        if (m_error.isEmpty())
            run(QStringLiteral("umount"), {QFile::decodeName(m_mountPoint)});
        if (!m_loop.isEmpty())
            run(QStringLiteral("losetup"), {QStringLiteral("-d"), m_loop});
    }
    ImageMount(const ImageMount &) = delete;
    ImageMount &operator=(const ImageMount &) = delete;
    QString error() const { return m_error; }
    QString driver() const { return m_driver; }

private:
    static bool run(const QString &program, const QStringList &arguments, QByteArray *output = nullptr)
    {
        QProcess process;
        process.start(program, arguments);
        const bool ran =
            process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        if (output)
            *output = process.readAllStandardOutput().trimmed();
        return ran;
    }
    bool attachLoop(const QByteArray &image)
    {
        QByteArray device;
        if (!run(QStringLiteral("losetup"), {QStringLiteral("-f"), QStringLiteral("--show"), QFile::decodeName(image)},
                 &device))
            return false;
        m_loop = QString::fromLocal8Bit(device);
        return true;
    }

    QByteArray m_mountPoint;
    QString m_loop;
    QString m_error;
    QString m_driver;
};

// The merge's own copy command run as the merge runs it, without a window: cp's lines, its complaints and its exit.
struct CopyRun
{
    bool finished = false;
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};

CopyRun runCopy(const CopyCommand &command)
{
    QProcess copy;
    copy.setProcessEnvironment(copyEnvironment(QProcessEnvironment::systemEnvironment()));
    copy.start(command.program, command.arguments);
    CopyRun ran;
    ran.finished = copy.waitForFinished(60000);
    ran.exitCode = copy.exitCode();
    ran.output = copy.readAllStandardOutput();
    ran.errors = copy.readAllStandardError();
    return ran;
}

struct Ran
{
    MergeOutcome outcome;
    QStringList lines;
    std::optional<MergeScan> counted;
    qint64 itemsDone = -1;
    int processes = 0;
};

} // namespace

class TestKeepTimes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void everyPathKeepsWhatCpKeeps_data();
    void everyPathKeepsWhatCpKeeps();
    void secondMergeCopiesOnlyWhatChanged_data();
    void secondMergeCopiesOnlyWhatChanged();
    void countAgreesWithCp_data();
    void countAgreesWithCp();
    void unchangedSourceStartsNoCp_data();
    void unchangedSourceStartsNoCp();
    void confirmationSaysTimesAreKept();
    void coarseTimesCopyOnlyWhatChanged_data();
    void coarseTimesCopyOnlyWhatChanged();

private:
    QByteArray path(const char *name) const { return QFile::encodeName(m_root->filePath(QLatin1String(name))); }
    Ran merge(const QByteArray &source, const QByteArray &destination, const CopyOptions &options,
              const QByteArray &processes = "1", bool startWhileCounting = true,
              const std::function<void()> &beforeStart = {});

    std::optional<QTemporaryDir> m_root;
    QString m_mountRefusal;
};

void TestKeepTimes::initTestCase()
{
    // Before any thread exists, so that the copy's worker threads see the mounts too.
    m_mountRefusal = enterPrivateMounts();
}

void TestKeepTimes::init()
{
    m_root.emplace();
    QVERIFY(m_root->isValid());
}

void TestKeepTimes::cleanup()
{
    removeTree(QFile::encodeName(m_root->path()));
    m_root.reset();
}

Ran TestKeepTimes::merge(const QByteArray &source, const QByteArray &destination, const CopyOptions &options,
                         const QByteArray &processes, bool startWhileCounting, const std::function<void()> &beforeStart)
{
    const ScopedEnvironment count("VARREL_COPY_PROCESSES", processes);
    Ran ran;
    MergeRun run;
    connect(&run, &MergeRun::outputArrived, &run, [&ran](const QStringList &lines) { ran.lines << lines; });
    if (!run.prepare(source, destination, options))
        return ran;
    if (!startWhileCounting && !QTest::qWaitFor([&run] { return run.counts().has_value(); }, 60000))
        return ran;
    if (beforeStart)
        beforeStart();
    run.start();
    if (!QTest::qWaitFor([&run] { return run.state() == MergeRun::State::Ended; }, 60000))
        return ran;
    ran.outcome = run.outcome();
    ran.counted = run.counts();
    ran.itemsDone = run.figures().itemsDone;
    ran.processes = run.copyProcessCount();
    ran.lines.removeAll(QString());
    return ran;
}

void TestKeepTimes::everyPathKeepsWhatCpKeeps_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("subExists");
    QTest::addColumn<ExistingFiles>("rule");
    QTest::newRow("one cp") << "one" << true << ExistingFiles::Replace;
    QTest::newRow("one cp, replace only older") << "one" << true << ExistingFiles::ReplaceOlder;
    QTest::newRow("one cp, keep existing") << "one" << true << ExistingFiles::Keep;
    // The heaviest folder's entries are shared out between the cp processes: no cp copies the folder itself.
    QTest::newRow("shared, into a folder there already") << "shared" << true << ExistingFiles::Replace;
    QTest::newRow("shared, into a folder made ahead") << "shared" << false << ExistingFiles::Replace;
    QTest::newRow("batches through xargs") << "batches" << true << ExistingFiles::Replace;
    QTest::newRow("Copy Again") << "again" << true << ExistingFiles::Replace;
}

void TestKeepTimes::everyPathKeepsWhatCpKeeps()
{
    QFETCH(QString, path);
    QFETCH(bool, subExists);
    QFETCH(ExistingFiles, rule);
    const QByteArray source = this->path("source");
    const QByteArray destination = this->path("destination");
    const QByteArray reference = this->path("reference");
    build(source, sourceEntries(path == QLatin1String("batches") ? "" : "sub/"), 1000000000);
    // Folders there already get the source's times too; a newer file there stays with cp -u.
    QList<QByteArray> there{"other=old", "sub/b=old bee"};
    if (subExists)
        there.prepend("sub/");
    build(destination, there, 900000000);
    setTimes(destination + "/sub/b", 1500000000, 1);
    QVERIFY(copyTree(destination, reference));
    const QStringList ruleOption = rule == ExistingFiles::ReplaceOlder ? QStringList{QStringLiteral("-u")}
                                   : rule == ExistingFiles::Keep       ? QStringList{QStringLiteral("-n")}
                                                                       : QStringList();
    QVERIFY(referenceCopy(source, reference, ruleOption));
    const CopyOptions options{rule, false, true};

    if (path == QLatin1String("batches")) {
        CopyCommand command = copyCommand(source, destination, options);
        qint64 total = 0;
        for (const QString &name : QDir(QFile::decodeName(source)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            total += source.size() + 1 + QFile::encodeName(name).size() + 1 + 8;
        command.arguments[6] = QString::number(total / 3 + 1000);
        const CopyRun copy = runCopy(command);
        QVERIFY(copy.finished);
        QCOMPARE(copy.errors, QByteArray());
        QCOMPARE(copy.exitCode, 0);
    } else if (path == QLatin1String("again")) {
        MergeRun run;
        run.setCheckCopies(true);
        // As a failing device would: the copy's bytes and time change after cp wrote them.
        run.setBeforeCheck([&] {
            QVERIFY(writeFile(destination + "/sub/c", "SEA"));
            setTimes(destination + "/sub/c", 1500000000, 0);
        });
        QVERIFY(run.prepare(source, destination, options));
        run.start();
        QVERIFY(QTest::qWaitFor([&run] { return run.state() == MergeRun::State::Ended; }, 60000));
        QVERIFY(run.mayCopyAgain());
        run.setBeforeCheck({});
        run.copyAgain();
        QVERIFY(QTest::qWaitFor([&run] { return run.state() == MergeRun::State::Ended; }, 60000));
        QVERIFY2(run.outcome().succeeded(), qPrintable(run.outcome().failure));
        QCOMPARE(run.outcome().check->files, 1);
    } else {
        const Ran ran = merge(source, destination, options, path == QLatin1String("shared") ? "2" : "1");
        QVERIFY2(ran.outcome.succeeded(), qPrintable(ran.outcome.failure));
        QCOMPARE(ran.processes, path == QLatin1String("shared") ? 2 : 1);
    }
    const Times expected = timesBelow(reference);
    const Times found = timesBelow(destination);
    QVERIFY2(found == expected, differences(expected, found).constData());
}

void TestKeepTimes::secondMergeCopiesOnlyWhatChanged_data()
{
    QTest::addColumn<QByteArray>("processes");
    QTest::newRow("one cp") << QByteArray("1");
    QTest::newRow("shared") << QByteArray("2");
}

// The first merge keeps times; two files change; the second merge copies those two, says so first, and counts only
// them.
void TestKeepTimes::secondMergeCopiesOnlyWhatChanged()
{
    QFETCH(QByteArray, processes);
    const QByteArray source = path("source");
    const QByteArray destination = path("destination");
    const QList<QByteArray> entries = sourceEntries();
    build(source, entries, 1000000000);
    QVERIFY(makeFolder(destination));
    const Ran first = merge(source, destination, {ExistingFiles::ReplaceOlder, false, true}, processes);
    QVERIFY2(first.outcome.succeeded(), qPrintable(first.outcome.failure));

    QVERIFY(writeFile(source + "/sub/deep/d", "changed"));
    QVERIFY(writeFile(source + "/sub/flat-7-with-a-name-long-enough-to-fill-a-command-line", "y"));
    const Ran second = merge(source, destination, {ExistingFiles::ReplaceOlder, false, true}, processes);
    QVERIFY2(second.outcome.succeeded(), qPrintable(second.outcome.failure));
    QStringList lines = second.lines;
    lines.sort();
    QCOMPARE(lines, QStringList({QStringLiteral("'%1/sub/deep/d' -> '%2/sub/deep/d'"),
                                 QStringLiteral("'%1/sub/flat-7-with-a-name-long-enough-to-fill-a-command-line' -> "
                                                "'%2/sub/flat-7-with-a-name-long-enough-to-fill-a-command-line'")})
                        .replaceInStrings(QStringLiteral("%1"), QFile::decodeName(source))
                        .replaceInStrings(QStringLiteral("%2"), QFile::decodeName(destination)));
    QVERIFY(second.counted);
    QCOMPARE(second.counted->files, 2);
    QCOMPARE(second.counted->items(), 2);
    const qint64 files =
        std::count_if(entries.cbegin(), entries.cend(), [](const QByteArray &e) { return e.contains('='); });
    QCOMPARE(second.counted->same, files - 2);
    QCOMPARE(second.itemsDone, 2);
    QCOMPARE(readFile(destination + "/sub/deep/d"), QByteArray("changed"));
    QVERIFY(mergeSummaryText(*second.counted, {ExistingFiles::ReplaceOlder, false, true})
                .contains(QStringLiteral("%1 file(s) are the same on both sides (same size and time) and will be left.")
                              .arg(files - 2)));
}

void TestKeepTimes::countAgreesWithCp_data()
{
    QTest::addColumn<qint64>("destinationSeconds");
    QTest::addColumn<qint64>("destinationNs");
    QTest::addColumn<QByteArray>("destinationContent");
    QTest::addColumn<bool>("keepTimes");
    // The source's file is "content" at 1000000000.5 s.
    const qint64 at = 1000000000;
    QTest::newRow("same time and size") << at << qint64(500000000) << QByteArray("content") << true;
    QTest::newRow("a nanosecond older") << at << qint64(499999999) << QByteArray("content") << true;
    QTest::newRow("a nanosecond newer") << at << qint64(500000001) << QByteArray("content") << true;
    QTest::newRow("same time, other size") << at << qint64(500000000) << QByteArray("other content") << true;
    // As FAT reads after a change of time zone: copied again, and the confirmation says why.
    QTest::newRow("an hour older, same size") << at - 3600 << qint64(500000000) << QByteArray("content") << true;
    QTest::newRow("the whole second, times not kept") << at << qint64(0) << QByteArray("content") << false;
    QTest::newRow("a nanosecond older, times not kept") << at << qint64(499999999) << QByteArray("content") << false;
}

// Whatever the times on both sides, the count says what cp -u then does: the files it copies, and those it leaves.
void TestKeepTimes::countAgreesWithCp()
{
    QFETCH(qint64, destinationSeconds);
    QFETCH(qint64, destinationNs);
    QFETCH(QByteArray, destinationContent);
    QFETCH(bool, keepTimes);
    const QByteArray source = path("source");
    const QByteArray destination = path("destination");
    QVERIFY(makeFolder(source) && makeFolder(destination));
    QVERIFY(writeFile(source + "/f", "content"));
    setTimes(source + "/f", 1000000000, 500000000);
    QVERIFY(writeFile(destination + "/f", destinationContent));
    setTimes(destination + "/f", destinationSeconds, long(destinationNs));
    // The count, and then the merge's own copy command run as it is, whatever the count found: a merge leaves cp out
    // where the count found nothing to do.
    const CopyOptions options{ExistingFiles::ReplaceOlder, false, keepTimes};
    const std::atomic_bool stop(false);
    const MergeScan counted = scanMerge(source, destination, options, stop);
    const CopyRun copy = runCopy(copyCommand(source, destination, options));
    QVERIFY(copy.finished);
    QCOMPARE(copy.exitCode, 0);
    QList<QByteArray> lines = copy.output.split('\n');
    lines.removeAll(QByteArray());
    QCOMPARE(counted.files, qint64(lines.size()));
    QCOMPARE(counted.kept, 1 - qint64(lines.size()));
    const bool sameSize = destinationContent == "content";
    QCOMPARE(counted.same, qint64(destinationSeconds == 1000000000 && destinationNs == 500000000 && sameSize));
    QCOMPARE(counted.offByHours, qint64(destinationSeconds < 1000000000 && sameSize));
    QCOMPARE(lines.size(), destinationSeconds < 1000000000 || destinationNs < 500000000 ? 1 : 0);
}

void TestKeepTimes::unchangedSourceStartsNoCp_data()
{
    QTest::addColumn<bool>("keepTimes");
    QTest::addColumn<bool>("startWhileCounting");
    QTest::addColumn<QByteArray>("change");
    QTest::addColumn<bool>("copies");
    QTest::newRow("times kept") << true << true << QByteArray() << false;
    QTest::newRow("times not kept, the copies newer") << false << true << QByteArray() << false;
    // The count ended while the question was open: it is taken again, and that one decides.
    QTest::newRow("Start after the count") << true << false << QByteArray() << false;
    QTest::newRow("a new folder in the source after the count")
        << true << false << QByteArray("make new/newer") << true;
    QTest::newRow("a folder's time changed there") << true << true << QByteArray("retime sub/deep") << true;
    QTest::newRow("a file gone there") << true << true << QByteArray("remove sub/c") << true;
    QTest::newRow("a new folder in the source") << true << true << QByteArray("make new/newer") << true;
}

// A merge into a destination that already has everything, as the second merge of an unchanged source: cp is not
// started, nothing there is written to, and the status says why; wherever cp would change something, it runs.
void TestKeepTimes::unchangedSourceStartsNoCp()
{
    QFETCH(bool, keepTimes);
    QFETCH(bool, startWhileCounting);
    QFETCH(QByteArray, change);
    QFETCH(bool, copies);
    const QByteArray source = path("source");
    const QByteArray destination = path("destination");
    build(source, sourceEntries(), 1000000000);
    QVERIFY(makeFolder(destination));
    const CopyOptions options{ExistingFiles::ReplaceOlder, false, keepTimes};
    QVERIFY(merge(source, destination, options).outcome.succeeded());
    const QByteArray changed = change.mid(change.indexOf(' ') + 1);
    const auto makeChange = [&] {
        if (change.startsWith("make ")) {
            QVERIFY(makeFolder(source + '/' + changed));
            setTimes(source + '/' + changed, 1300000000, 0);
        } else if (change.startsWith("retime ")) {
            setTimes(destination + '/' + changed, 1200000000, 0);
        } else if (change.startsWith("remove ")) {
            QVERIFY(::unlink((destination + '/' + changed).constData()) == 0);
        }
    };
    // Answered after the count, the change comes between the count and Start.
    if (startWhileCounting)
        makeChange();
    const Times before = timesBelow(destination, true);

    const Ran ran = merge(source, destination, options, "1", startWhileCounting,
                          startWhileCounting ? std::function<void()>() : makeChange);
    QVERIFY2(ran.outcome.succeeded(), qPrintable(ran.outcome.failure));
    QCOMPARE(ran.processes, copies ? 1 : 0);
    QCOMPARE(ran.outcome.note.isEmpty(), copies);
    if (!copies) {
        QVERIFY2(timesBelow(destination, true) == before,
                 differences(before, timesBelow(destination, true)).constData());
        return;
    }
    if (keepTimes) {
        const Times expected = timesBelow(source);
        const Times found = timesBelow(destination);
        QVERIFY2(found == expected, differences(expected, found).constData());
    }
}

void TestKeepTimes::confirmationSaysTimesAreKept()
{
    MergeScan scan;
    scan.files = 3;
    scan.kept = 5;
    scan.same = 4;
    const QString kept = mergeSummaryText(scan, {ExistingFiles::ReplaceOlder, false, true});
    QVERIFY(kept.contains(QLatin1String("Times are kept")));
    QVERIFY(
        kept.contains(QLatin1String("4 file(s) are the same on both sides (same size and time) and will be left.")));
    const QString plain = mergeSummaryText(scan, {ExistingFiles::ReplaceOlder, false, false});
    QVERIFY(!plain.contains(QLatin1String("Times are kept")));
    // Only "replace only older" leaves files for being the same.
    QVERIFY(!mergeSummaryText(scan, {ExistingFiles::Keep, false, true}).contains(QLatin1String("same on both sides")));
    QVERIFY(!kept.contains(QLatin1String("quarter hours")));
    scan.offByHours = 2;
    QVERIFY(
        mergeSummaryText(scan, {ExistingFiles::ReplaceOlder, false, true})
            .contains(QLatin1String("2 file(s) to copy have the size of their copy, whose time reads older by whole "
                                    "quarter hours")));
}

void TestKeepTimes::coarseTimesCopyOnlyWhatChanged_data()
{
    QTest::addColumn<QString>("type");
    QTest::newRow("FAT") << "vfat";
    QTest::newRow("exFAT") << "exfat";
}

// FAT keeps modification times to 2 s, exFAT to 10 ms (its FUSE driver to the second): every kept time there is older
// than its source's, which cp -u, keeping times, cuts down to the same step before it compares. A second merge onto
// such a stick copies the two files that changed, and the count says so first.
void TestKeepTimes::coarseTimesCopyOnlyWhatChanged()
{
    QFETCH(QString, type);
    if (!m_mountRefusal.isEmpty())
        QSKIP(qPrintable(m_mountRefusal));
    const ImageMount stick(path("image"), path("stick"), type);
    if (!stick.error().isEmpty())
        QSKIP(qPrintable(stick.error()));
    qInfo("%s mounted through %s", qPrintable(type), qPrintable(stick.driver()));
    const QByteArray source = path("source");
    const QByteArray destination = path("stick") + "/photos";
    const QList<QByteArray> entries{"a.jpg=alpha", "sub/",          "sub/b.jpg=bee", "sub/deep/", "sub/deep/c.jpg=sea",
                                    "new/",        "new/d.jpg=dee", "e.jpg=e",       "f.jpg=eff"};
    build(source, entries, 1000000001);
    QVERIFY(makeFolder(destination));
    const CopyOptions options{ExistingFiles::ReplaceOlder, false, true};
    const Ran first = merge(source, destination, options);
    QVERIFY2(first.outcome.succeeded(), qPrintable(first.outcome.failure));
    QCOMPARE(first.lines.size(), 9);
    struct stat copy;
    struct stat original;
    QVERIFY(::stat((destination + "/a.jpg").constData(), &copy) == 0);
    QVERIFY(::stat((source + "/a.jpg").constData(), &original) == 0);
    // Kept as far as the file system can, and so older than the source.
    QVERIFY(compareTimes(copy.st_mtim, original.st_mtim) < 0);
    QVERIFY(original.st_mtim.tv_sec - copy.st_mtim.tv_sec <= 1);

    QVERIFY(writeFile(source + "/sub/deep/c.jpg", "changed"));
    QVERIFY(writeFile(source + "/e.jpg", "E"));
    const Ran second = merge(source, destination, options);
    QVERIFY2(second.outcome.succeeded(), qPrintable(second.outcome.failure));
    QStringList lines = second.lines;
    lines.sort();
    QCOMPARE(lines, QStringList({QStringLiteral("'%1/e.jpg' -> '%2/e.jpg'"),
                                 QStringLiteral("'%1/sub/deep/c.jpg' -> '%2/sub/deep/c.jpg'")})
                        .replaceInStrings(QStringLiteral("%1"), QFile::decodeName(source))
                        .replaceInStrings(QStringLiteral("%2"), QFile::decodeName(destination)));
    QVERIFY(second.counted);
    QCOMPARE(second.counted->files, 2);
    QCOMPARE(second.counted->same, 4);
    QCOMPARE(second.itemsDone, 2);
    QCOMPARE(readFile(destination + "/sub/deep/c.jpg"), QByteArray("changed"));
}

QTEST_GUILESS_MAIN(TestKeepTimes)
#include "tst_keep_times.moc"
