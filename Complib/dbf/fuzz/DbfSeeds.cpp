// Writes the dBase fuzz target's seed inputs into the folder its argument names: tables at
// levels III, IV and VII with memos, an MDX tag and an NDX file, made by the engine itself.
#include "Dates.h"
#include "Dbf.h"
#include "DbfFuzzInput.h"

#include <QDir>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// For each of the four seeds, builds a fresh table in work through the engine, fills 24 rows,
// closes it, then joins the table, memo and index bytes into one input named seed-1 to seed-4 in
// folder.
void writeSeeds(const QDir& work, const QString& folder) {
    struct Seed {
        int level;
        bool ndx;
    };
    int n = 0;
    for (Seed seed : {Seed{3, true}, Seed{4, false}, Seed{4, true}, Seed{7, false}}) {
        // Each seed starts from no files, so the memo and index read back at the end can only be
        // the ones this pass made.
        for (const char* name : {"t.dbf", "t.dbt", "t.mdx", "t.ndx"})
            QFile::remove(work.filePath(name));
        TDbfTable t(nullptr);
        t.SetFilePath(work.path());
        t.SetTableName("t.dbf");
        t.SetTableLevel(seed.level);
        TFieldDefs* d = t.GetFieldDefs();
        d->Add("NAME", ftString, 8);
        d->Add("NUM", ftFloat, 10)->SetPrecision(2);
        d->Add("BORN", ftDate);
        d->Add("OK", ftBoolean);
        d->Add("NOTE", ftMemo);
        // Only the level 7 seed gets the auto-increment and date-time fields, as shown by the
        // level check.
        if (seed.level == 7) {
            d->Add("ID", ftAutoInc);
            d->Add("STAMP", ftDateTime);
        }
        // A production index tag is added only when the seed has no NDX and the level is 4 or
        // more; the level 3 seed carries its index as t.ndx.
        if (!seed.ndx && seed.level >= 4) {
            TDbfIndexDef* tag = t.GetIndexes()->Add();
            tag->SetIndexFile("NAME");
            tag->SetSortField("NAME");
        }
        t.CreateTable();
        t.SetExclusive(true);
        t.Open();
        // The NDX is opened after Open and before the appends, so each Post below adds its key.
        if (seed.ndx) t.GetDbfFile()->OpenIndex("t.ndx", "NAME", {}, true);
        for (int i = 0; i < 24; ++i) {
            t.Append();
            // Multiplying by 7919 and keeping the last three digits scatters the keys (i = 1, 2, 3
            // give 919, 838, 757), so the index order differs from insert order.
            t.FieldByName("NAME")->SetAsString(QString::number(i * 7919 % 1000));
            t.FieldByName("NUM")->SetAsFloat(i * 1.5);
            t.FieldByName("BORN")->SetAsDateTime(EncodeDate(1990, 1 + i % 12, 1 + i % 28));
            t.FieldByName("OK")->SetAsBoolean(i % 2);
            // i % 9 repeats give a mix of memo sizes: empty for i = 0, 9 and 18, up to eight
            // copies of "note N " otherwise.
            t.FieldByName("NOTE")->SetAsString(QString("note %1 ").arg(i).repeated(i % 9));
            t.Post();
        }
        // Closed before the files are read, so the records and header count are on disk.
        t.Close();
        QByteArray index = readFile(work.filePath(seed.ndx ? "t.ndx" : "t.mdx"));
        writeFile(
            folder + QString("/seed-%1").arg(++n),
            joinInput(readFile(work.filePath("t.dbf")), readFile(work.filePath("t.dbt")), index));
    }
}

} // namespace

// Exits with 2 on a wrong argument count and 1 when no temporary folder can be made; the seed
// folder is created if missing.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    QTemporaryDir work;
    if (!work.isValid()) return 1;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    writeSeeds(QDir(work.path()), folder);
    return 0;
}
