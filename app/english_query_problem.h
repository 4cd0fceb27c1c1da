#pragma once

#include "songdata/list/query_terms.h"

#include <QString>

// A term of --filter that is not understood, in one English line.
QString englishQueryProblem(const query::Problem& problem);
