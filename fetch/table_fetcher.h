#pragma once

#include "fetch/table_source.h"
#include "songdata/tables/table_document.h"

#include <QByteArray>
#include <QPointer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// The limits on what a fetch takes from anywhere: anything from the
// network is untrusted, in size, in time and in where it sends us.
struct FetchLimits
{
    qint64 firstDocumentBytes = 64 * 1024 * 1024; // a page, or data given directly
    qint64 headerBytes = 1024 * 1024;
    qint64 dataBytes = 64 * 1024 * 1024;
    int timeoutMs = 30000; // for each document, from its request to its last byte
    int redirects = 5;
};

// Fetches a difficulty table: the page or document given, the header it
// names, the data the header names, and nothing else. http and https go
// through Qt Network (redirects followed within those schemes, up to the
// limit); local files are read as files, only ordinary ones. A document
// named from the network may not be a local file.
class TableFetcher final : public TableSource
{
    Q_OBJECT

public:
    explicit TableFetcher(QObject* parent = nullptr);
    ~TableFetcher() override;

    void setLimits(const FetchLimits& limits) { m_limits = limits; }
    void fetch(const QString& address) override;
    void cancel() override;
    bool isFetching() const override { return m_running; }

    // The address a user typed or dropped as a URL: http and https as they
    // are, file: URLs and paths as local files; none for anything else.
    static QUrl addressUrl(const QString& address);

private:
    void request(int document, const QUrl& url);
    void readLocal(const QUrl& url);
    void readReply();
    void replyFinished();
    void timedOut();
    void documentRead(const QUrl& url, const QByteArray& bytes,
                      const QByteArray& charset = QByteArray());
    void fail(TableError kind, const QUrl& url, const QString& detail = QString());
    void failReading(const FileResult& read);
    void finish(FetchedTable result);
    void dropReply();
    qint64 limitOf(int document) const;

    QNetworkAccessManager* m_network;
    QTimer* m_timer;
    QPointer<QNetworkReply> m_reply;
    FetchLimits m_limits;
    bool m_running = false;
    int m_document = Page;
    QUrl m_url;
    QByteArray m_body;
    TableError m_abortReason = TableError::None;
    TableHeader m_header;
    bool m_haveHeader = false;
    quint64 m_generation = 0; // a step queued for an older fetch does nothing
};
