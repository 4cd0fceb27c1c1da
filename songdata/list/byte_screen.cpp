#include "songdata/list/byte_screen.h"

#include "songdata/text/search_fold.h"

ByteScreen::ByteScreen(const std::vector<std::u16string>& words)
{
    std::vector<searchFold::Cp932Sources> sources;
    for (std::size_t w = 0; w < words.size() && w < maxWords; ++w)
        sources.push_back(searchFold::cp932SourcesOf(words[w].front()));
    int rows = 1;
    for (const auto& s : sources) {
        for (const std::uint16_t pair : s.pairs) {
            if (m_leadRow[pair >> 8] == 0)
                m_leadRow[pair >> 8] = static_cast<std::uint8_t>(rows++);
        }
    }
    m_seenAt.assign(std::size_t(rows) * 256, 0);
    for (std::size_t w = 0; w < sources.size(); ++w) {
        const auto bit = static_cast<std::uint8_t>(1u << w);
        m_all |= bit;
        for (const unsigned char b : sources[w].singles) {
            for (int row = 0; row < rows; ++row)
                m_seenAt[std::size_t(row) << 8 | b] |= bit;
        }
        for (const std::uint16_t pair : sources[w].pairs)
            m_seenAt[std::size_t(m_leadRow[pair >> 8]) << 8 | (pair & 0xFF)] |= bit;
    }
}
