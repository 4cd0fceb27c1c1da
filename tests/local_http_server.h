/*
 * Accepts connections and answers them through Qt signals, so the thread that owns the server must
 * run an event loop. Each connection goes to serve, which gathers the request in m_pending until
 * its headers are complete, logs the path, looks up the answer and closes the connection. The
 * lookup happens on arrival, so an answer must be set before its request comes in.
 */
#pragma once

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

// A small HTTP/1.1 server on the loopback interface for tests: each path
// answers with a fixed status, headers and body, and every request's path
// is logged. A path with no answer set is never answered (a server that
// hangs).
class LocalHttpServer final : public QObject
{
public:
    struct Answer
    {
        Answer(int status = 200, QByteArray body = {}, QByteArray headers = {},
               bool withLength = true)
            : status(status), body(std::move(body)), headers(std::move(headers)),
              withLength(withLength)
        {}

        int status = 200;
        QByteArray body;
        QByteArray headers; // extra lines, each ending in \r\n
        // When false, no Content-Length is sent and only the closing connection marks the end of
        // the body.
        bool withLength = true;
    };

    QHash<QByteArray, Answer> answers;
    QStringList requested;

    LocalHttpServer()
    {
        // No port is given, so the system picks a free one, which url reads back.
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so all are taken.
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    QString url(const QByteArray& path) const
    {
        // The path follows the port directly and so must begin with a slash.
        return QStringLiteral("http://127.0.0.1:%1%2")
            .arg(m_server.serverPort())
            .arg(QString::fromLatin1(path));
    }
    void set(const QByteArray& path, Answer answer) { answers.insert(path, std::move(answer)); }
    void redirect(const QByteArray& from, const QByteArray& to)
    {
        set(from, {302, {}, "Location: " + to + "\r\n"});
    }

private:
    void serve(QTcpSocket* socket)
    {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            // A request may arrive in pieces, kept apart by socket.
            m_pending[socket] += socket->readAll();
            const QByteArray& request = m_pending[socket];
            if (!request.contains("\r\n\r\n"))
                return;
            // The second word of "GET /a HTTP/1.1" is "/a". It is taken before the removal below,
            // which ends the life of what request refers to.
            const QByteArray path = request.split(' ').value(1);
            m_pending.remove(socket);
            requested << QString::fromLatin1(path);
            const auto answer = answers.constFind(path);
            if (answer == answers.constEnd())
                return; // hangs
            QByteArray response = "HTTP/1.1 " + QByteArray::number(answer->status) + " X\r\n" +
                                  answer->headers + "Connection: close\r\n";
            if (answer->withLength)
                response += "Content-Length: " + QByteArray::number(answer->body.size()) + "\r\n";
            response += "\r\n" + answer->body;
            socket->write(response);
            // Closes only after the written bytes have been sent.
            socket->disconnectFromHost();
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_pending;
};
