/*
 * Builds one blocking dialog per question and sizes it from the message's one-row width before
 * Constructor shows it. Every setup call must come first, because Constructor runs the modal loop.
 */
#include "dialogs/message_dialog.h"

#include "dialogs/dialog_height.h"
#include "dialogs/dialog_paragraph.h"

// Each question gets a window of its own, sized for its message before it shows.
bool Global_Dialog(const QString &message, const QString &first, const QString &second, DialogDefault preferred)
{
    const int windowHeight = dialogHeightForWidth(measuredMessageWidth(message));
    gDialogWindow window;
    if (preferred == DialogDefault::Decline)
        window.makeDecliningDefault();
    window.Constructor(message, windowHeight, first, second);
    // Only Accept maps to QDialog::Accepted, so declining or closing gives false.
    return window.result() == QDialog::Accepted;
}

bool Global_Dialog(const QString &message, const QString &first, const QString &second, DialogParagraph *paragraph)
{
    const int messageHeight = dialogHeightForWidth(measuredMessageWidth(message));
    gDialogWindow window;
    // This must come before Constructor, which blocks. paragraph must not be null, and later
    // changes to its text resize the open window.
    window.followParagraph(paragraph, messageHeight);
    window.Constructor(message, dialogHeightWithParagraph(messageHeight, paragraph->text()), first, second);
    return window.result() == QDialog::Accepted;
}

DialogAnswer Global_Question(const QString &message, const QString &accept, const QString &decline,
                             const QString &cancel)
{
    const int windowHeight = dialogHeightForWidth(measuredMessageWidth(message));
    gDialogWindow window;
    window.offerCancel(cancel);
    window.Constructor(message, windowHeight, accept, decline);
    // Cancel comes back through done(2), which answer() maps to DialogAnswer::Cancel.
    return window.answer();
}
