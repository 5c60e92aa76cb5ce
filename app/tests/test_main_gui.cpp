// The program's start, its main window and the commands of the main menu, offscreen, with the
// modal windows answered as a user would and every message scripted.
#include "AboutUnit.h"
#include "AppFormsFixture.h"
#include "AppTestSupport.h"
#include "CardUnit.h"
#include "Connection.h"
#include "DMUnit.h"
#include "DepartUnit.h"
#include "DeskUnit.h"
#include "HealthUnit.h"
#include "IBDatabase.h"
#include "IniFiles.h"
#include "MainUnit.h"
#include "Opt2Unit.h"
#include "OtpUnit.h"
#include "PodrUnit.h"
#include "ProfUnit.h"
#include "SelUnit.h"
#include "ServiceOps.h"
#include "ReportDlgs.h"
#include "Seniority.h"
#include "Startup.h"
#include "SysUtils.h"
#include "varer.h"

#include <QApplication>
#include <QDir>
#include <QFile>

namespace {

using MainWindowTest = AppFormsTest;

// A module window as the record windows are: an MDI child that frees itself on close and may
// refuse to close (a pending change the user keeps).
class TProbeChild : public TForm {
    KADRION_CLASS(TProbeChild)
    explicit TProbeChild(TComponent* AOwner) : TForm(AOwner) {
        SetFormStyle(fsMDIChild);
        OnClose = [](TObject*, TCloseAction& A) { A = caFree; };
        OnCloseQuery = [this](TObject*, bool& CanClose) {
            ++CloseAsked;
            CanClose = !Refuse;
        };
    }
    bool Refuse = false;
    int CloseAsked = 0; // times it was asked to close
};

TEST_F(MainWindowTest, StartUpMakesTheFormsInOrderAfterTheSplashPauseAndConnects) {
    PrepareSettings();
    Start();
    EXPECT_EQ(created, (QStringList{"SplashForm", "DM", "MainForm", "AboutBox", "QuetForm",
                                    "Opt2Form", "CalForm", "UdostForm", "TimeForm", "PeriodForm",
                                    "WrkForm", "CmdrForm"}));
    // Nothing but the splash window before the pause; the pause went by the clock.
    EXPECT_EQ(sleptAtCreation.front(), 0u);
    EXPECT_EQ(sleptAtCreation[1], uint64_t(SplashPause));
    EXPECT_EQ(clock.Slept, uint64_t(SplashPause));
    EXPECT_EQ(SplashForm, nullptr);
    EXPECT_EQ(Application->GetMainForm(), MainForm);
    EXPECT_TRUE(DM->Database->GetConnected());
    EXPECT_EQ(FullNameSvr, DbPath());
    EXPECT_TRUE(ui.Asked.empty());
    // The look of the frame.
    EXPECT_EQ(MainForm->GetCaption(), QStringLiteral("Автоматизована система \"Кадріон\""));
    EXPECT_EQ(MainForm->GetFormStyle(), fsMDIForm);
    EXPECT_EQ(MainForm->GetWindowState(), wsMaximized);
    EXPECT_EQ(MainForm->GetColor(), TColor(13936551));
    EXPECT_EQ(MainForm->ToolBar2->ButtonCount(), 13);
    EXPECT_EQ(MainForm->ToolBar1->ButtonCount(), 6);
    EXPECT_EQ(MainForm->ToolBar1->GetButtons(1)->GetAction(), DM->AStartCards);
    EXPECT_EQ(MainForm->ToolBar1->GetButtons(1)->GetImageIndex(), 27);
    EXPECT_EQ(MainForm->rMenuBar1->ButtonCount(), 6);
}

TEST_F(MainWindowTest, AProgramEndedByItsExitRunsItsDialogsWhenItsFormsAreMadeAgain) {
    PrepareSettings();
    Start();
    DM->ACloseProg->Execute();
    ASSERT_TRUE(Application->GetTerminated());
    FreeApplicationForms();
    // Made again in the same process, as the next scenario does: a modal window waits for its
    // answer rather than ending at once.
    Start();
    EXPECT_FALSE(Application->GetTerminated());
    QString shown;
    modal.PushClosing(shown);
    MainForm->N10->Click();
    EXPECT_EQ(modal.Pending(), 0);
    EXPECT_EQ(shown, QStringLiteral("AboutBox"));
}

TEST_F(MainWindowTest, AFirstStartAsksTheSettingsBeforeTheMainWindowShowsAndReportsACancel) {
    // No settings file: the dialog comes first; cancelled, the empty name fails to connect.
    bool mainShownAtDialog = true;
    modal.Push([&](TCustomForm* F) {
        mainShownAtDialog = MainForm && MainForm->GetVisible();
        EXPECT_NE(dynamic_cast<TOpt2Form*>(F), nullptr);
        static_cast<TOpt2Form*>(F)->BitBtn2->Click();
    });
    Start();
    EXPECT_FALSE(mainShownAtDialog);
    EXPECT_EQ(modal.Pending(), 0);
    // no name to cite: only what the settings lack
    EXPECT_EQ(Texts(), (QStringList{"Помилка підключення до бази: шлях до бази не задано. "
                                    "Виберіть «Сервіс» → «Настройки» і вкажіть файл бази."}));
    EXPECT_EQ(ui.Last().Caption, QStringLiteral("Помилка"));
    EXPECT_FALSE(DM->Database->GetConnected());
    FreeApplicationForms();

    // Again, this time with the database typed in and OK: connected, and the name formed.
    ASSERT_TRUE(QFile::copy(prepared->filePath(QStringLiteral("kadrion/kadrion.fdb")), DbPath()));
    QFile::setPermissions(DbPath(), QFile::ReadOwner | QFile::WriteOwner);
    ui.Asked.clear();
    ClearSettings();
    modal.Push([&](TCustomForm* F) {
        auto* o = static_cast<TOpt2Form*>(F);
        o->Edit6->SetText(DbPath());
        o->BitBtn1->Click();
    });
    Start();
    EXPECT_TRUE(ui.Asked.empty());
    EXPECT_EQ(FullNameSvr, DbPath());
    EXPECT_TRUE(DM->Database->GetConnected());
}

TEST_F(MainWindowTest, CommandsNeedingTheDatabaseFollowTheConnectionAndTheirWindows) {
    PrepareSettings();
    Start();
    TMainForm* m = MainForm;
    // A command whose window is there follows the connection; the report designer, which this
    // system does not have, stays disabled.
    m->N2->OnClick = [](TObject*) {};
    DM->AStartCards->OnExecute = [](TObject*) {};
    struct Case {
        const char* Name;
        TMenuItem* Item;
        bool Connected, Disconnected;
    };
    const Case cases[] = {
        {"N2 with its window", m->N2, true, false},
        {"N32 with its window", m->N32, true, false},
        {"N24 with its window", m->N24, true, false},
        {"N41 seniority", m->N41, true, false},
        {"N44 backup", m->N44, true, false},
        {"N45 restore", m->N45, true, true},
        {"N51 new database", m->N51, true, true},
        {"mnuOption settings", m->mnuOption, true, true},
        {"N29 designer", m->N29, false, false},
        {"N10 about", m->N10, true, true},
    };
    for (bool connected : {true, false}) {
        if (!connected) DM->Database->SetConnected(false);
        Application->DoIdle();
        for (const Case& c : cases)
            EXPECT_EQ(c.Item->GetEnabled(), connected ? c.Connected : c.Disconnected)
                << c.Name << (connected ? " connected" : " disconnected");
        EXPECT_EQ(DM->AStartCards->GetEnabled(), connected);
        EXPECT_EQ(DM->AStartPodr->GetEnabled(), connected);
        EXPECT_TRUE(DM->ACloseProg->GetEnabled());
    }
    // The close-window command follows the child windows.
    EXPECT_FALSE(DM->ACloseWin->GetEnabled());
    TProbeChild* child = nullptr;
    m->OpenModule(child);
    Application->DoIdle();
    EXPECT_TRUE(DM->ACloseWin->GetEnabled());
}

TEST_F(MainWindowTest, AModuleWindowOpensAloneUnlessAnotherRefusesToClose) {
    PrepareSettings();
    Start();
    MainForm->Show();
    TProbeChild *first = nullptr, *second = nullptr, *third = nullptr;
    MainForm->OpenModule(first);
    MainForm->OpenModule(second);
    QApplication::processEvents(); // the closed window goes after the message
    ASSERT_EQ(MainForm->GetMDIChildCount(), 1);
    EXPECT_EQ(MainForm->GetMDIChildren(0), second);

    // One that keeps itself open (its changes could not be saved) stays and comes forward,
    // even minimized; no second window opens over its data.
    second->Refuse = true;
    second->SetWindowState(wsMinimized);
    EXPECT_EQ(MainForm->OpenModule(third), nullptr);
    QApplication::processEvents();
    EXPECT_EQ(third, nullptr);
    ASSERT_EQ(MainForm->GetMDIChildCount(), 1);
    EXPECT_EQ(MainForm->GetMDIChildren(0), second);
    EXPECT_NE(second->GetWindowState(), wsMinimized);
    EXPECT_EQ(MainForm->GetActiveMDIChild(), second);

    // The about box leaves the windows open.
    modal.Push([](TCustomForm* F) { static_cast<TAboutBox*>(F)->OKButton->Click(); });
    MainForm->N10->Click();
    EXPECT_EQ(MainForm->GetMDIChildCount(), 1);

    // Closing them all tells that one stayed.
    EXPECT_FALSE(MainForm->CloseChildren());
    QApplication::processEvents();
    ASSERT_EQ(MainForm->GetMDIChildCount(), 1);
    EXPECT_EQ(MainForm->GetMDIChildren(0), second);

    // "Закрити вікно" closes the least recently active window, one at a time.
    TProbeChild* fourth = nullptr;
    Application->CreateForm(fourth);
    second->Refuse = false;
    DM->ACloseWin->Execute();
    QApplication::processEvents();
    ASSERT_EQ(MainForm->GetMDIChildCount(), 1);
    EXPECT_EQ(MainForm->GetMDIChildren(0), fourth);
    EXPECT_TRUE(MainForm->CloseChildren());
}

TEST_F(MainWindowTest, TheSettingsDialogWritesEveryValueAndAFailedConnectionNamesTheDatabase) {
    PrepareSettings();
    Start();
    const QString wrong = dir.filePath(QStringLiteral("missing.fdb"));
    modal.Push([&](TCustomForm* F) {
        auto* o = static_cast<TOpt2Form*>(F);
        EXPECT_EQ(o->Edit6->GetText(), DbPath());
        EXPECT_FALSE(o->Edit2->GetEnabled());
        o->Edit3->SetText(QStringLiteral("Товариство \"Ґудзик\""));
        o->Edit4->SetText(QStringLiteral("ТОВ Ґудзик"));
        o->Edit1->SetText(QStringLiteral("Д'яченко Ї.Є."));
        o->Edit5->SetText(QStringLiteral("Директор"));
        o->SGrid->SetCells(1, 2, QStringLiteral("Інспектор"));
        o->SGrid->SetCells(2, 2, QStringLiteral("Олійник О.О."));
        o->Edit6->SetText(wrong);
        o->BitBtn1->Click();
    });
    MainForm->mnuOption->Click();
    EXPECT_EQ(Texts(),
              QStringList{QStringLiteral("Помилка підключення до бази ") + wrong +
                          QStringLiteral(". Перевірте настройки або створіть нову базу.\n\n"
                                         "Файлу «") +
                          wrong + QStringLiteral("» немає.")});
    EXPECT_EQ(ui.WaitShownAtQuestion, std::vector<bool>{false});
    EXPECT_EQ(waitShowings, 1);
    EXPECT_FALSE(DM->Database->GetConnected());
    EXPECT_EQ(FullNameSvr, wrong);
    EXPECT_EQ(OK_Pos2, QStringLiteral("Інспектор"));
    EXPECT_EQ(OK_Pib2, QStringLiteral("Олійник О.О."));

    // Cancelling after changes keeps every value.
    modal.Push([](TCustomForm* F) {
        auto* o = static_cast<TOpt2Form*>(F);
        o->Edit4->SetText(QStringLiteral("інша"));
        o->Radio2->SetItemIndex(1);
        EXPECT_TRUE(o->Edit2->GetEnabled());
        o->BitBtn2->Click();
    });
    MainForm->mnuOption->Click();
    EXPECT_EQ(NameOrg, QStringLiteral("ТОВ Ґудзик"));
    EXPECT_EQ(TypeSvr, 0);

    // Corrected without a restart: connected again.
    modal.Push([&](TCustomForm* F) {
        auto* o = static_cast<TOpt2Form*>(F);
        o->Edit6->SetText(DbPath());
        o->BitBtn1->Click();
    });
    MainForm->mnuOption->Click();
    EXPECT_TRUE(DM->Database->GetConnected());

    // The close writes all 31 keys and leaves the database.
    TCloseAction action = caFree;
    MainForm->FormClose(MainForm, action);
    EXPECT_FALSE(DM->Database->GetConnected());
    EXPECT_EQ(DeskForm, nullptr);
    TMemIniFile ini(ResolveIniFileName(QStringLiteral("kadrion.ini")));
    TStringList data, comnd;
    ini.ReadSection(QStringLiteral("Data"), &data);
    ini.ReadSection(QStringLiteral("Comnd"), &comnd);
    EXPECT_EQ(data.GetCount(), 18);
    EXPECT_EQ(comnd.GetCount(), 13);
    EXPECT_EQ(ini.ReadString("Data", "FullNameOrg", ""), QStringLiteral("Товариство \"Ґудзик\""));
    EXPECT_EQ(ini.ReadString("Data", "Boss", ""), QStringLiteral("Д'яченко Ї.Є."));
    EXPECT_EQ(ini.ReadString("Data", "OK_Pib2", ""), QStringLiteral("Олійник О.О."));
    EXPECT_EQ(ini.ReadString("Data", "OK_Pos1", "x"), QString());
    EXPECT_EQ(ini.ReadString("Data", "TypeSvr", ""), QStringLiteral("0"));
    EXPECT_EQ(ini.ReadString("Data", "FullNameSvr", ""), DbPath());
}

// The settings dialog takes the organisation's names and the head's name and position up to
// the lengths the documents are made for (they print them whole), and keeps a longer value
// that the settings file already holds.
TEST_F(MainWindowTest, TheSettingsDialogTakesTheDocumentsTextsUpToTheirLongest) {
    PrepareSettings();
    Start();
    const QString held(NameOrgMaxLength + 30, u'Я');
    NameOrg = held;
    modal.Push([&](TCustomForm* F) {
        auto* o = static_cast<TOpt2Form*>(F);
        EXPECT_EQ(o->Edit4->GetText(), held);
        o->Edit3->SetText(QString(FullNameOrgMaxLength + 10, u'Ж'));
        o->Edit1->SetText(QString(BossMaxLength + 10, u'Б'));
        o->Edit5->SetText(QString(BossPosMaxLength + 10, u'П'));
        o->BitBtn1->Click();
    });
    MainForm->mnuOption->Click();
    EXPECT_EQ(modal.Pending(), 0);
    EXPECT_EQ(NameOrg, held);
    EXPECT_EQ(FullNameOrg, QString(FullNameOrgMaxLength, u'Ж'));
    EXPECT_EQ(Boss, QString(BossMaxLength, u'Б'));
    EXPECT_EQ(BossPos, QString(BossPosMaxLength, u'П'));
}

// A change the save could not write: a second position under a code that is taken.
TIBQuery* WaitingPosition() {
    TIBQuery* prof = DM->IBprof;
    prof->Open();
    for (const char* name : {"Токар", "Слюсар"}) {
        prof->Append();
        prof->FieldByName("CODPROF")->SetAsString(QStringLiteral("901"));
        prof->FieldByName("NAMPROF")->SetAsString(QString::fromUtf8(name));
        prof->Post();
    }
    return prof;
}

TEST_F(MainWindowTest, ChangesASaveCouldNotWriteKeepTheProgramOpenUnlessTheUserDropsThem) {
    PrepareSettings();
    Start();
    TIBQuery* prof = WaitingPosition();
    ASSERT_TRUE(prof->UpdatesPending());
    const QString question = QStringLiteral("Є зміни, які не вдалося записати до бази ") +
                             DbPath() +
                             QStringLiteral(". Якщо продовжити, їх буде втрачено. Продовжити?");
    // No: the program stays, connected, the change still waiting.
    ui.Asked.clear();
    ui.Answer(IDNO);
    EXPECT_FALSE(MainForm->CloseQuery());
    EXPECT_EQ(Texts(), QStringList{question});
    EXPECT_TRUE(prof->UpdatesPending());
    EXPECT_TRUE(DM->Database->GetConnected());
    // Yes: dropped, and the program closes.
    ui.Asked.clear();
    ui.Answer(IDYES);
    EXPECT_TRUE(MainForm->CloseQuery());
    EXPECT_EQ(Texts(), QStringList{question});
    EXPECT_FALSE(prof->UpdatesPending());
    TCloseAction action = caFree;
    MainForm->FormClose(MainForm, action);
    EXPECT_FALSE(DM->Database->GetConnected());
    // Nothing pending: closing asks nothing.
    ui.Asked.clear();
    EXPECT_TRUE(MainForm->CloseQuery());
    EXPECT_TRUE(ui.Asked.empty());
}

TEST_F(MainWindowTest,
       AnEndAskedByTheSystemDropsEditsAndWaitingChangesAsksNothingAndWritesTheSettings) {
    PrepareSettings();
    Start();
    // A position waiting in the cache (its code is taken), being typed into again.
    TIBQuery* prof = WaitingPosition();
    ASSERT_TRUE(prof->UpdatesPending());
    prof->Edit();
    prof->FieldByName("NAMPROF")->SetAsString(QStringLiteral("Фрезерувальник"));
    QFile::remove(dir.filePath(QString::fromLatin1(SettingsFileName)));
    ui.Asked.clear();

    EndWithoutAsking();
    EXPECT_TRUE(ui.Asked.empty());
    EXPECT_FALSE(DM->Database->GetConnected());
    EXPECT_EQ(ReadElsewhere(DbPath(), QStringLiteral("select count(*) from PROF where CODPROF = "
                                                     "'901' or NAMPROF = 'Фрезерувальник'")),
              QStringLiteral("1"));
    EXPECT_TRUE(QFile::exists(dir.filePath(QString::fromLatin1(SettingsFileName))));
}

// A settings file that cannot be written: a change made with "OK" is told at once (it holds
// for the run), and an end the system asks for still lets the database go, telling on standard
// error what it could not write.
TEST_F(MainWindowTest, SettingsThatCannotBeWrittenAreToldAtOkAndTheEndStillLetsTheDatabaseGo) {
    PrepareSettings();
    Start();
    const QString ini = dir.filePath(QString::fromLatin1(SettingsFileName));
    ASSERT_TRUE(QFile::remove(ini));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QString::fromLatin1(SettingsFileName) + "/x"));
    const QString told = QStringLiteral("Не вдалося записати файл настройок «%1»: на його місці "
                                        "стоїть папка.")
                             .arg(ini);
    modal.Push([](TCustomForm* F) {
        auto* o = static_cast<TOpt2Form*>(F);
        o->Edit4->SetText(QStringLiteral("ТОВ Нова назва"));
        o->BitBtn1->Click();
    });
    MainForm->mnuOption->Click();
    ASSERT_EQ(ui.Asked.size(), 1u);
    EXPECT_TRUE(ui.Last().Text.startsWith(told + QStringLiteral(" Нові настройки діють, доки "
                                                                "програма працює")))
        << ui.Last().Text.toStdString();
    EXPECT_EQ(ui.Last().Caption, QStringLiteral("Помилка"));
    EXPECT_EQ(NameOrg, QStringLiteral("ТОВ Нова назва"));
    EXPECT_TRUE(DM->Database->GetConnected());

    ui.Asked.clear();
    ::testing::internal::CaptureStderr();
    EndWithoutAsking();
    const QString said = QString::fromUtf8(::testing::internal::GetCapturedStderr());
    EXPECT_TRUE(ui.Asked.empty());
    EXPECT_TRUE(said.contains(told + QStringLiteral(" Настройки цього сеансу не збережено.")))
        << said.toStdString();
    EXPECT_FALSE(DM->Database->GetConnected());
    EXPECT_FALSE(DatabaseFileInUse(DbPath()));
}

// With the file writable, "OK" writes the settings at once: a run that ends abnormally keeps them.
TEST_F(MainWindowTest, SettingsChangedWithOkAreWrittenAtOnce) {
    PrepareSettings();
    Start();
    modal.Push([](TCustomForm* F) {
        auto* o = static_cast<TOpt2Form*>(F);
        o->Edit4->SetText(QStringLiteral("ТОВ Збережена"));
        o->BitBtn1->Click();
    });
    MainForm->mnuOption->Click();
    EXPECT_TRUE(ui.Asked.empty()) << Texts().join(u'|').toStdString();
    TMemIniFile ini(ResolveIniFileName(QString::fromLatin1(SettingsFileName)));
    EXPECT_EQ(ini.ReadString("Data", "NameOrg", ""), QStringLiteral("ТОВ Збережена"));
    EXPECT_EQ(ini.ReadString("Data", "FullNameSvr", ""), DbPath());
}

TEST_F(MainWindowTest, TheServiceCommandsRunWithTheWaitWindowAndTellTheirEnd) {
    PrepareSettings();
    Start();
    const QString fresh = dir.filePath(QStringLiteral("fresh.fdb"));
    const QString staj = dir.filePath(QStringLiteral("staj.dbf"));
    struct Case {
        const char* Name;
        TMenuItem* TMainForm::*Item;
        std::function<void()> Before;
        QStringList Texts; // the question (if any) and the closing message
        int Waits = 1;     // how often the wait window shows (a refusal comes before the work)
    };
    const std::vector<Case> cases = {
        {"backup",
         &TMainForm::N44,
         {},
         {"Ви дійсно бажаєте зробити резервування бази?", "Резервування бази закінчено"}},
        {"restore",
         &TMainForm::N45,
         {},
         {"Ви дійсно бажаєте відновити базу?", "Відновлення бази закінчено"}},
        {"seniority",
         &TMainForm::N41,
         [&] {
             modal.Push([](TCustomForm* F) {
                 auto* t = static_cast<TTimeForm*>(F);
                 EXPECT_EQ(t->DateEdit1->GetText(), QStringLiteral("14.03.2024"));
                 t->BitBtn1->Click();
             });
             ui.AnswerFile(staj);
         },
         {"staj.dbf", "Підрахунок стажу закінчено" + SeniorityTableText(staj)}},
        {"new database",
         &TMainForm::N51,
         [&] { FullNameSvr = fresh; },
         {"Ви дійсно бажаєте створити нову базу " + fresh + "?",
          "Створено нову базу " + fresh + "."}},
        {"new database over the one in use",
         &TMainForm::N51,
         [&] { FullNameSvr = fresh; },
         {"Ви дійсно бажаєте створити нову базу " + fresh + "?",
          "Помилка створення нової бази " + fresh +
              ": це база, з якою ви зараз працюєте, і програма не записує нову базу поверх неї. "
              "Щоб створити нову, вкажіть у «Сервіс» → «Настройки» інший файл.\n\nПрограма й "
              "далі працює з базою " +
              fresh + "."},
         0},
    };
    for (const Case& c : cases) {
        ui.Asked.clear();
        ui.WaitShownAtQuestion.clear();
        waitShowings = 0;
        if (c.Before) c.Before();
        (MainForm->*c.Item)->Click();
        EXPECT_EQ(Texts(), c.Texts) << c.Name;
        EXPECT_EQ(waitShowings, c.Waits) << c.Name;
        // the question before the work, the message after it: never over the wait window
        for (bool shown : ui.WaitShownAtQuestion)
            EXPECT_FALSE(shown) << c.Name;
        EXPECT_FALSE(WaitWindowShown()) << c.Name;
    }
    EXPECT_TRUE(QFile::exists(staj));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("kadrion.gbk"))));
    // The refused creation left the program with its database; "No" to a question does
    // nothing.
    EXPECT_TRUE(DM->Database->GetConnected());
    ui.Answer(IDNO);
    MainForm->N44->Click();
    EXPECT_EQ(waitShowings, 0);
}

// The seniority table goes where the user says: the save dialog proposes staj.dbf in the
// documents folder first, then in the folder chosen last, kept from one run of the program to
// the next; never the program's folder nor the current one.
TEST_F(MainWindowTest, TheSeniorityTableGoesWhereTheUserSaysAndTheFolderIsKept) {
    // The user's documents folder, as the desktop names it.
    const QString documents = dir.filePath(QStringLiteral("Документи"));
    const QString chosen = dir.filePath(QStringLiteral("Кадри/стаж"));
    ASSERT_TRUE(QDir().mkpath(documents));
    ASSERT_TRUE(QDir().mkpath(chosen));
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    ASSERT_FALSE(config.isEmpty());
    ASSERT_TRUE(QDir().mkpath(config));
    QFile dirs(config + QStringLiteral("/user-dirs.dirs"));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly | QIODevice::Truncate));
    dirs.write(QStringLiteral("XDG_DOCUMENTS_DIR=\"%1\"\n").arg(documents).toUtf8());
    dirs.close();
    struct Gone {
        QFile& File;
        ~Gone() { File.remove(); }
    } gone{dirs};
    PrepareSettings();
    Start();
    const auto count = [&](const QString& Answer) {
        modal.Push([](TCustomForm* F) { static_cast<TTimeForm*>(F)->BitBtn1->Click(); });
        ui.Asked.clear();
        if (Answer.isEmpty())
            ui.AnswerCancel();
        else
            ui.AnswerFile(Answer);
        MainForm->N41->Click();
        EXPECT_EQ(modal.Pending(), 0);
        return ui.Asked.front().File;
    };
    // Cancelled: nothing is counted, nothing written.
    TFileDialogRequest asked = count(QString());
    EXPECT_EQ(ui.Asked.size(), 1u);
    EXPECT_TRUE(asked.Save);
    EXPECT_EQ(asked.FileName, QStringLiteral("staj.dbf"));
    EXPECT_EQ(asked.InitialDir, documents);
    EXPECT_FALSE(QFile::exists(documents + QStringLiteral("/staj.dbf")));
    // Taken elsewhere: written there, and the message names it.
    const QString table = chosen + QStringLiteral("/staj.dbf");
    asked = count(table);
    EXPECT_EQ(asked.InitialDir, documents);
    EXPECT_EQ(ui.Last().Text,
              QStringLiteral("Підрахунок стажу закінчено") + SeniorityTableText(table));
    EXPECT_TRUE(QFile::exists(table));
    // The next run, and the next start of the program, propose that folder.
    EXPECT_EQ(count(QString()).InitialDir, chosen);
    SaveSettings(); // as the program's end writes them
    FreeApplicationForms();
    ClearSettings();
    Start();
    EXPECT_EQ(count(QString()).InitialDir, chosen);
    // Never the program's folder nor the current one.
    EXPECT_FALSE(QFile::exists(ProgramDirectory() + QStringLiteral("staj.dbf")));
    EXPECT_FALSE(QFile::exists(QDir::current().filePath(QStringLiteral("staj.dbf"))));
}

TEST_F(MainWindowTest, AFailingSeniorityRunStillTakesTheWaitWindowAway) {
    PrepareSettings();
    Start();
    // A folder where the table should be: it cannot be made.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("staj.dbf")));
    modal.Push([](TCustomForm* F) { static_cast<TTimeForm*>(F)->BitBtn1->Click(); });
    ui.AnswerFile(dir.filePath(QStringLiteral("staj.dbf")));
    EXPECT_THROW(MainForm->N41->Click(), Exception);
    EXPECT_EQ(waitShowings, 1);
    EXPECT_FALSE(WaitWindowShown());
}

} // namespace

namespace {

// The restore and a new database find out first whether they can be made: refused (here: no
// backup yet; a new database over the one in use), the windows stay as they were. Then they
// close them before the database goes, and one that stays open stops it.
TEST_F(MainWindowTest, RestoreAndNewDatabaseCloseTheWindowsOnlyOnceTheyCanBeMade) {
    PrepareSettings();
    Start();
    MainForm->Show();
    TProbeChild* child = nullptr;
    MainForm->OpenModule(child);
    MainForm->N45->Click();
    QApplication::processEvents();
    EXPECT_EQ(Texts(), (QStringList{"Ви дійсно бажаєте відновити базу?",
                                    "Резервну копію бази " + BackupFileName(DbPath()) +
                                        " не знайдено. Базу даних не змінено."}));
    EXPECT_EQ(MainForm->GetMDIChildCount(), 1);
    EXPECT_EQ(child->CloseAsked, 0);
    ui.Asked.clear();
    MainForm->N51->Click();
    QApplication::processEvents();
    ASSERT_EQ(ui.Asked.size(), 2u);
    EXPECT_TRUE(ui.Last().Text.startsWith("Помилка створення нової бази " + DbPath() +
                                          ": це база, з якою ви зараз працюєте"))
        << ui.Last().Text.toStdString();
    EXPECT_EQ(MainForm->GetMDIChildCount(), 1);
    EXPECT_EQ(child->CloseAsked, 0);
    // A new database that can be made closes the window, which may keep itself open.
    FullNameSvr = dir.filePath(QStringLiteral("fresh.fdb"));
    child->Refuse = true;
    ui.Asked.clear();
    MainForm->N51->Click();
    QApplication::processEvents();
    EXPECT_EQ(Texts(), QStringList{"Ви дійсно бажаєте створити нову базу " + FullNameSvr + "?"});
    EXPECT_EQ(child->CloseAsked, 1);
    EXPECT_EQ(MainForm->GetMDIChildCount(), 1);
    EXPECT_FALSE(QFile::exists(FullNameSvr));
    FullNameSvr = DbPath();
    child->Refuse = false;

    MainForm->N44->Click(); // a backup to restore from
    ui.Asked.clear();
    child->Refuse = true;
    MainForm->N45->Click();
    QApplication::processEvents();
    // Asked, then nothing restored: the window with its pending change is still there.
    EXPECT_EQ(Texts(), QStringList{"Ви дійсно бажаєте відновити базу?"});
    EXPECT_EQ(MainForm->GetMDIChildCount(), 1);
    EXPECT_TRUE(DM->Database->GetConnected());
    ui.Asked.clear();

    child->Refuse = false;
    MainForm->N45->Click();
    QApplication::processEvents();
    EXPECT_EQ(MainForm->GetMDIChildCount(), 0);
    EXPECT_EQ(Texts(),
              (QStringList{"Ви дійсно бажаєте відновити базу?", "Відновлення бази закінчено"}));
    EXPECT_TRUE(DM->Database->GetConnected());
    EXPECT_FALSE(WaitWindowShown());
}

} // namespace

namespace {

// Every module command chosen again while its window is open: the menu items and the tool-bar
// buttons alike. The window stays as it is, with what was typed in it, and comes forward from
// under its minimized state; nothing is asked and nothing fails.
TEST_F(MainWindowTest, AModuleChosenAgainBringsItsOpenWindowForwardWithItsEditUntouched) {
    PrepareSettings();
    Start();
    MainForm->Show();
    TMainForm* m = MainForm;
    struct Case {
        const char* Name;
        std::function<void()> Choose;
        std::function<TCustomForm*()> Window;
        TDataSet* Data;    // the record typed into, nullptr: a text typed into Typed
        const char* Field; // of Data
        std::function<TCustomEdit*()> Typed;
    };
    const auto toolButton = [m](int Index) {
        return [m, Index] { m->ToolBar1->GetButtons(Index)->Click(); };
    };
    const Case cases[] = {
        {"Особові картки (menu)",
         [m] { m->N2->Click(); },
         [] { return CardForm; },
         DM->IBQuery,
         "FAMILY",
         {}},
        {"Особові картки (tool bar)",
         toolButton(1),
         [] { return CardForm; },
         DM->IBQuery,
         "FAMILY",
         {}},
        {"Надання відпустки",
         [m] { m->N32->Click(); },
         [] { return OtpForm; },
         DM->IBotp,
         "NORDER",
         {}},
        {"Лікарняні листи",
         [m] { m->N42->Click(); },
         [] { return HealthForm; },
         DM->IBhel,
         "HEL_NUM",
         {}},
        {"Довідник підрозділів (menu)",
         [m] { m->N24->Click(); },
         [] { return PodrForm; },
         DM->IBpodr,
         "NAIPODR",
         {}},
        {"Довідник підрозділів (tool bar)",
         toolButton(0),
         [] { return PodrForm; },
         DM->IBpodr,
         "NAIPODR",
         {}},
        {"Довідник посад",
         [m] { m->N25->Click(); },
         [] { return ProfForm; },
         DM->IBprof,
         "NAMPROF",
         {}},
        {"Довідник виробництв",
         [m] { m->N46->Click(); },
         [] { return DepartForm; },
         DM->IBdepart,
         "NAMEDEP",
         {}},
        {"Формування простих звітів (menu)", [m] { m->N34->Click(); }, [] { return SelForm; },
         nullptr, nullptr, [] { return SelForm->Edit1; }},
        {"Формування простих звітів (tool bar)", toolButton(2), [] { return SelForm; }, nullptr,
         nullptr, [] { return SelForm->Edit1; }},
    };
    const QString typed = QStringLiteral("Ґ'17"); // as short as the shortest field
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ui.Asked.clear();
        Application->DoIdle();
        ASSERT_NO_THROW(c.Choose());
        QApplication::processEvents();
        TCustomForm* window = c.Window();
        ASSERT_NE(window, nullptr);
        if (c.Data) {
            c.Data->Append();
            c.Data->FieldByName(QString::fromLatin1(c.Field))->SetAsString(typed);
        } else {
            c.Typed()->SetText(typed);
        }
        window->SetWindowState(wsMinimized);

        ASSERT_NO_THROW(c.Choose());
        QApplication::processEvents();
        EXPECT_EQ(c.Window(), window);
        ASSERT_EQ(m->GetMDIChildCount(), 1);
        EXPECT_EQ(m->GetMDIChildren(0), window);
        EXPECT_FALSE(window->GetReleased());
        EXPECT_EQ(window->GetWindowState(), wsMaximized);
        EXPECT_EQ(m->GetActiveMDIChild(), window);
        EXPECT_TRUE(ui.Asked.empty()) << Texts().join(u'|').toStdString();
        if (c.Data) {
            EXPECT_EQ(c.Data->GetState(), dsInsert);
            EXPECT_EQ(c.Data->FieldByName(QString::fromLatin1(c.Field))->GetAsString(), typed);
        } else {
            EXPECT_EQ(c.Typed()->GetText(), typed);
        }

        // closed, the edit dropped as answered
        if (c.Data) ui.Answer(IDNO);
        window->Close();
        EXPECT_EQ(ui.Pending(), 0);
        QApplication::processEvents();
        EXPECT_EQ(m->GetMDIChildCount(), 0);
    }
}

// The commands of the main window that close the module windows first stop when one stays:
// its edit kept by "Скасувати", or its save refused. No dialog of theirs comes, nothing is
// counted, printed or connected, and the window comes forward with the edit as typed.
TEST_F(MainWindowTest, ACommandStopsWhenAWindowKeepsItsEditOrCannotSaveIt) {
    PrepareSettings();
    Start();
    MainForm->Show();
    Exec(QStringLiteral("insert into KADR (TAB, FAMILY) values ('00001', 'Бондар')"));
    Exec(QStringLiteral("insert into KADR (TAB, FAMILY) values ('00002', 'Ковальчук')"));
    TMainForm* m = MainForm;
    const std::pair<const char*, TMenuItem*> commands[] = {
        {"Таблиця 1", m->N110},
        {"Таблиця 2", m->N210},
        {"Таблиця 3", m->N39},
        {"Аналіз керівного складу", m->N38},
        {"Чисельність військовозобов'язаних", m->N27},
        {"Рух кадрів", m->N47},
        {"Вік та стаж працівників", m->N36},
        {"Середній вік працівників", m->N37},
        {"Якісний склад працівників (освіта)", m->N48},
        {"Список на виплату надбавки", m->N49},
        {"Графік відпусток", m->N31},
        {"Графік відпусток (перехідні дні)", m->N50},
        {"Відрядження", m->N55},
        {"Підрахунок стажу", m->N41},
        {"Настройки", m->mnuOption},
        {"Створення нової бази", m->N51},
        {"Відновлення бази даних", m->N45},
    };
    struct Answer {
        const char* Name;
        int Reply;
        QStringList Texts;
    };
    const QString question = QStringLiteral("В базах проводились зміни. Зберегти зміни?");
    const Answer answers[] = {
        {"kept", IDCANCEL, {question}},
        {"refused", IDYES, {question, QStringLiteral("Такий табельний номер вже існує.")}},
    };
    m->N44->Click(); // a backup to restore from: the restore goes as far as the windows
    ui.Asked.clear();
    m->N2->Click();
    QApplication::processEvents();
    TCardForm* card = CardForm;
    ASSERT_NE(card, nullptr);
    card->RadioButton3->SetChecked(true);
    const QString place = QStringLiteral("с. Зелений Гай");
    for (const Answer& a : answers) {
        for (const auto& [name, item] : commands) {
            SCOPED_TRACE(std::string(a.Name) + ": " + name);
            if (DM->IBQuery->GetState() == dsBrowse) {
                ASSERT_TRUE(
                    DM->IBQuery->Locate(QStringLiteral("TAB"), QStringLiteral("00001"), {}));
                DM->IBQuery->Edit();
            }
            DM->IBQuery->FieldByName(QStringLiteral("BPLACE"))->SetAsString(place);
            if (a.Reply == IDYES)
                DM->IBQuery->FieldByName(QStringLiteral("TAB"))
                    ->SetAsString(QStringLiteral("00002"));
            // any dialog of the command would be seen here, and closed
            QString dialog;
            modal.PushClosing(dialog);
            ui.Asked.clear();
            // the restore and a new database (in a free place) ask their own question first,
            // and find the windows only after it
            QStringList texts = a.Texts;
            const QString inUse = FullNameSvr;
            if (item == m->N51) FullNameSvr = dir.filePath(QStringLiteral("fresh.fdb"));
            if (item == m->N45 || item == m->N51) {
                ui.Answer(IDYES);
                texts.prepend(item == m->N45
                                  ? QStringLiteral("Ви дійсно бажаєте відновити базу?")
                                  : "Ви дійсно бажаєте створити нову базу " + FullNameSvr + "?");
            }
            ui.Answer(a.Reply);
            item->Click();
            QApplication::processEvents();
            FullNameSvr = inUse;
            EXPECT_EQ(Texts(), texts);
            EXPECT_TRUE(dialog.isEmpty()) << dialog.toStdString();
            modal.Clear();
            EXPECT_EQ(CardForm, card);
            ASSERT_EQ(m->GetMDIChildCount(), 1);
            EXPECT_FALSE(card->GetReleased());
            EXPECT_EQ(m->GetActiveMDIChild(), card);
            EXPECT_TRUE(DM->IBQuery->GetActive());
            EXPECT_EQ(DM->IBQuery->FieldByName(QStringLiteral("BPLACE"))->GetAsString(), place);
            EXPECT_TRUE(DM->IBQuery->GetState() == dsEdit || DM->IBQuery->UpdatesPending());
            EXPECT_TRUE(DM->Database->GetConnected());
            // the refused change taken back for the next command
            if (a.Reply == IDYES) DM->IBQuery->CancelUpdates();
        }
    }
    ui.Answer(IDNO);
    card->Close();
    QApplication::processEvents();
}

} // namespace
