// The export walk, the text, CSV and interchange writers, and the clipboard commands.
#include "DBGridEhImpExp.h"

#include "Clipbrd.h"
#include "CodePages.h"
#include "DBGridEhInternal.h"
#include "Dialogs.h"
#include "Forms.h"
#include "ScopeGuard.h"
#include "SysUtils.h"

QChar DBGridEhCSVSeparator = u';';

// ---- the export walk ----------------------------------------------------------------------------

TDBGridEhExport::~TDBGridEhExport() = default;

void TDBGridEhExport::WriteAnsi(const QString& S) {
    WriteBytes(ToCodePage(S));
}

void TDBGridEhExport::WriteBytes(const QByteArray& Bytes) {
    if (!Bytes.isEmpty()) Stream->WriteBuffer(Bytes.constData(), Bytes.size());
}

// Creates the file anew, truncating an existing one; the stream is local, so the file is closed
// when this returns, also when the export throws.
void TDBGridEhExport::ExportToFile(const QString& FileName, bool IsExportAll) {
    TFileStream file(FileName, fmCreate);
    ExportToStream(&file, IsExportAll);
}

// Stores AStream in Stream for every writing step, then walks the chosen part. The format's steps
// run in this order: WritePrefix, WriteTitle, the records, the footer rows, WriteSuffix.
void TDBGridEhExport::ExportToStream(TStream* AStream, bool IsExportAll) {
    Stream = AStream;
    TCustomDBGridEh* g = DBGridEh;
    // IsExportAll overrides the selection.
    const TGridSelectionKindEh kind = IsExportAll ? gskAll : g->GetSelection()->GetSelectionType();
    // With no selection, no data source or an inactive dataset, nothing is written, not even the
    // prefix, so the stream stays as it was.
    if (kind == gskNone) return;
    TDataSet* ds = g->GetDataSource() ? g->GetDataSource()->GetDataSet() : nullptr;
    if (!ds || !ds->GetActive()) return;
    // Holds the rectangle's column list so that ExportColumns stays valid until the walk ends; the
    // other cases point at lists the grid or the selection keeps.
    std::unique_ptr<TColumnsEhList> own;
    auto allocate = [&] {
        // One zeroed total per footer row and export column, so it must run after ExportColumns is
        // set. For example, 2 footer rows and 3 columns give 6 entries, and row 1, column 2 sits
        // at 1 * 3 + 2 = 5.
        FooterValues.assign(size_t(g->GetFooterRowCount()) * size_t(ExportColumns->Count()),
                            TDBSumTotal());
    };
    auto titles = [&] {
        if (g->GetOptions().Contains(dgTitles)) WriteTitle(ExportColumns);
    };
    // The walk moves the dataset's cursor; controls stay disabled so the grid does not follow
    // every record, and the saved position is restored once the records and footers are written.
    ds->DisableControls();
    g->SavePosition();
    try {
        switch (kind) {
        case gskRecordBookmarks: {
            ExportColumns = g->GetVisibleColumns();
            allocate();
            WritePrefix();
            titles();
            TBookmarkListEh* rows = g->GetSelectedRows();
            // Records come out in the order of the bookmark list, not in dataset order.
            for (int i = 0; i < rows->Count(); ++i) {
                // a record deleted meanwhile is passed over
                if (!ds->BookmarkValid(rows->GetItems(i))) continue;
                ds->GotoBookmark(rows->GetItems(i));
                CalcFooterValues();
                WriteRecord(ExportColumns);
            }
            break;
        }
        case gskRectangle: {
            TDBGridEhSelectionRect* r = g->GetSelection()->GetRect();
            own = std::make_unique<TColumnsEhList>();
            // Grid column indices from left to right; an index with no column or a hidden column
            // is left out.
            for (int i = r->GetLeftCol(); i <= r->GetRightCol(); ++i)
                if (TColumnEh* c = g->ColumnAt(i); c && c->GetVisible()) own->Add(c);
            ExportColumns = own.get();
            allocate();
            WritePrefix();
            titles();
            const TBookmark bottom = r->GetBottomRow();
            ds->GotoBookmark(r->GetTopRow());
            // Writes the top record first and stops after the record equal to the bottom bookmark.
            // If that record is never reached going forward, the loop runs to the end of the
            // dataset.
            for (;;) {
                WriteRecord(ExportColumns);
                CalcFooterValues();
                if (ds->CompareBookmarks(ds->GetBookmark(), bottom) == 0) break;
                ds->Next();
                if (ds->GetEof()) break;
            }
            break;
        }
        case gskColumns:
        case gskAll:
            ExportColumns =
                kind == gskColumns ? g->GetSelection()->GetColumns() : g->GetVisibleColumns();
            allocate();
            WritePrefix();
            titles();
            // Every record from the first, whatever the cursor's position was.
            ds->First();
            while (!ds->GetEof()) {
                WriteRecord(ExportColumns);
                CalcFooterValues();
                ds->Next();
            }
            break;
        case gskNone:
            break;
        }
        // Footer rows follow the records for every selection kind, using the totals gathered
        // during the walk.
        for (int f = 0; f < g->GetFooterRowCount(); ++f)
            WriteFooter(ExportColumns, f);
    } catch (...) {
        g->RestorePosition();
        ds->EnableControls();
        FooterValues.clear();
        ExportColumns = nullptr;
        throw;
    }
    g->RestorePosition();
    ds->EnableControls();
    // Written after the position is restored, so the suffix step sees the dataset as the user left
    // it.
    WriteSuffix();
    FooterValues.clear();
    ExportColumns = nullptr;
}

// A footer's own field name wins over the column's field name. Callers skip the footer when no
// field of that name is found.
TField* TDBGridEhExport::footerField(TColumnEh* Column, int FooterNo) const {
    TColumnFooterEh* f = Column->FooterForRow(FooterNo);
    TDataSet* ds = DBGridEh->GetDataSource()->GetDataSet();
    return ds->FindField(f->GetFieldName().isEmpty() ? Column->GetFieldName() : f->GetFieldName());
}

// Only sum and count footers gather totals here; footers of any other kind take their text from
// the grid in FooterParams.
void TDBGridEhExport::CalcFooterValues() {
    const int n = ExportColumns->Count();
    for (int f = 0; f < DBGridEh->GetFooterRowCount(); ++f)
        for (int c = 0; c < n; ++c) {
            TColumnEh* col = ExportColumns->GetColumn(c);
            const TFooterValueType type = col->FooterForRow(f)->GetValueType();
            if (type != fvtSum && type != fvtCount) continue;
            TField* field = footerField(col, f);
            if (!field) continue;
            TDBSumTotal& entry = FooterValues[size_t(f * n + c)];
            if (type == fvtCount)
                entry.Add(10000);
            else
                entry.AddField(field);
        }
}

QString TDBGridEhExport::GetExportFooterValue(int FooterNo, int C) {
    TColumnEh* col = ExportColumns->GetColumn(C);
    // Same layout as allocate: footer row times column count plus export column.
    const TDBSumTotal& entry = FooterValues[size_t(FooterNo * ExportColumns->Count() + C)];
    switch (col->FooterForRow(FooterNo)->GetValueType()) {
    case fvtSum: {
        TField* field = footerField(col, FooterNo);
        // a field that is not a number has no total: its cell stays empty
        if (!field || !dynamic_cast<TNumericField*>(field)) return QString();
        return FooterTotalText(field, entry.Value, entry.Overflow);
    }
    case fvtCount:
        return FloatToStr(double(entry.Value) / SumScaleEh);
    default:
        return QString();
    }
}

// Starts from the column's font and colour and lets the grid adjust them. The empty draw state
// asks for the look of a cell that is neither selected nor focused.
TColor TDBGridEhExport::CellParams(TColumnEh* Column, TFont* AFont) {
    AFont->Assign(Column->GetFont());
    TColor background = Column->GetColor();
    DBGridEh->GetCellParams(Column, AFont, background, TGridDrawState{});
    return background;
}

void TDBGridEhExport::FooterParams(TColumnEh* Column, int FooterNo, int C, TFont* AFont,
                                   TColor& Background, TAlignment& Alignment, QString& Text) {
    TColumnFooterEh* footer = Column->FooterForRow(FooterNo);
    AFont->Assign(footer->GetFont());
    Background = footer->GetColor();
    Alignment = footer->GetAlignment();
    const TFooterValueType type = footer->GetValueType();
    // Sum and count cover only the exported records, not the grid's own footer values; other kinds
    // take the grid's text.
    Text = type == fvtSum || type == fvtCount ? GetExportFooterValue(FooterNo, C)
                                              : DBGridEh->GetFooterValue(FooterNo, Column);
    // The grid sees the column's own index, while WriteFooterCell later receives the column's
    // position in the export.
    DBGridEh->GetFooterParams(Column->GetIndex(), FooterNo, Column, AFont, Background, Alignment,
                              TGridDrawState{}, Text);
}

void TDBGridEhExport::WriteRecord(TColumnsEhList* Columns) {
    // One font serves every cell; CellParams assigns it anew for each, so nothing carries over
    // between cells.
    TFont font;
    for (int i = 0; i < Columns->Count(); ++i) {
        TColumnEh* c = Columns->GetColumn(i);
        const TColor background = CellParams(c, &font);
        WriteDataCell(c, &font, background);
    }
}

void TDBGridEhExport::WriteFooter(TColumnsEhList* Columns, int FooterNo) {
    TFont font;
    for (int i = 0; i < Columns->Count(); ++i) {
        TColumnEh* c = Columns->GetColumn(i);
        // Reset for each cell, because FooterParams fills them from the footer every time.
        TColor background = clWindow;
        TAlignment alignment = taLeftJustify;
        QString text;
        FooterParams(c, FooterNo, i, &font, background, alignment, text);
        WriteFooterCell(i, FooterNo, c, &font, background, alignment, text);
    }
}

void ExportGridToStream(TDBGridEhExport& Exporter, TCustomDBGridEh* Grid, TStream* Stream,
                        bool IsExportAll) {
    // The grid must be set before the walk, which reads it at once.
    Exporter.DBGridEh = Grid;
    Exporter.ExportToStream(Stream, IsExportAll);
}

// ---- text and CSV -------------------------------------------------------------------------------

void TDBGridEhExportAsText::ExportToStream(TStream* AStream, bool IsExportAll) {
    // A reused exporter must not start its output with a CR LF left over from an earlier export.
    firstRow = true;
    TDBGridEhExport::ExportToStream(AStream, IsExportAll);
}

QString TDBGridEhExportAsText::CellText(const QString& Text) {
    // a TAB or line break inside a value would split it; a leading quote would read as quoting
    const bool quote = Text.startsWith(u'"') || Text.contains(u'\t') || Text.contains(u'\r') ||
                       Text.contains(u'\n');
    // A value such as "x (starting with a quote) becomes """x"""; a value like a"b, with the quote
    // inside, stays as it is.
    return quote ? AnsiQuotedStr(Text, u'"') : Text;
}

// The separator goes before every row but the first, so the output ends without CR LF.
void TDBGridEhExportAsText::WriteRowSeparator() {
    if (firstRow)
        firstRow = false;
    else
        WriteAnsi(QStringLiteral("\r\n"));
}

void TDBGridEhExportAsText::WriteCellSeparator() {
    if (firstCell)
        firstCell = false;
    else
        WriteAnsi(QStringLiteral("\t"));
}

void TDBGridEhExportAsText::WriteTitle(TColumnsEhList* Columns) {
    WriteRowSeparator();
    // Each row starts its cells afresh, so no TAB comes before its first cell.
    firstCell = true;
    for (int i = 0; i < Columns->Count(); ++i) {
        WriteCellSeparator();
        WriteAnsi(CellText(Columns->GetColumn(i)->GetTitle()->GetCaption()));
    }
}

void TDBGridEhExportAsText::WriteRecord(TColumnsEhList* Columns) {
    WriteRowSeparator();
    firstCell = true;
    TDBGridEhExport::WriteRecord(Columns);
}

// The cell's font and colour are ignored; text carries no look.
void TDBGridEhExportAsText::WriteDataCell(TColumnEh* Column, TFont*, TColor) {
    WriteCellSeparator();
    // a memo goes out as its text (an empty one as nothing), not as the mark its cell shows, so
    // that a paste of the copy gives the text back
    TField* f = Column->GetField();
    WriteAnsi(
        CellText(f && f->GetDataType() == ftMemo ? f->GetAsString() : Column->GetDisplayText()));
}

void TDBGridEhExportAsText::WriteFooter(TColumnsEhList* Columns, int FooterNo) {
    WriteRowSeparator();
    firstCell = true;
    TDBGridEhExport::WriteFooter(Columns, FooterNo);
}

// Footer text passes through the same quoting as data cells.
void TDBGridEhExportAsText::WriteFooterCell(int, int, TColumnEh*, TFont*, TColor, TAlignment,
                                            const QString& Text) {
    WriteCellSeparator();
    WriteAnsi(CellText(Text));
}

// Only the cell separator changes; rows are still joined by CR LF from the text writer.
void TDBGridEhExportAsCSV::WriteCellSeparator() {
    if (firstCell)
        firstCell = false;
    else
        WriteAnsi(QString(Separator));
}

QString TDBGridEhExportAsCSV::CellText(const QString& Text) {
    // Every cell is quoted, even an empty one, which is written as two quotes. For example, a;b
    // becomes "a;b".
    return AnsiQuotedStr(Text, u'"');
}

// ---- the interchange writer ---------------------------------------------------------------------

namespace {

// The tag byte before each cell; 0 also ends the data after the last record.
enum : uint8_t { tagEnd, tagNoValue, tagNull, tagInteger, tagDouble, tagText, tagBytes };

const char kSignature[] = "VCLDBIF";

// Each type decides how its value is written. A type not listed is written as tagNoValue with no
// payload.
uint8_t tagOf(TFieldType Type) {
    switch (Type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
        return tagInteger;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftDate:
    case ftTime:
    case ftDateTime:
        return tagDouble;
    case ftString:
    case ftBoolean:
    case ftMemo:
    case ftFixedChar:
    case ftLargeint:
    case ftOraClob:
    case ftGuid:
        return tagText;
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftWideString:
    case ftOraBlob:
        return tagBytes;
    default:
        return tagNoValue;
    }
}

// The field a column's value is read from or written to: the key field of a lookup field.
TField* valueFieldOf(TColumnEh* Column) {
    TField* f = Column->GetField();
    // A lookup column carries the key, not the shown text, so a paste can set the key back. A
    // lookup without key fields has no value field.
    if (f && f->GetFieldKind() == fkLookup)
        return f->GetKeyFields().isEmpty() ? nullptr
                                           : f->GetDataSet()->FindField(f->GetKeyFields());
    return f;
}

} // namespace

void TDBGridEhExportAsVCLDBIF::WritePrefix() {
    // The 7 signature bytes without a terminating zero, then version 1 as a single byte.
    WriteBytes(QByteArray(kSignature, 7));
    Stream->WriteByte(1);
    Stream->WriteInt32(ExportColumns->Count());
    for (int i = 0; i < ExportColumns->Count(); ++i) {
        Stream->WriteByte(ExportColumns->GetColumn(i)->GetVisible() ? 1 : 0);
        // The lone zero byte is the column's name, left empty and ended by its zero.
        Stream->WriteByte(0);
    }
}

void TDBGridEhExportAsVCLDBIF::WriteSuffix() {
    // The only suffix: tag 0 after the last record. No titles or footers are written, because
    // their cell steps are the base no-ops.
    Stream->WriteByte(tagEnd);
}

void TDBGridEhExportAsVCLDBIF::WriteDataCell(TColumnEh* Column, TFont*, TColor) {
    // Every cell writes a tag byte, so a reader can always count N tags per record.
    TField* f = valueFieldOf(Column);
    if (!f) {
        Stream->WriteByte(tagNoValue);
        return;
    }
    if (f->IsNull()) {
        Stream->WriteByte(tagNull);
        return;
    }
    const uint8_t tag = tagOf(f->GetDataType());
    Stream->WriteByte(tag);
    switch (tag) {
    case tagInteger:
        Stream->WriteInt32(f->GetAsInteger());
        break;
    case tagDouble:
        Stream->WriteDouble(f->GetAsFloat());
        break;
    case tagText:
    case tagBytes: {
        auto* blob = dynamic_cast<TBlobField*>(f);
        // Raw bytes only for a binary blob that is not a memo; text and everything else go through
        // the code page. Either way a 32-bit length comes first.
        const QByteArray bytes = tag == tagBytes && blob && !dynamic_cast<TMemoField*>(f)
                                     ? blob->GetAsBytes()
                                     : ToCodePage(f->GetAsString());
        Stream->WriteInt32(int32_t(bytes.size()));
        WriteBytes(bytes);
        break;
    }
    default:
        break;
    }
}

// ---- the clipboard ------------------------------------------------------------------------------

uint16_t CF_VCLDBIF() {
    // Registered on first use and then kept, so later calls return the same format number.
    static const uint16_t f = RegisterClipboardFormat(QStringLiteral("VCLDBIF"));
    return f;
}

uint16_t CF_CSV() {
    static const uint16_t f = RegisterClipboardFormat(QStringLiteral("Csv"));
    return f;
}

uint16_t CF_RICH_TEXT_FORMAT() {
    static const uint16_t f = RegisterClipboardFormat(QStringLiteral("Rich Text Format"));
    return f;
}

void PutStreamToClipboard(uint16_t Format, TMemoryStream* Stream) {
    TClipboard* cb = Clipboard();
    cb->Open();
    TScopeGuard close([cb] { cb->Close(); });
    QByteArray bytes = Stream->GetBytes();
    // the system's text is a string: its terminating zero stays on this side
    if (Format == CF_TEXT && bytes.endsWith('\0')) bytes.chop(1);
    cb->SetAsHandle(Format, bytes);
    close.End();
}

void GetClipboardFormatToStream(uint16_t Format, TStream* Stream) {
    TClipboard* cb = Clipboard();
    cb->Open();
    TScopeGuard close([cb] { cb->Close(); });
    // A format not on the clipboard leaves the stream untouched.
    if (cb->HasFormat(Format)) Stream->WriteBytes(cb->GetAsHandle(Format));
    close.End();
}

namespace {

// Clipboard text ends at its first zero byte.
QByteArray untilZero(QByteArray Text) {
    // Anything after the first zero byte, such as the copy's terminator, is dropped. With no zero
    // the text stays whole.
    if (const qsizetype zero = Text.indexOf('\0'); zero >= 0) Text.truncate(zero);
    return Text;
}

TDataSet* gridDataSet(TCustomDBGridEh* Grid) {
    TDataSource* src = Grid->GetDataSource();
    return src ? src->GetDataSet() : nullptr;
}

} // namespace

void GridCopyToClipboard(TCustomDBGridEh* Grid, bool ForWholeGrid) {
    TClipboard* cb = Clipboard();
    TDataSet* ds = gridDataSet(Grid);
    // The clipboard stays open and the dataset's controls stay disabled across all four exports,
    // so each format sees the same records.
    cb->Open();
    if (ds) ds->DisableControls();
    TScopeGuard close([&] {
        cb->Close();
        if (ds) ds->EnableControls();
    });
    // Empties the clipboard first, so formats from an earlier owner cannot mix with this copy.
    cb->Clear();
    TMemoryStream ms;
    // Each exporter is a temporary that lives until the call ends. The memory stream is cleared
    // before each format, so no format carries another's bytes.
    auto put = [&](TDBGridEhExport&& Exporter, uint16_t Format, bool Terminated) {
        ms.Clear();
        ExportGridToStream(Exporter, Grid, &ms, ForWholeGrid);
        if (Terminated) ms.WriteByte(0);
        PutStreamToClipboard(Format, &ms);
    };
    put(TDBGridEhExportAsText(), CF_TEXT, true);
    put(TDBGridEhExportAsCSV(), CF_CSV(), true);
    put(TDBGridEhExportAsRTF(), CF_RICH_TEXT_FORMAT(), true);
    // Interchange data has its own end tag and lengths, so no zero byte is added.
    put(TDBGridEhExportAsVCLDBIF(), CF_VCLDBIF(), false);
    close.End();
}

void GridCutToClipboard(TCustomDBGridEh* Grid, bool ForWholeGrid) {
    GridCopyToClipboard(Grid, ForWholeGrid);
    // Runs after the copy; if the user cancels the delete question, the copy stays on the
    // clipboard.
    GridDeleteSelection(Grid, ForWholeGrid);
}

void GridPasteFromClipboard(TCustomDBGridEh* Grid, bool ForWholeGrid) {
    TClipboard* cb = Clipboard();
    cb->Open();
    TScopeGuard close([cb] { cb->Close(); });
    TMemoryStream ms;
    // Interchange data first, since it keeps types, null values and lookup keys; CSV before plain
    // text.
    if (cb->HasFormat(CF_VCLDBIF())) {
        GetClipboardFormatToStream(CF_VCLDBIF(), &ms);
        // Reading the clipboard left the position at the end; the parser reads from the start.
        ms.SetPosition(0);
        ImportGridFromStream<TDBGridEhImportAsVCLDBIF>(Grid, &ms, ForWholeGrid);
    } else if (cb->HasFormat(CF_CSV())) {
        GetClipboardFormatToStream(CF_CSV(), &ms);
        ms.SetBytes(untilZero(ms.GetBytes()));
        ImportGridFromStream<TDBGridEhImportAsCSV>(Grid, &ms, ForWholeGrid);
    } else if (cb->HasFormat(CF_TEXT)) {
        GetClipboardFormatToStream(CF_TEXT, &ms);
        ms.SetBytes(untilZero(ms.GetBytes()));
        ImportGridFromStream<TDBGridEhImportAsText>(Grid, &ms, ForWholeGrid);
    }
    close.End();
}

// ---- deleting the selection ---------------------------------------------------------------------

namespace {

// Clears the cells of the current record under the columns that may change.
void clearCells(TColumnsEhList* Columns) {
    for (int i = 0; i < Columns->Count(); ++i) {
        TColumnEh* c = Columns->GetColumn(i);
        // Columns that cannot take a value, or have no value field, or whose dataset may not
        // change, keep their values.
        if (!c->CanTakeValue()) continue;
        TField* target = valueFieldOf(c);
        if (!target) continue;
        TDataSet* ds = target->GetDataSet();
        if (!ds->CanModify()) continue;
        ds->Edit();
        // Clear only runs when Edit actually left the dataset editing or inserting.
        if (ds->GetState() == dsEdit || ds->GetState() == dsInsert) target->Clear();
    }
}

QString deleteQuestion(TCustomDBGridEh* Grid, TGridSelectionKindEh Kind) {
    switch (Kind) {
    case gskRecordBookmarks:
        // More than one selected record gets the plural question.
        return Grid->GetSelectedRows()->Count() > 1 ? QStringLiteral("Delete all selected records?")
                                                    : QStringLiteral("Delete record?");
    case gskRectangle:
    case gskColumns:
        return QStringLiteral("Clear selected cells?");
    case gskAll:
        return QStringLiteral("Delete all records?");
    case gskNone:
        break;
    }
    return QString();
}

} // namespace

void GridDeleteSelection(TCustomDBGridEh* Grid, bool ForWholeGrid) {
    TDBGridEhSelection* sel = Grid->GetSelection();
    const TGridSelectionKindEh kind = ForWholeGrid ? gskAll : sel->GetSelectionType();
    TDataSet* ds = gridDataSet(Grid);
    // Nothing is asked or changed when there is no selection or no dataset.
    if (kind == gskNone || !ds) return;
    // The question comes before the cursor moves; Cancel leaves everything as it was.
    if (Grid->GetOptions().Contains(dgConfirmDelete) &&
        MessageDlg(deleteQuestion(Grid, kind), mtConfirmation, mbOKCancel(), 0) != mrOk)
        return;
    Grid->SavePosition();
    ds->DisableControls();
    TScopeGuard enable([ds] { ds->EnableControls(); });
    switch (kind) {
    case gskRecordBookmarks:
        // last to first, each leaving the list as it goes
        Grid->GetSelectedRows()->Delete();
        break;
    case gskRectangle: {
        TDBGridEhSelectionRect* r = sel->GetRect();
        TColumnsEhList cols;
        for (int i = r->GetLeftCol(); i <= r->GetRightCol(); ++i)
            if (TColumnEh* c = Grid->ColumnAt(i); c && c->GetVisible()) cols.Add(c);
        const TBookmark bottom = r->GetBottomRow();
        ds->GotoBookmark(r->GetTopRow());
        // The same top-to-bottom walk as the rectangle export: it stops at the bottom bookmark or
        // at the end of the data.
        for (;;) {
            clearCells(&cols);
            if (ds->CompareBookmarks(ds->GetBookmark(), bottom) == 0) break;
            ds->Next();
            if (ds->GetEof()) break;
        }
        Grid->RestorePosition();
        break;
    }
    case gskColumns:
        ds->First();
        while (!ds->GetEof()) {
            clearCells(sel->GetColumns());
            ds->Next();
        }
        Grid->RestorePosition();
        break;
    case gskAll:
        ds->First();
        // Deleting moves the cursor on to a following record, so the loop ends once no record
        // remains.
        while (!ds->GetEof())
            ds->Delete();
        // The whole-grid selection would point at deleted records, so it is cleared; a different
        // selection is kept when ForWholeGrid forced the delete.
        if (sel->GetSelectionType() == gskAll) sel->Clear();
        break;
    case gskNone:
        break;
    }
    enable.End();
}
