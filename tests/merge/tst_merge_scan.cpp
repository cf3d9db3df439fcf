#include "merge/logic/files/special_files.h"
#include "merge/logic/scan/merge_scan.h"
#include "merge/logic/text/merge_summary.h"
#include "support/raw_files.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <optional>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

Q_DECLARE_METATYPE(ExistingFiles)
Q_DECLARE_METATYPE(MergeScan)

namespace {

std::atomic_int folderOpens{0};

} // namespace

// Every openat of this program comes through here on its way to the C library's, so that a test can count how often
// the scan opens a folder: its work, without timing it.
extern "C" int openat(int at, const char *name, int flags, ...)
{
    mode_t mode = 0;
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, mode_t);
        va_end(arguments);
    }
    using Open = int (*)(int, const char *, int, ...);
    static const auto next = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "openat"));
    if (flags & O_DIRECTORY)
        ++folderOpens;
    return next(at, name, flags, mode);
}

namespace {

bool setModified(const QByteArray &path, time_t seconds)
{
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    return ::utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

MergeScan scan(const QByteArray &source, const QByteArray &destination, ExistingFiles rule = ExistingFiles::Replace)
{
    const std::atomic_bool stop{false};
    return scanMerge(source, destination, {rule, false}, stop);
}

bool writeFileAt(int folder, const QByteArray &name)
{
    const int file = ::openat(folder, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    return file >= 0 && ::close(file) == 0;
}

// Folders named name, each in the one before, below root: levels in all, root the first. They are made one from the
// next, as their whole paths soon grow too long to name. With files a and z on every level, if asked.
bool makeChain(const QByteArray &root, int levels, bool withFiles, const QByteArray &name = "d")
{
    int folder = ::open(root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool made = folder >= 0;
    for (int level = 0; made && level < levels; ++level) {
        made = !withFiles || (writeFileAt(folder, "a") && writeFileAt(folder, "z"));
        if (made && level + 1 < levels) {
            made = ::mkdirat(folder, name.constData(), 0755) == 0;
            const int next = ::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(folder);
            folder = next;
            made = made && folder >= 0;
        }
    }
    if (folder >= 0)
        ::close(folder);
    return made;
}

int openDescriptors()
{
    return entryCount("/proc/self/fd");
}

int highestDescriptor()
{
    const QStringList numbers = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System);
    int highest = 0;
    for (const QString &number : numbers)
        highest = qMax(highest, number.toInt());
    return highest;
}

// Takes all descriptors but a few, as a busy program might, and gives them back at the end.
class FewDescriptorsLeft
{
public:
    explicit FewDescriptorsLeft(int left)
    {
        ::getrlimit(RLIMIT_NOFILE, &m_usual);
        struct rlimit few = m_usual;
        few.rlim_cur = rlim_t(highestDescriptor() + 64);
        ::setrlimit(RLIMIT_NOFILE, &few);
        for (int taken; (taken = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            m_taken.push_back(taken);
        for (; left > 0 && !m_taken.empty(); --left) {
            ::close(m_taken.back());
            m_taken.pop_back();
        }
    }
    ~FewDescriptorsLeft()
    {
        for (const int taken : m_taken)
            ::close(taken);
        ::setrlimit(RLIMIT_NOFILE, &m_usual);
    }
    FewDescriptorsLeft(const FewDescriptorsLeft &) = delete;
    FewDescriptorsLeft &operator=(const FewDescriptorsLeft &) = delete;

private:
    struct rlimit m_usual;
    std::vector<int> m_taken;
};

// The regular files below a folder, by their paths relative to it, each with its device and inode.
QMap<QByteArray, std::pair<dev_t, ino_t>> regularFiles(const QByteArray &folder)
{
    QMap<QByteArray, std::pair<dev_t, ino_t>> files;
    QDirIterator found(QFile::decodeName(folder), QDir::Files | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    while (found.hasNext()) {
        const QByteArray file = QFile::encodeName(found.next());
        struct stat status;
        if (::lstat(file.constData(), &status) == 0 && S_ISREG(status.st_mode))
            files.insert(file.mid(folder.size() + 1), {status.st_dev, status.st_ino});
    }
    return files;
}

bool isLink(const QByteArray &path)
{
    struct stat status;
    return ::lstat(path.constData(), &status) == 0 && S_ISLNK(status.st_mode);
}

// As the program does just before cp starts: each listed path that is still a link goes.
void removeLinks(const QByteArray &destination, const QList<QByteArray> &links)
{
    for (const QByteArray &link : links) {
        const QByteArray path = destination + '/' + link;
        if (isLink(path))
            ::unlink(path.constData());
    }
}

// A pipe, a socket, or a device node that no data can reach: /dev/null's, and a block device of the unnamed major,
// which cannot be opened.
bool makeSpecial(const QByteArray &path, const QByteArray &kind)
{
    if (kind == "pipe")
        return ::mkfifo(path.constData(), 0644) == 0;
    if (kind == "character device")
        return ::mknod(path.constData(), S_IFCHR | 0644, makedev(1, 3)) == 0;
    if (kind == "block device")
        return ::mknod(path.constData(), S_IFBLK | 0644, makedev(0, 0)) == 0;
    const int bound = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (bound < 0 || std::size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    const bool made = ::bind(bound, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(bound);
    return made;
}

mode_t typeOf(const QByteArray &path)
{
    struct stat status;
    return ::lstat(path.constData(), &status) == 0 ? status.st_mode & S_IFMT : 0;
}

// cp's options for the rule, as the copy gives them.
QStringList cpOptionsFor(ExistingFiles rule)
{
    if (rule == ExistingFiles::ReplaceOlder)
        return {QStringLiteral("-u")};
    if (rule == ExistingFiles::Keep)
        return {QStringLiteral("-n")};
    return {};
}

struct CpRun
{
    int exitCode = -1;
    int named = 0;   // lines that name a copy
    int removed = 0; // lines that name what cp removed from the destination first, for a source link or special file
    QByteArray errors;
};

// The merge as the program runs it: the links the scan lists are removed, then cp copies every entry of the source
// but the top level's dot entries, by its whole path, into the destination.
CpRun runCp(const MergeScan &counted, const QByteArray &source, const QByteArray &destination,
            const QStringList &options = {})
{
    removeLinks(destination, counted.linksToRemove);
    QProcess cp;
    QStringList entries;
    const QDir folder(QFile::decodeName(source));
    for (const QString &name : folder.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        entries << folder.filePath(name);
    cp.start(QStringLiteral("cp"),
             QStringList{QStringLiteral("-R"), QStringLiteral("-v")} + options +
                 QStringList{QStringLiteral("-t"), QFile::decodeName(destination), QStringLiteral("--")} + entries);
    if (!cp.waitForFinished(30000))
        return {};
    CpRun run{cp.exitCode(), 0, 0, cp.readAllStandardError()};
    const QByteArray printed = cp.readAllStandardOutput();
    for (const QByteArray &line : printed.split('\n')) {
        if (line.startsWith("removed '"))
            ++run.removed;
        else if (!line.isEmpty())
            ++run.named;
    }
    return run;
}

// Takes the test to an unprivileged user and back, so that a test run as root meets permissions as others do. The
// tree is given to that user; the saved user stays root, so the way back is open.
class UnprivilegedUser
{
public:
    explicit UnprivilegedUser(const QString &tree)
    {
        m_active = QProcess::execute(QStringLiteral("chown"),
                                     {QStringLiteral("-R"), QStringLiteral("65534:65534"), tree}) == 0 &&
                   ::setresgid(kNobody, kNobody, 0) == 0 && ::setresuid(kNobody, kNobody, 0) == 0;
    }
    ~UnprivilegedUser()
    {
        if (::setresuid(0, 0, 0) != 0 || ::setresgid(0, 0, 0) != 0)
            qFatal("cannot become root again");
    }
    UnprivilegedUser(const UnprivilegedUser &) = delete;
    UnprivilegedUser &operator=(const UnprivilegedUser &) = delete;

    bool isActive() const { return m_active; }

private:
    static constexpr uid_t kNobody = 65534;
    bool m_active = false;
};

// The folders above place, on both sides, and at place in the source an entry of the kind named (file, folder or
// link), modified at a time between the destination's older and newer entries.
bool makeSourceEntry(const QByteArray &source, const QByteArray &destination, const QByteArray &place,
                     const QByteArray &kind)
{
    QByteArray folders;
    for (const QByteArray &folder : place.split('/').mid(0, place.count('/'))) {
        folders += '/' + folder;
        if (!makeFolder(source + folders) || !makeFolder(destination + folders))
            return false;
    }
    const QByteArray entry = source + '/' + place;
    bool made = false;
    if (kind == "file")
        made = writeFile(entry, "new");
    else if (kind == "folder")
        made = makeFolder(entry) && writeFile(entry + "/in", "in");
    else
        made = ::symlink("elsewhere", entry.constData()) == 0;
    return made && setModified(entry, 1000000000);
}

} // namespace

class TestMergeScan : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void countsWhatCpWillDo_data();
    void countsWhatCpWillDo();
    void deepTreeKeepsFewFoldersOpen();
    void deepTreeOpensEachFolderAFewTimes();
    void deepTreeWithFewDescriptorsLeft();
    void folderMovedWhileCounting();
    void unreadableFolderIsCountedNotFatal();
    void entriesTooDeepForCp();
    void linksInTheDestinationAreReplaced_data();
    void linksInTheDestinationAreReplaced();
    void linksToRemoveAreWhereSourceEntriesLand_data();
    void linksToRemoveAreWhereSourceEntriesLand();
    void specialFilesWhereSourceFilesLand_data();
    void specialFilesWhereSourceFilesLand();
    void specialFileChangedSinceTheCountStaysInTheWay();
    void unreadableEntriesAreCounted_data();
    void unreadableEntriesAreCounted();
    void notEnoughSpaceOnASmallFileSystem();
    void sparseFileNeedsOnlyItsBlocks();
    void replacedFileFreesItsBlocks_data();
    void replacedFileFreesItsBlocks();
    void replacedFilesAreTheFilesCpWritesOver_data();
    void replacedFilesAreTheFilesCpWritesOver();
    void fileIdentityKeepsFilesApart();
    void stopsWhenAsked_data();
    void stopsWhenAsked();
    void summaryWordsTheCounts_data();
    void summaryWordsTheCounts();

private:
    bool mountSmallFileSystem(const QByteArray &folder);
    QByteArray path(const char *name) const { return QFile::encodeName(m_root->filePath(QLatin1String(name))); }
    QTemporaryDir *m_root = nullptr;
    QByteArray m_mounted;
};

void TestMergeScan::init()
{
    m_root = new QTemporaryDir;
    QVERIFY(m_root->isValid());
}

void TestMergeScan::cleanup()
{
    if (!m_mounted.isEmpty())
        ::umount2(m_mounted.constData(), MNT_DETACH);
    m_mounted.clear();
    QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("u+rwx"), m_root->path()});
    // rm goes down folder by folder, so it removes paths too long for QDir as well.
    QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), m_root->path()});
    delete m_root;
    QLocale::setDefault(QLocale::c());
}

// 1 MiB of tmpfs on the folder, where the test may mount one.
bool TestMergeScan::mountSmallFileSystem(const QByteArray &folder)
{
    if (::mount("tmpfs", folder.constData(), "tmpfs", 0, "size=1m") != 0)
        return false;
    m_mounted = folder;
    return true;
}

void TestMergeScan::countsWhatCpWillDo_data()
{
    QTest::addColumn<ExistingFiles>("rule");
    QTest::addColumn<QStringList>("cpOptions");
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("replaced");
    QTest::addColumn<int>("newerInDestination");
    QTest::addColumn<int>("kept");
    QTest::addColumn<int>("clashes");
    // new.txt 3, older.txt 5, newer.txt 5, shared/inner.txt 5, shared/.dot 4, fresh/a 1 bytes
    // A file where the destination has a newer folder is left alone under both rules, not refused.
    QTest::newRow("replace") << ExistingFiles::Replace << QStringList() << 6 << 23 << 2 << 1 << 0 << 3;
    QTest::newRow("replace older") << ExistingFiles::ReplaceOlder << QStringList{QStringLiteral("-u")} << 5 << 18 << 1
                                   << 0 << 2 << 2;
    QTest::newRow("keep") << ExistingFiles::Keep << QStringList{QStringLiteral("-n")} << 4 << 13 << 0 << 0 << 3 << 2;
}

void TestMergeScan::countsWhatCpWillDo()
{
    QFETCH(ExistingFiles, rule);
    QFETCH(QStringList, cpOptions);
    const QByteArray source = path("source");
    const QByteArray destination = path("destination");
    QVERIFY(makeFolder(source) && makeFolder(destination));
    QVERIFY(writeFile(source + "/new.txt", "new") && writeFile(source + "/.hidden", "skipped at the top"));
    QVERIFY(writeFile(source + "/older.txt", "fresh") && writeFile(destination + "/older.txt", "stale, longer"));
    QVERIFY(setModified(destination + "/older.txt", 1000000000));
    QVERIFY(writeFile(source + "/newer.txt", "stale") && writeFile(destination + "/newer.txt", "work of today"));
    QVERIFY(setModified(source + "/newer.txt", 1000000000) && setModified(destination + "/newer.txt", 1500000000));
    QVERIFY(makeFolder(source + "/shared") && makeFolder(destination + "/shared"));
    QVERIFY(writeFile(source + "/shared/inner.txt", "inner") && writeFile(source + "/shared/.dot", "kept"));
    QVERIFY(makeFolder(source + "/fresh") && makeFolder(source + "/fresh/deeper") &&
            writeFile(source + "/fresh/a", "a"));
    QVERIFY(::symlink("new.txt", (source + "/link").constData()) == 0);
    // A folder where the destination has a file, a file where it has a folder, a folder where it has a link.
    QVERIFY(makeFolder(source + "/clash1") && writeFile(source + "/clash1/x", "x") &&
            writeFile(destination + "/clash1", "file"));
    QVERIFY(writeFile(source + "/clash2", "file") && makeFolder(destination + "/clash2"));
    QVERIFY(setModified(source + "/clash2", 1000000000));
    QVERIFY(makeFolder(source + "/clash3") && ::symlink("shared", (destination + "/clash3").constData()) == 0);
    QVERIFY(writeFile(destination + "/unrelated", "untouched"));

    const MergeScan counted = scan(source, destination, rule);
    QVERIFY(counted.complete);
    QTEST(int(counted.files), "files");
    QTEST(int(counted.bytes), "bytes");
    QCOMPARE(counted.folders, 2);
    QCOMPARE(counted.links, 1);
    QTEST(int(counted.replaced), "replaced");
    QTEST(int(counted.newerInDestination), "newerInDestination");
    QTEST(int(counted.kept), "kept");
    QTEST(int(counted.clashes), "clashes");
    QCOMPARE(counted.unreadableFolders, 0);
    QVERIFY(counted.spaceFree > 0);
    QVERIFY(counted.fits());

    // cp names every item it writes, as many lines as counted, and writes over the files it replaces without removing
    // them; an error for each clash.
    const CpRun cp = runCp(counted, source, destination, cpOptions);
    QCOMPARE(cp.named, counted.items());
    QCOMPARE(cp.removed, 0);
    QCOMPARE(cp.errors.count('\n'), counted.clashes);
}

void TestMergeScan::deepTreeKeepsFewFoldersOpen()
{
    // Deeper than the scan keeps open at once, with entries on every level to be found after coming back up.
    const int depth = 150;
    QByteArray folder = path("source");
    QVERIFY(makeFolder(folder));
    for (int level = 0; level < depth; ++level) {
        QVERIFY(writeFile(folder + "/a", "a") && writeFile(folder + "/z", "z"));
        folder += "/d";
        QVERIFY(makeFolder(folder));
    }
    QVERIFY(makeFolder(path("destination")));
    const int before = openDescriptors();
    const MergeScan counted = scan(path("source"), path("destination"));
    QCOMPARE(openDescriptors(), before);
    QVERIFY(counted.complete);
    QCOMPARE(counted.files, 2 * depth);
    QCOMPARE(counted.folders, depth);
    QCOMPARE(counted.unreadableFolders, 0);
}

void TestMergeScan::deepTreeOpensEachFolderAFewTimes()
{
    // Deeper than the scan keeps open and than cp reaches, the first levels in the destination as well: names of 60
    // bytes reach PATH_MAX within about 70 levels.
    const int levels = 120;
    const int shared = 40;
    const QByteArray name(60, 'd');
    QVERIFY(makeFolder(path("source")) && makeFolder(path("destination")));
    QVERIFY(makeChain(path("source"), levels, false, name) && makeChain(path("destination"), shared + 1, false, name));
    const int before = openDescriptors();
    folderOpens = 0;
    const MergeScan counted = scan(path("source"), path("destination"));
    const int opens = folderOpens;
    QCOMPARE(openDescriptors(), before);
    QVERIFY(counted.complete);
    // Each folder counted once.
    QCOMPARE(counted.folders + shared + counted.tooDeep, levels - 1);
    QVERIFY(counted.tooDeep > 0 && counted.folders > 0);
    QCOMPARE(counted.unreadableFolders, 0);
    // Opened on the way down and once more on the way back up, not again for each level above.
    QVERIFY2(opens <= 2 * (levels + shared), qPrintable(QString::number(opens)));
}

void TestMergeScan::deepTreeWithFewDescriptorsLeft()
{
    // The rest of the program may leave the scan far fewer descriptors than it would keep open.
    const int levels = 150;
    QVERIFY(makeFolder(path("source")) && makeFolder(path("destination")));
    QVERIFY(makeChain(path("source"), levels, true) && makeChain(path("destination"), levels / 2, false));
    const MergeScan plenty = scan(path("source"), path("destination"));
    const int before = openDescriptors();
    std::optional<FewDescriptorsLeft> few{std::in_place, 5};
    const MergeScan counted = scan(path("source"), path("destination"));
    few.reset();
    QCOMPARE(openDescriptors(), before);
    QVERIFY(counted.complete);
    QCOMPARE(counted.files, 2 * levels);
    QCOMPARE(counted.unreadableFolders, 0);
    QCOMPARE(counted.folders, plenty.folders);
    QCOMPARE(counted.files, plenty.files);
}

void TestMergeScan::folderMovedWhileCounting()
{
    // A folder moved out from under the scan no longer leads back up to where it was; the scan finds its way by name.
    const int levels = 150;
    const int moved = 40;
    QVERIFY(makeFolder(path("source")) && makeFolder(path("destination")));
    QByteArray folder = path("source");
    for (int level = 0; level < levels; ++level) {
        for (char file = '0'; file <= '9'; ++file)
            QVERIFY(writeFile(folder + "/f" + file, {}));
        if (level + 1 < levels) {
            folder += "/d";
            QVERIFY(makeFolder(folder));
        }
    }
    const QByteArray movedFolder = path("source") + QByteArray("/d").repeated(moved);
    bool renamed = false;
    const std::atomic_bool stop{false};
    const int before = openDescriptors();
    // The first partial count comes some ninety levels down, past the folder to move.
    const MergeScan counted =
        scanMerge(path("source"), path("destination"), {ExistingFiles::Replace, false}, stop, [&](const MergeScan &) {
            if (!renamed)
                renamed = std::rename(movedFolder.constData(), path("source/moved").constData()) == 0;
        });
    QVERIFY(renamed);
    QCOMPARE(openDescriptors(), before);
    QVERIFY(counted.complete);
    QCOMPARE(counted.unreadableFolders, 0);
    // Nothing is lost; what moved may be met again under its new name, as the top level is read on.
    const int again = (levels - moved) * 10;
    QVERIFY2(counted.files == levels * 10 || counted.files == levels * 10 + again,
             qPrintable(QString::number(counted.files)));
    QCOMPARE(counted.folders, levels - 1 + (counted.files > levels * 10 ? levels - moved : 0));
}

void TestMergeScan::unreadableFolderIsCountedNotFatal()
{
    if (::geteuid() == 0)
        QSKIP("running as root, which reads a folder whatever its permissions");
    QVERIFY(makeFolder(path("source")) && makeFolder(path("source/closed")) && makeFolder(path("destination")));
    QVERIFY(writeFile(path("source/closed/inside"), "x") && writeFile(path("source/after"), "after"));
    QVERIFY(::chmod(path("source/closed").constData(), 0) == 0);
    const MergeScan counted = scan(path("source"), path("destination"));
    QVERIFY(counted.complete);
    QCOMPARE(counted.unreadableFolders, 1);
    QCOMPARE(counted.folders, 1);
    QCOMPARE(counted.files, 1);
}

void TestMergeScan::unreadableEntriesAreCounted_data()
{
    QTest::addColumn<bool>("unprivileged");
    QTest::newRow("as the test's user") << false;
    QTest::newRow("as an unprivileged user") << true;
}

void TestMergeScan::unreadableEntriesAreCounted()
{
    QFETCH(bool, unprivileged);
    if (unprivileged && ::geteuid() != 0)
        QSKIP("the test's user is unprivileged already");
    const QByteArray source = path("source");
    const QByteArray destination = path("destination");
    QVERIFY(makeFolder(source) && makeFolder(destination) && makeFolder(path("outside")));
    QVERIFY(makeFolder(source + "/listed") && writeFile(source + "/listed/one", "1") &&
            writeFile(source + "/listed/two", "2"));
    QVERIFY(makeFolder(source + "/closed") && writeFile(source + "/closed/three", "3"));
    QVERIFY(writeFile(source + "/secret", "s") && writeFile(source + "/open", "o"));
    // Only the owner's bits count for the owner: one file the owner alone may read, one that all but the owner may.
    QVERIFY(writeFile(source + "/mine", "m") && writeFile(source + "/theirs", "t"));
    QVERIFY(writeFile(destination + "/secret", "the destination's own"));
    // An unreadable file where the destination has a link to a file outside it.
    QVERIFY(writeFile(source + "/hidden", "h") && writeFile(path("outside/target"), "outside"));
    QVERIFY(::symlink(path("outside/target").constData(), (destination + "/hidden").constData()) == 0);
    QVERIFY(::chmod((source + "/listed").constData(), 0444) == 0 && ::chmod((source + "/closed").constData(), 0) == 0 &&
            ::chmod((source + "/secret").constData(), 0) == 0 && ::chmod((source + "/hidden").constData(), 0) == 0 &&
            ::chmod((source + "/mine").constData(), 0400) == 0 && ::chmod((source + "/theirs").constData(), 0044) == 0);

    std::optional<UnprivilegedUser> user;
    if (unprivileged) {
        user.emplace(m_root->path());
        if (!user->isActive())
            QSKIP("cannot become user 65534 here");
    }
    // Root reads and enters whatever the permissions say; the summary must say what cp will do for this user.
    const bool privileged = ::geteuid() == 0;
    const MergeScan counted = scan(source, destination);
    const CpRun cp = runCp(counted, source, destination);
    user.reset();

    QVERIFY(counted.complete);
    QCOMPARE(counted.folders, 2);
    QCOMPARE(counted.files, privileged ? 8 : 2);
    QCOMPARE(counted.unreadableFolders, privileged ? 0 : 2);
    QCOMPARE(counted.unreadableFiles, privileged ? 0 : 3);
    QCOMPARE(counted.replaced, privileged ? 1 : 0);
    QCOMPARE(counted.linksReplaced, privileged ? 1 : 0);
    QCOMPARE(counted.linksToRemove, privileged ? QList<QByteArray>{"hidden"} : QList<QByteArray>());
    // cp names each unreadable file before it fails to open it, then says why: once for each, once for each name in
    // the folder it cannot enter, once for the folder it cannot list. It fails before it touches the destination.
    QCOMPARE(cp.named, counted.items() + counted.unreadableFiles);
    QCOMPARE(cp.removed, 0);
    QCOMPARE(readFile(destination + "/secret"), privileged ? QByteArray("s") : QByteArray("the destination's own"));
    QCOMPARE(isLink(destination + "/hidden"), !privileged);
    QCOMPARE(readFile(path("outside/target")), QByteArray("outside"));
    QCOMPARE(cp.errors.count('\n'), privileged ? 0 : 6);
    QCOMPARE(cp.errors.count("Permission denied"), cp.errors.count('\n'));
}

void TestMergeScan::entriesTooDeepForCp()
{
    // Folders of long names down to where a name of room bytes still makes a path cp can take, a byte short of
    // PATH_MAX with its NUL.
    QByteArray folder = path("source");
    QVERIFY(makeFolder(folder) && makeFolder(path("destination")));
    const auto room = [&folder] { return PATH_MAX - 1 - (folder.size() + 1); };
    int chain = 0;
    while (room() > 250) {
        folder += '/' + QByteArray(200, 'n');
        QVERIFY(makeFolder(folder));
        ++chain;
    }
    QVERIFY(writeFile(folder + '/' + QByteArray(room(), 'x'), "reached"));
    const int deepest = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(deepest >= 0);
    const QByteArray beyond(room() + 1, 'y');
    const bool made = writeFileAt(deepest, beyond) && ::mkdirat(deepest, beyond + 'y', 0755) == 0;
    const int further = ::openat(deepest, beyond + 'y', O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool filled = further >= 0 && writeFileAt(further, "a") && writeFileAt(further, "b");
    ::close(further);
    ::close(deepest);
    QVERIFY(made && filled);

    const MergeScan counted = scan(path("source"), path("destination"));
    QVERIFY(counted.complete);
    QCOMPARE(counted.folders, chain);
    QCOMPARE(counted.files, 1);
    QCOMPARE(counted.tooDeep, 4);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString text = mergeSummaryText(counted, ExistingFiles::Replace);
    QVERIFY2(text.contains(QStringLiteral("4 item(s) lie too deep for cp and will not be copied")), qPrintable(text));

    // cp copies what was counted and stops at the first name too long on each way down.
    const CpRun cp = runCp(counted, path("source"), path("destination"));
    QCOMPARE(cp.named, counted.items());
    QCOMPARE(cp.errors.count('\n'), 2);
    QCOMPARE(cp.errors.count("File name too long"), 2);
}

void TestMergeScan::linksInTheDestinationAreReplaced_data()
{
    QTest::addColumn<ExistingFiles>("rule");
    QTest::addColumn<QStringList>("cpOptions");
    QTest::addColumn<int>("linksReplaced");
    QTest::addColumn<int>("newerInDestination");
    QTest::addColumn<int>("kept");
    QTest::addColumn<int>("refused");
    // The links named "newer" and "recent" are newer than their source; what "newer" points to is older, so cp -u
    // would write through it. cp -n will not write through the dangling link the rule would keep, and says so: the
    // scan warns of it rather than count it as kept.
    QTest::newRow("replace") << ExistingFiles::Replace << QStringList() << 5 << 2 << 0 << 0;
    QTest::newRow("replace older") << ExistingFiles::ReplaceOlder << QStringList{QStringLiteral("-u")} << 4 << 1 << 1
                                   << 0;
    QTest::newRow("keep") << ExistingFiles::Keep << QStringList{QStringLiteral("-n")} << 0 << 0 << 4 << 1;
}

void TestMergeScan::linksInTheDestinationAreReplaced()
{
    QFETCH(ExistingFiles, rule);
    QFETCH(QStringList, cpOptions);
    const QByteArray source = path("source");
    const QByteArray destination = path("destination");
    const QByteArray outside = path("outside");
    QVERIFY(makeFolder(source) && makeFolder(destination) && makeFolder(outside) && makeFolder(outside + "/folder"));
    QVERIFY(writeFile(outside + "/target", "outside") && writeFile(destination + "/inside", "inside"));
    QVERIFY(setModified(outside + "/target", 500000000));
    const QList<QByteArray> links{"outward", "inward", "dangling", "newer", "recent"};
    const QList<QByteArray> targets{outside + "/target", "inside", "nowhere", outside + "/target", "inside"};
    for (qsizetype i = 0; i < links.size(); ++i) {
        QVERIFY(writeFile(source + '/' + links[i], "new") && setModified(source + '/' + links[i], 1000000000));
        QVERIFY(::symlink(targets[i].constData(), (destination + '/' + links[i]).constData()) == 0);
        const bool newer = links[i] == "newer" || links[i] == "recent";
        QVERIFY(setModified(destination + '/' + links[i], newer ? 1500000000 : 800000000));
    }
    // cp will not put a folder where the destination has a link, even to a folder.
    QVERIFY(makeFolder(source + "/folder") && writeFile(source + "/folder/in", "in"));
    QVERIFY(::symlink((outside + "/folder").constData(), (destination + "/folder").constData()) == 0);

    const MergeScan counted = scan(source, destination, rule);
    QVERIFY(counted.complete);
    QTEST(int(counted.linksReplaced), "linksReplaced");
    QTEST(int(counted.newerInDestination), "newerInDestination");
    QTEST(int(counted.kept), "kept");
    QCOMPARE(counted.replaced, 0);
    QCOMPARE(counted.clashes, 1);
    QCOMPARE(counted.files, counted.linksReplaced);
    QCOMPARE(counted.linksToRemove.size(), counted.linksReplaced);

    QFETCH(int, refused);
    QCOMPARE(int(counted.danglingLinks), refused);
    const CpRun cp = runCp(counted, source, destination, cpOptions);
    QCOMPARE(cp.named, counted.items() + refused);
    QCOMPARE(cp.removed, 0);
    QCOMPARE(cp.errors.count('\n'), counted.clashes + refused);
    // What the links pointed to is untouched, and each link is a file now or still a link.
    QCOMPARE(readFile(outside + "/target"), QByteArray("outside"));
    QCOMPARE(readFile(destination + "/inside"), QByteArray("inside"));
    QCOMPARE(entryCount(outside + "/folder"), 0);
    int files = 0;
    for (const QByteArray &link : links) {
        struct stat status;
        QVERIFY(::lstat((destination + '/' + link).constData(), &status) == 0);
        files += S_ISREG(status.st_mode);
    }
    QCOMPARE(files, counted.linksReplaced);
}

void TestMergeScan::linksToRemoveAreWhereSourceEntriesLand_data()
{
    QTest::addColumn<ExistingFiles>("rule");
    QTest::addColumn<QByteArray>("place");      // in both folders
    QTest::addColumn<QByteArray>("sourceKind"); // file, folder or link
    QTest::addColumn<QByteArray>("target");     // of the link, in the folder outside: older, newer, folder or nowhere
    QTest::addColumn<bool>("linkNewer");        // the link itself newer than the source's entry
    QTest::addColumn<bool>("listed");
    const auto row = [](const char *name, ExistingFiles rule, const QByteArray &place, const QByteArray &sourceKind,
                        const QByteArray &target, bool linkNewer, bool listed) {
        QTest::newRow(name) << rule << place << sourceKind << target << linkNewer << listed;
    };
    const auto replace = ExistingFiles::Replace;
    const auto older = ExistingFiles::ReplaceOlder;
    const auto keep = ExistingFiles::Keep;
    row("file over a link to a file outside", replace, "name", "file", "older", false, true);
    row("file over a dangling link", replace, "name", "file", "nowhere", false, true);
    row("file over a link to a folder", replace, "name", "file", "folder", false, true);
    row("folder over a link to a folder: a clash", replace, "name", "folder", "folder", false, false);
    row("link over a link", replace, "name", "link", "older", false, true);
    row("in a nested folder", replace, "sub/dir/name", "file", "older", false, true);
    row("names with newlines", replace, "odd\nfolder/new\nline", "file", "older", false, true);
    row("replace older, the link older", older, "name", "file", "newer", false, true);
    // cp -u weighs a file against what the link leads to, and would write through it.
    row("replace older, the link newer, what it leads to older", older, "name", "file", "older", true, true);
    row("replace older, the link and what it leads to newer", older, "name", "file", "newer", true, false);
    row("replace older, a dangling link newer", older, "name", "file", "nowhere", true, false);
    row("replace older, a link over a newer link", older, "name", "link", "older", true, false);
    row("keep, a link to a file outside", keep, "name", "file", "older", false, false);
    row("keep, a dangling link", keep, "name", "file", "nowhere", false, false);
}

void TestMergeScan::linksToRemoveAreWhereSourceEntriesLand()
{
    QFETCH(ExistingFiles, rule);
    QFETCH(QByteArray, place);
    QFETCH(QByteArray, sourceKind);
    QFETCH(QByteArray, target);
    QFETCH(bool, linkNewer);
    QFETCH(bool, listed);
    const QByteArray source = path("source");
    const QByteArray destination = path("destination");
    const QByteArray outside = path("outside");
    QVERIFY(makeFolder(source) && makeFolder(destination) && makeFolder(outside) && makeFolder(outside + "/folder"));
    QVERIFY(writeFile(outside + "/older", "older") && setModified(outside + "/older", 500000000));
    QVERIFY(writeFile(outside + "/newer", "newer") && setModified(outside + "/newer", 1500000000));
    QVERIFY(makeSourceEntry(source, destination, place, sourceKind));
    const QByteArray link = destination + '/' + place;
    QVERIFY(::symlink((outside + '/' + target).constData(), link.constData()) == 0);
    QVERIFY(setModified(link, linkNewer ? 1500000000 : 800000000));

    const MergeScan counted = scan(source, destination, rule);
    QVERIFY(counted.complete);
    QCOMPARE(counted.linksToRemove, listed ? QList<QByteArray>{place} : QList<QByteArray>());
    QCOMPARE(counted.linksReplaced, int(listed));

    // Whatever cp does then, nothing outside the destination changes, and a listed link is gone.
    runCp(counted, source, destination, cpOptionsFor(rule));
    QCOMPARE(readFile(outside + "/older"), QByteArray("older"));
    QCOMPARE(readFile(outside + "/newer"), QByteArray("newer"));
    QCOMPARE(entryCount(outside + "/folder"), 0);
    QCOMPARE(entryCount(outside), 3);
    QCOMPARE(isLink(link), !listed || sourceKind == "link");
    if (listed && sourceKind == "file")
        QCOMPARE(readFile(link), QByteArray("new"));
}

void TestMergeScan::specialFilesWhereSourceFilesLand_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<QByteArray>("place");      // in both folders
    QTest::addColumn<QByteArray>("sourceKind"); // file, folder or link
    QTest::addColumn<ExistingFiles>("rule");
    QTest::addColumn<bool>("keepReplaced");
    QTest::addColumn<bool>("specialNewer");
    // What becomes of the special file: removed by the program, set aside by cp, or left.
    QTest::addColumn<QByteArray>("fate");
    const auto replace = ExistingFiles::Replace;
    for (const char *kind : {"pipe", "socket", "character device", "block device"}) {
        QTest::addRow("%s, replaced", kind) << QByteArray(kind) << QByteArray("name") << QByteArray("file") << replace
                                            << false << false << QByteArray("removed");
        QTest::addRow("%s, kept aside", kind) << QByteArray(kind) << QByteArray("name") << QByteArray("file") << replace
                                              << true << false << QByteArray("aside");
    }
    QTest::newRow("pipe in a nested folder") << QByteArray("pipe") << QByteArray("sub/dir/name") << QByteArray("file")
                                             << replace << false << false << QByteArray("removed");
    QTest::newRow("pipe, keep existing") << QByteArray("pipe") << QByteArray("name") << QByteArray("file")
                                         << ExistingFiles::Keep << false << false << QByteArray("left");
    QTest::newRow("pipe, replace older, the pipe older")
        << QByteArray("pipe") << QByteArray("name") << QByteArray("file") << ExistingFiles::ReplaceOlder << false
        << false << QByteArray("removed");
    QTest::newRow("pipe, replace older, the pipe newer")
        << QByteArray("pipe") << QByteArray("name") << QByteArray("file") << ExistingFiles::ReplaceOlder << false
        << true << QByteArray("left");
    // cp takes out of its way what it cannot write into itself, and refuses a folder as on any file.
    QTest::newRow("link over a pipe") << QByteArray("pipe") << QByteArray("name") << QByteArray("link") << replace
                                      << false << false << QByteArray("replaced by cp");
    QTest::newRow("folder over a pipe") << QByteArray("pipe") << QByteArray("name") << QByteArray("folder") << replace
                                        << false << false << QByteArray("left");
}

// The count warns of each, and cp, run as the program runs it, neither hangs nor writes into one.
void TestMergeScan::specialFilesWhereSourceFilesLand()
{
    QFETCH(QByteArray, kind);
    QFETCH(QByteArray, place);
    QFETCH(QByteArray, sourceKind);
    QFETCH(ExistingFiles, rule);
    QFETCH(bool, keepReplaced);
    QFETCH(bool, specialNewer);
    QFETCH(QByteArray, fate);
    const QByteArray source = path("source");
    const QByteArray destination = path("destination");
    QVERIFY(makeFolder(source) && makeFolder(destination));
    QVERIFY(makeSourceEntry(source, destination, place, sourceKind));
    const QByteArray special = destination + '/' + place;
    if (!makeSpecial(special, kind))
        QSKIP(qPrintable(QStringLiteral("no %1 can be made here: %2")
                             .arg(QString::fromLatin1(kind), QString::fromLocal8Bit(std::strerror(errno)))));
    const mode_t type = typeOf(special);
    QVERIFY(setModified(special, specialNewer ? 1500000000 : 800000000));

    std::atomic_bool stop{false};
    const MergeScan counted = scanMerge(source, destination, {rule, keepReplaced}, stop);
    QVERIFY(counted.complete);
    const bool replaced = fate == "removed" || fate == "aside";
    QCOMPARE(counted.specialsReplaced, int(replaced));
    QCOMPARE(counted.specialsToRemove.size(), int(fate == "removed"));
    if (fate == "removed")
        QCOMPARE(counted.specialsToRemove.first().path, place);
    QCOMPARE(counted.replaced, int(fate == "replaced by cp"));
    const QString summary = mergeSummaryText(counted, {rule, keepReplaced});
    QCOMPARE(summary.contains(QLatin1String("Warning: pipes, sockets or device files where source files land: 1.")),
             replaced);
    QCOMPARE(summary.contains(QLatin1String("removed before it starts")), fate == "removed");
    QCOMPARE(summary.contains(QLatin1String("Undo Merge puts them back")), fate == "aside");

    QCOMPARE(removeSpecialFiles(destination, counted.specialsToRemove), QList<QByteArray>());
    const QStringList options =
        cpOptionsFor(rule) + (keepReplaced ? QStringList{QStringLiteral("--backup=numbered")} : QStringList());
    const CpRun cp = runCp(counted, source, destination, options);
    QCOMPARE(cp.exitCode, sourceKind == "folder" ? 1 : 0);
    if (fate == "removed" || fate == "aside")
        QCOMPARE(readFile(special), QByteArray("new"));
    if (fate == "aside")
        QCOMPARE(typeOf(special + ".~1~"), type);
    if (fate == "left")
        QCOMPARE(typeOf(special), type);
    if (fate == "replaced by cp")
        QCOMPARE(typeOf(special), mode_t(S_IFLNK));
}

// Just before cp starts, only the very entry the count saw goes: another in its place since is left, and named, since
// cp must not start on it; a regular file there now is no longer in the way; a link on the way is not followed.
void TestMergeScan::specialFileChangedSinceTheCountStaysInTheWay()
{
    const QByteArray source = path("source");
    const QByteArray destination = path("destination");
    const QByteArray outside = path("outside");
    QVERIFY(makeFolder(source) && makeFolder(destination) && makeFolder(outside));
    QVERIFY(makeFolder(source + "/sub") && makeFolder(destination + "/sub"));
    for (const char *name : {"/other pipe", "/now a file", "/sub/behind a link", "/same"})
        QVERIFY(writeFile(source + name, "new") && ::mkfifo((destination + name).constData(), 0644) == 0);
    std::atomic_bool stop{false};
    const MergeScan counted = scanMerge(source, destination, {ExistingFiles::Replace, false}, stop);
    QCOMPARE(counted.specialsToRemove.size(), 4);

    // Made before the first goes, so that it cannot take the freed inode number.
    QVERIFY(::mkfifo((destination + "/another").constData(), 0644) == 0);
    QVERIFY(::rename((destination + "/another").constData(), (destination + "/other pipe").constData()) == 0);
    QVERIFY(::unlink((destination + "/now a file").constData()) == 0 && writeFile(destination + "/now a file", "mine"));
    QVERIFY(::rename((destination + "/sub").constData(), (outside + "/sub").constData()) == 0);
    QVERIFY(::symlink((outside + "/sub").constData(), (destination + "/sub").constData()) == 0);

    QCOMPARE(removeSpecialFiles(destination, counted.specialsToRemove), QList<QByteArray>{"other pipe"});
    QCOMPARE(typeOf(destination + "/other pipe"), mode_t(S_IFIFO));
    QCOMPARE(readFile(destination + "/now a file"), QByteArray("mine"));
    QCOMPARE(typeOf(outside + "/sub/behind a link"), mode_t(S_IFIFO));
    QCOMPARE(typeOf(destination + "/same"), mode_t(0));
}

void TestMergeScan::notEnoughSpaceOnASmallFileSystem()
{
    QVERIFY(makeFolder(path("source")) && makeFolder(path("small")));
    if (!mountSmallFileSystem(path("small")))
        QSKIP("cannot mount a small tmpfs here: that needs root");
    QVERIFY(writeFile(path("source/a"), QByteArray(700 * 1024, 'a')) &&
            writeFile(path("source/b"), QByteArray(700 * 1024, 'b')));
    QVERIFY(writeFile(path("small/b"), QByteArray(100 * 1024, 'o')));

    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const MergeScan counted = scan(path("source"), path("small"));
    QVERIFY(counted.complete);
    QCOMPARE(counted.bytes, 1400 * 1024);
    // The replaced file's blocks come free when cp overwrites it.
    QCOMPARE(counted.spaceNeeded, 1300 * 1024);
    QVERIFY(counted.spaceFree > 800 * 1024 && counted.spaceFree <= 1024 * 1024);
    QVERIFY(!counted.fits());
    const QString text = mergeSummaryText(counted, ExistingFiles::Replace);
    QVERIFY2(text.contains(QStringLiteral("Not enough space: 1.27 MiB needed, ")), qPrintable(text));

    QVERIFY(::unlink(path("source/a").constData()) == 0);
    QVERIFY(scan(path("source"), path("small")).fits());
}

void TestMergeScan::sparseFileNeedsOnlyItsBlocks()
{
    // 8 GiB as listed, 4 bytes of data: cp keeps the holes, so the copy fits even in 1 MiB.
    QVERIFY(makeFolder(path("source")) && makeFolder(path("destination")));
    const QByteArray sparse = path("source/sparse");
    QVERIFY(writeFile(sparse, "data") && ::truncate(sparse.constData(), 8LL << 30) == 0);
    struct stat original;
    QVERIFY(::stat(sparse.constData(), &original) == 0);
    if (qint64(original.st_blocks) * 512 > 64 * 1024)
        QSKIP("the temporary folder's file system does not keep holes");
    const bool small = mountSmallFileSystem(path("destination"));

    const MergeScan counted = scan(path("source"), path("destination"));
    QVERIFY(counted.complete);
    QCOMPARE(counted.apparentBytes, 8LL << 30);
    QCOMPARE(counted.bytes, qint64(original.st_blocks) * 512);
    QVERIFY2(counted.spaceNeeded >= counted.bytes && counted.spaceNeeded <= 64 * 1024,
             qPrintable(QString::number(counted.spaceNeeded)));
    QVERIFY(counted.fits());
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString text = mergeSummaryText(counted, ExistingFiles::Replace);
    QVERIFY2(!text.contains(QStringLiteral("Not enough space")), qPrintable(text));

    // The copy takes no more than the summary said, on the small file system too where root can mount one.
    const CpRun cp = runCp(counted, path("source"), path("destination"));
    QVERIFY2(cp.exitCode == 0, cp.errors.constData());
    struct stat copy;
    QVERIFY(::stat(path("destination/sparse").constData(), &copy) == 0);
    QCOMPARE(qint64(copy.st_size), 8LL << 30);
    QVERIFY(qint64(copy.st_blocks) * 512 <= counted.spaceNeeded);
    if (!small)
        qInfo("copied into the temporary folder: a small tmpfs needs root");
}

void TestMergeScan::replacedFileFreesItsBlocks_data()
{
    QTest::addColumn<bool>("sourceIsLink");
    QTest::addColumn<bool>("hardLinked");
    QTest::addColumn<bool>("freed");
    // cp writes a file over a file in place, so its blocks come free whatever other names it has. For a link it
    // removes the file, whose blocks stay taken while another name holds them.
    QTest::newRow("a file over its only name") << false << false << true;
    QTest::newRow("a file over one of two hard links") << false << true << true;
    QTest::newRow("a link over its only name") << true << false << true;
    QTest::newRow("a link over one of two hard links") << true << true << false;
}

void TestMergeScan::replacedFileFreesItsBlocks()
{
    QFETCH(bool, sourceIsLink);
    QFETCH(bool, hardLinked);
    QFETCH(bool, freed);
    QVERIFY(makeFolder(path("source")) && makeFolder(path("destination")));
    const QByteArray content(64 * 1024, 'c');
    QVERIFY(writeFile(path("source/extra"), content) && writeFile(path("destination/file"), content));
    if (sourceIsLink)
        QVERIFY(::symlink("extra", path("source/file").constData()) == 0);
    else
        QVERIFY(writeFile(path("source/file"), content));
    if (hardLinked)
        QVERIFY(::link(path("destination/file").constData(), path("destination/other").constData()) == 0);
    struct stat replaced;
    QVERIFY(::stat(path("destination/file").constData(), &replaced) == 0);
    const MergeScan counted = scan(path("source"), path("destination"));
    QCOMPARE(counted.replaced, 1);
    const qint64 written = content.size() * (sourceIsLink ? 1 : 2);
    QCOMPARE(counted.spaceNeeded, qMax<qint64>(0, written - (freed ? qint64(replaced.st_blocks) * 512 : 0)));
}

void TestMergeScan::replacedFilesAreTheFilesCpWritesOver_data()
{
    QTest::addColumn<ExistingFiles>("rule");
    QTest::addColumn<QStringList>("cpOptions");
    QTest::addColumn<int>("writtenOver");
    QTest::addColumn<int>("replaced");
    // older, newer, shared (with its second name), sub/deep; and as-link, which cp removes for the source's link.
    QTest::newRow("replace") << ExistingFiles::Replace << QStringList() << 4 << 5;
    QTest::newRow("replace older") << ExistingFiles::ReplaceOlder << QStringList{QStringLiteral("-u")} << 3 << 4;
    QTest::newRow("keep") << ExistingFiles::Keep << QStringList{QStringLiteral("-n")} << 0 << 0;
}

void TestMergeScan::replacedFilesAreTheFilesCpWritesOver()
{
    QFETCH(ExistingFiles, rule);
    QFETCH(QStringList, cpOptions);
    const QByteArray source = path("source");
    const QByteArray destination = path("destination");
    QVERIFY(makeFolder(source) && makeFolder(destination) && makeFolder(source + "/sub") &&
            makeFolder(destination + "/sub"));
    const QByteArray copied("from the source");
    for (const char *name : {"older", "newer", "shared", "sub/deep", "fresh", "over-link"})
        QVERIFY(writeFile(source + '/' + name, copied) && setModified(source + '/' + name, 1000000000));
    for (const char *name : {"older", "shared", "sub/deep", "as-link"})
        QVERIFY(writeFile(destination + '/' + name, "old") && setModified(destination + '/' + name, 800000000));
    QVERIFY(writeFile(destination + "/newer", "today") && setModified(destination + "/newer", 1500000000));
    QVERIFY(::link((destination + "/shared").constData(), (destination + "/shared-too").constData()) == 0);
    QVERIFY(::symlink("older", (source + "/as-link").constData()) == 0 && setModified(source + "/as-link", 1000000000));
    // The file a link in the destination leads to is not written over: the link goes first.
    QVERIFY(writeFile(destination + "/pointed", "pointed") &&
            ::symlink("pointed", (destination + "/over-link").constData()) == 0 &&
            setModified(destination + "/over-link", 800000000));

    const MergeScan counted = scan(source, destination, rule);
    QVERIFY(counted.complete);
    QVERIFY(std::is_sorted(counted.replacedFiles.cbegin(), counted.replacedFiles.cend()));
    QTEST(int(counted.replaced), "replaced");
    const auto before = regularFiles(destination);
    runCp(counted, source, destination, cpOptions);
    const auto after = regularFiles(destination);

    // Written over in place: the same inode as before, now with the source's content.
    QList<quint64> writtenOver;
    for (auto file = after.cbegin(); file != after.cend(); ++file) {
        const auto [device, inode] = file.value();
        const bool inPlace =
            before.value(file.key()) == file.value() && readFile(destination + '/' + file.key()) == copied;
        QVERIFY2(counted.replacesFile(device, inode) == inPlace, file.key().constData());
        if (inPlace)
            writtenOver.append(fileIdentity(device, inode));
    }
    std::sort(writtenOver.begin(), writtenOver.end());
    writtenOver.erase(std::unique(writtenOver.begin(), writtenOver.end()), writtenOver.end());
    QCOMPARE(counted.replacedFiles, writtenOver);
    QTEST(int(writtenOver.size()), "writtenOver");
    // Files cp made are among those checked above.
    QVERIFY(after.contains("fresh"));
    QCOMPARE(after.contains("over-link"), rule != ExistingFiles::Keep);
    QCOMPARE(readFile(destination + "/pointed"), QByteArray("pointed"));
    QCOMPARE(readFile(destination + "/shared-too"), rule == ExistingFiles::Keep ? QByteArray("old") : copied);
}

void TestMergeScan::fileIdentityKeepsFilesApart()
{
    // The small inode numbers file systems hand out, on a few devices; the same numbers swapped.
    const QList<dev_t> devices{0, 1, 2, 0x801, 0x802, 0xfd00, 0xfd01};
    const ino_t inodes = 5000;
    QSet<quint64> seen;
    for (const dev_t device : devices) {
        for (ino_t inode = 1; inode <= inodes; ++inode)
            seen.insert(fileIdentity(device, inode));
    }
    QCOMPARE(seen.size(), devices.size() * qsizetype(inodes));
    QVERIFY(fileIdentity(0x801, 2) != fileIdentity(2, 0x801));
}

void TestMergeScan::stopsWhenAsked_data()
{
    QTest::addColumn<bool>("before");
    QTest::newRow("stopped before it starts") << true;
    QTest::newRow("stopped on the way") << false;
}

void TestMergeScan::stopsWhenAsked()
{
    QFETCH(bool, before);
    QVERIFY(makeFolder(path("source")) && makeFolder(path("destination")));
    for (int file = 0; file < 3000; ++file)
        QVERIFY(writeFile(path("source/") + QByteArray::number(file), {}));
    std::atomic_bool stop{before};
    int partials = 0;
    const MergeScan counted =
        scanMerge(path("source"), path("destination"), {ExistingFiles::Replace, false}, stop, [&](const MergeScan &) {
            ++partials;
            stop = true;
        });
    QVERIFY(!counted.complete);
    QCOMPARE(partials, before ? 0 : 1);
    QVERIFY(counted.files < 3000);
}

void TestMergeScan::summaryWordsTheCounts_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<MergeScan>("counted");
    QTest::addColumn<ExistingFiles>("rule");
    QTest::addColumn<QString>("text");

    MergeScan plain;
    plain.files = 12345;
    plain.bytes = 3 * 1024 * 1024;
    plain.folders = 210;
    plain.spaceFree = 1LL << 40;
    plain.complete = true;
    QTest::newRow("new files only") << QStringLiteral("en_US") << plain << ExistingFiles::Replace
                                    << QStringLiteral("To copy: 12,345 file(s) (3.00 MiB), 210 new folder(s).\n"
                                                      "No file in the destination will be replaced.");
    MergeScan risky = plain;
    risky.links = 3;
    risky.replaced = 1200;
    risky.linksReplaced = 6;
    risky.newerInDestination = 4;
    risky.clashes = 2;
    risky.unreadableFolders = 1;
    risky.unreadableFiles = 5;
    risky.tooDeep = 2100;
    risky.spaceNeeded = 2 * 1024 * 1024;
    risky.spaceFree = 1024 * 1024;
    QTest::newRow("every warning, German digits")
        << QStringLiteral("de_DE") << risky << ExistingFiles::Replace
        << QStringLiteral("To copy: 12.345 file(s) (3,00 MiB), 210 new folder(s), 3 link(s).\n"
                          "1.200 file(s) in the destination will be replaced.\n"
                          "6 link(s) in the destination will be replaced, not what they point to.\n"
                          "Warning: 4 newer file(s) in the destination will be overwritten by older ones.\n"
                          "2 item(s) will be refused: a folder and a file share the name.\n"
                          "1 folder(s) cannot be read.\n"
                          "5 file(s) cannot be read and will not be copied.\n"
                          "2.100 item(s) lie too deep for cp and will not be copied: their paths are too long.\n"
                          "Not enough space: 2,00 MiB needed, 1,00 MiB free.");
    MergeScan kept;
    kept.kept = 7;
    kept.complete = true;
    QTest::newRow("nothing left to copy under a rule")
        << QStringLiteral("en_US") << kept << ExistingFiles::Keep
        << QStringLiteral("Nothing to copy.\nNo file in the destination will be replaced.\n"
                          "Rule: keep existing files (7 file(s) left as they are).");
}

void TestMergeScan::summaryWordsTheCounts()
{
    QFETCH(QString, locale);
    QFETCH(MergeScan, counted);
    QFETCH(ExistingFiles, rule);
    QLocale::setDefault(QLocale(locale));
    QTEST(mergeSummaryText(counted, rule), "text");
    QCOMPARE(countingText(0), QStringLiteral("Counting what the merge will copy ..."));
    QVERIFY(countingText(54321).endsWith(QLocale().toString(54321) + QStringLiteral(" so far")));
}

QTEST_GUILESS_MAIN(TestMergeScan)
#include "tst_merge_scan.moc"
