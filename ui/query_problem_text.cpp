#include "ui/query_problem_text.h"

#include "songdata/list/query_problem_wording.h"

QString queryProblemText(const query::Problem& problem)
{
    const query::ProblemWording& wording = query::wordingOf(problem.kind);
    const QString text = QString::fromUtf16(wording.japanese);
    // One pass over both: a term with "%2" in it must stay as it is.
    QString line = text.contains(QLatin1String("%2")) ? text.arg(problem.term, problem.name)
                                                      : text.arg(problem.term);
    if (!problem.nearest.isEmpty() && *wording.japaneseNearest != u'\0')
        line += QString::fromUtf16(wording.japaneseNearest).arg(problem.nearest);
    return line;
}
