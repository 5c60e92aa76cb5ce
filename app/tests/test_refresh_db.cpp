// "Оновити" with two officers on one database, each with the program's own data module over a
// connection of its own (the embedded engine attaches twice): after a change refused because the
// other changed the row first, the refresh drops the refused change and stays on the same
// record, found by its key, in the card's list, a directory and the children; a refresh reads
// the other's new, changed and deleted rows and says when the current record is gone.
#include "AppTestSupport.h"

#include "Connection.h"
#include "Schema.h"

#include <functional>

namespace {

const QString Conflict =
    QStringLiteral("Запис змінив або видалив інший користувач. Оновіть дані і повторіть зміну.");
const QString DropQuestion = QStringLiteral("Зміни не вдалося зберегти. Оновити дані без них?");
const QString Gone = QStringLiteral("Запису, на якому ви стояли, вже немає: його видалив або "
                                    "змінив інший користувач. Вибрано сусідній запис.");

class TwoOfficersTest : public AppDbTest {
protected:
    void SetUp() override {
        ++round; // a database of its own for each round
        AppDbTest::SetUp();
        for (const char* sql : {
                 "insert into KADR (TAB, FAMILY, NAME) values ('00010', 'Бондар', 'Іван')",
                 "insert into KADR (TAB, FAMILY, NAME) values ('00011', 'Гнатюк', 'Ольга')",
                 "insert into KADR (TAB, FAMILY, NAME) values ('00012', 'Дмитренко', 'Петро')",
                 "insert into KADR (TAB, FAMILY, NAME) values ('00013', 'Коваль', 'Марія')",
                 "insert into KADR (TAB, FAMILY, NAME) values ('00014', 'Мельник', 'Юрій')",
                 "insert into PODR (KODP, NAIPODR) values (1, 'Дирекція')",
                 "insert into PODR (KODP, NAIPODR) values (2, 'Бухгалтерія')",
                 "insert into PODR (KODP, NAIPODR) values (3, 'Цех 1')",
                 "insert into PODR (KODP, NAIPODR) values (4, 'Цех 2')",
                 "insert into PODR (KODP, NAIPODR) values (5, 'Склад')",
                 "insert into KIDS (KID_TAB, KID_NAME, KID_DAT, KID_SEX) "
                 "values ('00013', 'Андрій', '2010-01-05', 'Ч')",
                 "insert into KIDS (KID_TAB, KID_NAME, KID_DAT, KID_SEX) "
                 "values ('00013', 'Богдана', '2012-06-17', 'Ж')",
                 "insert into KIDS (KID_TAB, KID_NAME, KID_DAT, KID_SEX) "
                 "values ('00013', 'Василь', '2015-09-30', 'Ч')",
             })
            Exec(QString::fromUtf8(sql));
        other = OtherUser(DbPath());
        // both as the card window and the subdivisions' directory open them
        for (TDM* d : {dm.get(), other.get()}) {
            d->SetQueryLine(3, QString());
            d->IBpodr->Open();
            d->IBQuery->Open();
            d->IBnazn->Open();
            d->IBkids->Open();
        }
        ui.Asked.clear();
    }
    void TearDown() override {
        EndOtherUser(other);
        DM = dm.get();
        AppDbTest::TearDown();
    }
    // A user's step: the data module's rules reach their own module as DM.
    void As(TDM* Officer, const std::function<void()>& Step) {
        DM = Officer;
        Step();
        DM = dm.get();
    }
    static void Edit(TDataSet* D, const char* Field, const QString& Value) {
        D->Edit();
        D->FieldByName(QString::fromLatin1(Field))->SetAsString(Value);
        try {
            D->Post();
        } catch (EAbort&) {
            // refused and told: the record stays in edit
        }
    }
    static QString Value(TDataSet* D, const char* Field) {
        return D->FieldByName(QString::fromLatin1(Field))->GetAsString();
    }
    QString DbPath() const override {
        return dir.filePath(QStringLiteral("kadr%1.fdb").arg(round));
    }
    std::unique_ptr<TDM> other;
    int round = 0;
};

TEST_F(TwoOfficersTest, AfterARefusedChangeTheRefreshDropsItAndStaysOnTheSameRecord) {
    struct Case {
        const char* Name;
        const char* Table;
        std::function<TIBCustomDataSet*(TDM*)> Data;
        const char* KeyField;
        const char* Key; // the record both stand on
        // A's changes, each saved: the record itself, and rows before it that move it
        std::vector<QString> ByA;
        const char* Field; // what B changes, refused
        const char* ChangedField;
        const char* ChangedByA; // ChangedField as A left it, as B sees it after the refresh
    };
    const Case cases[] = {
        {"the card's list",
         "KADR",
         [](TDM* d) -> TIBCustomDataSet* { return d->IBQuery; },
         "TAB",
         "00013",
         {"update KADR set NAME = 'Марина' where TAB = '00013'",
          "delete from KADR where TAB = '00010'",
          "insert into KADR (TAB, FAMILY) values ('00020', 'Антоненко')",
          "insert into KADR (TAB, FAMILY) values ('00021', 'Вакуленко')"},
         "FAMILY",
         "NAME",
         "Марина"},
        {"the subdivisions' directory",
         "PODR",
         [](TDM* d) -> TIBCustomDataSet* { return d->IBpodr; },
         "KODP",
         "4",
         {"update PODR set NAIPODR = 'Цех № 2' where KODP = 4", "delete from PODR where KODP = 2",
          "delete from PODR where KODP = 1"},
         "NAIPODR",
         "NAIPODR",
         "Цех № 2"},
        {"the children",
         "KIDS",
         [](TDM* d) -> TIBCustomDataSet* { return d->IBkids; },
         "KID_NAME",
         "Богдана",
         {"update KIDS set KID_DAT = '2012-06-18' where KID_NAME = 'Богдана'",
          "delete from KIDS where KID_NAME = 'Андрій'"},
         "KID_NAME",
         "KID_DAT",
         "18.06.2012"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        TIBCustomDataSet* mine = c.Data(dm.get());
        TIBCustomDataSet* theirs = c.Data(other.get());
        // the children are the card's employee's
        for (TDM* d : {dm.get(), other.get()})
            ASSERT_TRUE(d->IBQuery->Locate("TAB", Variant("00013"), {}));
        for (TIBCustomDataSet* d : {mine, theirs})
            ASSERT_TRUE(d->Locate(QString::fromLatin1(c.KeyField), Variant(c.Key), {}));
        for (const QString& sql : c.ByA)
            Exec(sql);
        // B changes the record as read: refused, in our words
        As(other.get(), [&] { Edit(theirs, c.Field, QStringLiteral("Змінено Б")); });
        ASSERT_EQ(AskedTexts(), QStringList{Conflict});
        // the refresh asks once whether to drop the refused change, naming it; "Так" drops it,
        // and every refresh shows the record as A left it, telling nothing more
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            if (round == 0) ui.Answer(IDYES);
            As(other.get(), [&] { other->RefreshData(); });
            ASSERT_EQ(ui.Asked.size(), 2u);
            EXPECT_TRUE(ui.Last().Text.startsWith(DropQuestion)) << ui.Last().Text.toStdString();
            EXPECT_TRUE(ui.Last().Text.contains(QStringLiteral("Змінено Б")) ||
                        ui.Last().Text.contains(QStringLiteral("змінено:")))
                << ui.Last().Text.toStdString();
            EXPECT_EQ(theirs->GetState(), dsBrowse);
            EXPECT_FALSE(theirs->UpdatesPending());
            EXPECT_EQ(Value(theirs, c.KeyField), QString::fromUtf8(c.Key));
            EXPECT_EQ(Value(theirs, c.ChangedField), QString::fromUtf8(c.ChangedByA));
            EXPECT_EQ(Value(other->IBQuery, "TAB"), QStringLiteral("00013"));
        }
        // the change made again over the record as it is now is saved
        ui.Asked.clear();
        As(other.get(), [&] { Edit(theirs, c.Field, QStringLiteral("Змінено Б")); });
        EXPECT_TRUE(ui.Asked.empty()) << AskedTexts().join(u'|').toStdString();
        EXPECT_EQ(theirs->GetState(), dsBrowse);
        EXPECT_EQ(
            ReadElsewhere(DbPath(),
                          QStringLiteral("select count(*) from %1 where %2 = 'Змінено Б'")
                              .arg(QString::fromLatin1(c.Table), QString::fromLatin1(c.Field))),
            QStringLiteral("1"));
    }
}

TEST_F(TwoOfficersTest, TheRefreshReadsTheOthersNewChangedAndDeletedRowsAndSaysWhenOneIsGone) {
    auto tabs = [](TDataSet* D) {
        QStringList out;
        const TBookmark here = D->GetBookmark();
        D->DisableControls();
        for (D->First(); !D->Eof(); D->Next())
            out << D->FieldByName(QStringLiteral("TAB"))->GetAsString() + u' ' +
                       D->FieldByName(QStringLiteral("FAMILY"))->GetAsString();
        D->GotoBookmark(here);
        D->EnableControls();
        return out;
    };
    ASSERT_TRUE(other->IBQuery->Locate("TAB", Variant("00012"), {}));
    // A, through the program: a new employee, a renamed one, one deleted, a child added
    dm->IBQuery->Append();
    dm->IBQuery->FieldByName(QStringLiteral("TAB"))->SetAsString(QStringLiteral("00015"));
    dm->IBQuery->FieldByName(QStringLiteral("FAMILY"))->SetAsString(QStringLiteral("Жук"));
    dm->IBQuery->Post();
    ASSERT_TRUE(dm->IBQuery->Locate("TAB", Variant("00011"), {}));
    Edit(dm->IBQuery, "FAMILY", QStringLiteral("Яковенко"));
    ASSERT_TRUE(dm->IBQuery->Locate("TAB", Variant("00014"), {}));
    ui.Answer(IDYES);
    dm->IBQuery->Delete();
    ASSERT_TRUE(dm->IBQuery->Locate("TAB", Variant("00012"), {}));
    dm->IBkids->Append();
    dm->IBkids->FieldByName(QStringLiteral("KID_NAME"))->SetAsString(QStringLiteral("Ярема"));
    dm->IBkids->Post();
    ui.Asked.clear();
    // B sees none of it until the refresh, then all of it, still on the same employee
    EXPECT_EQ(tabs(other->IBQuery).size(), 5);
    As(other.get(), [&] { other->RefreshData(); });
    EXPECT_TRUE(ui.Asked.empty()) << AskedTexts().join(u'|').toStdString();
    EXPECT_EQ(Value(other->IBQuery, "TAB"), QStringLiteral("00012"));
    EXPECT_EQ(tabs(other->IBQuery), QStringList({"00010 Бондар", "00012 Дмитренко", "00015 Жук",
                                                 "00013 Коваль", "00011 Яковенко"}));
    EXPECT_EQ(Value(other->IBkids, "KID_NAME"), QStringLiteral("Ярема"));
    // A deletes the employee B stands on: B's refresh goes to the one after it, and says so
    ui.Answer(IDYES);
    dm->IBQuery->Delete();
    ui.Asked.clear();
    As(other.get(), [&] { other->RefreshData(); });
    EXPECT_EQ(AskedTexts(), QStringList{Gone});
    EXPECT_EQ(ui.Last().Caption, QStringLiteral("Інформація"));
    EXPECT_EQ(Value(other->IBQuery, "TAB"), QStringLiteral("00015"));
    EXPECT_TRUE(other->IBkids->IsEmpty());
    // an edit in progress is saved first, asking nothing, and read back
    ui.Asked.clear();
    other->IBQuery->Edit();
    other->IBQuery->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Ганна"));
    As(other.get(), [&] { other->RefreshData(); });
    EXPECT_TRUE(ui.Asked.empty()) << AskedTexts().join(u'|').toStdString();
    EXPECT_EQ(other->IBQuery->GetState(), dsBrowse);
    EXPECT_EQ(Value(other->IBQuery, "TAB"), QStringLiteral("00015"));
    EXPECT_EQ(Value(other->IBQuery, "NAME"), QStringLiteral("Ганна"));
    // a change the database refused for a taken number waits: the refresh tries it again, and
    // refused again, asks whether to drop it; "Ні" keeps it, and the list is not read over it
    ui.Asked.clear();
    const int rows = int(tabs(other->IBQuery).size());
    Exec("insert into KADR (TAB, FAMILY) values ('00030', 'Нестеренко')");
    As(other.get(), [&] { Edit(other->IBQuery, "TAB", QStringLiteral("00011")); });
    ASSERT_EQ(AskedTexts(), QStringList{QStringLiteral("Такий табельний номер вже існує.")});
    ui.Answer(IDOK);
    ui.Answer(IDNO);
    As(other.get(), [&] { other->RefreshData(); });
    ASSERT_EQ(ui.Asked.size(), 3u);
    EXPECT_EQ(ui.Asked[1].Text, QStringLiteral("Такий табельний номер вже існує."));
    EXPECT_TRUE(ui.Asked[2].Text.startsWith(DropQuestion)) << ui.Asked[2].Text.toStdString();
    EXPECT_TRUE(other->IBQuery->UpdatesPending());
    EXPECT_EQ(Value(other->IBQuery, "TAB"), QStringLiteral("00011"));
    // (walking the list would save the change first: its rows are counted)
    EXPECT_EQ(other->IBQuery->RecordCount(), rows);
}

} // namespace
