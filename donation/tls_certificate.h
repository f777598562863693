#pragma once
// Self-signed TLS certificates for the service on loopback: the game's
// embedded service makes one on first start and keeps it in the data
// folder; tests make their own.
#include <string>

namespace donation {

struct CertificateFiles {
    std::string certFile;  // PEM certificate
    std::string keyFile;   // PEM private key (mode 0600)
    std::string pin;       // "sha256//<Base64 SHA-256 of the public key>"
};

// Writes a new key pair and a certificate for subjectAltNames
// ("IP:127.0.0.1,DNS:localhost") valid for `days`. False with error set on failure.
bool WriteSelfSignedCertificate(const std::string& certFile, const std::string& keyFile,
                                const std::string& commonName, const std::string& subjectAltNames, int days,
                                std::string& error);

// The files in dir (names "donation.crt" and "donation.key"): kept when both
// are readable and the certificate is valid for at least a day more,
// otherwise made anew for 127.0.0.1 and localhost.
bool EnsureLoopbackCertificate(const std::string& dir, CertificateFiles& out, std::string& error);

// The pin of the certificate in a PEM file ("" when it cannot be read).
std::string PublicKeyPin(const std::string& certFile);

}  // namespace donation
