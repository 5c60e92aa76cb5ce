// Footers and sort marking on the X server, as a user meets them: a yellow footer row whose sum of
// a BIGINT column runs past what a double holds, cut with a mark while its column is too narrow
// and shown whole once the column is dragged wider; titles Ctrl-clicked and Ctrl let go
// while another control has the keys; the list copied and its plain text pasted back into a second
// list, memos with line breaks and tabs in their own cells.
#include "Clipbrd.h"
#include "DBGridEh.h"
#include "Dialogs.h"
#include "Forms.h"
#include "MemDS.h"
#include "StdCtrls.h"
#include "X11Test.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QWidget>

namespace {

// Payments: NAME, SUM (BIGINT) and NOTE (memo), in a grid with a yellow footer row: "Всього", the
// count and the sum.
struct TPaymentsForm {
    explicit TPaymentsForm(int Top) {
        Data.GetFieldDefs()->Add("NAME", ftString, 30);
        Data.GetFieldDefs()->Add("SUM", ftLargeint);
        Data.GetFieldDefs()->Add("NOTE", ftMemo);
        Data.Open();
        Form = CreateNewForm<TForm>(nullptr);
        Form->SetCaption(QStringLiteral("Виплати"));
        Form->SetBounds(30, Top, 760, 300);
        Source = new TDataSource(Form);
        Source->SetDataSet(&Data);
        Edit = new TEdit(Form);
        Edit->SetParent(Form);
        Edit->SetAlign(alTop);
        Grid = new TDBGridEh(Form);
        Grid->SetParent(Form);
        Grid->SetAlign(alClient);
        Grid->SetOptions(TDBGridOptions{dgTitles, dgIndicator, dgColumnResize, dgColLines,
                                        dgRowLines, dgTabs, dgAlwaysShowSelection});
        Grid->SetOptionsEh(TDBGridEhOptions{dghFixed3D, dghHighlightFocus, dghClearSelection,
                                            dghAutoSortMarking, dghMultiSortMarking});
        Grid->SetEditActions(TDBGridEhEditActions{geaSelectAllEh, geaCopyEh, geaPasteEh});
        Grid->SetFooterRowCount(1);
        Grid->SetFooterColor(clYellow);
        Grid->GetSumList()->SetActive(true);
        const struct {
            const char* field;
            const char* caption;
            int width;
        } cols[] = {
            {"NAME", "Працівник", 150}, {"SUM", "Сума, коп.", 0}, {"NOTE", "Примітка", 260}};
        for (const auto& c : cols) {
            TColumnEh* col = Grid->GetColumns()->Add();
            col->SetFieldName(c.field);
            col->GetTitle()->SetCaption(QString::fromUtf8(c.caption));
            col->GetTitle()->SetTitleButton(true);
            if (c.width) col->SetWidth(c.width);
        }
        TColumnFooterEh* total = Grid->GetColumns()->GetItems(0)->GetFooter();
        total->SetValueType(fvtStaticText);
        total->SetValue(QStringLiteral("Всього"));
        Grid->GetColumns()->GetItems(1)->GetFooter()->SetValueType(fvtSum);
        TColumnFooterEh* count = Grid->GetColumns()->GetItems(2)->GetFooter();
        count->SetValueType(fvtCount);
        Grid->SetDataSource(Source);
    }
    ~TPaymentsForm() { delete Form; }
    TPaymentsForm(const TPaymentsForm&) = delete;
    TPaymentsForm& operator=(const TPaymentsForm&) = delete;
    QString Footer(int Col) { return Grid->GetFooterValue(0, Grid->GetColumns()->GetItems(Col)); }

    TMemDataSet Data{nullptr};
    TForm* Form = nullptr;
    TDataSource* Source = nullptr;
    TEdit* Edit = nullptr;
    TDBGridEh* Grid = nullptr;
};

class GridFootersOnX11 : public X11Test {};

TEST_F(GridFootersOnX11, BigSumsShowWholeAndCtrlLetGoElsewhereEndsTheSortMarking) {
    TPaymentsForm from(20);
    from.Data.AppendRecord({QStringLiteral("Іваненко Петро"), Variant(int64_t(1000000000000000)),
                            QStringLiteral("перший рядок\r\nдругий рядок")});
    from.Data.AppendRecord(
        {QStringLiteral("Ґудзь Єва"), Variant(int64_t(1)), QStringLiteral("колонка\tколонка")});
    from.Data.AppendRecord({QStringLiteral("О'Брайен Їжак"), Variant(int64_t(9007199254740993)),
                            QStringLiteral("\"Лапки\" і\nрядок")});
    from.Data.First();
    int told = 0;
    from.Grid->OnSortMarkingChanged = [&](TObject*) { ++told; };
    from.Form->Show();
    ASSERT_TRUE(X11::WaitActive(from.Form->GetHandle()));
    from.Grid->SetFocus();
    X11::Flush();
    EXPECT_EQ(from.Footer(1), QStringLiteral("10007199254740994"));
    EXPECT_EQ(from.Footer(2), QStringLiteral("3"));
    X11::Screenshot(QStringLiteral("footer-big-sum"));

    // the sum is wider than its column: cut, it shows that it is; the column dragged wider by its
    // title's border shows it whole
    QWidget* g = from.Grid->GetHandle();
    TColumnEh* sum = from.Grid->GetColumns()->GetItems(1);
    const int narrow = sum->GetWidth();
    const TRect border = from.Grid->CellRect(2, 0);
    const QPoint grip(border.Right - 1, (border.Top + border.Bottom) / 2);
    ASSERT_TRUE(X11::MoveTo(g, grip));
    ASSERT_TRUE(X11::XDoTool({QStringLiteral("mousedown"), QStringLiteral("1")}));
    for (int step = 1; step <= 4; ++step)
        ASSERT_TRUE(X11::MoveTo(g, grip + QPoint(step * 15, 0)));
    ASSERT_TRUE(X11::XDoTool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    ASSERT_TRUE(X11::WaitFor([&] { return sum->GetWidth() >= narrow + 50; }));
    X11::Flush();
    from.Grid->GetCanvas()->GetFont()->Assign(sum->GetFooter()->GetFont());
    EXPECT_LT(from.Grid->GetCanvas()->TextWidth(from.Footer(1)), sum->GetWidth() - 4);
    X11::Screenshot(QStringLiteral("footer-big-sum-wider"));

    // two titles Ctrl-clicked, Ctrl let go once the keys went to the edit above the list
    auto title = [&](int Col) {
        const TRect r = from.Grid->CellRect(Col + 1, 0);
        return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    };
    ASSERT_TRUE(X11::XDoTool({QStringLiteral("keydown"), QStringLiteral("ctrl")}));
    ASSERT_TRUE(X11::Click(g, title(0)));
    ASSERT_TRUE(X11::Click(g, title(1)));
    X11::Flush();
    Application->DoIdle();
    EXPECT_EQ(told, 0) << "Ctrl is still held";
    const TRect edit = from.Edit->GetClientRect();
    ASSERT_TRUE(X11::Click(from.Edit->GetHandle(), QPoint(edit.Right / 2, edit.Bottom / 2)));
    ASSERT_TRUE(X11::WaitFor([&] { return from.Edit->Focused(); }));
    ASSERT_TRUE(X11::XDoTool({QStringLiteral("keyup"), QStringLiteral("ctrl")}));
    // the program's loop goes idle when it waits for input (this wait does not block, so it
    // says so itself)
    EXPECT_TRUE(X11::WaitFor([&] {
        Application->DoIdle();
        return told == 1;
    }));
    X11::Flush();
    EXPECT_EQ(told, 1);
    X11::Screenshot(QStringLiteral("footer-sort-marked"));

    // the list copied; its plain text, as an editor would put it back, pasted into an empty list
    from.Grid->SetFocus();
    X11::Flush();
    ASSERT_TRUE(X11::Key(QStringLiteral("ctrl+a")));
    ASSERT_TRUE(X11::Key(QStringLiteral("ctrl+c")));
    QString text;
    ASSERT_TRUE(X11::WaitFor([&] {
        const QMimeData* d = QApplication::clipboard()->mimeData();
        text = d && d->hasText() ? d->text() : QString();
        return text.contains(QStringLiteral("другий рядок"));
    }));
    QApplication::clipboard()->setText(text);
    TPaymentsForm to(360);
    to.Form->Show();
    ASSERT_TRUE(X11::WaitActive(to.Form->GetHandle()));
    to.Grid->SetFocus();
    X11::Flush();
    TScriptedInteraction dialogs;
    TUserInteractionSwap swap(&dialogs);
    // the title row comes first, the footer row last: the caption "Сума, коп." is no number,
    // and the user lets it go
    dialogs.Answer(mrAll);
    ASSERT_TRUE(X11::Key(QStringLiteral("shift+Insert")));
    X11::WaitFor([&] { return to.Data.RecordCount() >= 5; });
    X11::Flush();
    ASSERT_EQ(to.Data.RecordCount(), 5) << text.toStdString();
    EXPECT_EQ(dialogs.Asked.size(), 1u);
    to.Data.First();
    for (from.Data.First(); !from.Data.Eof(); from.Data.Next()) {
        to.Data.Next();
        for (const char* field : {"NAME", "SUM", "NOTE"})
            EXPECT_EQ(to.Data.FieldByName(field)->GetAsString(),
                      from.Data.FieldByName(field)->GetAsString())
                << field;
    }
    to.Data.Next();
    EXPECT_EQ(to.Data.FieldByName("SUM")->GetAsString(), QStringLiteral("10007199254740994"));
    EXPECT_EQ(to.Footer(1), QStringLiteral("20014398509481988"));
    to.Data.First();
    X11::Flush();
    X11::Screenshot(QStringLiteral("footer-pasted"));
}

} // namespace
