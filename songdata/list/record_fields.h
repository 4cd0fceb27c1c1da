#pragma once

// The cells of a database record read straight from its 219 bytes, exactly
// as the list shows the row it makes of them, for work that needs no list
// (the streamed CSV) and for the list's own packing.

// Where the text of a title, artist, genre or location field is. A title
// keeps the spaces it begins with and shows those it ends with, counted in
// trailingSpaces; the other fields drop the spaces around their text (lead
// counts those before it, which the cell does not show).
struct RecordField
{
    const char* bytes;
    int length;
    int lead;
    int trailingSpaces;
};
RecordField recordField(const char* record, int column);

// Writes the cell of a number column (level, rank, BPM, picture, MIDI,
// player), or the mark column's "off", as the ASCII it is, and returns the
// end: never more than three bytes, none that a CSV field is quoted for.
// out needs room for three bytes whatever the cell's length.
char* recordNumberCell(const char* record, int column, char* out);
