// The import walk, the tab-separated text reader and the interchange reader.
#include "CodePages.h"
#include "DBGridEhImpExp.h"
#include "Dialogs.h"
#include "Forms.h"
#include "ScopeGuard.h"
#include "SysUtils.h"

#include <cstring>

// ---- the import walk ----------------------------------------------------------------------------

TDBGridEhImport::~TDBGridEhImport() = default;

// The file stream is destroyed when this returns, so all reading has to happen inside the
// ImportFromStream call.
void TDBGridEhImport::ImportFromFile(const QString& FileName, bool IsImportAll) {
    TFileStream file(FileName, fmOpenRead);
    ImportFromStream(&file, IsImportAll);
}

// Chooses the target columns from the grid's selection kind, then either overwrites existing
// records or appends new ones, driven by ReadPrefix and ReadRecord until Eof is set. Eof is
// cleared here, and each reader's ReadPrefix sets it again from its parsed input. Without a data
// source or an active dataset, nothing is read or written.
void TDBGridEhImport::ImportFromStream(TStream* AStream, bool IsImportAll) {
    Stream = AStream;
    Eof = false;
    TCustomDBGridEh* g = DBGridEh;
    TDataSet* ds = g->GetDataSource() ? g->GetDataSource()->GetDataSet() : nullptr;
    if (!ds || !ds->GetActive()) return;
    // Clears the selection, goes to the first record and makes the first visible column current,
    // so the walk starts at the grid's top-left.
    if (IsImportAll) {
        g->GetSelection()->Clear();
        ds->First();
        if (g->GetVisibleColumns()->Count() > 0)
            g->SetSelectedIndex(g->GetVisibleColumns()->GetColumn(0)->GetIndex());
    }
    // Both flags are taken before the walk moves the cursor. A dataset already in insert state
    // means the input becomes new records instead of overwriting rows, and in that case no
    // position is saved.
    bool atEnd = ds->GetEof();
    bool inserting = ds->GetState() == dsInsert;
    if (!inserting) g->SavePosition();
    ds->DisableControls();
    std::unique_ptr<TColumnsEhList> own;
    // Collects the visible columns between From and To inclusive; From is clamped at 0 and nulls
    // from ColumnAt are skipped. For example, From -1 and To 3 yields the visible ones among
    // columns 0 to 3. The list is owned by `own`, so it lives until this method ends.
    auto visibleFrom = [&](int From, int To) {
        own = std::make_unique<TColumnsEhList>();
        for (int i = std::max(0, From); i <= To; ++i)
            if (TColumnEh* c = g->ColumnAt(i); c && c->GetVisible()) own->Add(c);
        return own.get();
    };
    // Runs even when an exception leaves the walk. It clears ImportColumns because that pointer
    // refers to `own` or to a grid-owned list. It captures `inserting` by reference, so a switch
    // to appending later skips RestorePosition.
    TScopeGuard restore([&] {
        if (!inserting) g->RestorePosition();
        ds->EnableControls();
        ImportColumns = nullptr;
    });
    TDBGridEhSelection* sel = g->GetSelection();
    switch (sel->GetSelectionType()) {
    case gskNone:
        // No selection: the current column and every visible column after it, starting at the
        // current record.
        ImportColumns = visibleFrom(g->GetSelectedIndex(), g->GetColumns()->Count() - 1);
        ReadPrefix();
        if (inserting) {
            appendRecords(atEnd);
            break;
        }
        // Goes back to the record saved at the start, so overwriting begins at the row that was
        // current.
        g->RestorePosition();
        while (!ds->GetEof() && !Eof) {
            ReadRecord(ImportColumns);
            ds->Next();
        }
        // Input left over after the last record is appended if the grid allows it. Setting
        // `inserting` also keeps the guard from moving the cursor back away from the new records.
        if (g->GetAllowedOperations().Contains(alopAppendEh)) {
            inserting = true;
            atEnd = true;
            appendRecords(true);
        }
        break;
    // One input record per selected row, in the list's order. A bookmark that is no longer valid
    // is skipped without using up an input record.
    case gskRecordBookmarks: {
        ImportColumns = g->GetVisibleColumns();
        ReadPrefix();
        if (inserting) {
            appendRecords(atEnd);
            break;
        }
        // the list may change as records post; walk a copy
        std::vector<TBookmark> marks;
        for (int i = 0; i < g->GetSelectedRows()->Count(); ++i)
            marks.push_back(g->GetSelectedRows()->GetItems(i));
        for (const TBookmark& b : marks) {
            if (Eof) break;
            if (!ds->BookmarkValid(b)) continue;
            ds->GotoBookmark(b);
            ReadRecord(ImportColumns);
        }
        break;
    }
    // The bottom row is compared only after it has been written, so the rectangle is filled
    // inclusively. The walk stops early at the dataset's end or the input's end.
    case gskRectangle: {
        TDBGridEhSelectionRect* r = sel->GetRect();
        ImportColumns = visibleFrom(r->GetLeftCol(), r->GetRightCol());
        ReadPrefix();
        if (inserting) {
            appendRecords(atEnd);
            break;
        }
        const TBookmark bottom = r->GetBottomRow();
        ds->GotoBookmark(r->GetTopRow());
        while (!Eof) {
            ReadRecord(ImportColumns);
            if (ds->CompareBookmarks(ds->GetBookmark(), bottom) == 0) break;
            ds->Next();
            if (ds->GetEof()) break;
        }
        break;
    }
    // Whole columns or the whole grid: rows from the first record onward, using the selected
    // columns or all visible columns.
    case gskColumns:
    case gskAll:
        ImportColumns =
            sel->GetSelectionType() == gskColumns ? sel->GetColumns() : g->GetVisibleColumns();
        ReadPrefix();
        if (inserting) {
            appendRecords(atEnd);
            break;
        }
        ds->First();
        while (!ds->GetEof() && !Eof) {
            ReadRecord(ImportColumns);
            ds->Next();
        }
        break;
    }
    restore.End();
    // ReadSuffix runs after the guard has been ended.
    ReadSuffix();
}

// Every remaining input record becomes a new record. After each Insert, Next steps past the posted
// record, so the next Insert lands after it and the input order is kept.
void TDBGridEhImport::appendRecords(bool AtEnd) {
    TDataSet* ds = DBGridEh->GetDataSource()->GetDataSet();
    while (!Eof) {
        if (AtEnd)
            ds->Append();
        else
            ds->Insert();
        // The state check keeps a record that GuardedAssign already cancelled from being cancelled
        // twice. The error still travels up and ends the import.
        try {
            ReadRecord(ImportColumns);
            ds->Post();
        } catch (...) {
            // the half-written record goes
            if (ds->GetState() == dsInsert) ds->Cancel();
            throw;
        }
        if (!AtEnd) ds->Next();
    }
}

// One ReadDataCell per column, in the list's order; readers with their own ReadRecord replace
// this.
void TDBGridEhImport::ReadRecord(TColumnsEhList* Columns) {
    for (int i = 0; i < Columns->Count(); ++i)
        ReadDataCell(Columns->GetColumn(i));
}

// Returns the field to write, or null when the column can't take a value, has no field, is a
// lookup without key fields, or its dataset can't be modified or doesn't reach edit or insert
// state. For a lookup field, the write goes to the key field in the same dataset.
TField* TDBGridEhImport::EditTarget(TColumnEh* Column) {
    if (!Column || !Column->CanTakeValue()) return nullptr;
    TField* f = Column->GetField();
    if (!f) return nullptr;
    if (f->GetFieldKind() == fkLookup) {
        if (f->GetKeyFields().isEmpty()) return nullptr;
        f = f->GetDataSet()->FindField(f->GetKeyFields());
        if (!f) return nullptr;
    }
    TDataSet* ds = f->GetDataSet();
    if (!ds->CanModify()) return nullptr;
    ds->Edit();
    return ds->GetState() == dsEdit || ds->GetState() == dsInsert ? f : nullptr;
}

// EAbort always passes through, including the one raised by an earlier No. Other errors are
// skipped silently once All has been chosen; otherwise the user picks Yes to skip this value, All
// to skip this and every later error, or No to cancel the record and abort the whole import.
void TDBGridEhImport::GuardedAssign(const std::function<void()>& Assign) {
    try {
        Assign();
    } catch (EAbort&) {
        throw;
    } catch (Exception& e) {
        if (IgnoreAllErrors) return;
        const TModalResult r = MessageDlg(QString::fromUtf8(SImportValueError) + e.Message +
                                              QString::fromUtf8(SImportIgnoreQuestion),
                                          mtError, TMsgDlgButtons{mbYes, mbNo, mbAll}, 0);
        if (r == mrYes) return;
        if (r == mrAll) {
            IgnoreAllErrors = true;
            return;
        }
        // No: the record being written is not kept
        TDataSet* ds = DBGridEh->GetDataSource()->GetDataSet();
        if (ds->GetState() == dsEdit || ds->GetState() == dsInsert) ds->Cancel();
        Abort();
    }
}

// The lookup field is captured before EditTarget swaps it for its key field, because the search
// needs the lookup's own settings.
void TDBGridEhImport::AssignText(TColumnEh* Column, const QString& Text) {
    TField* lookup = Column && Column->GetField() && Column->GetField()->GetFieldKind() == fkLookup
                         ? Column->GetField()
                         : nullptr;
    // the bytes of a picture or other binary field do not travel as text: the mark its cell
    // shows ("(GRAPHIC)") never replaces them
    if (TField* f = Column ? Column->GetField() : nullptr;
        dynamic_cast<TBlobField*>(f) && !dynamic_cast<TMemoField*>(f))
        return;
    TField* target = EditTarget(Column);
    if (!target) return;
    // A lookup with no match, or with no lookup dataset, leaves the key unchanged.
    GuardedAssign([&] {
        if (lookup) {
            TDataSet* list = lookup->GetLookupDataSet();
            if (!list) return;
            // the exact key first (whatever its case), then the first one it begins
            const QString result = lookup->GetLookupResultField();
            if (list->Locate(result, Text, TLocateOptions{loCaseInsensitive}) ||
                list->Locate(result, Text, TLocateOptions{loCaseInsensitive, loPartialKey}))
                target->SetValue(list->FieldByName(lookup->GetLookupKeyFields())->GetValue());
        } else if (Column->GetColumnType() == ctkKeyPickList) {
            // The text's place in the pick list selects the stored key at the same place in the
            // key list. For example, a pick list {Yes, No} with a key list {1} clears the field
            // for "No", since index 1 is outside the key list.
            const int i = Column->GetPickList()->IndexOf(Text);
            if (i < 0 || i >= Column->GetKeyList()->Count())
                target->Clear();
            else
                target->SetAsString(Column->GetKeyList()->GetStrings(i));
        } else {
            target->SetAsString(Text);
        }
    });
}

// DBGridEh must be set first, because ImportFromStream reads it before doing anything else.
void ImportGridFromStream(TDBGridEhImport& Importer, TCustomDBGridEh* Grid, TStream* Stream,
                          bool IsImportAll) {
    Importer.DBGridEh = Grid;
    Importer.ImportFromStream(Stream, IsImportAll);
}

// ---- the text reader ----------------------------------------------------------------------------

std::vector<std::vector<QByteArray>> ParseText(const QByteArray& Bytes) {
    // Records end at CR LF and cells end at TAB. A CR without an LF after it throws, while a lone
    // LF stays inside the cell. An input ending without CR LF still gives its last record, and a
    // final CR LF adds no empty record.
    auto bad = [] {
        throw Exception(QStringLiteral(
            "Текст для вставлення має неправильний формат: символ CR без LF. Дані не змінено."));
    };
    std::vector<std::vector<QByteArray>> records;
    const qsizetype n = Bytes.size();
    qsizetype i = 0;
    while (i < n) {
        std::vector<QByteArray> cells;
        while (i < n) {
            if (Bytes[i] == '\r') { // the line's end
                if (i + 1 >= n || Bytes[i + 1] != '\n') bad();
                i += 2;
                break;
            }
            QByteArray cell;
            bool quoted = false;
            // A quoted cell may hold TABs, CRs and LFs, and doubled quotes inside it become one.
            // For example, "a""b" followed by a TAB gives a"b. When no valid closing quote is
            // found, the cell is read raw with its quotes.
            if (Bytes[i] == '"') {
                // quoted when its closing quote stands right before a TAB, a line end or the end
                QByteArray inside;
                for (qsizetype j = i + 1; j < n; ++j) {
                    if (Bytes[j] != '"') {
                        inside += Bytes[j];
                        continue;
                    }
                    if (j + 1 < n && Bytes[j + 1] == '"') {
                        inside += '"';
                        ++j;
                        continue;
                    }
                    if (j + 1 == n || Bytes[j + 1] == '\t' || Bytes[j + 1] == '\r') {
                        quoted = true;
                        cell = inside;
                        i = j + 1;
                    }
                    break;
                }
            }
            // Raw read: stops at TAB or CR. Two TABs in a row give an empty cell, and an empty
            // line gives a record with no cells.
            if (!quoted)
                while (i < n && Bytes[i] != '\t' && Bytes[i] != '\r')
                    cell += Bytes[i++];
            cells.push_back(cell);
            // a TAB ends the cell; one right before the line's end adds no empty cell after it
            if (i < n && Bytes[i] == '\t') ++i;
        }
        records.push_back(std::move(cells));
    }
    return records;
}

void TDBGridEhImportAsText::ImportFromStream(TStream* AStream, bool IsImportAll) {
    IgnoreAllErrors = false;
    // the whole input is read and checked before anything is written
    records = ParseText(AStream->ReadAll());
    TDBGridEhImport::ImportFromStream(AStream, IsImportAll);
}

// With no records Eof is set at once, so the walk writes nothing.
void TDBGridEhImportAsText::ReadPrefix() {
    next = 0;
    Eof = records.empty();
}

// Uses one parsed line per call. Cells beyond the column list are ignored, and columns beyond the
// line's cells are left unchanged. Eof is set as soon as the last line has been used.
void TDBGridEhImportAsText::ReadRecord(TColumnsEhList* Columns) {
    if (Eof) return;
    const std::vector<QByteArray>& cells = records[next++];
    for (size_t i = 0; i < cells.size() && int(i) < Columns->Count(); ++i) {
        // ReadDataCell takes only the column, so each cell's bytes are passed through cellText and
        // decoded when they are assigned.
        cellText = cells[i];
        ReadDataCell(Columns->GetColumn(int(i)));
    }
    Eof = next >= records.size();
}

void TDBGridEhImportAsText::ReadDataCell(TColumnEh* Column) {
    AssignText(Column, FromCodePage(cellText));
}

// ---- the CSV reader -----------------------------------------------------------------------------

std::vector<QStringList> ParseCSV(const QByteArray& Bytes, QChar Separator) {
    // Records end at LF or CR LF, and a CR without an LF throws. Inside quotes, doubled quotes
    // become one and line ends are kept; a quote that is never closed, or text after a closing
    // quote, throws. Quotes inside an unquoted cell are literal. For example, "a""b",c gives {a"b,
    // c}.
    auto bad = [] {
        throw Exception(QStringLiteral(
            "Дані CSV для вставлення мають неправильний формат: лапки не закриті або після "
            "закривальних лапок стоїть текст. Дані не змінено."));
    };
    // The separator is compared as one byte in the code page, the same one the cells are decoded
    // from.
    const char sep = CharToCodePage(Separator);
    std::vector<QStringList> records;
    QStringList cells;
    const qsizetype size = Bytes.size();
    qsizetype i = 0;
    while (i < size) {
        QByteArray cell;
        const bool quoted = Bytes[i] == '"';
        if (quoted) {
            ++i;
            for (;;) {
                if (i >= size) bad(); // the quote is never closed
                if (Bytes[i] == '"') {
                    if (i + 1 < size && Bytes[i + 1] == '"') {
                        cell += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                cell += Bytes[i++];
            }
        } else {
            while (i < size && Bytes[i] != sep && Bytes[i] != '\r' && Bytes[i] != '\n')
                cell += Bytes[i++];
        }
        cells << FromCodePage(cell);
        if (i >= size) break;
        // A separator right before a line end also gives an empty cell: "a," followed by LF reads
        // as {a, ""}. This differs from the text reader, where a TAB there adds nothing.
        if (Bytes[i] == sep) {
            ++i;
            if (i >= size) cells << QString(); // an empty last cell
            continue;
        }
        if (Bytes[i] == '\r') {
            if (i + 1 >= size || Bytes[i + 1] != '\n') bad();
            ++i;
        }
        if (Bytes[i] != '\n') bad(); // something after a closing quote
        ++i;
        // an empty line is a record without cells
        if (cells.size() == 1 && !quoted && cells[0].isEmpty()) cells.clear();
        records.push_back(cells);
        cells.clear();
    }
    // A last line without a line end is kept; after a final line end, `cells` is already empty.
    if (!cells.isEmpty()) records.push_back(cells);
    return records;
}

void TDBGridEhImportAsCSV::ImportFromStream(TStream* AStream, bool IsImportAll) {
    IgnoreAllErrors = false;
    records = ParseCSV(AStream->ReadAll(), Separator);
    TDBGridEhImport::ImportFromStream(AStream, IsImportAll);
}

void TDBGridEhImportAsCSV::ReadPrefix() {
    next = 0;
    Eof = records.empty();
}

// The parser has already decoded the cells, so they go straight to AssignText. Extra cells are
// ignored and missing ones leave their columns unchanged.
void TDBGridEhImportAsCSV::ReadRecord(TColumnsEhList* Columns) {
    if (Eof) return;
    const QStringList& cells = records[next++];
    for (int i = 0; i < cells.size() && i < Columns->Count(); ++i)
        AssignText(Columns->GetColumn(i), cells[i]);
    Eof = next >= records.size();
}

// ---- the interchange reader ---------------------------------------------------------------------

namespace {

[[noreturn]] void badPrefix() {
    throw Exception(QStringLiteral(
        "Дані таблиці для вставлення пошкоджені: неправильний заголовок. Дані не змінено."));
}

[[noreturn]] void badCell() {
    throw Exception(QStringLiteral(
        "Дані таблиці для вставлення пошкоджені: неправильні значення. Дані не змінено."));
}

// The caller has to have checked that four bytes exist at Pos; memcpy reads them without needing
// any alignment.
int32_t int32At(const QByteArray& B, qsizetype Pos) {
    int32_t v = 0;
    std::memcpy(&v, B.constData() + Pos, 4); // little-endian, as the platforms it runs on
    return v;
}

} // namespace

// Layout: a seven-byte signature, a version byte and a four-byte column count, then for each
// column a flag byte and a zero-ended name, then tagged cells ending with tag 0. Tag 1 is an empty
// value, 2 is null, 3 is a 32-bit integer, 4 is an 8-byte double, and 5 and 6 are a 4-byte length
// followed by that many bytes. Any other tag throws.
TVCLDBIFData ParseVCLDBIF(const QByteArray& Bytes) {
    TVCLDBIFData d;
    const qsizetype size = Bytes.size();
    if (size < 12 || std::memcmp(Bytes.constData(), "VCLDBIF", 7) != 0) badPrefix();
    d.Version = uint8_t(Bytes[7]);
    const int32_t n = int32At(Bytes, 8);
    // every header takes at least two bytes
    if (n < 0 || n > (size - 12) / 2) badPrefix();
    d.ColumnCount = n;
    qsizetype pos = 12;
    for (int i = 0; i < n; ++i) {
        d.ColumnFlags.push_back(uint8_t(Bytes[pos++]));
        const qsizetype zero = Bytes.indexOf('\0', pos);
        if (zero < 0) badPrefix();
        d.ColumnNames << FromCodePage(Bytes.mid(pos, zero - pos));
        pos = zero + 1;
    }
    auto need = [&](qsizetype Count) {
        // Also rejects negative counts, so a tag 5 or 6 length of -1 throws here instead of
        // reading backwards.
        if (Count < 0 || Count > size - pos) badCell();
    };
    for (;;) {
        need(1);
        const uint8_t tag = uint8_t(Bytes[pos++]);
        if (tag == 0) break;
        Variant v;
        QByteArray raw;
        switch (tag) {
        case 1:
            break;
        case 2:
            v = Null();
            break;
        case 3:
            need(4);
            v = Variant(int(int32At(Bytes, pos)));
            pos += 4;
            break;
        case 4: {
            need(8);
            double x = 0;
            std::memcpy(&x, Bytes.constData() + pos, 8);
            v = Variant(x);
            pos += 8;
            break;
        }
        case 5:
        case 6: {
            need(4);
            const int32_t len = int32At(Bytes, pos);
            pos += 4;
            need(len);
            // Tag 6 keeps its undecoded bytes as well, so binary fields can get them back exactly.
            raw = Bytes.mid(pos, len);
            v = Variant(FromCodePage(raw));
            pos += len;
            break;
        }
        default:
            badCell();
        }
        d.Tags.push_back(tag);
        d.Cells.push_back(v);
        d.RawCells.push_back(raw);
    }
    // whole records and nothing after the end
    if (pos != size) badCell();
    // The cells must fill whole records: with 3 columns, 7 cells throw. With no columns, no cells
    // are allowed at all.
    if (n == 0 ? !d.Cells.empty() : d.Cells.size() % size_t(n) != 0) badCell();
    return d;
}

void TDBGridEhImportAsVCLDBIF::ImportFromStream(TStream* AStream, bool IsImportAll) {
    IgnoreAllErrors = false;
    // everything is checked before the first field changes
    data = ParseVCLDBIF(AStream->ReadAll());
    TDBGridEhImport::ImportFromStream(AStream, IsImportAll);
}

// One-cell lookahead: value, raw and tag hold the cell the next ReadDataCell will write. Eof is
// set when a read is tried past the last cell, that is, right after the final cell has been used.
// Clearing value first keeps a stale cell from being written.
void TDBGridEhImportAsVCLDBIF::readValue() {
    if (Eof) return;
    value = Variant();
    raw.clear();
    if (next >= data.Cells.size()) {
        Eof = true;
        return;
    }
    value = data.Cells[next];
    raw = data.RawCells[next];
    tag = data.Tags[next];
    ++next;
}

// Loads the first cell; empty data sets Eof at once.
void TDBGridEhImportAsVCLDBIF::ReadPrefix() {
    next = 0;
    readValue();
}

// Always uses up ColumnCount cells so the records stay aligned. With 5 stored columns and 3 target
// columns, the last two cells of each record are read and dropped.
void TDBGridEhImportAsVCLDBIF::ReadRecord(TColumnsEhList* Columns) {
    for (int i = 0; i < data.ColumnCount; ++i)
        ReadDataCell(i < Columns->Count() ? Columns->GetColumn(i) : nullptr);
}

// An empty value (tag 1) or a missing column writes nothing but still advances. Null clears the
// field, tag 6 bytes go unchanged into a non-memo blob, and every other value is set as a variant.
// Unlike AssignText, a lookup's key field gets the value directly without a search.
void TDBGridEhImportAsVCLDBIF::ReadDataCell(TColumnEh* Column) {
    if (!VarIsEmpty(value) && Column) {
        if (TField* target = EditTarget(Column)) {
            GuardedAssign([&] {
                auto* blob = dynamic_cast<TBlobField*>(target);
                if (value.IsNull())
                    target->Clear();
                else if (tag == 6 && blob && !dynamic_cast<TMemoField*>(target))
                    blob->SetAsBytes(raw);
                else
                    target->SetValue(value);
            });
        }
    }
    readValue();
}
