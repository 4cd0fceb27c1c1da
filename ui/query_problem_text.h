#pragma once

#include "songdata/list/query_terms.h"

#include <QString>

// A term of the find bar that is not understood, in one line for its bar.
QString queryProblemText(const query::Problem& problem);
