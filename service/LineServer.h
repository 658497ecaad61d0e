#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace tarnel {

// A local socket that processes of our own user connect to and speak lines over, on
// the thread that made it. Plain sockets rather than Qt Network: a service that runs
// for months keeps no library loaded that it does not need.
class TLineServer {
public:
    // Listens at path, a socket only its owner may reach; std::runtime_error with the
    // reason when it cannot.
    explicit TLineServer(const QString& path);
    ~TLineServer();
    TLineServer(const TLineServer&) = delete;
    TLineServer& operator=(const TLineServer&) = delete;

    // A client of the same user connected; its number names it until it goes.
    std::function<void(int client)> OnConnect;
    // A whole line came from a client, without its line end. A client whose line runs
    // past a mebibyte is dropped.
    std::function<void(int client, const QByteArray& line)> OnLine;
    // Sends without blocking; what the client is not ready for waits. A client that
    // lets too much wait is dropped.
    void Send(int client, const QByteArray& bytes);
    void SendAll(const QByteArray& bytes);
    // Stops listening and drops every client.
    void Close();

private:
    struct TClient {
        std::unique_ptr<QSocketNotifier> Read;
        std::unique_ptr<QSocketNotifier> Write;
        QByteArray In;
        QByteArray Out;
    };
    void Accept();
    void Receive(int client);
    // Hands on the whole lines received; false once the client is gone.
    bool TakeLines(int client);
    void Flush(int client);
    void Drop(int client);

    int FListener = -1;
    std::unique_ptr<QSocketNotifier> FAccept;
    std::map<int, TClient> FClients;
    // The notifiers of clients dropped, perhaps from their own signal: they go later.
    std::vector<std::unique_ptr<QSocketNotifier>> FGone;
};

} // namespace tarnel
