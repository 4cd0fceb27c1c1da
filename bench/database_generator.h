#pragma once

#include <QString>
#include <cstddef>

// Writes a database of n invented songs, mostly Japanese titles, artists and
// genres with some ASCII and half-width kana, and random numbers; the same
// bytes for the same n. Returns the path, made once per n under the system's
// temporary folder.
QString generatedDatabase(std::size_t n);
