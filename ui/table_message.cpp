#include "ui/table_message.h"

#include "songdata/tables/table_error_wording.h"
#include "ui/file_message.h"

QString tableMessage(const TableProblem& problem)
{
    if (problem.kind == TableError::None)
        return {};
    if (problem.kind == TableError::FileFailed)
        return fileMessage(problem.file);
    const QString text = QString::fromUtf16(wordingOf(problem.kind).japanese);
    // One pass over both: an address with "%2" in it must stay as it is.
    return text.contains(QLatin1String("%2")) ? text.arg(problem.address, problem.detail)
                                              : text.arg(problem.address);
}
