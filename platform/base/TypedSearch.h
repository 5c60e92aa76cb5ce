// The search a user types to choose a row of a list: every lookup, pick list and list search of
// the program goes through it, so that each takes letters, Backspace and Esc alike.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

// Letters typed add up: the row chosen is the first one, in the list's own order, whose text
// begins with everything typed so far (StartsWithTyped: either case, the Ukrainian letters as
// they are, an apostrophe in any of its forms). Backspace takes the last letter back and keeps
// the row chosen, its selected tail one letter longer. Letters after which no row begins stay
// typed (the control shows them marked) and the choice goes back to the one held before the
// typing began: nothing typed is chosen. Esc forgets the letters and gives that choice back.
//
// The search knows nothing of the list: the control holds the choice, remembers it when the
// typing begins (Typing() still false before the key), and does what each step says.
class TTypedSearch {
public:
    enum TStep {
        tsNone,      // not a key of the search, or nothing typed to take back: nothing changes
        tsChosen,    // Choose chose the first row that begins with Text()
        tsWidened,   // Backspace: the row stays, Text() one letter shorter (it may be empty)
        tsUnmatched, // no row begins with Text(): the choice held before the typing comes back
        tsGivenBack, // Esc, or Backspace over the last letter of one that begins no row: the
                     // letters are forgotten and the choice held before the typing comes back
    };
    // Chooses the first row that begins with Text and returns true (Text may take the letters as
    // the row writes them), or changes nothing and returns false.
    using TChoose = std::function<bool(QString& Text)>;

    // Letters typed after a pause longer than Pause milliseconds begin anew (0: never).
    explicit TTypedSearch(uint32_t Pause = 0, int Limit = 64) : pause(Pause), limit(Limit) {}

    // A character typed: a printable one, Backspace (8) or Esc (27); any other is tsNone.
    TStep Key(QChar Key, const TChoose& Choose);
    // A text pasted: its characters typed one by one; the last step that changed anything.
    TStep Paste(const QString& Text, const TChoose& Choose);
    // The typing ends as it stands (a click, the keyboard leaving, a row taken from the list).
    void End();

    // Letters are typed and no pause has ended them: the choice held before them is kept.
    bool Typing() const;
    QString Text() const { return text; }
    bool Unmatched() const { return unmatched; }
    void SetPause(uint32_t Pause) { pause = Pause; }

private:
    TStep step(QChar Key, const TChoose& Choose);
    uint32_t pause;
    int limit;
    uint32_t lastTick = 0;
    bool typing = false;
    bool unmatched = false;
    QString text;
};
