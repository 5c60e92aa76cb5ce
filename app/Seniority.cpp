#include "Seniority.h"

#include "DMUnit.h"
#include "Dates.h"
#include "Dbf.h"
#include "Dialogs.h"
#include "EventHook.h"
#include "SqlText.h"
#include "ToolkitDialogs.h"

#include <QDir>

int SeniorityMonths(TDateTime R, TDateTime Start) {
    if (int(R) <= int(Start)) return 0;
    int y1, m1, d1, y0, m0, d0;
    DecodeDate(R, y1, m1, d1);
    DecodeDate(Start, y0, m0, d0);
    int months = (y1 - y0) * 12 + (m1 - m0);
    if (d1 < d0) --months;
    return months;
}

QString SeniorityMonthsSql(const QString& Start, const QString& R) {
    const auto part = [](const char* What, const QString& Date) {
        return QStringLiteral("EXTRACT(%1 FROM %2)").arg(QString::fromLatin1(What), Date);
    };
    return QStringLiteral("(CASE WHEN %1<=%2 THEN 0 ELSE (%3-%4)*12+(%5-%6)-CASE WHEN %7<%8 "
                          "THEN 1 ELSE 0 END END)")
        .arg(R, Start, part("YEAR", R), part("YEAR", Start), part("MONTH", R), part("MONTH", Start),
             part("DAY", R), part("DAY", Start));
}

QString AskSeniorityFile() {
    TFileDialogRequest r;
    r.Save = true;
    r.Title = QStringLiteral("Куди записати таблицю стажу");
    r.FileName = QStringLiteral("staj.dbf");
    r.Filter = QStringLiteral("Таблиці dBase (*.dbf)|*.dbf");
    r.DefaultExt = QStringLiteral("dbf");
    r.Options.Include(ofOverwritePrompt);
    return ExecuteFileDialog(r) ? r.FileName : QString();
}

QString SeniorityTableText(const QString& File) {
    return QStringLiteral("\n\nТаблицю стажу записано у файл %1.")
        .arg(QDir::toNativeSeparators(File));
}

void ComputeSeniority(TDbfTable* Table, const QString& File, TDateTime Chosen,
                      const TWaitHook& Wait) {
    if (Wait) Wait(true);
    Table->Close();
    Table->SetTableName(File);
    Table->GetFieldDefs()->Clear();
    Table->GetFieldDefs()->Add(QStringLiteral("TABNOM"), ftString, 5, false);
    Table->GetFieldDefs()->Add(QStringLiteral("STAJ"), ftString, 3, false);
    Table->CreateTable();
    Table->Open();

    const TDateTime r = DateOf(Chosen) + 1;
    // Everyone hired by R and not dismissed before the month preceding R.
    DM->SetQueryLine(3, EmploymentFilterLine(IncMonth(r, -1), r));
    TIBQuery* q = DM->IBQuery;
    q->Open();
    q->Last();
    q->First();
    TField* tab = q->FieldByName(QStringLiteral("TAB"));
    TField* start = q->FieldByName(QStringLiteral("WOWORK1"));
    const int total = q->RecordCount();
    int done = 0;
    // Each employee's months are written as they are counted, without the save's own message:
    // the first failure (a lost connection, say) ends the run with one message that says how
    // far it got; the table then holds the same employees as the database.
    // The list's after-post handlers are held back meanwhile by one that calls none of them,
    // taken out of the chain again wherever it then stands.
    TEventHook<TDataSetNotifyEvent> held;
    held.Hook(q->AfterPost, [](const TDataSetNotifyEvent&, TDataSet*) {});
    // one run of appends: the table keeps its header's lock until the last record is written
    Table->DisableControls();
    TScopeGuard enable([Table] { Table->EnableControls(); });
    try {
        for (; !q->Eof(); q->Next(), ++done) {
            const bool counted = !start->IsNull();
            const int months = counted ? SeniorityMonths(r, start->GetAsDateTime()) : 0;
            Table->Append();
            Table->FieldByName(QStringLiteral("TABNOM"))->SetAsString(tab->GetAsString());
            if (counted)
                Table->FieldByName(QStringLiteral("STAJ"))->SetAsString(QString::number(months));
            // The table's row first, then the database's: whichever fails, both hold the same
            // employees, and done counts them (a row the database refuses is taken back out of
            // the table).
            Table->Post();
            if (!counted) continue;
            try {
                q->Edit();
                q->FieldByName(QStringLiteral("WORK_MES"))->SetAsInteger(months);
                q->Post();
                DM->Database->ApplyUpdates({q});
                if (DM->IBTrans->InTransaction()) DM->IBTrans->CommitRetaining();
            } catch (Exception&) {
                try {
                    Table->Delete();
                } catch (Exception&) {
                    // the table cannot be written either: its message follows
                }
                throw;
            }
        }
    } catch (Exception& E) {
        const QString detail = ErrorText(E);
        try {
            if (dsEditModes.Contains(q->GetState())) q->Cancel();
            q->CancelUpdates();
            if (dsEditModes.Contains(Table->GetState())) Table->Cancel();
            enable.End();
            held.Unhook();
            q->Close();
            Table->Close();
        } catch (Exception&) {
            // the connection is gone: what was written stays as it is
        }
        if (Wait) Wait(false);
        GetUserInteraction()->MessageBox(
            QStringLiteral("Підрахунок стажу перервано. Стаж записано: %1 із %2; у таблиці "
                           "%3 — ті самі працівники.\n\n")
                    .arg(done)
                    .arg(total)
                    .arg(QDir::toNativeSeparators(File)) +
                detail,
            QString::fromUtf16(SErrorCaption), MB_OK | MB_ICONERROR);
        return;
    }
    enable.End();
    held.Unhook();
    q->Close();
    Table->Close();
    if (Wait) Wait(false);
    GetUserInteraction()->MessageBox(QStringLiteral("Підрахунок стажу закінчено") +
                                         SeniorityTableText(File),
                                     QStringLiteral("Інформація"), MB_OK | MB_ICONINFORMATION);
}
