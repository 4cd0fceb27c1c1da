#include "app/english_query_problem.h"

QString englishQueryProblem(const query::Problem& problem)
{
    switch (problem.kind) {
    case query::Problem::NotAField: {
        QString text = QStringLiteral("\"%1\" is searched as text: \"%2\" is not a field")
                           .arg(problem.term, problem.name);
        if (!problem.nearest.isEmpty())
            text += QStringLiteral(" (did you mean \"%1\"?)").arg(problem.nearest);
        return text +
               QStringLiteral("; the fields are %1").arg(QString::fromUtf16(query::fieldNames()));
    }
    case query::Problem::NoValue:
        return QStringLiteral("\"%1\" has nothing after its colon").arg(problem.term);
    case query::Problem::BadNumber:
        return QStringLiteral("\"%1\" wants a whole number, a range or a comparison, such as "
                              "%2:150, %2:150-180 or %2:>=170")
            .arg(problem.term, problem.name);
    }
    return problem.term;
}
