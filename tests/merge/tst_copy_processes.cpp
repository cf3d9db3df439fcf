#include "merge/logic/copy/copy_processes.h"
#include "support/raw_files.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

// The reader on real process groups: a shell that leads a group of its own, as the copy's shell does, with children
// that sleep, write and hold files open.
namespace {

// A shell script run as the leader of a new process group; the whole group ends with the test.
class Group
{
public:
    Group(const QString &script, const QStringList &arguments = {})
    {
        m_process.setChildProcessModifier([] { ::setpgid(0, 0); });
        m_process.start(QStringLiteral("/bin/sh"),
                        QStringList{QStringLiteral("-c"), script, QStringLiteral("sh")} + arguments);
        m_process.waitForStarted();
        // Kept: QProcess forgets the id once the shell has ended, and the group may live on without it.
        m_id = pid_t(m_process.processId());
    }
    ~Group()
    {
        if (m_id > 0)
            ::kill(-m_id, SIGKILL);
        m_process.waitForFinished();
    }
    pid_t id() const { return m_id; }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    pid_t m_id = 0;
};

// A stand-in named cp in folder: writes its first argument's worth of zeros into its second, then sleeps.
QString standInCp(const QTemporaryDir &folder, const QByteArray &body)
{
    const QString copier = folder.filePath(QStringLiteral("cp"));
    writeFile(QFile::encodeName(copier), "#!/bin/sh\n" + body + '\n');
    QFile::setPermissions(copier, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return copier;
}

} // namespace

class TestCopyProcesses : public QObject
{
    Q_OBJECT

private slots:
    void groupIsAliveWhileAnyMemberRuns();
    void frozenGroupShowsTheFileBeingWritten();
    void stopEndsEveryMemberAndReportsWhatWasOpen();
    void waitedForChildrenCountWithTheirParent();
    void eachBatchOfCpIsFound();
    void whatAnEndedCpWroteStaysCounted();
};

void TestCopyProcesses::groupIsAliveWhileAnyMemberRuns()
{
    // Two sleepers; the shell that started them is gone: the group, not the shell's children, is the copy.
    Group group(QStringLiteral("sleep 30 & sleep 30 & exit 0"));
    QVERIFY(group.process().waitForFinished());
    CopyProcesses copy(group.id());
    QVERIFY(copy.alive());
    copy.end();
    QTRY_VERIFY(!CopyProcesses(group.id()).alive());
    QVERIFY(!CopyProcesses(999999999).alive());
    QVERIFY(!CopyProcesses(0).alive());
}

void TestCopyProcesses::frozenGroupShowsTheFileBeingWritten()
{
    QTemporaryDir folder;
    const QString copier = standInCp(folder, "exec 3>\"$1\" 4<\"$0\"; head -c 300000 /dev/zero >&3; sleep 30");
    const QByteArray written = QFile::encodeName(folder.filePath(QStringLiteral("being written")));
    const QByteArray read = QFile::encodeName(folder.filePath(QStringLiteral("read only")));
    QVERIFY(writeFile(read, "r"));
    Group group(QStringLiteral("exec 4<\"$2\"; sleep 30 & \"$1\" \"$3\" & wait"),
                {copier, QFile::decodeName(read), QFile::decodeName(written)});
    QTRY_COMPARE(QFileInfo(QFile::decodeName(written)).size(), 300000);

    CopyProcesses copy(group.id());
    QVERIFY(copy.freeze());
    QTRY_VERIFY(copy.isFrozen());
    const FrozenCopy frozen = copy.takeStock();
    // Only the file open for writing, not the one open for reading nor the pipes.
    QCOMPARE(frozen.files.size(), 1);
    QCOMPARE(frozen.files.at(0).path, written);
    QCOMPARE(frozen.files.at(0).size, 300000);
    QVERIFY(isSameFile(written, frozen.files.at(0).device, frozen.files.at(0).inode));
    QVERIFY(frozen.bytesWritten >= 300000);
    copy.end();
    QTRY_VERIFY(!CopyProcesses(group.id()).alive());
}

void TestCopyProcesses::stopEndsEveryMemberAndReportsWhatWasOpen()
{
    QTemporaryDir folder;
    const QString copier = standInCp(folder, "exec 3>\"$1\"; head -c 1000 /dev/zero >&3; sleep 30");
    const QByteArray written = QFile::encodeName(folder.filePath(QStringLiteral("partial")));
    // A shell that passes a termination on to its group, as the copy's does, and a member that ignores nothing.
    Group group(QStringLiteral("trap 'trap - TERM; kill -TERM 0' TERM; sleep 30 & \"$1\" \"$2\" & wait"),
                {copier, QFile::decodeName(written)});
    QTRY_COMPARE(QFileInfo(QFile::decodeName(written)).size(), 1000);
    const FrozenCopy frozen = stopCopy(group.id());
    QCOMPARE(frozen.files.size(), 1);
    QCOMPARE(frozen.files.at(0).path, written);
    QVERIFY(!CopyProcesses(group.id()).alive());
}

void TestCopyProcesses::waitedForChildrenCountWithTheirParent()
{
    // As the copy runs: a shell hands names to xargs, which runs one command after the other and waits for each.
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("out"));
    const QString script =
        QStringLiteral("out=$1; export out\n"
                       "printf '%0500000d' 0 >\"$out.names\"\n"
                       "printf '%s\\0' write wait | xargs -0 -n 1 sh -c "
                       "'if [ \"$0\" = write ]; then head -c 300000 /dev/zero >\"$out\"; else sleep 30; fi'");
    Group group(script, {file});
    QTRY_COMPARE(QFileInfo(file).size(), 300000);
    // The first command is over; what it wrote counts with xargs. The shell's own writes are not the copy.
    CopyProcesses copy(group.id());
    QTRY_VERIFY(copy.bytesWritten() >= 300000);
    QCOMPARE(QFileInfo(file + QStringLiteral(".names")).size(), 500000);
    QVERIFY(copy.bytesWritten() < 500000);
}

void TestCopyProcesses::eachBatchOfCpIsFound()
{
    // xargs runs one cp after the other; each writes 100000 bytes, then stays a while.
    QTemporaryDir folder;
    const QString copier = standInCp(folder, "head -c 100000 /dev/zero >\"$1\"\nsleep 0.6");
    const QString script = QStringLiteral("printf '%s\\0' \"$2/a\" \"$2/b\" \"$2/c\" | xargs -0 -n 1 \"$1\"");
    Group group(script, {copier, folder.path()});
    CopyProcesses copy(group.id());
    qint64 written = 0;
    QTRY_VERIFY((written = copy.bytesWritten()) >= 100000);
    QVERIFY(written < 200000);
    QTRY_VERIFY_WITH_TIMEOUT(copy.bytesWritten() >= 300000, 10000);
}

void TestCopyProcesses::whatAnEndedCpWroteStaysCounted()
{
    // A shell runs one cp after the other: the first ends and the shell, whose writes are not counted, collects it;
    // what it wrote, once seen, still counts while the second goes on.
    QTemporaryDir folder;
    const QString copier =
        standInCp(folder, "head -c 100000 /dev/zero >\"$1\"\nif [ \"$2\" = stay ]; then sleep 30; else sleep 0.5; fi");
    const QString script = QStringLiteral("\"$1\" \"$2/a\" go & wait $!\n"
                                          "\"$1\" \"$2/b\" stay & wait $!");
    Group group(script, {copier, folder.path()});
    CopyProcesses copy(group.id());
    QTRY_VERIFY(copy.bytesWritten() >= 100000);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(folder.filePath(QStringLiteral("b"))).size() == 100000, 10000);
    QTRY_VERIFY(copy.bytesWritten() >= 200000);
    QVERIFY(copy.bytesWritten() < 300000);
}

QTEST_GUILESS_MAIN(TestCopyProcesses)
#include "tst_copy_processes.moc"
