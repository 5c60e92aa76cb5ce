// How people type a date, as one table that every kind of date entry is tested against (the
// date edits, the data-aware date edit, the grid's date cells, the application's dialogs).
//
// Each row starts from an entry that holds 30.07.1986 and types its keys either over the whole
// text selected (as Ctrl+A or a double click leaves it) or from its start with nothing selected
// (Home: masked edits only, where typing overwrites). A masked date edit then shows Shown; when
// the entry is left the date is taken, or, for a text that is no whole date, refused with its
// message while the date held before stays.
#pragma once

#include "Dates.h"

struct TTypedDateCase {
    const char* Keys; // empty: the selected text deleted
    bool FromHome;    // from the start, nothing selected
    const char* Shown;
    int Y, M, D; // the date taken; Y 0: refused, the one before kept; Y -1: cleared
};

inline constexpr TTypedDateCase TypedDateCases[] = {
    // with its dots, without, short forms
    {"05.03.1986", false, "05.03.1986", 1986, 3, 5},
    {"05031986", false, "05.03.1986", 1986, 3, 5},
    {"5.3.1986", false, "05.03.1986", 1986, 3, 5},
    {"05.03.86", false, "05.03.86  ", 1986, 3, 5},
    {"050386", false, "05.03.86  ", 1986, 3, 5},
    {"1.1.00", false, "01.01.00  ", 2000, 1, 1},
    // a comma or a slash between the parts
    {"5,3,86", false, "05.03.86  ", 1986, 3, 5},
    {"5/3/1986", false, "05.03.1986", 1986, 3, 5},
    // a year of four digits below 100 is placed as a short one
    {"05.03.0026", false, "05.03.0026", 2026, 3, 5},
    // one part typed over, the others kept
    {"15", true, "15.07.1986", 1986, 7, 15},
    // half-typed years: refused, typed over a selection or from the start alike
    {"0503226", false, "05.03.226 ", 0, 0, 0},
    {"0503226", true, "05.03.226 ", 0, 0, 0},
    {"0503999", false, "05.03.999 ", 0, 0, 0},
    {"3112199", true, "31.12.199 ", 0, 0, 0},
    // partial dates and a day the month does not have
    {"0503", false, "05.03.    ", 0, 0, 0},
    {"5.3", false, "05.3 .    ", 0, 0, 0},
    {"31022024", false, "31.02.2024", 0, 0, 0},
    // a deliberate clear
    {"", false, "  .  .    ", -1, 0, 0},
};

// The date every row starts from.
inline TDateTime TypedDateStart() {
    return EncodeDate(1986, 7, 30);
}
