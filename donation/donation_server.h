#pragma once
// The HTTPS front of the donation service (cpp-httplib on OpenSSL): every
// request goes to DonationService::Handle on the server's worker threads.
#include <memory>
#include <string>
#include <thread>

#include "donation/donation_service.h"

namespace httplib {
class SSLServer;
}

namespace donation {

class DonationServer {
public:
    // threads: requests served at once (more wait for a free thread).
    DonationServer(std::shared_ptr<DonationService> service, const std::string& certFile, const std::string& keyFile,
                   int threads = 16);
    ~DonationServer();
    DonationServer(const DonationServer&) = delete;
    DonationServer& operator=(const DonationServer&) = delete;

    // False with error set when the certificate or key cannot be used.
    bool Valid(std::string& error) const;
    // Binds (port 0: a free one) and serves on a thread of its own; the port
    // bound, or -1 when binding failed.
    int Start(const std::string& host, int port);
    // Serves on the calling thread until Stop (from another thread or a signal).
    bool Run(const std::string& host, int port);
    void Stop();
    int port() const { return port_; }

private:
    std::shared_ptr<DonationService> service_;
    std::unique_ptr<httplib::SSLServer> server_;
    std::thread thread_;
    int port_ = -1;
};

}  // namespace donation
