// Feeds arbitrary table, memo and index files to the dBase engine. Opening them, reading every
// record and every index entry, then appending, editing and deleting (opened exclusively and
// shared) must never crash, hang, read out of bounds or allocate without bound, whatever the
// bytes; a damaged file may only raise the engine's own errors.
//
// An input (DbfFuzzInput.h) holds the table "t.dbf", the memo file "t.dbt" and an index, written
// both as "t.mdx" (opened by the table when its header names a production index) and as "t.ndx"
// (opened by name).
// Its seeds are made by dbf_fuzz_seeds.
#include "Dbf.h"
#include "Dbf_IdxFile.h"
#include "DbfFuzzInput.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int MaxRows = 2000; // rows and index entries visited per input

const QString& workDir() {
    static QTemporaryDir dir(QDir::tempPath() + "/kadrion-dbf-fuzz-XXXXXX");
    static const QString path = dir.path();
    return path;
}

QString pathOf(const char* name) {
    return workDir() + "/" + name;
}

void placeFiles(const QByteArray parts[3]) {
    writeFile(pathOf("t.dbf"), parts[0]);
    writeFile(pathOf("t.dbt"), parts[1]);
    writeFile(pathOf("t.mdx"), parts[2]);
    writeFile(pathOf("t.ndx"), parts[2]);
}

void readRows(TDbfTable& t) {
    int n = 0;
    for (t.First(); !t.Eof() && n < MaxRows; t.Next(), ++n)
        for (int i = 0; i < t.GetFieldCount(); ++i)
            (void)t.Fields(i)->GetAsString();
}

void walkIndex(TIndexFile* index) {
    for (int slot = 0; slot < index->TagCount(); ++slot) {
        TIndexPath path = index->FirstPath(slot);
        for (int n = 0; n < MaxRows && !index->AtEnd(path); ++n) {
            (void)index->PathRecNo(path);
            (void)index->PathKey(path);
            if (!index->NextPath(slot, path)) break;
        }
    }
}

void readEverything() {
    TDbfTable t(nullptr);
    t.SetFilePath(workDir());
    t.SetTableName("t.dbf");
    t.SetReadOnly(true);
    t.Open();
    readRows(t);
    if (TIndexFile* mdx = t.GetDbfFile()->MdxFile()) {
        walkIndex(mdx);
        for (const QString& tag : mdx->GetIndexNames()) {
            t.SetIndexName(tag);
            readRows(t);
        }
        t.SetIndexName(QString());
    }
    // an index file the engine finds unusable is dropped and given back as none
    if (TIndexFile* ndx = t.GetDbfFile()->OpenIndex("t.ndx", QString(), {}, false)) walkIndex(ndx);
}

// Appends, edits and deletes a record; shared, the table re-reads its header under its locks.
void writeSomething(bool exclusive) {
    TDbfTable t(nullptr);
    t.SetFilePath(workDir());
    t.SetTableName("t.dbf");
    t.SetExclusive(exclusive);
    t.Open();
    t.Append();
    for (int i = 0; i < t.GetFieldCount(); ++i) {
        try {
            t.Fields(i)->SetAsString(QStringLiteral("1"));
        } catch (const Exception&) {
        }
    }
    t.Post();
    t.First();
    t.Edit();
    if (t.GetFieldCount() > 0) t.Fields(0)->SetAsString(QStringLiteral("Ї'"));
    t.Post();
    t.Delete();
    t.Close();
}

// Runs a step; the engine's errors are expected for damaged files, anything else is a fault.
template <class Step> void guarded(Step step) {
    try {
        step();
    } catch (const Exception&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray parts[3];
    splitInput(data, size, parts);
    placeFiles(parts);
    guarded(readEverything);
    placeFiles(parts);
    guarded([] { writeSomething(true); });
    placeFiles(parts);
    guarded([] { writeSomething(false); });
    return 0;
}
