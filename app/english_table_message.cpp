#include "app/english_table_message.h"

#include "app/english_file_message.h"

QString englishTableMessage(const TableProblem& problem)
{
    const QString& at = problem.address;
    switch (problem.kind) {
    case TableError::None:
        return {};
    case TableError::NoTableInPage:
        return QStringLiteral("%1 is not a difficulty table: the page names no "
                              "<meta name=\"bmstable\"> header")
            .arg(at);
    case TableError::NotJson:
        return QStringLiteral("%1 is not a difficulty table: it is not valid JSON").arg(at);
    case TableError::NotAHeader:
        return QStringLiteral("%1 is not a difficulty table header: it has no data_url").arg(at);
    case TableError::NotEntries:
        return QStringLiteral("%1 is not difficulty table data: it is not a list of charts")
            .arg(at);
    case TableError::TooLarge:
        return QStringLiteral("%1 is too large for a difficulty table").arg(at);
    case TableError::UnsupportedScheme:
        return QStringLiteral("%1 cannot be fetched: only http, https and local files are read")
            .arg(at);
    case TableError::NoHost:
        return QStringLiteral("%1 cannot be fetched: the address names no host").arg(at);
    case TableError::HostNotFound:
        return QStringLiteral("%1 cannot be fetched: the host %2 is not known")
            .arg(at, problem.detail);
    case TableError::HttpStatus:
        return QStringLiteral("%1 cannot be fetched: the server answered %2")
            .arg(at, problem.detail);
    case TableError::TimedOut:
        return QStringLiteral("%1 cannot be fetched: no answer in time").arg(at);
    case TableError::TooManyRedirects:
        return QStringLiteral("%1 cannot be fetched: more than %2 redirects")
            .arg(at, problem.detail);
    case TableError::CannotUnpack:
        return QStringLiteral("%1 cannot be fetched: its compressed body cannot be unpacked "
                              "(it is damaged, or unpacks to far more than was sent)")
            .arg(at);
    case TableError::NetworkFailed:
        return QStringLiteral("%1 cannot be fetched: %2").arg(at, problem.detail);
    case TableError::FileFailed:
        return englishFileMessage(problem.file);
    case TableError::Cancelled:
        return QStringLiteral("fetching %1 was cancelled").arg(at);
    }
    return {};
}
