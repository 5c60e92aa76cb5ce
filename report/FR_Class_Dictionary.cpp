// The data dictionary: variables, field aliases and band data sources of a report.
#include "FR_Class.h"

#include "DB.h"
#include "FR_DBSet.h"
#include "Forms.h"
#include "ScopeGuard.h"

using namespace Qt::Literals::StringLiterals;

// Holds a report's three name-value lists (variables, field aliases and band data sources) and
// resolves names used in expressions to dataset fields or variable values. LoadFromStream reads
// either a three-list layout or an older one of typed entries followed by a memo of names.
// IsVariable decides whether a name resolves and caches each field it finds under the band dataset
// and the name. GetResolvedValue and ResolvedField then reach the field through that cache, using
// a TfrResolveHint that stays valid while the generation number is unchanged. Failed lookups go
// into a miss set, and GetValue evaluates string variables through the parser with a guard against
// self-reference.
void TfrDataDictionary::Clear() {
    Variables.Clear();
    FieldAliases.Clear();
    BandDataSources.Clear();
}

// Writes the 0xFFFE marker, then each list as a count followed by name and value strings, with
// values stringified by VarToStr; LoadFromStream reads the lists in the same order.
void TfrDataDictionary::SaveToStream(TStream* Stream) {
    frWriteWord(Stream, 0xFFFE);
    for (TfrVariables* l : {&Variables, &FieldAliases, &BandDataSources}) {
        frWriteInteger(Stream, l->Count());
        for (int i = 0; i < l->Count(); ++i) {
            frSaveNamed(l->GetName(i), [&] {
                frWriteString(Stream, l->GetName(i));
                frWriteString(Stream, VarToStr(l->GetValue(i)));
            });
        }
    }
}

namespace {

// A length byte, then that many bytes passed to frFromAnsi; a zero length gives an empty string.
QString readShortString(TStream* Stream) {
    const uint8_t n = frReadByte(Stream);
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b.append(char(frReadByte(Stream)));
    return frFromAnsi(b);
}

} // namespace

// Clears the lists and the resolution cache first, so no cached field from the previous content
// survives.
void TfrDataDictionary::LoadFromStream(TStream* Stream) {
    TfrGlobals& g = frGlobals();
    Clear();
    ClearCache();
    const uint16_t w = frReadWord(Stream);
    // 0xFFFE and 0xFFFF both mean the three-list layout; 0xFFFF also prunes empty entries below.
    if (w == 0xFFFE || w == 0xFFFF) {
        for (TfrVariables* l : {&Variables, &FieldAliases, &BandDataSources}) {
            const int32_t count = frReadInteger(Stream);
            // ReadPastEnd stops the loop on a truncated stream whatever the count.
            for (int i = 0; i < count && !g.ReadPastEnd; ++i) {
                QString name = frReadString(Stream);
                QString value = frReadString(Stream);
                l->SetVariable(name, Variant(value));
            }
        }
    } else {
        // Any other first word belongs to the older layout, which starts with the entry count, so
        // the two bytes are pushed back.
        Stream->Seek(-2, soCurrent);
        static const QString system[] = {u"PAGE#"_s,   u""_s,         u"DATE"_s,
                                         u"TIME"_s,    u"LINE#"_s,    u"LINETHROUGH#"_s,
                                         u"COLUMN#"_s, u"CURRENT#"_s, u"TOTALPAGES"_s};
        TfrVariables temp;
        const int32_t count = frReadInteger(Stream);
        for (int i = 0; i < count && !g.ReadPastEnd; ++i) {
            // Each older entry holds a kind, an index and three short strings; the third names the
            // entry and is stored with a leading blank.
            const uint8_t kind = frReadByte(Stream);
            const int32_t index = frReadInteger(Stream);
            const QString a = readShortString(Stream);
            const QString b = readShortString(Stream);
            const QString c = readShortString(Stream);
            QString value;
            // Kind 2 maps the index through the table (index 1 takes the second string), kind 1
            // builds a reference, e.g. Orders and Total give Orders."Total", and other kinds give
            // an empty value.
            if (kind == 2)
                value = index == 1 ? b : index >= 0 && index < 9 ? system[index] : QString();
            else if (kind == 1)
                value = a + u".\""_s + b + u'"';
            temp.SetVariable(u' ' + c, Variant(value));
        }
        TStringList lines;
        frReadMemoVer(Stream, &lines);
        for (int i = 0; i < lines.Count(); ++i) {
            const QString line = lines[i];
            // Lines with a leading blank take their value from the typed entries, or an empty
            // string if none matches; other lines become empty entries.
            if (!line.startsWith(u' '))
                Variables.SetVariable(line, Variant(QString()));
            else
                Variables.SetVariable(line, temp.GetVariable(line).IsNull()
                                                ? Variant(QString())
                                                : temp.GetVariable(line));
        }
    }
    // Categories start with a blank and variables do not; older files had it the other way.
    if (Variables.Count() > 0 && !Variables.GetName(0).isEmpty() &&
        !Variables.GetName(0).startsWith(u' ')) {
        // Decided by the first name only, every name is flipped: ' Totals' becomes 'Totals' and
        // 'Sum' becomes ' Sum'.
        for (int i = 0; i < Variables.Count(); ++i) {
            QString n = Variables.GetName(i);
            Variables.SetName(i, n.startsWith(u' ') ? n.mid(1) : u' ' + n);
        }
    }
    // Only 0xFFFF streams prune: an alias with an empty value is kept only while its name still
    // yields a dataset. The loops run backwards so that Delete does not skip the next item.
    if (w == 0xFFFF) {
        for (int i = FieldAliases.Count() - 1; i >= 0; --i) {
            if (!VarToStr(FieldAliases.GetValue(i)).isEmpty()) continue;
            TDataSet* ds = nullptr;
            QString field;
            frGetDataSetAndField(FieldAliases.GetName(i), ds, field);
            if (!ds) FieldAliases.Delete(i);
        }
        // Band sources with empty values are dropped.
        for (int i = BandDataSources.Count() - 1; i >= 0; --i)
            if (VarToStr(BandDataSources.GetValue(i)).isEmpty()) BandDataSources.Delete(i);
    }
}

// Prefers the globals' callback for the band being printed, then the active report's dataset; null
// when neither gives a dataset.
TDataSet* frCurrentBandDataSet() {
    TfrGlobals& g = frGlobals();
    TfrDataset* d = nullptr;
    if (g.CurrentBandDataset)
        d = g.CurrentBandDataset();
    else if (g.ActiveReport)
        d = g.ActiveReport->Dataset;
    return d ? d->FieldsDataSet() : nullptr;
}

TfrDataDictionary::TfrDataDictionary() {
    newGeneration();
    clearMisses();
}

void TfrDataDictionary::newGeneration() {
    // Shared by all dictionaries and only increasing, so a hint stamped by one dictionary never
    // matches another's generation.
    static uint64_t last = 0;
    generation = ++last;
}

void TfrDataDictionary::ClearCache() {
    newGeneration();
    cache.clear();
    exact.clear();
    notCached.clear();
    clearMisses();
    // -1 never equals a count, so the next IsVariable clears the misses again.
    missesVariables = -1;
}

void TfrDataDictionary::clearMisses() {
    static uint64_t last = 0;
    misses.clear();
    missesGeneration = ++last;
}

// exact maps a case-sensitive (dataset, name) pair to a cache index, notCached remembers spellings
// known to be absent, and the linear scan compares case-insensitively, so 'total' finds an entry
// added as 'TOTAL'.
const TfrDataDictionary::CacheEntry* TfrDataDictionary::findCached(const QString& name,
                                                                   TDataSet* def) const {
    const CacheKey written{def, name};
    // Indices stay valid because cache is only appended to or cleared together with exact.
    if (auto it = exact.constFind(written); it != exact.cend()) return &cache[*it].second;
    if (notCached.contains(written)) return nullptr;
    for (size_t i = 0; i < cache.size(); ++i) {
        const auto& [key, e] = cache[i];
        if (key == def && AnsiSameText(e.name, name)) {
            // The new spelling is recorded so the next lookup skips the scan.
            exact.insert(written, i);
            return &e;
        }
    }
    // Bounded, for names made from changing data.
    if (notCached.size() >= 4096) notCached.clear();
    notCached.insert(written);
    return nullptr;
}

// A new entry has field index -1 and no field name, and fieldValue fills them on first read.
// notCached is cleared because a name recorded as absent may now be present, and the new
// generation makes every hint rebuild.
void TfrDataDictionary::addCached(const QString& name, TDataSet* def, TDataSet* ds,
                                  const QString& field) {
    if (findCached(name, def)) return;
    cache.push_back({def, CacheEntry{name, ds, field, -1, QString()}});
    notCached.clear();
    newGeneration();
}

bool TfrDataDictionary::IsVariable(const QString& VarName) {
    return IsVariable(VarName, nullptr);
}

// The current band's dataset serves as the default for names without a dataset part.
bool TfrDataDictionary::IsVariable(const QString& VarName, TfrResolveHint* Hint) {
    return IsVariable(VarName, Hint, frCurrentBandDataSet());
}

// True for a declared variable or for any name that resolves to a dataset field. A current hint
// with Found false already proves the cache lacks the name, so findCached is skipped.
bool TfrDataDictionary::IsVariable(const QString& VarName, TfrResolveHint* Hint, TDataSet* def) {
    const bool knownNotCached =
        Hint && Hint->Generation == generation && Hint->DataSet == def && !Hint->Found;
    if (!knownNotCached && findCached(VarName, def)) return true;
    // Adding or deleting a variable can turn a miss into a hit, so the misses are dropped whenever
    // the count changes.
    if (missesVariables != Variables.Count()) {
        clearMisses();
        missesVariables = Variables.Count();
    }
    // The hint remembers the miss generation that refused it, so a repeated miss costs no set
    // lookup.
    if (knownNotCached && Hint->MissGeneration == missesGeneration) return false;
    const CacheKey key{def, VarName};
    if (misses.contains(key)) {
        if (knownNotCached) Hint->MissGeneration = missesGeneration;
        return false;
    }
    // A declared variable counts whatever its value; a string value with a dot, e.g.
    // Orders."Total", also caches the field it names so that later reads go straight to the
    // dataset.
    if (Variables.IndexOf(VarName) >= 0) {
        const Variant value = Variables.GetVariable(VarName);
        const QString text = VarToStr(value);
        if (VarIsStr(value) && text.contains(u'.')) {
            TDataSet* ds = def;
            QString field;
            frGetDataSetAndField(text, ds, field);
            if (ds && !field.isEmpty()) addCached(VarName, def, ds, field);
        }
        return true;
    }
    QString ref = VarName;
    // cut at the last '.' outside double quotes
    int cut = -1;
    bool quoted = false;
    // Keeps the last dot outside quotes: in Orders."A.B" the dot inside the quotes is skipped,
    // giving Orders and "A.B".
    for (int i = 0; i < VarName.size(); ++i) {
        if (VarName[i] == u'"')
            quoted = !quoted;
        else if (VarName[i] == u'.' && !quoted)
            cut = i;
    }
    if (cut >= 0) {
        QString dsPart = VarName.left(cut);
        QString fieldPart = frRemoveQuotes(VarName.mid(cut + 1));
        // An alias matched by its value maps the dataset part back to the alias name.
        for (int i = 0; i < FieldAliases.Count(); ++i) {
            if (AnsiSameText(VarToStr(FieldAliases.GetValue(i)), dsPart)) {
                dsPart = FieldAliases.GetName(i);
                break;
            }
        }
        // The field part is mapped through an alias whose name begins with the dataset part,
        // taking the text after that alias name's last dot.
        for (int i = 0; i < FieldAliases.Count(); ++i) {
            const QString n = FieldAliases.GetName(i);
            if (AnsiSameText(VarToStr(FieldAliases.GetValue(i)), fieldPart) &&
                n.startsWith(dsPart, Qt::CaseInsensitive) && n.contains(u'.')) {
                fieldPart = frRemoveQuotes(n.mid(n.lastIndexOf(u'.') + 1));
                break;
            }
        }
        // Rebuilt in quoted form, e.g. Orders."Total"; names without a dot pass unchanged, with
        // def as the dataset to search.
        ref = dsPart + u".\""_s + fieldPart + u'"';
    }
    TDataSet* ds = def;
    QString field;
    frGetDataSetAndField(ref, ds, field);
    if (ds && !field.isEmpty()) {
        addCached(VarName, def, ds, field);
        return true;
    }
    misses.insert(key);
    // Only a hint that came in as known-absent is stamped with the miss generation.
    if (knownNotCached && Hint->Generation == generation) Hint->MissGeneration = missesGeneration;
    return false;
}

// Opens a closed dataset, then reuses the cached field index when the field there still has the
// recorded name. Otherwise it looks the field up by name and refreshes index and name, so a
// reordered field list is followed. A missing field gives Null.
Variant TfrDataDictionary::fieldValue(const CacheEntry& Entry) {
    TDataSet* ds = Entry.dataSet;
    if (!ds->GetActive()) ds->Open();
    TFields* fields = ds->GetFields();
    TField* f = Entry.fieldIndex >= 0 && Entry.fieldIndex < fields->Count()
                    ? fields->GetField(Entry.fieldIndex)
                    : nullptr;
    if (!f || f->GetFieldName() != Entry.fieldName) {
        f = ds->FindField(Entry.field);
        Entry.fieldIndex = f ? f->GetIndex() : -1;
        Entry.fieldName = f ? f->GetFieldName() : QString();
    }
    if (!f) return Null();
    Variant v;
    frGetFieldValue(f, v);
    return v;
}

// Without a hint, the cache is searched on every call.
bool TfrDataDictionary::GetResolvedValue(const QString& VarName, Variant& Value) {
    const CacheEntry* e = findCached(VarName, frCurrentBandDataSet());
    if (!e) return false;
    Value = fieldValue(*e);
    return true;
}

bool TfrDataDictionary::GetResolvedValue(const QString& VarName, Variant& Value,
                                         TfrResolveHint& Hint) {
    return GetResolvedValue(VarName, Value, Hint, frCurrentBandDataSet());
}

bool TfrDataDictionary::GetResolvedValue(const QString& VarName, Variant& Value,
                                         TfrResolveHint& Hint, TDataSet* def) {
    // The hint is rebuilt when the generation or the band dataset has changed; otherwise its
    // stored index is used without any lookup.
    if (Hint.Generation != generation || Hint.DataSet != def) {
        const CacheEntry* e = findCached(VarName, def);
        Hint.Generation = generation;
        Hint.DataSet = def;
        Hint.Found = e != nullptr;
        Hint.MissGeneration = 0;
        // The entry's place in the cache, which only grows until the generation changes.
        for (Hint.Index = 0; e && &cache[Hint.Index].second != e; ++Hint.Index) {
        }
    }
    if (!Hint.Found) return false;
    Value = fieldValue(cache[Hint.Index].second);
    return true;
}

TField* TfrDataDictionary::ResolvedField(const TfrResolveHint& Hint) const {
    return ResolvedField(Hint, frCurrentBandDataSet());
}

// Unlike fieldValue, this neither opens the dataset nor repairs the index: any mismatch returns
// null.
TField* TfrDataDictionary::ResolvedField(const TfrResolveHint& Hint, TDataSet* Band) const {
    if (Hint.Generation != generation || !Hint.Found || Hint.DataSet != Band) return nullptr;
    const CacheEntry& e = cache[Hint.Index].second;
    TDataSet* ds = e.dataSet;
    if (!ds->GetActive()) return nullptr;
    TFields* fields = ds->GetFields();
    if (e.fieldIndex < 0 || e.fieldIndex >= fields->Count()) return nullptr;
    TField* f = fields->GetField(e.fieldIndex);
    // A field moved to another index fails here until fieldValue refreshes the entry.
    return frSameText(f->GetFieldName(), e.fieldName) ? f : nullptr;
}

// Order of lookup: a cached field, then Null for undeclared names, then the global frVariables for
// names declared there too, then the dictionary's own value.
Variant TfrDataDictionary::GetValue(const QString& VarName) {
    TfrGlobals& g = frGlobals();
    if (const CacheEntry* e = findCached(VarName, frCurrentBandDataSet())) return fieldValue(*e);
    Variant v = Null();
    if (Variables.IndexOf(VarName) < 0) return v;
    if (g.frVariables.IndexOf(VarName) >= 0) return g.frVariables.GetVariable(VarName);
    v = Variables.GetVariable(VarName);
    const QString text = VarToStr(v);
    // A non-empty string is an expression for the parser; an empty string becomes Null; other
    // types are returned as stored.
    if (VarIsStr(v) && !text.isEmpty()) {
        // A variable that refers back to itself, directly or through others, is undefined.
        for (const QString& e : evaluating)
            if (AnsiSameText(e, VarName))
                throw EParserError(frLoadStr(SVarNotDefined) + u" \""_s + VarName + u'"');
        // evaluating is a stack of names being calculated; the guard pops it even when Calc
        // throws.
        evaluating.append(VarName);
        TScopeGuard pop([this] { evaluating.removeLast(); });
        v = g.frParser.Calc(text);
        pop.End();
    } else if (VarIsStr(v)) {
        v = Null();
    }
    return v;
}

// A name starting with a digit from 1 to 9 means a count of records.
bool frIsCountDataset(const QString& Name) {
    return !Name.isEmpty() && Name[0] >= u'1' && Name[0] <= u'9';
}

TfrDataset* frGetDataset(const QString& Name) {
    if (Name.isEmpty()) return nullptr;
    if (frIsCountDataset(Name)) {
        // The caller gets a new dataset without an owner, ranging over the trimmed name parsed as
        // a number, or 0 if it does not parse; e.g. '12 ' gives 12.
        auto* d = new TfrUserDataset(nullptr);
        d->RangeEnd = reCount;
        d->RangeEndCount = StrToIntDef(Trim(Name), 0);
        return d;
    }
    TfrGlobals& g = frGlobals();
    TfrReport* r = g.ActiveReport;
    TComponent* owner = r ? r->GetOwner() : nullptr;
    // The components of the report's owner are searched first.
    if (auto* d = dynamic_cast<TfrDataset*>(frFindComponent(owner, Name))) return d;
    // The report datasets of the template's own tables and queries live on the dialog form.
    return g.DialogForm ? dynamic_cast<TfrDataset*>(frFindComponent(g.DialogForm.get(), Name))
                        : nullptr;
}
