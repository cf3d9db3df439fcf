#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <atomic>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

class CopyPairs;

// What the check and its report say.
class CopyCheck
{
    Q_DECLARE_TR_FUNCTIONS(CopyCheck)
};

// How far a check of the copies is, written by the check and read by whoever shows it, from any thread. The totals
// stay -1 until the list of copies has been counted.
struct CheckProgress
{
    std::atomic<qint64> filesTotal{-1};
    std::atomic<qint64> bytesTotal{-1};
    std::atomic<qint64> filesDone{0};
    std::atomic<qint64> bytesDone{0};
    std::atomic_bool stop{false};
};

// What the check of a merge's copies found.
struct CopyCheckResult
{
    qint64 files = 0;    // regular files the merge copied, the ones that are checked
    qint64 compared = 0; // of them, those done: found the same, different, changed or unreadable
    qint64 matching = 0;
    qint64 differing = 0;
    qint64 changed = 0; // changed in the source while the merge ran: not a faulty copy
    qint64 unreadable = 0;
    bool stopped = false;
    bool listLost = false; // part of the list of copies could not be kept or read: the check is incomplete
    // The differing and unreadable files, for Copy Again.
    std::shared_ptr<CopyPairs> again;

    bool hasProblems() const { return differing > 0 || changed > 0 || unreadable > 0 || listLost; }
    qint64 toCopyAgain() const;
};

enum class CopyVerdict
{
    Same,
    Differs,
    Changed, // differs, and the source was modified after the copy started
    SourceUnreadable,
    DestinationUnreadable,
    NotAFile, // the source is no regular file (any more): not the check's business
    Stopped,
};

struct ComparedCopy
{
    CopyVerdict verdict = CopyVerdict::Same;
    QString reason; // why a file could not be read
    qint64 size = 0;
};

// One copy, compared byte for byte with its source. The copy's pages written by the merge are handed to the device
// and dropped from memory first, so that what is read is what the device holds, where the file system allows it. A
// source modified or whose status changed after since (the start of the copy) makes a difference a change, not a
// fault; a source's modification time alone, which kept times carry from anywhere, is never taken for a change. buffer
// is reused from one call to the next; progress gets the bytes as they are compared, and its stop
// ends a long comparison early.
ComparedCopy compareCopy(const QByteArray &source, const QByteArray &destination, const timespec &since,
                         std::vector<char> &buffer, CheckProgress &progress);

// A copy the check found other than the same as its source, with the comparison's verdict.
using CheckedCopy =
    std::function<void(const ComparedCopy &compared, const QByteArray &source, const QByteArray &destination)>;

// Every regular file that cp named as copied in the list (a CopyList's file), compared with its source. Every copy
// that is not the same goes to noted, and differing and unreadable ones are added to again. The merge has had its
// file system write out what it wrote before, all at once. Runs away from the user-interface thread; progress.stop
// ends it early.
CopyCheckResult checkCopies(const QString &listFile, const timespec &since, CheckProgress &progress,
                            const CheckedCopy &noted, std::shared_ptr<CopyPairs> again);
