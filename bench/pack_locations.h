#pragma once

#include <QString>

// A copy of the database at from in which every chart has a location of its
// own under one long shared folder, as in a real library:
// D:\BMS\library\packs\0000001\0000008.bms. Eight charts share a pack.
// Made once under the system's temporary folder; returns its path.
QString packLocationsDatabase(const QString& from);
