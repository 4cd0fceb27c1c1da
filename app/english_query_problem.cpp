/*
 * Fills the wording chosen by the problem's kind with its term, then appends the wordings for a
 * nearest match and for the field names where they apply.
 */
#include "app/english_query_problem.h"

#include "songdata/list/query_problem_wording.h"

QString englishQueryProblem(const query::Problem& problem)
{
    const query::ProblemWording& wording = query::wordingOf(problem.kind);
    const QString text = QString::fromUtf8(wording.english);
    // One pass over both: a term with "%2" in it must stay as it is.
    QString line = text.contains(QLatin1String("%2")) ? text.arg(problem.term, problem.name)
                                                      : text.arg(problem.term);
    // Needs both a match in the problem and a wording for it.
    if (!problem.nearest.isEmpty() && *wording.englishNearest != '\0')
        line += QString::fromUtf8(wording.englishNearest).arg(problem.nearest);
    if (*wording.englishClosing != '\0')
        line +=
            QString::fromUtf8(wording.englishClosing).arg(QString::fromUtf16(query::fieldNames()));
    return line;
}
