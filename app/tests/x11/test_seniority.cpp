// The seniority count as a user runs it on a real X server: the command chosen from the service
// menu by the keyboard, the date taken by a click on a day of the dialog's calendar (the dialog
// is modal and takes no typed date), the count started by the dialog's button, the table's file
// taken where the save dialog proposes it (the user's documents folder, never the program's),
// and its end told with the file named; the table holds each employee's months of service, as
// the cards do.
#include "DMUnit.h"
#include "Dates.h"
#include "Dbf.h"
#include "IBSQL.h"
#include "MainUnit.h"
#include "MenuKeys.h"
#include "ReportDlgs.h"
#include "DeskUnit.h"
#include "Seniority.h"
#include "SysUtils.h"
#include "Scenario.h"
#include "X11Check.h"
#include "X11Test.h"

#include <QDir>
#include <QAbstractItemView>
#include <QFileDialog>
#include <QListView>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeView>

namespace {

class SeniorityX11 : public X11Test {};

TEST_F(SeniorityX11, TheDateIsPickedInTheCalendarAndTheCountWritesTheTable) {
    // The user's documents folder, as the desktop names it (user-dirs.dirs).
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString documents = home.filePath(QStringLiteral("Документи"));
    ASSERT_TRUE(QDir().mkpath(documents));
    // a folder and an earlier table in it, for the save dialog to show
    ASSERT_TRUE(QDir().mkpath(documents + QStringLiteral("/Накази")));
    {
        QFile f(documents + QStringLiteral("/стаж-2023.dbf"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\x03", 1);
    }
    const QString config = home.filePath(QStringLiteral("config"));
    ASSERT_TRUE(QDir().mkpath(config));
    {
        QFile f(config + QStringLiteral("/user-dirs.dirs"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("XDG_DOCUMENTS_DIR=\"%1\"\n").arg(documents).toUtf8());
    }
    struct TConfigHome {
        QByteArray Previous = qgetenv("XDG_CONFIG_HOME");
        bool Had = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        explicit TConfigHome(const QString& Dir) { qputenv("XDG_CONFIG_HOME", Dir.toUtf8()); }
        ~TConfigHome() {
            if (Had)
                qputenv("XDG_CONFIG_HOME", Previous);
            else
                qunsetenv("XDG_CONFIG_HOME");
        }
    } configHome(config);
    TProgramOnX11 program(20);
    ASSERT_TRUE(program.Started());
    const QString table = documents + QStringLiteral("/staj.dbf");
    const auto fileDialog = [] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        return d && d->isVisible() ? d : nullptr;
    };
    // What the dialog's views show of the folder (not the places beside it): every text of
    // every column on the screen.
    const auto shownTexts = [](QFileDialog* d) {
        QStringList texts;
        for (QAbstractItemView* v : d->findChildren<QAbstractItemView*>()) {
            if (!v->isVisible() || !v->model() || !v->model()->inherits("QFileSystemModel"))
                continue;
            const QModelIndex root = v->rootIndex();
            auto* tree = qobject_cast<QTreeView*>(v);
            auto* list = qobject_cast<QListView*>(v);
            for (int r = 0; r < v->model()->rowCount(root); ++r)
                for (int c = 0; c < v->model()->columnCount(root); ++c)
                    if ((tree && !tree->isColumnHidden(c)) || (list && c == list->modelColumn()))
                        texts << v->model()->index(r, c, root).data().toString();
        }
        return texts;
    };

    std::vector<TX11Step> steps = {
        {"alt+С drops the service menu", [] { MenuKeys("alt+Cyrillic_es"); },
         [] { return MenuWith(QStringLiteral("Підрахунок стажу (Вислуга)")); }},
        {"down four times and return ask for the date",
         [] { MenuKeys("Down Down Down Down Return"); },
         [] {
             return ModalShown(TimeForm) &&
                    TimeForm->DateEdit1->GetText() == QStringLiteral("14.03.2024");
         }},
        {"screenshot of the dialog", [] { Shot("seniority-date"); }, [] { return true; }},
        {"the calendar opened by its button",
         [] { X11ClickAt(TimeForm->DateEdit1->GetButtonContainer(), 6, 8); },
         [] { return CalendarShown(TimeForm->DateEdit1); }},
        {"screenshot of the calendar", [] { Shot("seniority-calendar"); }, [] { return true; }},
        {"a click on the 1st takes it", [] { ClickDay(TimeForm->DateEdit1, 1); },
         [] {
             return !CalendarShown(TimeForm->DateEdit1) &&
                    TimeForm->DateEdit1->GetText() == QStringLiteral("01.03.2024");
         }},
        {"Продовжити asks where the table goes: staj.dbf in the documents folder",
         [] { ClickMiddle(TimeForm->BitBtn1); },
         [&] {
             QFileDialog* d = fileDialog();
             auto* name = d ? d->findChild<QLineEdit*>() : nullptr;
             return d && d->directory().absolutePath() == documents && name &&
                    name->text() == QStringLiteral("staj.dbf") && name->hasFocus();
         }},
        {"the dialog shows the folder and the table by their names, no English kinds or sizes",
         [] {},
         [&] {
             QFileDialog* d = fileDialog();
             if (!d) return false;
             QStringList texts = shownTexts(d);
             texts.sort();
             return texts == QStringList{QStringLiteral("Накази"), QStringLiteral("стаж-2023.dbf")};
         }},
        {"screenshot of the file dialog", [] { Shot("seniority-file"); }, [] { return true; }},
        {"return takes it: the count runs and tells the end, naming the file",
         [&] { X11::KeyClosing(QStringLiteral("Return"), [&] { return !fileDialog(); }); },
         [&] {
             return MessageBoxShown(QStringLiteral("Підрахунок стажу закінчено\n\nТаблицю стажу "
                                                   "записано у файл ") +
                                    table + u'.');
         }},
        {"screenshot of the message", [] { Shot("seniority-done"); }, [] { return true; }},
        {"return closes the message",
         [] {
             X11::KeyClosing(QStringLiteral("Return"),
                             [] { return !QApplication::activeModalWidget(); });
         },
         [] { return !QApplication::activeModalWidget() && !WaitWindowShown(); }},
    };
    EXPECT_EQ(RunX11Steps(steps), 0);
    // the table went to the documents folder, not to the program's nor the current one
    EXPECT_TRUE(QFile::exists(table));
    EXPECT_FALSE(QFile::exists(ProgramDirectory() + QStringLiteral("staj.dbf")));
    EXPECT_FALSE(QFile::exists(QStringLiteral(KADRION_RUN_DIR "/staj.dbf")));
    EXPECT_FALSE(QFile::exists(QDir::current().filePath(QStringLiteral("staj.dbf"))));

    // Each row of the table: the employee's months up to 02.03.2024, the day after the date
    // chosen, as the card now holds them.
    TDbfTable staj(nullptr);
    staj.SetTableName(table);
    staj.Open();
    TIBSQL card(DM->Database, DM->IBTrans);
    DM->IBTrans->EnsureStarted();
    card.Prepare(QStringLiteral("select WOWORK1, WORK_MES from KADR where TAB = ?"));
    int rows = 0;
    for (staj.First(); !staj.GetEof(); staj.Next(), ++rows) {
        const QString tab = staj.FieldByName(QStringLiteral("TABNOM"))->GetAsString();
        card.BindParams({TIBParamValue{false, Variant(tab), false, {}}});
        card.ExecQuery();
        ASSERT_TRUE(card.Next()) << tab.toStdString();
        const int months = SeniorityMonths(EncodeDate(2024, 3, 2), StrToDate(card.AsString(0)));
        EXPECT_EQ(staj.FieldByName(QStringLiteral("STAJ"))->GetAsString(), QString::number(months))
            << tab.toStdString();
        EXPECT_EQ(card.AsString(1), QString::number(months)) << tab.toStdString();
        card.Close();
    }
    EXPECT_GT(rows, 10);
    staj.Close();
}

} // namespace
