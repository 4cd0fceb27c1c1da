#include "fetch/table_fetcher.h"

#include "songdata/files/file_open.h"
#include "songdata/tables/document_encoding.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <algorithm>

namespace {

// What a reply may hold before it is read: without a bound, Qt Network
// takes in a fast server's body as quickly as it comes, far past the
// document's limit, before the limit is checked on the next read.
constexpr qint64 readBufferBytes = 256 * 1024;

bool isWeb(const QUrl& url)
{
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

// The body's length as the server says it: a length of more digits than a
// count holds is too large as surely as a large one that fits.
bool saidTooLarge(const QByteArray& contentLength, qint64 limit)
{
    const QByteArray digits = contentLength.trimmed();
    if (digits.isEmpty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    bool counted = false;
    const qlonglong length = digits.toLongLong(&counted);
    return !counted || length > limit;
}

// "C:\tables\x.html" and "C:/tables/x.html" name files on Windows, whatever
// QUrl makes of the drive letter.
bool looksLikeDrivePath(const QString& text)
{
    return text.size() >= 3 && text[0].isLetter() && text[1] == u':' &&
           (text[2] == u'\\' || text[2] == u'/');
}

} // namespace

TableFetcher::TableFetcher(QObject* parent)
    : TableSource(parent), m_network(new QNetworkAccessManager(this)), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &TableFetcher::timedOut);
}

TableFetcher::~TableFetcher()
{
    dropReply();
}

QUrl TableFetcher::addressUrl(const QString& address)
{
    const QString text = address.trimmed();
    if (text.isEmpty())
        return {};
    if (looksLikeDrivePath(text))
        return QUrl::fromLocalFile(text);
    // An address as a browser shows it may hold spaces and kanji: it is
    // read as the browser reads it, and never taken for a file name.
    if (text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
        text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        const QUrl web(text, QUrl::TolerantMode);
        return web.isValid() ? web : QUrl();
    }
    const QUrl url(text, QUrl::StrictMode);
    if (url.isValid() && (isWeb(url) || url.isLocalFile()))
        return url;
    if (url.isValid() && !url.scheme().isEmpty() && url.scheme().size() > 1)
        return {}; // ftp:, data:, javascript: …
    return QUrl::fromLocalFile(QDir::current().absoluteFilePath(text));
}

void TableFetcher::fetch(const QString& address)
{
    if (m_running)
        cancel();
    ++m_generation;
    m_running = true;
    m_haveHeader = false;
    m_header = {};
    const QUrl url = addressUrl(address);
    if (!url.isValid() || url.isEmpty()) {
        // Named as typed: text that is no valid address has no URL to show.
        QTimer::singleShot(0, this, [this, typed = address.trimmed(), generation = m_generation] {
            if (generation != m_generation)
                return;
            FetchedTable result;
            result.problem = {TableError::UnsupportedScheme, typed, {}, {}};
            finish(std::move(result));
        });
        return;
    }
    request(Page, url);
}

void TableFetcher::cancel()
{
    if (!m_running)
        return;
    fail(TableError::Cancelled, m_url);
}

qint64 TableFetcher::limitOf(int document) const
{
    switch (document) {
    case Page:
        return m_limits.firstDocumentBytes;
    case Header:
        return m_limits.headerBytes;
    default:
        return m_limits.dataBytes;
    }
}

void TableFetcher::request(int document, const QUrl& url)
{
    m_document = document;
    m_url = url;
    m_body.clear();
    m_abortReason = TableError::None;
    Q_EMIT progress(document, 0, -1);
    if (url.host().isEmpty() && !url.isLocalFile()) {
        // Said on the next turn, as every failure is (see below).
        QTimer::singleShot(0, this, [this, url, generation = m_generation] {
            if (generation == m_generation && m_running)
                fail(TableError::NoHost, url);
        });
        return;
    }
    if (url.isLocalFile()) {
        // Read on the next turn of the event loop, so that fetched() never
        // comes before fetch() returns.
        QTimer::singleShot(0, this, [this, url, generation = m_generation] {
            if (generation == m_generation && m_running)
                readLocal(url);
        });
        return;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(m_limits.redirects);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("torvin"));
    m_reply = m_network->get(request);
    m_reply->setReadBufferSize(readBufferBytes);
    connect(m_reply, &QNetworkReply::readyRead, this, &TableFetcher::readReply);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] {
        // Read as sent: Qt drops a length too long to count, and the fetch
        // would then wait for a body without end.
        if (saidTooLarge(m_reply->rawHeader("Content-Length"), limitOf(m_document))) {
            m_abortReason = TableError::TooLarge;
            m_reply->abort();
        }
    });
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        Q_EMIT progress(m_document, received, total > 0 ? total : -1);
    });
    connect(m_reply, &QNetworkReply::finished, this, &TableFetcher::replyFinished);
    m_timer->start(m_limits.timeoutMs);
}

void TableFetcher::readLocal(const QUrl& url)
{
    const QString path = url.toLocalFile();
    QFile file;
    if (const FileResult opened = openForReading(file, path); !opened.ok())
        return failReading(opened);
    const qint64 limit = limitOf(m_document);
    if (file.size() > limit)
        return fail(TableError::TooLarge, url);
    // A file may grow while it is read: never read more than the limit.
    const QByteArray bytes = file.read(limit + 1);
    if (file.error() != QFileDevice::NoError)
        return failReading(
            FileResult::failure(FileError::Failed, FileAction::Read, path, file.errorString()));
    if (bytes.size() > limit)
        return fail(TableError::TooLarge, url);
    Q_EMIT progress(m_document, bytes.size(), bytes.size());
    documentRead(url, bytes);
}

void TableFetcher::readReply()
{
    if (!m_reply || m_abortReason != TableError::None || !m_reply->isOpen())
        return;
    m_body += m_reply->readAll();
    if (m_body.size() > limitOf(m_document)) {
        m_abortReason = TableError::TooLarge;
        m_reply->abort();
    }
}

void TableFetcher::timedOut()
{
    if (!m_reply)
        return;
    m_abortReason = TableError::TimedOut;
    m_reply->abort();
}

void TableFetcher::replyFinished()
{
    QNetworkReply* reply = m_reply;
    if (reply == nullptr || reply != sender())
        return;
    m_timer->stop();
    readReply();
    const QUrl url = reply->url(); // after any redirect: where the document is
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    const QByteArray charset = contentTypeCharset(reply->rawHeader("Content-Type"));
    const QString errorText = reply->errorString();
    dropReply();
    if (m_abortReason != TableError::None)
        return fail(m_abortReason, url);
    if (status >= 400)
        return fail(TableError::HttpStatus, url, QString::number(status));
    switch (error) {
    case QNetworkReply::NoError:
        break;
    case QNetworkReply::HostNotFoundError:
        return fail(TableError::HostNotFound, url, url.host());
    case QNetworkReply::TooManyRedirectsError:
        return fail(TableError::TooManyRedirects, url, QString::number(m_limits.redirects));
    case QNetworkReply::TimeoutError:
        return fail(TableError::TimedOut, url);
    case QNetworkReply::UnknownContentError: // Qt Network's word for a body it cannot unpack
        return fail(TableError::CannotUnpack, url);
    default:
        return fail(TableError::NetworkFailed, url, errorText);
    }
    documentRead(url, m_body, charset);
}

void TableFetcher::documentRead(const QUrl& url, const QByteArray& bytes, const QByteArray& charset)
{
    TableDocument document = readTableDocument(bytes, charset);
    if (document.error != TableError::None)
        return fail(document.error, url);
    const auto next = [&](int step, const QString& reference) {
        const QUrl target = url.resolved(QUrl(reference));
        // A document from the network may name only the network.
        if (!target.isValid() || !(isWeb(target) || (target.isLocalFile() && !isWeb(url))))
            return fail(TableError::UnsupportedScheme, target);
        request(step, target);
    };
    switch (m_document) {
    case Page:
        if (document.kind == DocumentKind::Page)
            return next(Header, document.headerAddress);
        break;
    case Header:
        if (document.kind != DocumentKind::Header)
            return fail(TableError::NotAHeader, url);
        break;
    default:
        if (document.kind != DocumentKind::Data)
            return fail(TableError::NotEntries, url);
        break;
    }
    if (document.kind == DocumentKind::Header) {
        m_header = document.header;
        m_haveHeader = true;
        return next(Data, document.header.dataAddress);
    }
    FetchedTable result;
    result.table = assembleTable(m_header, std::move(document.entries));
    finish(std::move(result));
}

void TableFetcher::fail(TableError kind, const QUrl& url, const QString& detail)
{
    FetchedTable result;
    result.problem = {kind,
                      url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile())
                                        : url.toDisplayString(),
                      detail,
                      {}};
    finish(std::move(result));
}

void TableFetcher::failReading(const FileResult& read)
{
    FetchedTable result;
    result.problem = {TableError::FileFailed, QDir::toNativeSeparators(read.path), read.reason,
                      read};
    finish(std::move(result));
}

void TableFetcher::finish(FetchedTable result)
{
    m_timer->stop();
    dropReply();
    m_running = false;
    ++m_generation;
    Q_EMIT fetched(result);
}

void TableFetcher::dropReply()
{
    if (!m_reply)
        return;
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}
