#include "ui/query_problem_text.h"

QString queryProblemText(const query::Problem& problem)
{
    switch (problem.kind) {
    case query::Problem::NotAField: {
        QString text = QStringLiteral("「%1」は項目名ではないので、「%2」を文字として探しています")
                           .arg(problem.name, problem.term);
        if (!problem.nearest.isEmpty())
            text += QStringLiteral("（%1: のことですか）").arg(problem.nearest);
        return text;
    }
    case query::Problem::NoValue:
        return QStringLiteral("「%1」の後に探すものがありません").arg(problem.term);
    case query::Problem::BadNumber:
        return QStringLiteral("「%1」の数が読めません（例: %2:150、%2:150-180、%2:>=170）")
            .arg(problem.term, problem.name);
    }
    return problem.term;
}
