#pragma once

#include "songdata/tables/table_error.h"

#include <QString>

// Why a difficulty table could not be read, as the window says it: one
// Japanese sentence that names the document once.
QString tableMessage(const TableProblem& problem);
