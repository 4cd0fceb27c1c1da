// Any 219 bytes: the record decoder, the row cells and the way back.
#include "songdata/list/song_list.h"
#include "songdata/list/song_row.h"
#include "songdata/text/cp932.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    char bytes[219];
    std::memset(bytes, ' ', sizeof bytes);
    std::memcpy(bytes, data, std::min(size, sizeof bytes));

    const SongRecord record = decodeRecord(bytes);
    const SongRow row = recordToRow(record);
    // recordToRow reads code page 932 alone, so the list is asked for its
    // cells that way; a list shows UTF-8 by default.
    SongList list;
    list.setDisplayEncoding(codePage932Only);
    list.appendEncoded(bytes);
    for (int c = 0; c < cell::Count; ++c) {
        if (list.cell(0, c) != row.cells[c])
            std::abort(); // the compact list must read like recordToRow
    }
    // Rows made from records never fail to convert back. Going out, the
    // list writes the bytes it loaded: the title whole, the other texts
    // without their leading spaces, and the numbers as rowToRecord reads
    // them. (Re-encoding the decoded text is not enough: where an escaped
    // byte stands before a character with two codes, the preferred code can
    // pair with the escaped byte when read again.)
    const auto back = rowToRecord(row);
    if (!back)
        std::abort();
    if (std::memcmp(list.loadedRow(0).data(), bytes, sizeof bytes) != 0)
        std::abort(); // the row as loaded is the record, byte for byte
    const RecordBytes out = list.encodedRow(0);
    const RecordBytes viaRow = encodeRecord(*back);
    if (std::memcmp(out.data(), bytes, 50) != 0 ||
        std::memcmp(out.data() + 110, viaRow.data() + 110, 9) != 0)
        std::abort();
    for (const auto& [offset, width] : {std::pair{50, 30}, {80, 30}, {119, 100}}) {
        int lead = 0;
        while (lead < width && bytes[offset + lead] == ' ')
            ++lead;
        if (std::memcmp(out.data() + offset, bytes + offset + lead, std::size_t(width - lead)) != 0)
            std::abort();
    }
    return 0;
}
