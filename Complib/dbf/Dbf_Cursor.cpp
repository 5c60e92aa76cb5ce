/*
 * Moves the record-order cursor back and works out its position after the last record.
 */
#include "Dbf_Cursor.h"

bool TDbfCursor::Prev() {
    position();
    if (current < 1)
        current = 0;
    else
        --current;
    return current > 0;
}

int TDbfCursor::positionAfterLast() {
    const int count = file->GetRecordCount();
    current = count > 0 ? count + 1 : 0;
    return current;
}
