#pragma once

#include <QByteArray>
#include <cstdio>
#include <functional>

// What write puts in a stream, read back whole; empty when write fails or
// the stream cannot be made.
inline QByteArray writtenText(const std::function<bool(std::FILE*)>& write)
{
    std::FILE* out = std::tmpfile();
    if (!out)
        return {};
    QByteArray text;
    if (write(out) && std::fflush(out) == 0) {
        text.resize(std::ftell(out));
        std::rewind(out);
        text.resize(qsizetype(std::fread(text.data(), 1, std::size_t(text.size()), out)));
    }
    std::fclose(out);
    return text;
}
