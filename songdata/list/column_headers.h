#pragma once

#include <QStringList>

// The captions of the eleven list columns, in cell order; the mark column
// has none.
const QStringList& columnHeaders();
