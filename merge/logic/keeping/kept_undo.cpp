/*
 * Undoes one merge from its record, or deletes the files cp kept during it, reaching each path
 * through KeptWork's place rather than through a full path. Undo::run makes four passes over the
 * record's walk. First it notes which folders still match their recorded identity and were not
 * changed after the merge ended. Then it renames kept files back over replaced entries, removes
 * what the merge made in backward record order, and finally sets the noted folders' times again.
 * The times come last because renaming or removing inside a folder changes that folder. Both
 * public functions refuse with a single problem line, touching nothing, when the folder merged
 * into is no longer found.
 */
#include "merge/logic/keeping/kept_files.h"

#include "merge/logic/files/file_time.h"
#include "merge/logic/keeping/kept_work.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Kind = KeptEntry::Kind;
using Owner = KeptWork::Owner;

// Counts and problem lines gather in m_report across every pass of run.
class Undo
{
public:
    explicit Undo(KeptWork &work) : m_work(work) {}

    // The bit vector ties the first pass to the last by position, so both must meet the Folder
    // lines in the same order; two forward walks over one record give that order.
    UndoReport run()
    {
        // Folders changed after the copy keep the times they have now; the undo's own changes come later. One bit
        // for each Folder line, in the record's order.
        std::vector<bool> unchanged;
        KeptWalk::Step step;
        for (KeptWalk walk = m_work.walk(); walk.next(&step);) {
            if (step.entry.kind != Kind::Folder)
                continue;
            const KeptWork::Place at = m_work.place(step.entry.path);
            // A folder counts as unchanged only while it is still a directory with the recorded
            // identity and a ctime not after the merge's end. For example, a ctime equal to ended
            // still counts, since isLater is strict.
            unchanged.push_back(at.exists && S_ISDIR(at.status.st_mode) &&
                                identityOf(at.status) == step.entry.identity &&
                                !isLater(at.status.st_ctim, m_work.merge().ended));
        }
        for (KeptWalk walk = m_work.walk(); walk.next(&step);) {
            if (step.entry.kind == Kind::Replaced)
                putBack(step);
        }
        // Backwards: what a folder holds goes before the folder.
        for (KeptWalk walk = m_work.walk(LineReader::Direction::Backward); walk.next(&step);) {
            if (step.entry.kind == Kind::New)
                removeMade(step);
        }
        std::size_t folder = 0;
        // The size guard keeps the index inside the vector even if this walk yields more Folder
        // lines than the first walk did.
        for (KeptWalk walk = m_work.walk(); walk.next(&step) && folder < unchanged.size();) {
            // The index moves on every Folder line, matched or not, which keeps it in step with
            // the first pass.
            if (step.entry.kind == Kind::Folder && unchanged[folder++])
                putTimesBack(step.entry);
        }
        return m_report;
    }

private:
    // Renames the kept file back to the replaced entry's name inside the entry's parent
    // descriptor. Each early return leaves the path as it is, and a problem line is added only
    // where the user should learn why.
    void putBack(const KeptWalk::Step &step)
    {
        const KeptEntry &replaced = step.entry;
        const KeptWork::Place at = m_work.place(replaced.path);
        // An unreachable parent is reported through unreachable, which stays quiet when the error
        // is ENOENT.
        if (at.parent < 0) {
            m_work.unreachable(m_report.problems, replaced.path, at.error);
            return;
        }
        // cp never came to it, or left it as the rule says.
        if (at.exists && identityOf(at.status) == replaced.identity && !step.kept)
            return;
        const QByteArray kept = m_work.keptName(at, step);
        if (kept.isEmpty()) {
            m_report.problems
                << KeptFiles::tr("The file it replaced was not found: %1").arg(m_work.shown(replaced.path));
            return;
        }
        // A folder, or anything the merge does not own, now stands at the name. Renaming over it
        // would destroy it, so it is only reported, together with where the kept file lies.
        if (at.exists && (S_ISDIR(at.status.st_mode) || m_work.ownerOf(step.made, at.status) != Owner::Merge)) {
            m_report.problems << KeptFiles::tr("Changed after the merge, left as it is; the file it replaced is %2: %1")
                                     .arg(m_work.shown(replaced.path), m_work.shownKept(replaced.path, kept));
            return;
        }
        // When the merge's own entry stands there, the plain rename replaces it. When nothing
        // stands there, RENAME_NOREPLACE makes the rename fail rather than overwrite something
        // created at the name after place looked.
        const int renamed =
            at.exists ? ::renameat(at.parent, kept.constData(), at.parent, at.name.constData())
                      : ::renameat2(at.parent, kept.constData(), at.parent, at.name.constData(), RENAME_NOREPLACE);
        if (renamed == 0)
            ++m_report.restored;
        else
            m_work.problem(m_report.problems, KeptFiles::tr("Its kept file could not be put back (%2): %1"),
                           m_work.shown(replaced.path));
    }

    // Removes one entry the merge made, if it is still the merge's. It is called in backward
    // record order, so the contents of a made folder are gone before unlinkat tries the folder.
    void removeMade(const KeptWalk::Step &step)
    {
        const KeptEntry &made = step.entry;
        const KeptWork::Place at = m_work.place(made.path);
        if (at.parent < 0) {
            m_work.unreachable(m_report.problems, made.path, at.error);
            return;
        }
        if (!at.exists)
            return;
        const Owner owner = m_work.ownerOf(step.made, at.status);
        // Changed entries are reported and kept. Other entries, which have no Made line after a
        // normal end, are left without a word.
        if (owner == Owner::Changed)
            m_report.problems
                << KeptFiles::tr("Changed after the merge, left as it is: %1").arg(m_work.shown(made.path));
        if (owner != Owner::Merge)
            return;
        const bool folder = S_ISDIR(at.status.st_mode);
        // With AT_REMOVEDIR, unlinkat acts as rmdir, which removes only an empty folder.
        if (::unlinkat(at.parent, at.name.constData(), folder ? AT_REMOVEDIR : 0) == 0)
            ++m_report.removed;
        else if (folder && (errno == ENOTEMPTY || errno == EEXIST))
            m_report.problems
                << KeptFiles::tr("Holds items the merge did not make, left as it is: %1").arg(m_work.shown(made.path));
        else
            m_work.problem(m_report.problems, KeptFiles::tr("Could not be removed (%2): %1"), m_work.shown(made.path));
    }

    // Sets the recorded access and modification times again, but only while the folder at the path
    // is still the recorded one.
    void putTimesBack(const KeptEntry &folder)
    {
        const KeptWork::Place at = m_work.place(folder.path);
        const bool same = at.exists && S_ISDIR(at.status.st_mode) && identityOf(at.status) == folder.identity;
        // The folder merged into by its own descriptor: a link given as the destination keeps its own times.
        const int set = !same ? -1
                        : folder.path.isEmpty()
                            ? ::futimens(at.parent, folder.times)
                            : ::utimensat(at.parent, at.name.constData(), folder.times, AT_SYMLINK_NOFOLLOW);
        // A folder that no longer matches is skipped silently; only a failed set is reported.
        if (same && set != 0)
            m_work.problem(m_report.problems, KeptFiles::tr("Its times could not be put back (%2): %1"),
                           m_work.shown(folder.path));
    }

    // Borrowed reference, so the caller's KeptWork must outlive this Undo.
    KeptWork &m_work;
    UndoReport m_report;
};

} // namespace

// When the destination cannot be opened again, the report holds only the refusal, with its first
// field true, and the disk is left untouched.
UndoReport undoMerge(const KeptMerge &merge)
{
    KeptWork work(merge);
    if (!work.isThere())
        return UndoReport{true, 0, 0, {refusal(merge)}};
    return Undo(work).run();
}

// Deletes the kept file of each Replaced entry and leaves everything else in place. A Replaced
// entry whose kept file is not found is passed over without a problem line, and removed counts the
// kept files deleted.
UndoReport discardKept(const KeptMerge &merge)
{
    KeptWork work(merge);
    if (!work.isThere())
        return UndoReport{true, 0, 0, {refusal(merge)}};
    UndoReport report;
    KeptWalk::Step step;
    for (KeptWalk walk = work.walk(); walk.next(&step);) {
        const KeptEntry &entry = step.entry;
        if (entry.kind != Kind::Replaced)
            continue;
        const KeptWork::Place at = work.place(entry.path);
        if (at.parent < 0) {
            work.unreachable(report.problems, entry.path, at.error);
            continue;
        }
        const QByteArray kept = work.keptName(at, step);
        if (kept.isEmpty())
            continue;
        // Only the kept name is unlinked, relative to the entry's parent, so the file now at the
        // entry's own name is left alone.
        if (::unlinkat(at.parent, kept.constData(), 0) == 0)
            ++report.removed;
        else
            work.problem(report.problems, KeptFiles::tr("Could not be removed (%2): %1"),
                         work.shownKept(entry.path, kept));
    }
    return report;
}
