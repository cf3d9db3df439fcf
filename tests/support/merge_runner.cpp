// Runs one merge of SOURCE into DESTINATION without a window and prints the copy's process group, then waits for
// the merge to end: a program for tests to end from outside while it copies. With --keep, replaced files are kept.
#include "merge/merge_run.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool keep = argc == 4 && QByteArray(argv[1]) == "--keep";
    if (argc != 3 + int(keep))
        return 2;
    MergeRun run;
    // Once cp has started, which is once the scan has counted everything.
    QObject::connect(&run, &MergeRun::progressChanged, &app, [&run, printed = false]() mutable {
        if (printed || run.processGroup() <= 0)
            return;
        printed = true;
        std::printf("%d\n", int(run.processGroup()));
        std::fflush(stdout);
    });
    QObject::connect(&run, &MergeRun::stateChanged, &app, [&run](MergeRun::State state) {
        if (state == MergeRun::State::Ended)
            QCoreApplication::exit(run.outcome().succeeded() ? 0 : 1);
    });
    if (!run.prepare(argv[argc - 2], argv[argc - 1], {ExistingFiles::Replace, keep}))
        return 1;
    run.start();
    return app.exec();
}
