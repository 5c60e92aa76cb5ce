// The one typed search of every lookup, pick list and list search, over a list of names: letters
// choose the first row that begins with all of them, Backspace keeps the row, letters that begin
// no row give the held choice back, Esc forgets the letters.
#include "Clock.h"
#include "SysUtils.h"
#include "TypedSearch.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// A list and the choice it holds, searched as a control searches it.
struct TList {
    // Rows are searched first to last, so the earliest row that matches wins, as for "Відділ
    // кадрів" before "Відділ постачання".
    std::vector<QString> Rows;
    // This is an index into Rows, or -1 for none. Name() gives empty text for any negative value.
    int Chosen = -1;
    // This holds the row chosen when a search began. Type sets it only while the search is not
    // typing, so it stays fixed over all the letters of one search. It is put back on tsUnmatched
    // and tsGivenBack.
    int Held = -1;
    // The pause comes from the constructor: 0 in the table test, 2000 in the pause test.
    TTypedSearch Search;
    explicit TList(std::vector<QString> R, uint32_t Pause = 0)
        : Rows(std::move(R)), Search(Pause) {}

    // Chooses the first row that begins with the text, as a control's search does.
    TTypedSearch::TChoose Chooser() {
        // The lambda captures this, so it must not outlive the list. It sets Chosen, and it
        // rewrites Text with the matched row's own leading characters. That is why typing 'в'
        // leaves the text "В", and U+2019 after "Об" shows as "Об'".
        return [this](QString& Text) {
            for (size_t i = 0; i < Rows.size(); ++i)
                if (StartsWithTyped(Rows[i], Text)) {
                    Chosen = int(i);
                    // This takes as many characters as were typed, so a typed apostrophe is
                    // replaced by the row's own form.
                    Text = Rows[i].left(Text.size());
                    return true;
                }
            // Chosen is left as it was. Type then restores Held, because the search reports
            // tsUnmatched.
            return false;
        };
    }
    // One character typed ('\b' Backspace, '\x1b' Esc) and what the control does on each step.
    TTypedSearch::TStep Type(QChar C) {
        // Held is taken only on a key that starts a search: the first key, or one after a pause
        // ended the typing. In the pause test, after Advance(2001), Held becomes row 11, the row
        // the last search left.
        if (!Search.Typing()) Held = Chosen;
        // Each key gets a fresh chooser for the search to try against the text after that key.
        const TTypedSearch::TStep s = Search.Key(C, Chooser());
        // Only these two steps undo the choice. With Held 10, 'в' chooses row 0, then 'щ' fails
        // and Chosen returns to 10, "Лабораторія". tsChosen and tsWidened keep what the chooser
        // set.
        if (s == TTypedSearch::tsUnmatched || s == TTypedSearch::tsGivenBack) Chosen = Held;
        return s;
    }
    QString Name() const { return Chosen < 0 ? QString() : Rows[size_t(Chosen)]; }
};

// The order is part of the test. "Ґаражне" comes before "Гараж", so 'г' landing on Гараж shows
// that ґ does not match г. Rows 8 and 9 write the apostrophe in two different forms.
const std::vector<QString> Names = {
    QStringLiteral("Відділ кадрів"),
    QStringLiteral("Відділ постачання"),
    QStringLiteral("Ґаражне господарство"),
    QStringLiteral("Гараж"),
    QStringLiteral("Їдальня"),
    QStringLiteral("Інструментальний цех"),
    QStringLiteral("Єдиний центр"),
    QStringLiteral("Електроцех"),
    QStringLiteral("Об'єднаний склад"),
    QStringLiteral("Об’їзна служба"),
    QStringLiteral("Лабораторія"),
    QStringLiteral("Лакофарбовий цех"),
};

// Each case begins with a fresh list holding row Held. It types the keys in order and checks four
// things after every key: the step, the search text, the chosen row, and that Unmatched() is true
// exactly on tsUnmatched steps.
TEST(TypedSearchTest, EveryKeyChoosesKeepsOrGivesBackAsTheTableSays) {
    struct Step {
        QChar Key;
        TTypedSearch::TStep Step;
        const char* Text;   // the letters typed after the key
        const char* Chosen; // the row chosen after it ("" none)
    };
    struct Case {
        const char* What;
        // This index is put in Chosen before the first key. -1 means no row, so a given-back step
        // then shows "".
        int Held;
        std::vector<Step> Steps;
    };
    using S = TTypedSearch;
    // Backspace and Esc go through Type like any letter.
    const QChar bs(u'\b'), esc(u'\x1b');
    // In the second case, Backspace never moves the choice back to an earlier row. "Від" also
    // begins row 0, yet row 1 stays. Only a Backspace with no text left is tsNone.
    const Case cases[] = {
        {"four letters, Backspace after each keeps the row",
         -1,
         {{u'в', S::tsChosen, "В", "Відділ кадрів"},
          {u'і', S::tsChosen, "Ві", "Відділ кадрів"},
          {u'д', S::tsChosen, "Від", "Відділ кадрів"},
          {bs, S::tsWidened, "Ві", "Відділ кадрів"},
          {u'д', S::tsChosen, "Від", "Відділ кадрів"},
          {u'д', S::tsChosen, "Відд", "Відділ кадрів"},
          {bs, S::tsWidened, "Від", "Відділ кадрів"}}},
        {"a later row stays through Backspace to nothing typed",
         0,
         {{u'в', S::tsChosen, "В", "Відділ кадрів"},
          {u'і', S::tsChosen, "Ві", "Відділ кадрів"},
          {u'д', S::tsChosen, "Від", "Відділ кадрів"},
          {u'д', S::tsChosen, "Відд", "Відділ кадрів"},
          {u'і', S::tsChosen, "Відді", "Відділ кадрів"},
          {u'л', S::tsChosen, "Відділ", "Відділ кадрів"},
          {u' ', S::tsChosen, "Відділ ", "Відділ кадрів"},
          {u'п', S::tsChosen, "Відділ п", "Відділ постачання"},
          {bs, S::tsWidened, "Відділ ", "Відділ постачання"},
          {bs, S::tsWidened, "Відділ", "Відділ постачання"},
          {bs, S::tsWidened, "Відді", "Відділ постачання"},
          {bs, S::tsWidened, "Відд", "Відділ постачання"},
          {bs, S::tsWidened, "Від", "Відділ постачання"},
          {bs, S::tsWidened, "Ві", "Відділ постачання"},
          {bs, S::tsWidened, "В", "Відділ постачання"},
          {bs, S::tsWidened, "", "Відділ постачання"},
          {bs, S::tsNone, "", "Відділ постачання"}}},
        {"letters that begin no row give the held row back and stay typed",
         10,
         {{u'в', S::tsChosen, "В", "Відділ кадрів"},
          {u'щ', S::tsUnmatched, "Вщ", "Лабораторія"},
          {u'о', S::tsUnmatched, "Вщо", "Лабораторія"},
          {bs, S::tsUnmatched, "Вщ", "Лабораторія"},
          {bs, S::tsChosen, "В", "Відділ кадрів"},
          {u'х', S::tsUnmatched, "Вх", "Лабораторія"}}},
        {"one letter that begins no row, taken back: nothing typed, the held row",
         11,
         {{u'щ', S::tsUnmatched, "щ", "Лакофарбовий цех"},
          {bs, S::tsGivenBack, "", "Лакофарбовий цех"},
          {bs, S::tsNone, "", "Лакофарбовий цех"}}},
        {"Esc forgets the letters and gives the held row back",
         10,
         {{u'л', S::tsChosen, "Л", "Лабораторія"},
          {u'а', S::tsChosen, "Ла", "Лабораторія"},
          {u'к', S::tsChosen, "Лак", "Лакофарбовий цех"},
          {esc, S::tsGivenBack, "", "Лабораторія"},
          {esc, S::tsNone, "", "Лабораторія"}}},
        {"either case, the letters as the row writes them",
         -1,
         {{u'Л', S::tsChosen, "Л", "Лабораторія"}, {u'А', S::tsChosen, "Ла", "Лабораторія"}}},
        {"ґ is not г, ї not і, є not е",
         -1,
         {{u'ґ', S::tsChosen, "Ґ", "Ґаражне господарство"},
          {bs, S::tsWidened, "", "Ґаражне господарство"},
          {u'г', S::tsChosen, "Г", "Гараж"},
          {esc, S::tsGivenBack, "", ""},
          {u'ї', S::tsChosen, "Ї", "Їдальня"},
          {esc, S::tsGivenBack, "", ""},
          {u'І', S::tsChosen, "І", "Інструментальний цех"},
          {esc, S::tsGivenBack, "", ""},
          {u'є', S::tsChosen, "Є", "Єдиний центр"},
          {esc, S::tsGivenBack, "", ""},
          {u'е', S::tsChosen, "Е", "Електроцех"},
          {u'д', S::tsUnmatched, "Ед", ""}}},
        {"an apostrophe typed in any form for any other",
         -1,
         {{u'о', S::tsChosen, "О", "Об'єднаний склад"},
          {u'б', S::tsChosen, "Об", "Об'єднаний склад"},
          {QChar(0x2019), S::tsChosen, "Об'", "Об'єднаний склад"},
          {u'ї', S::tsChosen, "Об’ї", "Об’їзна служба"},
          {esc, S::tsGivenBack, "", ""},
          {u'о', S::tsChosen, "О", "Об'єднаний склад"},
          {u'б', S::tsChosen, "Об", "Об'єднаний склад"},
          {u'\'', S::tsChosen, "Об'", "Об'єднаний склад"},
          {u'ї', S::tsChosen, "Об’ї", "Об’їзна служба"},
          {esc, S::tsGivenBack, "", ""},
          {u'о', S::tsChosen, "О", "Об'єднаний склад"},
          {u'б', S::tsChosen, "Об", "Об'єднаний склад"},
          {QChar(0x02BC), S::tsChosen, "Об'", "Об'єднаний склад"}}},
        {"keys that are not the search's change nothing",
         4,
         {{u'\t', S::tsNone, "", "Їдальня"},
          {u'\r', S::tsNone, "", "Їдальня"},
          {esc, S::tsNone, "", "Їдальня"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // A new list for each case, so no search state carries from one case to the next.
        TList l(Names);
        l.Chosen = c.Held;
        int n = 0;
        for (const Step& s : c.Steps) {
            // The step count is printed from 1 when a check fails.
            SCOPED_TRACE(++n);
            EXPECT_EQ(l.Type(s.Key), s.Step);
            EXPECT_EQ(l.Search.Text(), QString::fromUtf8(s.Text));
            EXPECT_EQ(l.Name(), QString::fromUtf8(s.Chosen));
            EXPECT_EQ(l.Search.Unmatched(), s.Step == S::tsUnmatched);
        }
    }
}

// A pause longer than the search's begins anew from the row chosen; a paste types its letters.
TEST(TypedSearchTest, APauseBeginsAnewAndAPasteTypesItsLetters) {
    TFakeClock clock(0.0, 1000);
    TClockSwap swap(&clock);
    // The pause is 2000. The clock moves only by the Advance calls below.
    TList l(Names, 2000);
    l.Type(u'л');
    l.Type(u'а');
    l.Type(u'к');
    EXPECT_EQ(l.Name(), QStringLiteral("Лакофарбовий цех"));
    // 2001 is just past the 2000 pause, so the next letter starts a new search.
    clock.Advance(2001);
    EXPECT_FALSE(l.Search.Typing());
    l.Type(u'х'); // no row: the row held is the one the last search left
    EXPECT_EQ(l.Name(), QStringLiteral("Лакофарбовий цех"));
    EXPECT_EQ(l.Search.Text(), QStringLiteral("х"));
    // 1500 is within the pause, so Esc still belongs to the search begun by 'х'. It gives back
    // held row 11.
    clock.Advance(1500);
    l.Type(u'\x1b');
    EXPECT_EQ(l.Name(), QStringLiteral("Лакофарбовий цех"));

    // No pause is set here. Paste sends all the letters to the chooser at once, and lower-case
    // "інстр" still finds "Інструментальний цех".
    TList p(Names);
    EXPECT_EQ(p.Search.Paste(QStringLiteral("інстр"), p.Chooser()), TTypedSearch::tsChosen);
    EXPECT_EQ(p.Name(), QStringLiteral("Інструментальний цех"));
}

} // namespace
