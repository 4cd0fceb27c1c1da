#include "app/english_table_message.h"

#include "app/english_file_message.h"
#include "songdata/tables/table_error_wording.h"

QString englishTableMessage(const TableProblem& problem)
{
    if (problem.kind == TableError::None)
        return {};
    if (problem.kind == TableError::FileFailed)
        return englishFileMessage(problem.file);
    const QString text = QString::fromUtf8(wordingOf(problem.kind).english);
    // One pass over both: an address with "%2" in it must stay as it is.
    return text.contains(QLatin1String("%2")) ? text.arg(problem.address, problem.detail)
                                              : text.arg(problem.address);
}
