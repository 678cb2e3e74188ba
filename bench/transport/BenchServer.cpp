#include "BenchServer.h"

#include "TestCertificates.h"

#include <httplib.h>

#include <string>

BenchServer::BenchServer(int64_t downloadSize)
{
    const TestCertificates& c = TestCertificates::get();
    m_server = std::make_unique<httplib::SSLServer>(c.certFile.toLocal8Bit().constData(),
                                                     c.keyFile.toLocal8Bit().constData());
    auto upload = [](const httplib::Request&, httplib::Response& res, const httplib::ContentReader& reader) {
        uint64_t received = 0;
        // Counts the bytes as they arrive and drops them; the reply reports the count as {"size":
        // N}.
        reader([&](const char*, size_t n) {
            received += n;
            return true;
        });
        res.set_content("{\"size\": " + std::to_string(received) + "}", "application/json");
    };
    m_server->Post("/upload", upload);
    m_server->Put("/upload", upload);
    const auto block = std::make_shared<std::string>(1 << 20, 'd');
    m_server->Post("/download", [downloadSize, block](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(size_t(downloadSize), "application/octet-stream",
                                 [block, downloadSize](size_t offset, size_t, httplib::DataSink& sink) {
                                     // The last chunk is cut to what remains: for 2.5 MiB, offset
                                     // 2 MiB yields 0.5 MiB.
                                     const size_t n = std::min<size_t>(block->size(), size_t(downloadSize) - offset);
                                     return sink.write(block->data(), n);
                                 });
    });
    m_port = m_server->bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
}

BenchServer::~BenchServer()
{
    m_server->stop();
    m_thread.join();
}
