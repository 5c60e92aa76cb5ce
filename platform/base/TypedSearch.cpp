#include "TypedSearch.h"

#include "Clock.h"

TTypedSearch::TStep TTypedSearch::Key(QChar Key, const TChoose& Choose) {
    // a search that fails otherwise (the list cannot be read) leaves the letters as they were
    const bool wasTyping = typing, wasUnmatched = unmatched;
    const QString wasText = text;
    try {
        return step(Key, Choose);
    } catch (...) {
        typing = wasTyping;
        unmatched = wasUnmatched;
        text = wasText;
        throw;
    }
}

TTypedSearch::TStep TTypedSearch::step(QChar Key, const TChoose& Choose) {
    const char16_t k = Key.unicode();
    const uint32_t now = GetTickCount();
    // a pause begins a new search from the row the last one left chosen
    if (typing && pause != 0 && now - lastTick > pause) End();
    if (k == 27) {
        if (!typing) return tsNone;
        End();
        return tsGivenBack;
    }
    if (k == 8) {
        if (!typing || text.isEmpty()) return tsNone;
        lastTick = now;
        text.chop(1);
        if (!unmatched) return tsWidened;
        if (text.isEmpty()) {
            End();
            return tsGivenBack;
        }
        QString found = text;
        if (!Choose(found)) return tsUnmatched;
        text = found;
        unmatched = false;
        return tsChosen;
    }
    if (k < 32 || k == 127 || !Key.isPrint()) return tsNone;
    if (text.size() >= limit) return tsNone; // the text is full: the key is refused
    typing = true;
    lastTick = now;
    text += Key;
    // letters added to ones that begin no row begin none either
    if (unmatched) return tsUnmatched;
    QString found = text;
    if (!Choose(found)) {
        unmatched = true;
        return tsUnmatched;
    }
    text = found;
    return tsChosen;
}

TTypedSearch::TStep TTypedSearch::Paste(const QString& Text, const TChoose& Choose) {
    TStep last = tsNone;
    for (QChar c : Text) {
        const TStep s = Key(c, Choose);
        if (s != tsNone) last = s;
    }
    return last;
}

void TTypedSearch::End() {
    typing = false;
    unmatched = false;
    text.clear();
}

bool TTypedSearch::Typing() const {
    return typing && !(pause != 0 && GetTickCount() - lastTick > pause);
}
