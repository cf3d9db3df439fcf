#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>

// The skeleton the program's dialogs share: a window that knows when it has closed, answers the File menu's Close
// while it is in front, and may show the white backdrop of the maker's dialogs.
class SecondaryWindow : public QDialog
{
    Q_OBJECT

public:
    explicit SecondaryWindow(QWidget *parent = nullptr);

    // Deletion after closing is deferred, so a pointer to a closed window may still be set for a while.
    bool isClosed() const { return m_closed; }

    // The open window of its class, or a newly built one: a closed window is never handed back.
    template <class Window> static Window *openOrNew(QPointer<Window> &kept)
    {
        if (!kept || kept->isClosed())
            kept = new Window;
        return kept;
    }

protected:
    void closeEvent(QCloseEvent *event) override;

    void useWhiteBackdrop();
    // With ownShortcuts, Ctrl+W and Ctrl+Q also work while this window blocks every other one.
    void bindFileClose(std::function<void()> handler, bool ownShortcuts);

private:
    bool m_closed = false;
};
