// The platform's own dialogs on the X server: captions a user reads and keys a user presses.
#include "Dialogs.h"
#include "X11FormTest.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

namespace {

using DialogsOnX11 = X11FormTest;

// Runs Inside in the loop of the next modal dialog once it is active, then presses Keys there;
// a dialog the keys leave open is closed so that the test goes on.
void InNextDialog(std::function<void(QWidget*)> Inside, QString Keys) {
    // The zero-delay single shot lets the caller go on into the modal call that follows. The
    // lambda then runs from the event loop that is spinning at that moment, which is the dialog's
    // own loop, because the caller stays blocked until the dialog closes.
    QTimer::singleShot(0, [Inside, Keys] {
        QWidget* dlg = nullptr;
        // Waits until a modal widget exists and is the active window, so that keys sent through
        // the X server reach it and not the form behind it. A failed ASSERT here leaves only the
        // lambda, not the test.
        ASSERT_TRUE(X11::WaitFor([&] {
            dlg = QApplication::activeModalWidget();
            return dlg && dlg->isActiveWindow();
        }));
        // Inside runs before any key is pressed, so it sees the dialog as it was first shown: its
        // title, captions and screenshot.
        Inside(dlg);
        EXPECT_TRUE(X11::KeyClosing(Keys, [dlg] { return !dlg->isVisible(); }));
        // If the dialog is still visible after the wait, done(-1) ends its modal loop. The modal
        // call then returns and the test fails instead of hanging. The cast relies on the modal
        // widget being a QDialog.
        if (!X11::WaitFor([dlg] { return !dlg->isVisible(); })) {
            ADD_FAILURE() << "the dialog stayed open";
            static_cast<QDialog*>(dlg)->done(-1);
        }
    });
}

TEST_F(DialogsOnX11, AMessageBoxSpeaksUkrainianAndAnswersAltLetters) {
    struct Row {
        const char* Keys;
        TModalResult Want;
    } rows[] = {{"alt+Cyrillic_en", mrNo}, {"alt+Cyrillic_te", mrYes}, {"Escape", mrCancel}};
    // Each row arms InNextDialog before calling MessageDlg, because MessageDlg does not return
    // until the box closes.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Keys);
        QStringList captions;
        QString title;
        InNextDialog(
            [&](QWidget* box) {
                for (QAbstractButton* b : static_cast<QMessageBox*>(box)->buttons())
                    captions << b->text();
                title = box->windowTitle();
                X11::Screenshot(QStringLiteral("message-box"));
                // The layout is switched after the screenshot and before the row's keys are
                // pressed, so that the Cyrillic key names in the rows resolve under the Ukrainian
                // layout.
                X11::SetLayout(QStringLiteral("ua"));
            },
            QString::fromLatin1(r.Keys));
        TModalResult answer = MessageDlg(QStringLiteral("Зберегти зміни?"), mtConfirmation,
                                         TMsgDlgButtons{mbYes, mbNo, mbCancel}, 0);
        // Alt with Н answers "&Ні" and Alt with Т answers "&Так". Escape gives mrCancel.
        EXPECT_EQ(answer, r.Want);
        EXPECT_EQ(title, QStringLiteral("Підтвердження"));
        // The captions are compared in the order the box returns its buttons. The cancel button's
        // caption has no accelerator.
        EXPECT_EQ(captions, (QStringList{QStringLiteral("&Так"), QStringLiteral("&Ні"),
                                         QStringLiteral("Скасувати")}));
    }
}

TEST_F(DialogsOnX11, ThePrintSetupDialogSpeaksUkrainian) {
    TPrinterSetupRequest request;
    // Two printers and two paper sizes, with the first of each selected.
    request.Printers = QStringList{QStringLiteral("Кадри"), QStringLiteral("PDF")};
    request.Papers = QStringList{QStringLiteral("A4"), QStringLiteral("A5")};
    request.PrinterIndex = 0;
    request.PaperIndex = 0;
    QStringList texts;
    QString title;
    InNextDialog(
        [&](QWidget* dlg) {
            title = dlg->windowTitle();
            for (QLabel* l : dlg->findChildren<QLabel*>())
                texts << l->text();
            for (QAbstractButton* b : dlg->findChildren<QAbstractButton*>())
                texts << b->text();
            X11::Screenshot(QStringLiteral("print-setup"));
        },
        QStringLiteral("Escape"));
    // Escape cancels the setup dialog, so the call returns false.
    EXPECT_FALSE(GetUserInteraction()->PrinterSetupDialog(request));
    EXPECT_EQ(title, QStringLiteral("Налаштування друку"));
    // Sorting makes the comparison independent of the order in which findChildren returns the
    // labels and buttons.
    texts.sort();
    EXPECT_EQ(texts,
              (QStringList{QStringLiteral("&Альбомна"), QStringLiteral("&Джерело паперу:"),
                           QStringLiteral("&Книжкова"), QStringLiteral("&Принтер:"),
                           QStringLiteral("&Розмір:"), QStringLiteral("OK"),
                           QStringLiteral("Кі&лькість копій:"), QStringLiteral("Скасувати")}));
}

} // namespace
