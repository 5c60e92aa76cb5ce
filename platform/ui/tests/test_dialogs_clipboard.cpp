// The scripted user-interaction service and the clipboard's formats.
#include "Clipbrd.h"
#include "CodePages.h"
#include "ToolkitDialogs.h"
#include "UiTestSupport.h"

#include <QClipboard>
#include <algorithm>
#include <vector>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>

namespace {

TEST(DialogsTest, QuestionsAreRecordedAndAnsweredInOrder) {
    ScriptedDialogs dialogs;
    dialogs.Script.Answer(IDNO);
    dialogs.Script.Answer(mrCancel);
    EXPECT_EQ(Application->MessageBox(QStringLiteral("В базах проводились зміни. Зберегти зміни?"),
                                      QStringLiteral("Повідомлення"), MB_YESNO | MB_ICONQUESTION),
              IDNO);
    EXPECT_EQ(MessageDlg(QStringLiteral("Delete record?"), mtConfirmation, mbOKCancel(), 0),
              mrCancel);
    // with the script used up the first button answers
    EXPECT_EQ(MessageDlg(QStringLiteral("Ok?"), mtWarning, TMsgDlgButtons{mbYes, mbNo}, 0), mrYes);
    ShowMessage(QStringLiteral("Готово"));

    const auto& a = dialogs.Script.Asked;
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a[0].Caption, QStringLiteral("Повідомлення"));
    EXPECT_EQ(a[0].Buttons, (std::vector<TMsgDlgBtn>{mbYes, mbNo}));
    EXPECT_EQ(a[1].Caption, QStringLiteral("Підтвердження"));
    EXPECT_EQ(a[1].Text, QStringLiteral("Delete record?"));
    EXPECT_EQ(a[1].Buttons, (std::vector<TMsgDlgBtn>{mbOK, mbCancel}));
    EXPECT_EQ(a[2].Caption, QStringLiteral("Попередження"));
    EXPECT_EQ(a[3].Caption, QStringLiteral("Кадри"));
    EXPECT_EQ(a[3].Buttons, (std::vector<TMsgDlgBtn>{mbOK}));
}

TEST(DialogsTest, FileAndInputDialogsTakeScriptedAnswers) {
    ScriptedDialogs dialogs;
    TSaveDialog save(nullptr);
    save.SetFilter(QStringLiteral("Звіти (*.frp)|*.frp|Усі файли (*.*)|*.*"));
    save.SetDefaultExt(QStringLiteral("frp"));
    dialogs.Script.AnswerFile(QStringLiteral("/tmp/report"), 2);
    ASSERT_TRUE(save.Execute());
    EXPECT_EQ(save.GetFileName(), QStringLiteral("/tmp/report.frp"));
    EXPECT_EQ(save.GetFilterIndex(), 2);
    EXPECT_TRUE(dialogs.Script.Last().File.Save);

    dialogs.Script.AnswerCancel();
    TOpenDialog open(nullptr);
    EXPECT_FALSE(open.Execute());

    QString v = QStringLiteral("1");
    dialogs.Script.AnswerInput(QStringLiteral("2024"));
    EXPECT_TRUE(InputQuery(QStringLiteral("Рік"), QStringLiteral("Введіть рік"), v));
    EXPECT_EQ(v, QStringLiteral("2024"));
    EXPECT_EQ(InputBox(QStringLiteral("Рік"), QStringLiteral("?"), QStringLiteral("x")),
              QStringLiteral("x")); // nothing scripted: cancelled, default kept
}

// A file dialog whose caller names no folder starts in the user's documents folder (as the XDG
// user directories give it), then where the user last chose a file; a proposal with a folder of
// its own starts there.
TEST(DialogsTest, FileDialogsStartInTheDocumentsFolderThenInTheFolderLastUsed) {
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    const QString docs = config.filePath(QStringLiteral("Документи"));
    ASSERT_TRUE(QDir().mkpath(docs));
    QFile dirs(config.filePath(QStringLiteral("user-dirs.dirs")));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOCUMENTS_DIR=\"" + docs.toUtf8() + "\"\n");
    dirs.close();
    // the user's folders as this test sets them, and as they were afterwards, whatever happens
    struct Restore {
        QByteArray previous = qgetenv("XDG_CONFIG_HOME");
        ~Restore() {
            SetFileDialogLastDir(QString());
            if (previous.isNull())
                qunsetenv("XDG_CONFIG_HOME");
            else
                qputenv("XDG_CONFIG_HOME", previous);
        }
    } restore;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    SetFileDialogLastDir(QString());

    ScriptedDialogs dialogs;
    TFileDialogRequest first;
    first.Save = true;
    first.FileName = QStringLiteral("Рух кадрів.pdf");
    dialogs.Script.AnswerFile(config.filePath(QStringLiteral("Звіти/Рух кадрів.pdf")));
    ASSERT_TRUE(ExecuteFileDialog(first));
    EXPECT_EQ(dialogs.Script.Last().File.InitialDir, docs);
    EXPECT_EQ(dialogs.Script.Last().File.FileName, QStringLiteral("Рух кадрів.pdf"));

    // the next one starts in the folder chosen (when it is there)
    ASSERT_TRUE(QDir().mkpath(config.filePath(QStringLiteral("Звіти"))));
    TOpenDialog open(nullptr);
    dialogs.Script.AnswerCancel();
    EXPECT_FALSE(open.Execute());
    EXPECT_EQ(dialogs.Script.Last().File.InitialDir, config.filePath(QStringLiteral("Звіти")));

    // a proposal with its own folder, or a folder named by the caller, is kept
    TFileDialogRequest own;
    own.FileName = QStringLiteral("/srv/kadrion/list.frp");
    dialogs.Script.AnswerCancel();
    EXPECT_FALSE(ExecuteFileDialog(own));
    EXPECT_EQ(dialogs.Script.Last().File.InitialDir, QString());
    open.SetInitialDir(QStringLiteral("/srv"));
    dialogs.Script.AnswerCancel();
    EXPECT_FALSE(open.Execute());
    EXPECT_EQ(dialogs.Script.Last().File.InitialDir, QStringLiteral("/srv"));

    // a folder last used that has gone gives way to the documents folder again
    SetFileDialogLastDir(config.filePath(QStringLiteral("зник")));
    EXPECT_EQ(FileDialogStartDir(), docs);
}

TEST(DialogsTest, FileNamesAreMadeFromTitles) {
    EXPECT_EQ(FileNameFromTitle(QStringLiteral("Рух кадрів"), QStringLiteral("x")),
              QStringLiteral("Рух кадрів"));
    EXPECT_EQ(FileNameFromTitle(QStringLiteral(" Таблиця 1/2:  \"план\"? "), QStringLiteral("x")),
              QStringLiteral("Таблиця 1_2_ _план__"));
    EXPECT_EQ(FileNameFromTitle(QStringLiteral("Про припинення труд. договору."), QString()),
              QStringLiteral("Про припинення труд. договору"));
    EXPECT_EQ(FileNameFromTitle(QStringLiteral(" / "), QStringLiteral("Документ")),
              QStringLiteral("_"));
    EXPECT_EQ(FileNameFromTitle(QStringLiteral("  "), QStringLiteral("Документ")),
              QStringLiteral("Документ"));
}

// The dialogs, menus and buttons the toolkit draws itself speak Ukrainian once the application
// is initialised.
TEST(DialogsTest, TheToolkitsOwnTextsAreUkrainian) {
    ASSERT_TRUE(LoadToolkitTranslations());
    for (const auto& [context, text] :
         std::vector<std::pair<const char*, const char*>>{{"QFileDialog", "Look in:"},
                                                          {"QFileDialog", "File &name:"},
                                                          {"QFileDialog", "Files of type:"},
                                                          {"QPlatformTheme", "Save"},
                                                          {"QPlatformTheme", "Cancel"},
                                                          {"QPlatformTheme", "Open"},
                                                          {"QWidgetTextControl", "&Copy"},
                                                          {"QLineEdit", "&Paste"}}) {
        const QString t = QCoreApplication::translate(context, text);
        EXPECT_NE(t, QString::fromLatin1(text)) << context << " " << text;
        EXPECT_TRUE(std::any_of(t.begin(), t.end(), [](QChar c) {
            return c.script() == QChar::Script_Cyrillic;
        })) << t.toStdString();
    }
}

TEST(ClipboardTest, NamedFormatsCarryBytesAndTextKeepsCyrillic) {
    uint16_t vcl = RegisterClipboardFormat(QStringLiteral("VCLDBIF"));
    uint16_t csv = RegisterClipboardFormat(QStringLiteral("Csv"));
    EXPECT_GE(vcl, 0xC000);
    EXPECT_NE(vcl, csv);
    EXPECT_EQ(RegisterClipboardFormat(QStringLiteral("vcldbif")), vcl);
    EXPECT_EQ(GetClipboardFormatName(csv), QStringLiteral("Csv"));

    TClipboard* cb = Clipboard();
    QByteArray bytes("\x01\x00\xFFrow", 6);
    cb->Open();
    cb->SetAsText(QStringLiteral("Прізвище;Ім'я"));
    cb->SetAsHandle(vcl, bytes);
    cb->SetAsHandle(csv, QByteArray("a;b\r\n"));
    cb->Close();
    EXPECT_TRUE(cb->HasFormat(vcl));
    EXPECT_TRUE(cb->HasFormat(CF_TEXT));
    EXPECT_EQ(cb->GetAsHandle(vcl), bytes);
    EXPECT_EQ(cb->GetAsHandle(csv), QByteArray("a;b\r\n"));
    EXPECT_EQ(cb->GetAsText(), QStringLiteral("Прізвище;Ім'я"));
    EXPECT_EQ(cb->GetAsHandle(CF_TEXT),
              QByteArray("\xCF\xF0\xB3\xE7\xE2\xE8\xF9\xE5;\xB2\xEC'\xFF"));

    // outside Open/Close each setting replaces the content
    cb->SetAsText(QStringLiteral("x"));
    EXPECT_FALSE(cb->HasFormat(vcl));
}

// The CSV and RTF copies go out under the system's own types too, for other programs (the CSV's
// Windows-1251 text in UTF-8, neither with its terminating zero); another program's copy under
// those types is not taken for ours (its CSV may be separated otherwise).
TEST(ClipboardTest, CsvAndRtfAreAlsoPublishedUnderTheSystemTypes) {
    const uint16_t csv = RegisterClipboardFormat(QStringLiteral("Csv"));
    const uint16_t rtf = RegisterClipboardFormat(QStringLiteral("Rich Text Format"));
    const QString table = QStringLiteral("Прізвище;Ім'я\r\nІваненко;Ґанна\r\n");
    const QByteArray csvBytes = ToCodePage(table, 1251) + '\0';
    const QByteArray rtfBytes("{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0}");
    TClipboard* cb = Clipboard();
    cb->Open();
    cb->SetAsHandle(csv, csvBytes);
    cb->SetAsHandle(rtf, rtfBytes + '\0');
    cb->Close();
    const QMimeData* d = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(QString::fromUtf8(d->data("text/csv")), table);
    EXPECT_EQ(d->data("text/rtf"), rtfBytes);
    EXPECT_EQ(cb->GetAsHandle(csv), csvBytes) << "our own copy as it was put";

    auto* other = new QMimeData;
    other->setData("text/csv", QByteArray("a,b\n"));
    QGuiApplication::clipboard()->setMimeData(other);
    EXPECT_FALSE(cb->HasFormat(csv));
}

TEST(ClipboardTest, BitmapsGoThroughTheImageFormat) {
    TBitmap bmp(4, 3);
    bmp.GetCanvas()->GetBrush()->SetColor(clRed);
    bmp.GetCanvas()->FillRect(TRect{0, 0, 4, 3});
    Clipboard()->Assign(&bmp);
    EXPECT_TRUE(Clipboard()->HasFormat(CF_BITMAP));
    TBitmap back;
    Clipboard()->AssignTo(&back);
    EXPECT_EQ(back.GetWidth(), 4);
    EXPECT_EQ(back.GetHeight(), 3);
    EXPECT_EQ(back.GetCanvas()->GetPixels(1, 1), clRed);
}

} // namespace
