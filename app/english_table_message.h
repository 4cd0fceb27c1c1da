#pragma once

#include "songdata/tables/table_error.h"

#include <QString>

// Why a difficulty table could not be read, in one English sentence for the
// command line, naming the document once.
QString englishTableMessage(const TableProblem& problem);
